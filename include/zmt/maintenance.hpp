#pragma once
// talvor::zmt::Maintenance: maintenance procedures of the robot.

#include <memory>
#include <vector>

#include "zmt/constants.hpp"
#include "zmt/robot.hpp"

namespace talvor::zmt {

/// Runs maintenance procedures through the Robot's own commands. The Robot
/// must outlive this object; the calibration drives it (mode switches,
/// primitives, stop) although it is given here as a constant reference.
class Maintenance {
 public:
  /// Picks the default calibration posture of the robot's model; sends nothing.
  explicit Maintenance(const Robot& robot);
  virtual ~Maintenance();
  Maintenance(const Maintenance&) = delete;
  Maintenance& operator=(const Maintenance&) = delete;

  /// Calibrates the joint torque sensors of `group` (IDLE mode only): moves to
  /// `cali_posture` (radians, one value per joint of the robot's DoF, the
  /// external axes first; empty: the model's default posture), runs the
  /// calibration, saves its result and returns to IDLE. Blocks for at least
  /// 3 s. A wait ends with std::runtime_error when the connection drops or a
  /// fault appears; any failure after the mode switch stops the robot (as far
  /// as it can) before the error is passed on.
  void CalibrateJointTorqueSensors(JointGroup group, const std::vector<double>& cali_posture = {});

  /// The private state behind this object.
  class Impl;

 private:
  std::unique_ptr<Impl> pimpl;
};

}  // namespace talvor::zmt
