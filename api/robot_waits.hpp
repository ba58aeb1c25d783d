#pragma once
// The health check that the services' calibrations run on each look while
// they drive the robot.

#include "api/method_checks.hpp"
#include "zmt/robot.hpp"

namespace talvor::zmt_impl {

/// Ends a calibration's wait: std::runtime_error "Lost connection to the robot
/// during the calibration" when not connected (a lite instance never is),
/// "Fault occurred during the calibration" when the robot reports a fault.
void CheckCalibrationHealth(const zmt::Robot& robot, const MethodChecks& check);

}  // namespace talvor::zmt_impl
