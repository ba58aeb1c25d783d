#pragma once
// The private state of a Robot. The Robot's own bodies live in robot*.cpp;
// the service classes and the model reach a Robot's state through
// RobotAccess and read `client`, `model_id`, `model_names` and `info`.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/method_checks.hpp"
#include "zmt/robot.hpp"

namespace talvor::zmt_impl {
class ZMTClient;
class QBXDataStream;
class QBXLogEvent;
class MotionCommandsPub;
}  // namespace talvor::zmt_impl

namespace talvor::zmt {

class Robot::Impl {
 public:
  /// Runs the whole start-up; throws, releasing everything made so far, on failure.
  Impl(const std::string& robot_sn, const std::vector<std::string>& network_interface_whitelist,
       bool verbose, bool lite);
  virtual ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  /// Model id -> model name; built anew for every robot.
  std::map<int, std::string> model_names;
  /// The connection, shared with every service object and model made from this robot.
  std::shared_ptr<zmt_impl::ZMTClient> client;
  /// Sequence number of the last published motion command; 0 after a mode switch.
  std::uint64_t sequence_num = 0;
  /// Key of `model_names` for this robot.
  int model_id = 0;
  /// Identity and limits fetched at start-up.
  RobotInfo info;
  bool verbose = false;
  bool lite = false;

  // Start-up steps.
  std::string ValidateSerialNum(const std::string& robot_sn) const;
  int FindModelId(const std::string& model_name) const;
  bool SyncServerVersion();
  void SyncRobotInfo(int id, const std::string& serial_num, RobotInfo& robot_info);

  // Status. Each stream-based query refuses on a lite instance with the
  // prefix of `check`, so that a command using it names itself.
  bool connected() const;
  Mode mode() const;
  std::map<JointGroup, RobotStates> states(const zmt_impl::MethodChecks& check) const;
  std::vector<JointGroup> groups(const zmt_impl::MethodChecks& check) const;
  std::map<JointGroup, bool> stopped(const zmt_impl::MethodChecks& check) const;
  bool all_stopped(const zmt_impl::MethodChecks& check) const;
  OperationalStatus operational_status(const zmt_impl::MethodChecks& check) const;
  bool busy() const;
  bool fault(const zmt_impl::MethodChecks& check) const;
  bool reduced(const zmt_impl::MethodChecks& check) const;
  bool recovery(const zmt_impl::MethodChecks& check) const;
  bool estop_released(const zmt_impl::MethodChecks& check) const;
  bool enabling_button_pressed(const zmt_impl::MethodChecks& check) const;
  bool reached_timeliness_failure_limit() const;
  std::vector<RobotEvent> event_log(const zmt_impl::MethodChecks& check) const;
  std::array<bool, kIOPorts> digital_inputs(const zmt_impl::MethodChecks& check) const;

  // Commands.
  void Enable();
  void Brake(bool engage, const std::vector<JointGroup>& groups);
  void SwitchMode(Mode target);
  bool ClearFault(unsigned int timeout_sec);
  void RunAutoRecovery();
  void SetTimelinessFailureLimit(double percentage);

  // The client's endpoints that a lite instance lacks; each refuses with
  // the prefix of `check` instead of handing out a missing object.
  zmt_impl::QBXDataStream& Stream(const zmt_impl::MethodChecks& check) const;
  zmt_impl::QBXLogEvent& EventLog(const zmt_impl::MethodChecks& check) const;
  zmt_impl::MotionCommandsPub& MotionCommands(const zmt_impl::MethodChecks& check) const;
};

}  // namespace talvor::zmt

namespace talvor::zmt_impl {

/// How the service classes and the model reach the state of a Robot.
struct RobotAccess {
  static zmt::Robot::Impl& Of(zmt::Robot& robot) { return *robot.pimpl; }
  static const zmt::Robot::Impl& Of(const zmt::Robot& robot) { return *robot.pimpl; }
  /// The robot's private state, or nullptr when it has none.
  static const zmt::Robot::Impl* Find(const zmt::Robot& robot) { return robot.pimpl.get(); }
};

}  // namespace talvor::zmt_impl
