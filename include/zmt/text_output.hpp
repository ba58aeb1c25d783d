#pragma once
// Human-readable text of the public value types.
//
// Each operator writes a brace-delimited record: "{", a line feed, then the
// items `"key": value` separated by ", " and a line feed, then a line feed and
// "}". Texts are written between double quotes exactly as stored (nothing is
// escaped); lists are "[a, b, ...]". Numbers use the stream's flags and
// precision at that moment but always the classic locale, so the text does not
// depend on the program's locale. Some operators set the stream's
// floating-point format first and leave it so, as noted below.

#include <ostream>

#include "zmt/data.hpp"

namespace talvor::zmt {

/// Writes an event; the time stamp is local time in whole seconds, written
/// through the stream's locale as "[%Y-%m-%d %H:%M:%S]". Throws
/// std::out_of_range for a level outside UNKNOWN..CRITICAL, after the time
/// stamp and the level's key have been written.
std::ostream& operator<<(std::ostream& os, const RobotEvent& event);

/// Writes the robot's identity and limits; leaves the stream in fixed
/// notation with 1 decimal (joint position and velocity limits get 3).
std::ostream& operator<<(std::ostream& os, const RobotInfo& info);

/// Writes one joint group's state; leaves the stream in fixed notation with
/// 3 decimals.
std::ostream& operator<<(std::ostream& os, const RobotStates& states);

/// Writes the plan state; `velocity_scale` uses the stream's current format.
std::ostream& operator<<(std::ostream& os, const PlanInfo& plan);

/// Writes the gripper state; leaves the stream in fixed notation with
/// 3 decimals.
std::ostream& operator<<(std::ostream& os, const GripperStates& states);

}  // namespace talvor::zmt
