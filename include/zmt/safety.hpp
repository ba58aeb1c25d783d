#pragma once
// talvor::zmt::Safety: the robot's joint safety limits.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "zmt/data.hpp"
#include "zmt/robot.hpp"

namespace talvor::zmt {

/// Reads and changes the robot's joint safety limits. Opening it takes the
/// safety password configured for this deployment in the environment
/// variable TALVOR_ZMT_SAFETY_PASSWORD; without one, no password opens it.
/// Setters need IDLE mode and are checked against the model's default limits.
/// The limits in force are those the robot reported at its start-up: a
/// successful setter takes effect on the robot, but current_limits() shows it
/// only once the Robot is made again. The Robot must outlive this object.
class Safety {
 public:
  /// Opens the service on `robot` when `password` equals the configured one.
  Safety(const Robot& robot, const std::string& password);
  virtual ~Safety();
  Safety(const Safety&) = delete;
  Safety& operator=(const Safety&) = delete;

  /// The model's default limits, in radians and radians per second.
  SafetyLimits default_limits() const;
  /// The limits in force as read at the robot's start-up (manipulator joints
  /// only); the velocity vector of the other operating state is left empty.
  SafetyLimits current_limits() const;
  /// The 8 safety-input flags of the latest stream sample.
  std::array<bool, 8> safety_inputs() const;

  /// Sets the joint position limits (radians), each inside the defaults, minimum not above maximum.
  void SetJointPositionLimits(const std::vector<double>& min_positions, const std::vector<double>& max_positions);
  /// Sets the joint velocity limits of normal operation (rad/s).
  void SetJointVelocityNormalLimits(const std::vector<double>& max_velocities);
  /// Sets the joint velocity limits of reduced operation (rad/s).
  void SetJointVelocityReducedLimits(const std::vector<double>& max_velocities);
  /// Sets the joint output torque regulator: a positive factor and a positive threshold below 2^31.
  void SetJointOutputTorqueRegulator(double limiting_factor, unsigned int error_threshold);

  /// The private state behind this object.
  class Impl;

 private:
  std::unique_ptr<Impl> pimpl;
};

}  // namespace talvor::zmt
