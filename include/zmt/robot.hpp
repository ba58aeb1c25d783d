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
  /// Switches the control mode through IDLE (waiting up to 700 ms for a stop); returns once
  /// the robot reports each switch (at most 1 s each, a warning when it does not).
  void SwitchMode(Mode mode);
  /// Switches to IDLE.
  void Stop();
  /// Clears a fault; returns whether it was seen cleared within `timeout_sec` seconds.
  bool ClearFault(unsigned int timeout_sec = 30);
  /// Moves joints out of their limits when the robot is in recovery state; waits until stopped.
  void RunAutoRecovery();
  /// Percentage (0 to 100) of real-time commands that may miss their time per second.
  void SetTimelinessFailureLimit(double percentage);

  // ---- Plans, primitives and global variables

  /// Runs the plan at `index` of plan_list() (see the overload by name).
  void ExecutePlan(unsigned int index, bool continue_exec = false, bool block_until_started = true);
  /// Runs the plan `name` (mode NRT_PLAN_EXECUTION); `continue_exec` keeps it
  /// running after it ends; `block_until_started` waits 300 ms before returning.
  void ExecutePlan(const std::string& name, bool continue_exec = false, bool block_until_started = true);
  /// Pauses (true) or resumes (false) the running plan.
  void PausePlan(bool pause);
  /// Stops the running plan.
  void StopPlan();
  /// Names of the plans stored on the controller, in its order.
  std::vector<std::string> plan_list() const;
  /// Information on the running plan (mode NRT_PLAN_EXECUTION).
  PlanInfo plan_info() const;
  /// Makes the plan stop at (true) or pass (false) its breakpoints.
  void SetBreakpointMode(bool is_breakpoint_mode);
  /// Continues a plan that waits at a breakpoint.
  void StepBreakpoint();
  /// Velocity scale of plans and primitives in percent (0 to 100).
  void SetVelocityScale(unsigned int velocity_scale);
  /// Runs one primitive per joint group (mode NRT_PRIMITIVE_EXECUTION);
  /// `block_until_started` waits 300 ms before returning.
  void ExecutePrimitive(const std::map<JointGroup, PrimitiveArgs>& primitive_args, bool block_until_started = true);
  /// State values of the primitive running on each joint group.
  std::map<JointGroup, PrimitiveStates> primitive_states() const;
  /// Sets existing global variables of the controller by name.
  void SetGlobalVariables(const std::map<std::string, DataValue>& global_vars);
  /// The controller's global variables by name.
  std::map<std::string, DataValue> global_variables() const;
  /// Locks (true) or unlocks (false) the external axes (mode IDLE).
  void LockExternalAxes(bool lock);
  /// Makes the robot follow (true) or ignore (false) its positioner.
  void SyncWithPositioner(bool sync);

  // ---- Motion commands (one command per joint group; nothing waits for the robot)

  /// Real-time joint torques (mode RT_JOINT_TORQUE); call once per control cycle.
  void StreamJointTorque(const std::map<JointGroup, RtJointTorqueCmd>& cmds);
  /// Real-time joint positions (RT_JOINT_IMPEDANCE or RT_JOINT_POSITION); once per cycle.
  void StreamJointPosition(const std::map<JointGroup, RtJointPositionCmd>& cmds);
  /// Non-real-time joint targets (NRT_JOINT_IMPEDANCE or NRT_JOINT_POSITION).
  void SendJointPosition(const std::map<JointGroup, NrtJointPositionCmd>& cmds);
  /// Real-time Cartesian motion and force (RT_CARTESIAN_MOTION_FORCE); once per cycle.
  void StreamCartesianMotionForce(const std::map<JointGroup, RtCartesianCmd>& cmds);
  /// Non-real-time Cartesian targets (NRT_CARTESIAN_MOTION_FORCE or NRT_SUPER_PRIMITIVE).
  void SendCartesianMotionForce(const std::map<JointGroup, NrtCartesianCmd>& cmds);

  // ---- Motion settings (per joint group) and digital outputs

  /// Joint stiffness `K_q` and damping ratios `Z_q` (empty: 0.7 each); joint impedance modes.
  void SetJointImpedance(JointGroup group, const std::vector<double>& K_q, const std::vector<double>& Z_q = {});
  /// Maximum contact torque per joint; joint impedance modes.
  void SetMaxContactTorque(JointGroup group, const std::vector<double>& max_torques);
  /// Joint inertia scales (0.75 to 1); joint impedance modes.
  void SetJointInertiaScale(JointGroup group, const std::vector<double>& inertia_scales);
  /// Cartesian stiffness `K_x` and damping ratios `Z_x`; Cartesian modes.
  void SetCartesianImpedance(JointGroup group, const std::array<double, kCartDoF>& K_x,
                             const std::array<double, kCartDoF>& Z_x = {0.7, 0.7, 0.7, 0.7, 0.7, 0.7});
  /// Maximum contact wrench; Cartesian modes.
  void SetMaxContactWrench(JointGroup group, const std::array<double, kCartDoF>& max_wrench);
  /// Reference joint positions of the null space; Cartesian modes.
  void SetNullSpacePosture(JointGroup group, const std::vector<double>& ref_positions);
  /// Weights of the null-space objectives; Cartesian modes.
  void SetNullSpaceObjectives(JointGroup group, double linear_manipulability = 0.0,
                              double angular_manipulability = 0.0, double ref_positions_tracking = 0.5);
  /// Force-controlled axes and the linear velocity limit of each; Cartesian modes.
  void SetForceControlAxis(JointGroup group, const std::array<bool, kCartDoF>& enabled_axes,
                           const std::array<double, 3>& max_linear_vel = {1.0, 1.0, 1.0});
  /// The force-control frame: `T_in_root` in the WORLD or TCP frame; Cartesian modes.
  void SetForceControlFrame(JointGroup group, CoordType root_coord,
                            const std::array<double, kPoseSize>& T_in_root = {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0});
  /// Passive force control on or off (mode IDLE).
  void SetPassiveForceControl(JointGroup group, bool is_enabled);
  /// Levels of digital outputs by port (0 to 23); ports not given stay as they are.
  void SetDigitalOutputs(const std::map<unsigned int, bool>& digital_outputs);

  /// The private state behind this robot.
  class Impl;

 private:
  friend struct talvor::zmt_impl::RobotAccess;
  std::unique_ptr<Impl> pimpl;
};

}  // namespace talvor::zmt
