#pragma once
// The controller's own numbers: its control modes and the reference names of
// its system states and safety-board states. The library's decisions use the
// numbers; the names serve messages and users. Every including unit holds its
// own copy of the tables.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

namespace tal {

/// The controller's control-mode numbers: 0 to 11 equal talvor::zmt::Mode,
/// 12 is the controller's own automatic recovery. Sent as a 32-bit int, read
/// from the real-time states as a 16-bit unsigned number.
enum class ExtCtrlMode : std::int32_t {
  UNKNOWN = 0,
  IDLE = 1,
  RT_JOINT_TORQUE = 2,
  RT_JOINT_IMPEDANCE = 3,
  NRT_JOINT_IMPEDANCE = 4,
  RT_JOINT_POSITION = 5,
  NRT_JOINT_POSITION = 6,
  NRT_PLAN_EXECUTION = 7,
  NRT_PRIMITIVE_EXECUTION = 8,
  RT_CARTESIAN_MOTION_FORCE = 9,
  NRT_CARTESIAN_MOTION_FORCE = 10,
  NRT_SUPER_PRIMITIVE = 11,
  AUTO_RECOVERY = 12,
};

/// Number of controller control modes.
inline constexpr std::size_t kExtCtrlModeCount = 13;

/// Names of the controller's control modes, indexed by ExtCtrlMode value.
const std::array<std::string, kExtCtrlModeCount> kExtCtrlModeNames = {
    "UNKNOWN",
    "IDLE",
    "RT_JOINT_TORQUE",
    "RT_JOINT_IMPEDANCE",
    "NRT_JOINT_IMPEDANCE",
    "RT_JOINT_POSITION",
    "NRT_JOINT_POSITION",
    "NRT_PLAN_EXECUTION",
    "NRT_PRIMITIVE_EXECUTION",
    "RT_CARTESIAN_MOTION_FORCE",
    "NRT_CARTESIAN_MOTION_FORCE",
    "NRT_SUPER_PRIMITIVE",
    "AUTO_RECOVERY",
};

/// Name of a controller control-mode number; "UNKNOWN" for a number outside
/// the table (the controller may send any 16-bit value).
inline const std::string& ExtCtrlModeName(ExtCtrlMode mode) {
  const auto index = static_cast<std::int64_t>(mode);
  return index >= 0 && index < static_cast<std::int64_t>(kExtCtrlModeCount)
             ? kExtCtrlModeNames[static_cast<std::size_t>(index)]
             : kExtCtrlModeNames[0];
}

/// Names of the system states of the stream data (0 to 18; 13 to 15 are the
/// fault states).
const std::unordered_map<std::int32_t, std::string> kSystemStateNames = {
    {0, "UNKNOWN"},
    {1, "INIT"},
    {2, "STOPPED_MANUAL"},
    {3, "STOPPED_AUTO"},
    {4, "STOPPED_EXTERNAL_AUTO"},
    {6, "WORKING_MANUAL_EXECUTE"},
    {7, "WORKING_AUTO_EXECUTE"},
    {5, "WORKING_EXTERNAL_AUTO"},
    {9, "REWIND_MANUAL"},
    {10, "REWIND_AUTO"},
    {8, "REWIND_EXTERNAL_AUTO"},
    {11, "FREEDRIVE_MANUAL"},
    {12, "FREEDRIVE_AUTO"},
    {13, "FAULT_MANUAL"},
    {14, "FAULT_AUTO"},
    {15, "FAULT_EXTERNAL_AUTO"},
    {16, "RECOVERY_MANUAL"},
    {17, "RECOVERY_AUTO"},
    {18, "RECOVERY_EXTERNAL_AUTO"},
};

/// Names of the safety-board states of the stream data, ordered by number.
const std::map<std::int32_t, std::string> kSafetyBoardStateNames = {
    {-1, "UNKNOWN"},
    {0, "STARTUP"},
    {8, "SYNC"},
    {9, "RECOVERY"},
    {10, "REDUCED"},
    {12, "NORMAL"},
    {14, "TRANSITION"},
    {24, "RELEASE_BRAKE"},
    {40, "CAT_0_STOP"},
    {72, "CAT_1_STOP"},
    {136, "CAT_2_STOP"},
};

}  // namespace tal
