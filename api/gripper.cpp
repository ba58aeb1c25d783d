// The gripper service: a gripper is a device, so every request goes through
// the gripper's own Device. Values sent are always inside the ranges that
// the device reported on Enable.

#include "zmt/gripper.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "api/named_objects.hpp"
#include "api/robot_impl.hpp"
#include "client/realtime_states_sub.hpp"
#include "client/zmt_client.hpp"
#include "zmt/device.hpp"
#include "zmt/internal/service_constants.hpp"

namespace talvor::zmt {

using zmt_impl::MethodChecks;

namespace {

/// Distance kept inside each range when a value is sent.
constexpr double kRangeMargin = 1e-4;

// `value` raised to lo + margin, then lowered to hi - margin (the upper bound
// wins on a range narrower than twice the margin). With hi - lo >= margin
// the result stays inside [lo, hi].
double Clamp(double value, double lo, double hi) {
  return std::min(std::max(value, lo + kRangeMargin), hi - kRangeMargin);
}

// One range read on Enable: both ends finite, the lower below the upper by
// at least the margin.
bool UsableRange(double lo, double hi) { return std::isfinite(lo) && std::isfinite(hi) && hi - lo >= kRangeMargin; }

}  // namespace

class Gripper::Impl {
 public:
  explicit Impl(const Robot& robot)
      : device(robot), client(zmt_impl::ServiceClientOf(robot, MethodChecks("Gripper", ""))) {}
  virtual ~Impl() = default;

  // The enabled gripper's name, or "No gripper enabled".
  const std::string& Enabled(const MethodChecks& check) const {
    if (enabled_name.empty()) check.Fail<std::logic_error>("No gripper enabled");
    return enabled_name;
  }

  void Send(const std::map<std::string, DeviceCommandValue>& commands, const MethodChecks& check) {
    try {
      device.Command(enabled_name, commands);
    } catch (const std::runtime_error&) {
      check.Fail<std::runtime_error>(MethodChecks::kNotDelivered);
    }
  }

  // Reads the six ranges; throws "Failed to parse gripper parameters" when
  // one is missing, not a double, or unusable.
  GripperParams ReadParams(const std::string& name, const MethodChecks& check) {
    std::map<std::string, DeviceParamValue> map;
    try {
      map = device.params(name);
    } catch (const std::runtime_error&) {
      check.Fail<std::runtime_error>("Failed to fetch gripper parameters");
    }
    GripperParams read;
    read.name = name;
    for (const auto& [key, field] : zmt_impl::kGripperParamFields) {
      const auto it = map.find(key);
      if (it == map.end() || !std::holds_alternative<double>(it->second)) {
        check.Fail<std::runtime_error>("Failed to parse gripper parameters");
      }
      read.*field = std::get<double>(it->second);
    }
    if (!UsableRange(read.min_width, read.max_width) || !UsableRange(read.min_vel, read.max_vel) ||
        !UsableRange(read.min_force, read.max_force)) {
      check.Fail<std::runtime_error>("Failed to parse gripper parameters");
    }
    return read;
  }

  Device device;
  std::shared_ptr<zmt_impl::ZMTClient> client;
  std::string enabled_name;
  GripperParams params;
};

Gripper::Gripper(const Robot& robot) : pimpl(std::make_unique<Impl>(robot)) {}
Gripper::~Gripper() = default;

void Gripper::Enable(const std::string& name) {
  const MethodChecks check("Gripper", "Enable");
  if (!pimpl->enabled_name.empty()) {
    check.Fail<std::logic_error>("Gripper [" + pimpl->enabled_name +
                                 "] is currently enabled and needs to be disabled before another gripper can be "
                                 "enabled");
  }
  try {
    pimpl->device.Enable(name);
  } catch (const std::invalid_argument&) {
    check.Fail<std::invalid_argument>("The specified gripper [" + name + "] does not exist");
  } catch (const std::runtime_error&) {
    check.Fail<std::runtime_error>(MethodChecks::kNotDelivered);
  }
  // Nothing is committed until every range is read and usable; a gripper
  // that cannot be driven within its ranges is switched off again.
  try {
    const GripperParams read = pimpl->ReadParams(name, check);
    pimpl->params = read;
    pimpl->enabled_name = name;
  } catch (...) {
    try {
      pimpl->device.Disable(name);
    } catch (const std::exception&) {
      // best effort: the original failure is what the caller needs
    }
    throw;
  }
}

void Gripper::Disable() {
  const MethodChecks check("Gripper", "Disable");
  const std::string& name = pimpl->Enabled(check);
  try {
    pimpl->device.Disable(name);
  } catch (const std::runtime_error&) {
    check.Fail<std::runtime_error>(MethodChecks::kNotDelivered);
  }
  pimpl->enabled_name.clear();
  pimpl->params = GripperParams{};
}

void Gripper::Init() {
  const MethodChecks check("Gripper", "Init");
  pimpl->Enabled(check);
  pimpl->Send({{zmt_impl::kGripperKeyInit, true}}, check);
}

void Gripper::Grasp(double force) {
  const MethodChecks check("Gripper", "Grasp");
  pimpl->Enabled(check);
  const GripperParams& p = pimpl->params;
  check.InRange(force, p.min_force, p.max_force, "force");
  pimpl->Send({{zmt_impl::kGripperKeyTargetForce, Clamp(force, p.min_force, p.max_force)}}, check);
}

void Gripper::Move(double width, double velocity, double force_limit) {
  const MethodChecks check("Gripper", "Move");
  pimpl->Enabled(check);
  const GripperParams& p = pimpl->params;
  check.InRange(width, p.min_width, p.max_width, "width");
  check.InRange(velocity, p.min_vel, p.max_vel, "velocity");
  check.InRange(force_limit, p.min_force, p.max_force, "force_limit");
  pimpl->Send({{zmt_impl::kGripperKeyTargetForce, Clamp(force_limit, p.min_force, p.max_force)},
               {zmt_impl::kGripperKeyTargetVel, Clamp(velocity, p.min_vel, p.max_vel)},
               {zmt_impl::kGripperKeyTargetWidth, Clamp(width, p.min_width, p.max_width)}},
              check);
}

void Gripper::Stop() {
  const MethodChecks check("Gripper", "Stop");
  pimpl->Enabled(check);
  // A width is only known from a received state: never stop at the zero of
  // an empty snapshot.
  const auto& client = *pimpl->client;
  check.Connected(client.connected.load() && client.rt_states_sub && client.rt_states_sub->sample_counter.load() > 0);
  const double width = client.rt_states_sub->GripperStates().width;
  if (!std::isfinite(width)) check.Fail<std::runtime_error>("Measured gripper width is not finite");
  const GripperParams& p = pimpl->params;
  pimpl->Send({{zmt_impl::kGripperKeyTargetVel, Clamp(p.min_vel, p.min_vel, p.max_vel)},
               {zmt_impl::kGripperKeyTargetWidth, Clamp(width, p.min_width, p.max_width)}},
              check);
}

GripperParams Gripper::params() const { return pimpl->params; }

GripperStates Gripper::states() const { return pimpl->client->rt_states_sub->GripperStates(); }

}  // namespace talvor::zmt
