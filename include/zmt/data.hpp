#pragma once
// Value types of the public API: robot identity and limits, measured state,
// plans and primitives, typed values, motion commands, gripper, tool and
// safety data, and event-log entries.
//
// All are plain aggregates with public fields. Every field starts at the
// default shown (zero, false, empty or the zero enumerator unless stated);
// the types enforce no invariants, such as vector lengths.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zmt/constants.hpp"

namespace talvor::zmt {

/// Identity and limits of the connected robot, filled while connecting.
/// Joint vectors hold the external axes first, then the manipulator joints.
struct RobotInfo {
  std::string serial_num;                      ///< the robot's serial number
  std::string software_ver;                    ///< the controller's software version
  std::string model_name;                      ///< the robot model's name
  std::size_t DoF_e = 0;                       ///< number of external axes
  std::size_t DoF_m = 0;                       ///< number of manipulator joints
  std::size_t DoF = 0;                         ///< joints in all: DoF_e + DoF_m
  std::array<double, kCartDoF> K_x_nom{};      ///< nominal Cartesian stiffness: 3 translational, 3 rotational
  std::vector<double> K_q_nom;                 ///< nominal joint stiffness, one per joint
  std::vector<double> q_min;                   ///< lower joint position limits [rad]
  std::vector<double> q_max;                   ///< upper joint position limits [rad]
  std::vector<double> dq_max;                  ///< joint velocity limits [rad/s]
  std::vector<double> tau_max;                 ///< joint torque limits
  bool has_FT_sensor = false;                  ///< the robot carries a force-torque sensor
};

/// Measured state of one joint group, from the latest stream sample.
/// Poses are x, y, z, qw, qx, qy, qz; 6-vectors are linear then angular.
struct RobotStates {
  std::pair<int, int> timestamp{0, 0};                ///< controller time: seconds, nanoseconds
  std::vector<double> q;                              ///< link-side joint positions
  std::vector<double> theta;                          ///< motor-side joint positions
  std::vector<double> dq;                             ///< link-side joint velocities
  std::vector<double> dtheta;                         ///< motor-side joint velocities
  std::vector<double> tau;                            ///< measured joint torques
  std::vector<double> tau_des;                        ///< desired joint torques
  std::vector<double> tau_dot;                        ///< time derivative of the measured joint torques
  std::vector<double> tau_ext;                        ///< estimated external joint torques
  std::vector<double> tau_interact;                   ///< joint interaction torques
  std::vector<double> temperature;                    ///< joint temperatures
  std::array<double, kPoseSize> flange_pose{};        ///< pose of the flange
  std::array<double, kPoseSize> tcp_pose{};           ///< pose of the tool centre point
  std::array<double, kCartDoF> tcp_twist{};           ///< twist of the tool centre point
  std::array<double, kCartDoF> tcp_wrench{};          ///< external TCP wrench, world frame
  std::array<double, kCartDoF> tcp_wrench_local{};    ///< external TCP wrench, TCP frame
  std::array<double, kCartDoF> raw_tcp_wrench{};      ///< raw external TCP wrench, world frame
  std::array<double, kCartDoF> raw_tcp_wrench_local{};///< raw external TCP wrench, TCP frame
  std::array<double, kCartDoF> raw_ft_sensor{};       ///< raw force-torque sensor reading
};

/// State of the plan being executed.
struct PlanInfo {
  std::string pt_name;                ///< primitive being executed
  std::string node_name;              ///< plan node being executed
  std::string node_path;              ///< path of that node within the plan
  std::string node_path_time_period;  ///< the node path's time period, as reported
  std::string node_path_number;       ///< the node path's number, as reported
  std::string assigned_plan_name;     ///< plan assigned for execution
  double velocity_scale = 0.0;        ///< the plan's velocity scale
  bool waiting_for_step = false;      ///< the plan waits at a breakpoint for a step
};

/// A joint position used as a typed value.
struct JPos {
  std::array<double, kSerialJointDoF> q_m{};  ///< manipulator joint positions [deg]
  std::array<double, kMaxExtAxes> q_e{};      ///< external axis positions

  /// The 13 values (q_m, then q_e) in fixed notation with 3 decimals,
  /// separated by single blanks; always in the classic locale.
  std::string str() const;
};

/// A Cartesian coordinate with its reference, used as a typed value.
struct Coord {
  std::array<double, 3> position{};              ///< position x, y, z
  std::array<double, 3> orientation{};           ///< orientation, three values
  std::array<std::string, 2> ref_frame{};        ///< reference frame, given by two names
  std::array<double, kSerialJointDoF> ref_q_m{}; ///< reference manipulator joint positions
  std::array<double, kMaxExtAxes> ref_q_e{};     ///< reference external axis positions

  /// The 21 elements (position, orientation, the two frame names unquoted,
  /// ref_q_m, ref_q_e) separated by single blanks; numbers in fixed notation
  /// with 3 decimals, always in the classic locale.
  std::string str() const;
};

/// A typed value of global variables, primitive parameters and primitive
/// states. The alternatives' order (index 0 to 9) is fixed; default: int 0.
using DataValue = std::variant<int, double, std::string, JPos, Coord, std::vector<int>,
                               std::vector<double>, std::vector<std::string>,
                               std::vector<JPos>, std::vector<Coord>>;

/// One primitive to execute.
struct PrimitiveArgs {
  std::string pt_name;                            ///< the primitive's name
  std::map<std::string, DataValue> input_params;  ///< its input parameters by name
};

/// A primitive's reported state.
struct PrimitiveStates {
  std::string pt_name;                                ///< the primitive's name
  std::map<std::string, DataValue> names_and_values;  ///< its state values by name
};

/// Real-time joint torque command.
struct RtJointTorqueCmd {
  std::vector<double> tau_d;        ///< desired joint torques
  bool enable_gravity_comp = true;  ///< the controller adds gravity compensation
  bool enable_soft_limits = true;   ///< the controller enforces its soft joint limits
};

/// Real-time joint position command.
struct RtJointPositionCmd {
  std::vector<double> q_d;    ///< desired joint positions
  std::vector<double> dq_d;   ///< desired joint velocities
  std::vector<double> ddq_d;  ///< desired joint accelerations
};

/// Non-real-time joint position command.
struct NrtJointPositionCmd {
  std::vector<double> q_d;      ///< target joint positions
  std::vector<double> dq_d;     ///< target joint velocities
  std::vector<double> dq_max;   ///< maximum joint velocities
  std::vector<double> ddq_max;  ///< maximum joint accelerations
};

/// Real-time Cartesian motion-force command. The default pose has a zero
/// quaternion, which is no valid orientation.
struct RtCartesianCmd {
  std::array<double, kPoseSize> pose_d{};   ///< desired TCP pose
  std::array<double, kCartDoF> wrench_d{};  ///< desired contact wrench
  std::array<double, kCartDoF> twist_d{};   ///< desired twist
  std::array<double, kCartDoF> acc_d{};     ///< desired acceleration
};

/// Non-real-time Cartesian motion-force command. The default pose has a zero
/// quaternion, which is no valid orientation.
struct NrtCartesianCmd {
  std::array<double, kPoseSize> pose_d{};   ///< target TCP pose
  std::array<double, kCartDoF> wrench_d{};  ///< target contact wrench
  std::array<double, kCartDoF> twist_d{};   ///< target twist
  double max_linear_vel = 0.5;              ///< linear velocity limit
  double max_angular_vel = 1.0;             ///< angular velocity limit
  double max_linear_acc = 2.0;              ///< linear acceleration limit
  double max_angular_acc = 5.0;             ///< angular acceleration limit
};

/// The enabled gripper and its ranges.
struct GripperParams {
  std::string name;        ///< the gripper device's name
  double min_width = 0.0;  ///< smallest opening width
  double max_width = 0.0;  ///< largest opening width
  double min_vel = 0.0;    ///< smallest finger velocity
  double max_vel = 0.0;    ///< largest finger velocity
  double min_force = 0.0;  ///< smallest grasping force
  double max_force = 0.0;  ///< largest grasping force
};

/// The gripper's state, from the latest real-time state sample.
struct GripperStates {
  double width = 0.0;      ///< current opening width
  double force = 0.0;      ///< current grasping force
  bool is_moving = false;  ///< the fingers are moving
};

/// A tool's mass properties and tool centre point, relative to the flange.
struct ToolParams {
  double mass = 0.0;                             ///< the tool's mass
  std::array<double, 3> CoM{};                   ///< centre of mass x, y, z
  std::array<double, 6> inertia{};               ///< inertia at the CoM: Ixx, Iyy, Izz, Ixy, Ixz, Iyz
  std::array<double, kPoseSize> tcp_location{};  ///< TCP pose: x, y, z, qw, qx, qy, qz
};

/// Joint safety limits.
struct SafetyLimits {
  std::vector<double> q_min;           ///< lower joint position limits [rad]
  std::vector<double> q_max;           ///< upper joint position limits [rad]
  std::vector<double> dq_max_normal;   ///< joint velocity limits in the normal state [rad/s]
  std::vector<double> dq_max_reduced;  ///< joint velocity limits in the reduced state [rad/s]
};

/// One entry of the robot's event log.
struct RobotEvent {
  /// Severity of an event; converts to its integer implicitly.
  enum Level : std::uint32_t {
    UNKNOWN = 0,   ///< not known
    INFO = 1,      ///< information
    WARNING = 2,   ///< warning
    ERROR = 3,     ///< error
    CRITICAL = 4,  ///< critical error
  };

  /// A system-clock time with microsecond resolution.
  using TimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

  Level level = UNKNOWN;            ///< severity
  std::int32_t id = 0;              ///< the event's identifier
  std::string description;          ///< what happened
  std::string consequences;         ///< its consequences
  std::string probable_causes;      ///< its probable causes
  std::string recommended_actions;  ///< what the user should do
  TimePoint timestamp{};            ///< local time of arrival (not sent by the robot)
};

}  // namespace talvor::zmt
