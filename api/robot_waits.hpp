#pragma once
// Waits that the Robot and the services run while they drive the robot: the
// control mode that the controller reports after a switch, and the health
// checks of the calibrations.

#include <chrono>
#include <functional>

#include "api/method_checks.hpp"
#include "zmt/robot.hpp"

namespace talvor::zmt_impl {

/// Poll period of a wait for a reported control mode.
inline constexpr std::chrono::milliseconds kModePoll{1};

/// Waits up to `timeout` until `reported` gives `mode`, looking every
/// kModePoll (a switch is accepted before the controller's next state sample
/// shows it); `health`, when given, runs before each look and may throw to
/// end the wait. Whether the mode showed.
bool AwaitReportedMode(const std::function<zmt::Mode()>& reported, zmt::Mode mode, std::chrono::milliseconds timeout,
                       const std::function<void()>& health = nullptr);

/// The same wait on the mode that `robot` reports.
bool AwaitReportedMode(const zmt::Robot& robot, zmt::Mode mode, std::chrono::milliseconds timeout);

/// Ends a calibration's wait: std::runtime_error "Lost connection to the robot
/// during the calibration" when not connected (a lite instance never is),
/// "Fault occurred during the calibration" when the robot reports a fault.
void CheckCalibrationHealth(const zmt::Robot& robot, const MethodChecks& check);

}  // namespace talvor::zmt_impl
