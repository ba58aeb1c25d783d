/*
 * Throws from a calibration's polling loop when the robot is no longer connected or reports a
 * fault, testing the connection first.
 */
#include "api/robot_waits.hpp"

#include <stdexcept>

namespace talvor::zmt_impl {

void CheckCalibrationHealth(const zmt::Robot& robot, const MethodChecks& check) {
  if (!robot.connected()) check.Fail<std::runtime_error>("Lost connection to the robot during the calibration");
  if (robot.fault()) check.Fail<std::runtime_error>("Fault occurred during the calibration");
}

}  // namespace talvor::zmt_impl
