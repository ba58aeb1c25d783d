/*
 * Implements the helpers that the named-object services share. FetchNames asks the controller for
 * a string list and turns a failed request into an exception, and HasName is a linear exact match.
 * The input checks stack up: finiteness, then float range, then for a pose a non-zero quaternion
 * norm. Each one throws through the caller's MethodChecks, so its message carries that method's
 * prefix.
 */
#include "api/named_objects.hpp"

#include <cmath>
#include <stdexcept>

#include "api/robot_impl.hpp"
#include "client/zmt_client.hpp"

namespace talvor::zmt_impl {

std::vector<std::string> FetchNames(ZMTClient& client, std::uint16_t procedure_id, const MethodChecks& check) {
  std::vector<std::string> names;
  // The request fills `names`; a failed state throws before the list is returned.
  check.Replied(client.operations_rpc->RequestStringList(procedure_id, names));
  return names;
}

bool HasName(const std::vector<std::string>& names, const std::string& name) {
  for (const auto& entry : names) {
    if (entry == name) return true;
  }
  return false;
}

void NameGiven(const std::string& name, const MethodChecks& check) {
  if (name.empty()) check.Fail<std::invalid_argument>("Input parameter [name] is empty");
}

void FiniteValues(const double* values, std::size_t count, std::string_view what, const MethodChecks& check) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) {
      check.Fail<std::invalid_argument>("Input parameter [" + std::string(what) +
                                        "] contains a value that is not finite");
    }
  }
}

void FloatValues(const double* values, std::size_t count, std::string_view what, const MethodChecks& check) {
  // Finiteness goes first, so NaN is reported as not finite rather than out of range.
  FiniteValues(values, count, what, check);
  for (std::size_t i = 0; i < count; ++i) {
    if (!MethodChecks::FitsFloat(values[i])) check.FailOutsideRange(what);
  }
}

void ValidPose(const std::array<double, zmt::kPoseSize>& pose, std::string_view what, const MethodChecks& check) {
  FloatValues(pose.data(), pose.size(), what, check);
  // The norm of the quaternion as it travels: a component too small for a
  // float arrives as zero.
  double squares = 0.0;
  // Entries 3 to 6 are the quaternion (qw, qx, qy, qz).
  for (std::size_t i = 3; i < zmt::kPoseSize; ++i) {
    // The value is squared after narrowing: 1e-50 becomes 0.0f, so a quaternion of only such
    // components sums to zero.
    const double sent = static_cast<float>(pose[i]);
    squares += sent * sent;
  }
  // Negated so that a NaN sum fails as well.
  if (!(squares > 0.0)) {
    check.Fail<std::invalid_argument>("Input parameter [" + std::string(what) + "] has a quaternion of zero norm");
  }
}

}  // namespace talvor::zmt_impl
