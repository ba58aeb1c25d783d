#pragma once
// Enumerations, size constants and name tables of the public API.
//
// The name tables are namespace-scope constants: every translation unit that
// includes this header holds its own identical, read-only copy, complete
// before any call into the library can run.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace talvor::zmt {

/// Joint groups of a robot. Data may name the groups FIRST to LAST; no group
/// has the value 1. Messages carry a group as a 16-bit unsigned number.
enum class JointGroup : std::int32_t {
  UNKNOWN = 0,  ///< no group
  ARMS = 2,     ///< all arms together
  ARM_1 = 3,    ///< the first arm
  ARM_2 = 4,    ///< the second arm
  FIRST = 2,    ///< lowest group that data may name (same as ARMS)
  LAST = 4,     ///< highest group that data may name (same as ARM_2)
};

/// Control modes of the robot.
enum class Mode : std::int32_t {
  UNKNOWN = 0,                     ///< not known
  IDLE = 1,                        ///< holding still, no command source
  RT_JOINT_TORQUE = 2,             ///< real-time joint torque streaming
  RT_JOINT_IMPEDANCE = 3,          ///< real-time joint impedance streaming
  NRT_JOINT_IMPEDANCE = 4,         ///< non-real-time joint impedance targets
  RT_JOINT_POSITION = 5,           ///< real-time joint position streaming
  NRT_JOINT_POSITION = 6,          ///< non-real-time joint position targets
  NRT_PLAN_EXECUTION = 7,          ///< running a plan
  NRT_PRIMITIVE_EXECUTION = 8,     ///< running a primitive
  RT_CARTESIAN_MOTION_FORCE = 9,   ///< real-time Cartesian motion-force streaming
  NRT_CARTESIAN_MOTION_FORCE = 10, ///< non-real-time Cartesian motion-force targets
  NRT_SUPER_PRIMITIVE = 11,        ///< running a super primitive
};

/// The robot's operational status as the Robot derives it.
enum class OperationalStatus : std::int32_t {
  UNKNOWN = 0,             ///< not known
  READY = 1,               ///< ready to operate
  BOOTING = 2,             ///< the system is booting
  ESTOP_NOT_RELEASED = 3,  ///< the emergency stop is pressed
  NOT_ENABLED = 4,         ///< drives are not enabled
  RELEASING_BRAKE = 5,     ///< brakes are being released
  MINOR_FAULT = 6,         ///< a recoverable fault occurred
  CRITICAL_FAULT = 7,      ///< a critical fault occurred
  IN_REDUCED_STATE = 8,    ///< running with reduced safety limits
  IN_RECOVERY_STATE = 9,   ///< in the recovery state
  IN_MANUAL_MODE = 10,     ///< in manual mode
  IN_AUTO_MODE = 11,       ///< in regular auto mode
};

/// Frame in which a Cartesian quantity is given; sent as the text "WORLD" or "TCP".
enum class CoordType : std::int32_t {
  WORLD = 0,  ///< the world frame
  TCP = 1,    ///< the tool centre point's frame
};

/// Cartesian degrees of freedom: length of wrenches, twists, accelerations and `K_x_nom`.
inline constexpr std::size_t kCartDoF = 6;
/// Largest number of manipulator joints: length of `JPos::q_m` and `Coord::ref_q_m`.
inline constexpr std::size_t kSerialJointDoF = 7;
/// Length of a pose: x, y, z, qw, qx, qy, qz.
inline constexpr std::size_t kPoseSize = 7;
/// Number of digital input ports and of digital output ports.
inline constexpr std::size_t kIOPorts = 24;
/// Largest number of external axes: length of `JPos::q_e` and `Coord::ref_q_e`.
inline constexpr std::size_t kMaxExtAxes = 6;
/// Number of text elements of one `Coord` (3 + 3 + 2 + 7 + 6).
inline constexpr std::size_t kElementsPerCoord = 21;

/// Names of the joint groups, ordered by value (FIRST and LAST find ARMS and ARM_2).
const std::map<JointGroup, std::string> kJointGroupNames = {
    {JointGroup::UNKNOWN, "UNKNOWN"},
    {JointGroup::ARMS, "ARMS"},
    {JointGroup::ARM_1, "ARM_1"},
    {JointGroup::ARM_2, "ARM_2"},
};

/// Human-readable texts of the operational statuses, ordered by value.
const std::map<OperationalStatus, std::string> kOpStatusNames = {
    {OperationalStatus::UNKNOWN, "Unknown status"},
    {OperationalStatus::READY, "Ready"},
    {OperationalStatus::BOOTING, "System booting"},
    {OperationalStatus::ESTOP_NOT_RELEASED, "E-Stop not released"},
    {OperationalStatus::NOT_ENABLED, "Not enabled"},
    {OperationalStatus::RELEASING_BRAKE, "Releasing brakes"},
    {OperationalStatus::MINOR_FAULT, "Minor fault occurred"},
    {OperationalStatus::CRITICAL_FAULT, "Critical fault occurred"},
    {OperationalStatus::IN_REDUCED_STATE, "In reduced state"},
    {OperationalStatus::IN_RECOVERY_STATE, "In recovery state"},
    {OperationalStatus::IN_MANUAL_MODE, "In Manual mode"},
    {OperationalStatus::IN_AUTO_MODE, "In regular Auto mode"},
};

/// Names of the control modes (the enumerators' names), ordered by value.
const std::map<Mode, std::string> kModeNames = {
    {Mode::UNKNOWN, "UNKNOWN"},
    {Mode::IDLE, "IDLE"},
    {Mode::RT_JOINT_TORQUE, "RT_JOINT_TORQUE"},
    {Mode::RT_JOINT_IMPEDANCE, "RT_JOINT_IMPEDANCE"},
    {Mode::NRT_JOINT_IMPEDANCE, "NRT_JOINT_IMPEDANCE"},
    {Mode::RT_JOINT_POSITION, "RT_JOINT_POSITION"},
    {Mode::NRT_JOINT_POSITION, "NRT_JOINT_POSITION"},
    {Mode::NRT_PLAN_EXECUTION, "NRT_PLAN_EXECUTION"},
    {Mode::NRT_PRIMITIVE_EXECUTION, "NRT_PRIMITIVE_EXECUTION"},
    {Mode::RT_CARTESIAN_MOTION_FORCE, "RT_CARTESIAN_MOTION_FORCE"},
    {Mode::NRT_CARTESIAN_MOTION_FORCE, "NRT_CARTESIAN_MOTION_FORCE"},
    {Mode::NRT_SUPER_PRIMITIVE, "NRT_SUPER_PRIMITIVE"},
};

}  // namespace talvor::zmt
