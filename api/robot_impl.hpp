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
#include "generated/zmt_msgs/msg/MotionCommands.hpp"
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
  /// Waits (bounded) until the controller reports `target` after a switch;
  /// warns when it does not, throws when a full instance loses its connection.
  void AwaitSwitchedMode(Mode target, const zmt_impl::MethodChecks& check) const;
  /// std::runtime_error unless `measured` holds a group and every group's
  /// link positions and motor velocities have DoF values, as recovery needs;
  /// for the `command` built from them, every link position is finite too.
  void CheckRecoveryStates(const std::map<JointGroup, RobotStates>& measured, bool command,
                           const zmt_impl::MethodChecks& check) const;
  /// Whether one group stands still: every motor velocity finite and at most
  /// the threshold in magnitude (an empty vector counts as still).
  static bool Stopped(const RobotStates& s);
  /// Whether every group of `measured` stands still (Stopped).
  static bool AllStopped(const std::map<JointGroup, RobotStates>& measured);

  // Plans, primitives and global variables.
  void ExecutePlan(unsigned int index, bool continue_exec, bool block_until_started);
  void ExecutePlan(const std::string& name, bool continue_exec, bool block_until_started);
  void PausePlan(bool pause);
  void StopPlan();
  std::vector<std::string> plan_list() const;
  PlanInfo plan_info() const;
  void SetBreakpointMode(bool is_breakpoint_mode);
  void StepBreakpoint();
  void SetVelocityScale(unsigned int velocity_scale);
  void ExecutePrimitive(const std::map<JointGroup, PrimitiveArgs>& primitive_args, bool block_until_started);
  std::map<JointGroup, PrimitiveStates> primitive_states() const;
  void SetGlobalVariables(const std::map<std::string, DataValue>& global_vars);
  std::map<std::string, DataValue> global_variables() const;
  void LockExternalAxes(bool lock);
  void SyncWithPositioner(bool sync);

  // Motion commands. The entries of a command are built here first, so that
  // a refused command leaves the held message as it was; kept between calls
  // so that a control loop of one shape allocates nothing once warmed up.
  void StreamJointTorque(const std::map<JointGroup, RtJointTorqueCmd>& cmds);
  void StreamJointPosition(const std::map<JointGroup, RtJointPositionCmd>& cmds);
  void SendJointPosition(const std::map<JointGroup, NrtJointPositionCmd>& cmds);
  void StreamCartesianMotionForce(const std::map<JointGroup, RtCartesianCmd>& cmds);
  void SendCartesianMotionForce(const std::map<JointGroup, NrtCartesianCmd>& cmds);
  std::vector<zmt_msgs::msg::JointCommands> joint_entries;
  std::vector<zmt_msgs::msg::CartesianCommands> cartesian_entries;
  std::vector<std::uint16_t> entry_groups;

  // Motion settings and digital outputs.
  void SetJointImpedance(JointGroup group, const std::vector<double>& K_q, const std::vector<double>& Z_q);
  void SetMaxContactTorque(JointGroup group, const std::vector<double>& max_torques);
  void SetJointInertiaScale(JointGroup group, const std::vector<double>& inertia_scales);
  void SetCartesianImpedance(JointGroup group, const std::array<double, kCartDoF>& K_x,
                             const std::array<double, kCartDoF>& Z_x);
  void SetMaxContactWrench(JointGroup group, const std::array<double, kCartDoF>& max_wrench);
  void SetNullSpacePosture(JointGroup group, const std::vector<double>& ref_positions);
  void SetNullSpaceObjectives(JointGroup group, double linear_manipulability, double angular_manipulability,
                              double ref_positions_tracking);
  void SetForceControlAxis(JointGroup group, const std::array<bool, kCartDoF>& enabled_axes,
                           const std::array<double, 3>& max_linear_vel);
  void SetForceControlFrame(JointGroup group, CoordType root_coord, const std::array<double, kPoseSize>& T_in_root);
  void SetPassiveForceControl(JointGroup group, bool is_enabled);
  void SetDigitalOutputs(const std::map<unsigned int, bool>& digital_outputs);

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
  /// The state of `robot`, or null when it has none.
  static const zmt::Robot::Impl* Find(const zmt::Robot& robot) { return robot.pimpl.get(); }
};

/// The connection that a service object made from `robot` shares: throws
/// std::runtime_error "pimpl of Robot instance is empty" when the robot has
/// no state and "Failed to access Robot instance" when it has no client,
/// with the prefix of `check` (the service's constructor).
inline std::shared_ptr<ZMTClient> ServiceClientOf(const zmt::Robot& robot, const MethodChecks& check) {
  const zmt::Robot::Impl* impl = RobotAccess::Find(robot);
  if (impl == nullptr) check.Fail<std::runtime_error>("pimpl of Robot instance is empty");
  std::shared_ptr<ZMTClient> client = impl->client;
  if (!client) check.Fail<std::runtime_error>("Failed to access Robot instance");
  return client;
}

}  // namespace talvor::zmt_impl
