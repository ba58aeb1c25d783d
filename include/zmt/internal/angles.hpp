#pragma once
// Angle unit conversions. The operation order is fixed (divide first, then
// multiply), because it decides the last bit of several published values.

#include "base/numeric.hpp"

namespace talvor::zmt_impl {

/// The value of pi used by every angle conversion of the library.
using talvor::base::kPi;

/// Degrees to radians: deg / 180 * pi.
constexpr double DegToRad(double deg) { return deg / 180.0 * kPi; }

/// Radians to degrees: rad / pi * 180.
constexpr double RadToDeg(double rad) { return rad / kPi * 180.0; }

}  // namespace talvor::zmt_impl
