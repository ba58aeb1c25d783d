#pragma once
// Waits that the services run while they drive the robot through its public
// API (the payload and torque-sensor calibrations).

#include <chrono>

#include "api/method_checks.hpp"
#include "zmt/robot.hpp"

namespace talvor::zmt_impl {

/// Waits up to `timeout` until the controller reports `mode` (a switch is
/// accepted before the controller's next state sample shows it); whether it did.
bool AwaitReportedMode(const zmt::Robot& robot, zmt::Mode mode, std::chrono::milliseconds timeout);

/// Ends a calibration's wait: std::runtime_error "Lost connection to the robot
/// during the calibration" when not connected (a lite instance never is),
/// "Fault occurred during the calibration" when the robot reports a fault.
void CheckCalibrationHealth(const zmt::Robot& robot, const MethodChecks& check);

}  // namespace talvor::zmt_impl
