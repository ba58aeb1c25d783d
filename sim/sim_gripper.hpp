#pragma once
// The simulated controller's gripper: a device whose commands move its jaws.
//
// The commands are those that the Gripper service sends, each within the
// device's six range parameters ("minWidth" ... "maxForce"):
// - {targetWidth, targetVel[, targetForce]} (a move, or a stop at the width
//   given): the jaws approach the width at that velocity; a force limit
//   given with a move is only a limit, so no force is felt;
// - {targetForce} (a grasp): the jaws close at the highest velocity and,
//   once they stand, hold that force until the next command;
// - {isInit: true}: the jaws open fully at the highest velocity.
// Anything else, or a value outside its range, is refused and changes
// nothing. While its device is enabled, the real-time state that the
// controller publishes carries the gripper's width, force and motion.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "generated/zmt_msgs/msg/RPCRequest.hpp"
#include "generated/zmt_msgs/msg/RealtimeStates.hpp"

namespace talvor::sim {

struct ControllerModel;

/// The jaws of one simulated gripper: where the present motion began, where
/// it goes and how fast. The width at any time follows from these.
struct SimGripper {
  using Clock = std::chrono::steady_clock;

  double from_width = 0.05;    ///< width when the present motion began
  double target_width = 0.05;  ///< width the jaws approach
  double velocity = 0.0;       ///< of the present motion (width per second)
  Clock::time_point start{};   ///< when the present motion began
  bool grasping = false;       ///< a grasp holds `force` once the jaws stand
  double force = 0.0;          ///< the grasp's force

  /// The width at `now`.
  double WidthAt(Clock::time_point now) const;
  /// Width, force and motion at `now`, as the real-time state carries them.
  zmt_msgs::msg::GripperStates StatesAt(Clock::time_point now) const;
  /// Stops the jaws where they are at `now` and releases any grasp.
  void Hold(Clock::time_point now);
  /// Applies one device command (keys with their type suffix in
  /// `string_args`, values in `int_args` or `float_args`) within the ranges
  /// in `float_params`. False, with nothing changed, when the gripper does
  /// not know the command or a value lies outside its range.
  bool Command(const zmt_msgs::msg::RPCRequest& request,
               const std::map<std::string, std::vector<float>>& float_params, Clock::time_point now);
};

/// The state of the first enabled device of `model` that is a gripper, at
/// `now`; none when no gripper is enabled.
std::optional<zmt_msgs::msg::GripperStates> EnabledGripperStates(const ControllerModel& model,
                                                                 SimGripper::Clock::time_point now);

}  // namespace talvor::sim
