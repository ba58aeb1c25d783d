#include "api/robot_waits.hpp"

#include <stdexcept>
#include <thread>

namespace talvor::zmt_impl {

bool AwaitReportedMode(const std::function<zmt::Mode()>& reported, zmt::Mode mode, std::chrono::milliseconds timeout,
                       const std::function<void()>& health) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (health) health();
    if (reported() == mode) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(kModePoll);
  }
}

bool AwaitReportedMode(const zmt::Robot& robot, zmt::Mode mode, std::chrono::milliseconds timeout) {
  return AwaitReportedMode([&robot] { return robot.mode(); }, mode, timeout);
}

void CheckCalibrationHealth(const zmt::Robot& robot, const MethodChecks& check) {
  if (!robot.connected()) check.Fail<std::runtime_error>("Lost connection to the robot during the calibration");
  if (robot.fault()) check.Fail<std::runtime_error>("Fault occurred during the calibration");
}

}  // namespace talvor::zmt_impl
