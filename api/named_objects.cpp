#include "api/named_objects.hpp"

#include <cmath>
#include <stdexcept>

#include "api/robot_impl.hpp"
#include "client/zmt_client.hpp"

namespace talvor::zmt_impl {

std::vector<std::string> FetchNames(ZMTClient& client, std::uint16_t procedure_id, const MethodChecks& check) {
  std::vector<std::string> names;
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

void ValidPose(const std::array<double, zmt::kPoseSize>& pose, std::string_view what, const MethodChecks& check) {
  FiniteValues(pose.data(), pose.size(), what, check);
  const double norm = std::sqrt(pose[3] * pose[3] + pose[4] * pose[4] + pose[5] * pose[5] + pose[6] * pose[6]);
  if (!(norm > 0.0)) {
    check.Fail<std::invalid_argument>("Input parameter [" + std::string(what) + "] has a quaternion of zero norm");
  }
}

}  // namespace talvor::zmt_impl
