#pragma once
// Numbers as text in the classic locale. Texts built from numbers travel to
// the controller or to users, so they never depend on the program's global
// locale or on a locale imbued into a caller's stream.

#include <ios>
#include <string>

namespace talvor::zmt_impl {

/// `value` as a stream with these format flags and this precision writes it,
/// but in the classic locale. The defaults are those of a fresh stream
/// (general notation, 6 significant digits: 0.5 -> "0.5", 1.0 -> "1").
std::string FormatDouble(double value, std::ios_base::fmtflags flags = std::ios_base::dec,
                         std::streamsize precision = 6);

/// `value` in fixed notation with `decimals` digits after the point, in the
/// classic locale (1.23456 with 3 decimals -> "1.235").
std::string FormatFixed(double value, int decimals);

}  // namespace talvor::zmt_impl
