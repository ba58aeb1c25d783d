#pragma once
// talvor::zmt::Robot: the object through which a program drives one robot.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zmt/constants.hpp"
#include "zmt/data.hpp"

namespace talvor::zmt_impl {
struct RobotAccess;
}

namespace talvor::zmt {

/// One robot, found on the network by its serial number. A Robot that the
/// constructor returns is connected (unless lite) and ready for every call;
/// a failed construction throws and leaves nothing running.
class Robot {
 public:
  /// Connects to the robot `robot_sn` ("<model>-<number>" or "<model>_<number>")
  /// through the network interfaces in `network_interface_whitelist` (all when
  /// empty). `verbose` enables info and warning lines; a `lite` instance opens
  /// only the real-time states and the two request channels and does not wait
  /// for the connection.
  explicit Robot(const std::string& robot_sn,
                 const std::vector<std::string>& network_interface_whitelist = {},
                 bool verbose = true, bool lite = false);
  /// Disconnects once no service object made from this robot holds the connection.
  virtual ~Robot();
  Robot(const Robot&) = delete;
  Robot& operator=(const Robot&) = delete;

  // ---- Status (read from the latest data received; no request is sent)

  /// Whether this is a lite instance.
  bool lite() const;
  /// Whether the robot's real-time states are arriving.
  bool connected() const;
  /// Identity and limits fetched at construction.
  RobotInfo info() const;
  /// The controller's control mode (the number 12 while it runs automatic recovery).
  Mode mode() const;
  /// Measured states of every joint group present.
  std::map<JointGroup, RobotStates> states() const;
  /// Joint groups present, in the robot's order.
  std::vector<JointGroup> groups() const;
  /// Per group: no motor velocity above 0.017 rad/s.
  std::map<JointGroup, bool> stopped() const;
  /// Whether every group is stopped (true without groups).
  bool all_stopped() const;
  /// The robot's operational status.
  OperationalStatus operational_status() const;
  /// Whether the status is READY or IN_REDUCED_STATE.
  bool operational() const;
  /// Whether a program is running on the controller.
  bool busy() const;
  /// Whether the controller is in a fault state.
  bool fault() const;
  /// Whether the safety board is in its reduced state.
  bool reduced() const;
  /// Whether the safety board is in its recovery state.
  bool recovery() const;
  /// Whether the emergency stop is released.
  bool estop_released() const;
  /// Whether the enabling button is pressed.
  bool enabling_button_pressed() const;
  /// Whether real-time timeliness failures of the last second exceed the limit.
  bool reached_timeliness_failure_limit() const;
  /// Every event received from the robot's event log, oldest first.
  std::vector<RobotEvent> event_log() const;
  /// Levels of the digital inputs 0 to 23.
  std::array<bool, kIOPorts> digital_inputs() const;

  // ---- Basic commands

  /// Enables the drives (needs a connection and a released e-stop).
  void Enable();
  /// Engages (true) or releases (false) the brakes of stopped `groups`; medical robots only.
  void Brake(bool engage, const std::vector<JointGroup>& groups = {JointGroup::ARMS});
  /// Switches the control mode, passing through IDLE and waiting up to 700 ms for a stop.
  void SwitchMode(Mode mode);
  /// Switches to IDLE.
  void Stop();
  /// Clears a fault; returns whether it was seen cleared within `timeout_sec` seconds.
  bool ClearFault(unsigned int timeout_sec = 30);
  /// Moves joints out of their limits when the robot is in recovery state; waits until stopped.
  void RunAutoRecovery();
  /// Percentage (0 to 100) of real-time commands that may miss their time per second.
  void SetTimelinessFailureLimit(double percentage);

  /// The private state behind this robot.
  class Impl;

 private:
  friend struct talvor::zmt_impl::RobotAccess;
  std::unique_ptr<Impl> pimpl;
};

}  // namespace talvor::zmt
