#pragma once
// talvor::zmt::Gripper: one gripper, driven as a device of the controller.

#include <memory>
#include <string>

#include "zmt/data.hpp"

namespace talvor::zmt {

class Robot;

/// Drives at most one enabled gripper at a time. Commands return once the
/// controller accepted them; none waits for the motion. Values are kept
/// inside the gripper's reported ranges. A Gripper must not outlive the
/// Robot it was made from.
class Gripper {
 public:
  /// Fetches the device list from the robot's controller.
  explicit Gripper(const Robot& robot);
  virtual ~Gripper();
  Gripper(const Gripper&) = delete;
  Gripper& operator=(const Gripper&) = delete;

  /// Enables the gripper device `name` and reads its ranges.
  void Enable(const std::string& name);
  /// Disables the enabled gripper.
  void Disable();
  /// Initialises the enabled gripper.
  void Init();
  /// Grasps with `force`.
  void Grasp(double force);
  /// Moves the fingers to `width` at `velocity`, pressing at most `force_limit`.
  void Move(double width, double velocity, double force_limit);
  /// Stops at the measured width (needs a connected robot).
  void Stop();
  /// The enabled gripper's name and ranges (empty name and zeros when none).
  GripperParams params() const;
  /// The latest measured width, force and motion.
  GripperStates states() const;

  /// The private state behind this object.
  class Impl;

 private:
  std::unique_ptr<Impl> pimpl;
};

}  // namespace talvor::zmt
