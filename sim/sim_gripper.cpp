/*
 * Simulates gripper jaws whose width is computed from time rather than advanced by a tick: a
 * motion is kept as its starting width, target width, velocity and start time, and WidthAt derives
 * the width at any instant from these. Command checks the keys, the pairing of arguments and every
 * range first. Only after all checks pass does it restart the motion from the width at `now`, so a
 * refused command leaves the motion as it was. EnabledGripperStates reads that state from the
 * model's devices for the published real-time state.
 */
#include "sim/sim_gripper.hpp"

#include <cmath>

#include "sim/controller_model.hpp"
#include "zmt/internal/service_constants.hpp"

namespace talvor::sim {

namespace {

// The device's six ranges; empty when one is missing.
std::optional<zmt::GripperParams> ReadRanges(const std::map<std::string, std::vector<float>>& params) {
  // Each field named in kGripperParamFields is written through its member pointer from the
  // parameter of that key.
  zmt::GripperParams r;
  for (const auto& [key, field] : zmt_impl::kGripperParamFields) {
    const auto it = params.find(key);
    // A missing key, or one holding zero or several values, makes the whole set unusable.
    if (it == params.end() || it->second.size() != 1) return std::nullopt;
    r.*field = it->second.front();
  }
  return r;
}

bool Within(double value, double lo, double hi) { return value >= lo && value <= hi; }

}  // namespace

double SimGripper::WidthAt(Clock::time_point now) const {
  const double distance = target_width - from_width;
  // Distance grows linearly with elapsed seconds: at a velocity of 0.1 per second, 0.2 s after
  // start the jaws have moved 0.02.
  const double travelled = velocity * std::chrono::duration<double>(now - start).count();
  // Clamps at the target once it is reached; this also covers a zero distance and a held gripper,
  // where a velocity of 0 gives travelled 0 >= 0.
  if (travelled >= std::abs(distance)) return target_width;
  // The sign follows the direction: from 0.08 toward 0.02, after 0.02 travelled the width is 0.06.
  return from_width + (distance < 0.0 ? -travelled : travelled);
}

zmt_msgs::msg::GripperStates SimGripper::StatesAt(Clock::time_point now) const {
  zmt_msgs::msg::GripperStates states;
  const double width = WidthAt(now);
  states.width = static_cast<float>(width);
  // Exact equality works because WidthAt returns target_width itself once the motion is done.
  states.is_moving = width != target_width;
  states.force = grasping && !states.is_moving ? static_cast<float>(force) : 0.0F;
  return states;
}

void SimGripper::Hold(Clock::time_point now) {
  // Making start and target the same width freezes the jaws there for any later time.
  from_width = target_width = WidthAt(now);
  velocity = 0.0;
  start = now;
  grasping = false;
  force = 0.0;
}

bool SimGripper::Command(const zmt_msgs::msg::RPCRequest& request,
                         const std::map<std::string, std::vector<float>>& float_params, Clock::time_point now) {
  const std::optional<zmt::GripperParams> ranges = ReadRanges(float_params);
  const std::size_t n = request.string_args.size();
  // Key i pairs with int_args[i] and float_args[i], so all three lists must have the same length.
  if (!ranges || n == 0 || request.int_args.size() != n || request.float_args.size() != n) return false;
  std::map<std::string, double> values;  // by key with its type suffix
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& key = request.string_args[i];
    const bool is_bool = key == zmt_impl::kGripperKeyInit + "<bool>";
    if (!is_bool && key != zmt_impl::kGripperKeyTargetWidth + "<double>" &&
        key != zmt_impl::kGripperKeyTargetVel + "<double>" && key != zmt_impl::kGripperKeyTargetForce + "<double>") {
      return false;
    }
    // The value is stored under the key without its type suffix. A repeated key overwrites the
    // earlier one, so values.size() can be smaller than n.
    values[key.substr(0, key.find('<'))] = is_bool ? request.int_args[i] : request.float_args[i];
  }
  const zmt::GripperParams& r = *ranges;
  const auto value = [&values](const std::string& key) { return values.at(key); };
  const auto has = [&values](const std::string& key) { return values.count(key) != 0; };
  const bool force_given = has(zmt_impl::kGripperKeyTargetForce);
  // The force range is checked for a grasp and a move alike, before the shape of the command is
  // examined.
  if (force_given && !Within(value(zmt_impl::kGripperKeyTargetForce), r.min_force, r.max_force)) return false;

  double target = 0.0;
  double speed = r.max_vel;
  bool grasp = false;
  if (values.size() == 1 && has(zmt_impl::kGripperKeyInit)) {
    if (value(zmt_impl::kGripperKeyInit) != 1.0) return false;
    target = r.max_width;
  } else if (values.size() == 1 && force_given) {
    target = r.min_width;
    grasp = true;
  } else if (has(zmt_impl::kGripperKeyTargetWidth) && has(zmt_impl::kGripperKeyTargetVel) &&
             values.size() == (force_given ? 3u : 2u)) {
    target = value(zmt_impl::kGripperKeyTargetWidth);
    speed = value(zmt_impl::kGripperKeyTargetVel);
    // A speed of 0 is refused even when min_vel is 0, because the jaws would then never reach the
    // target.
    if (!Within(target, r.min_width, r.max_width) || !Within(speed, r.min_vel, r.max_vel) || !(speed > 0.0)) {
      return false;
    }
  } else {
    return false;
  }
  // A command given mid-motion continues from wherever the jaws are at `now`.
  from_width = WidthAt(now);
  target_width = target;
  velocity = speed;
  start = now;
  grasping = grasp;
  force = grasp ? value(zmt_impl::kGripperKeyTargetForce) : 0.0;
  return true;
}

std::optional<zmt_msgs::msg::GripperStates> EnabledGripperStates(const ControllerModel& model,
                                                                 SimGripper::Clock::time_point now) {
  for (const auto& [name, device] : model.devices) {
    if (device.enabled && device.gripper) return device.gripper->StatesAt(now);
  }
  return std::nullopt;
}

}  // namespace talvor::sim
