#pragma once
// The pattern that the services for named controller objects (devices,
// grippers, tools, work coordinates) share: fetching a list of names from the
// controller, the exact name test, and the input checks of names and poses.
// Their connection comes from ServiceClientOf (api/robot_impl.hpp) and the
// IDLE-only rule of changes from MethodChecks::Idle, as for every service.

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "api/method_checks.hpp"
#include "zmt/data.hpp"

namespace talvor::zmt_impl {

class ZMTClient;

/// The names that the controller lists under `procedure_id`, in its order.
/// std::runtime_error "No reply from the robot" with the prefix of `check`
/// when the list is not obtained.
std::vector<std::string> FetchNames(ZMTClient& client, std::uint16_t procedure_id, const MethodChecks& check);

/// Whether `names` holds `name`, compared byte for byte.
bool HasName(const std::vector<std::string>& names, const std::string& name);

/// std::invalid_argument "Input parameter [name] is empty" for an empty name.
void NameGiven(const std::string& name, const MethodChecks& check);

/// std::invalid_argument "Input parameter [<what>] contains a value that is
/// not finite" when one of `values` is NaN or infinite.
void FiniteValues(const double* values, std::size_t count, std::string_view what, const MethodChecks& check);

/// Values that travel as floats: FiniteValues, then std::invalid_argument
/// "Input parameter [<what>] contains value outside the valid range" when one
/// of them lies beyond the range of a float (MethodChecks::FitsFloat).
void FloatValues(const double* values, std::size_t count, std::string_view what, const MethodChecks& check);

/// Checks a pose (x, y, z, qw, qx, qy, qz) that travels as floats: every
/// value FloatValues, and a quaternion of non-zero norm once narrowed to
/// float, else std::invalid_argument naming `what`.
void ValidPose(const std::array<double, zmt::kPoseSize>& pose, std::string_view what, const MethodChecks& check);

/// The first `n` values of `input` narrowed to float. std::invalid_argument
/// "[_StdArr2Vec] output size cannot exceed input size" for `n` above N.
template <std::size_t N>
std::vector<float> _StdArr2Vec(const std::array<double, N>& input, std::size_t n) {
  if (n > N) throw std::invalid_argument("[_StdArr2Vec] output size cannot exceed input size");
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>(input[i]);
  return out;
}

}  // namespace talvor::zmt_impl
