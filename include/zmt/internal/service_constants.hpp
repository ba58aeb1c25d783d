#pragma once
// Fixed texts of single services: the command keys that the Gripper sends to
// its device and the parameters it reads from it, the Tool service's
// built-in tool and payload calibration plans. Every including unit holds
// its own copy. (The Safety service has no built-in password: its password
// is a setting of the deployment.)

#include <array>
#include <string>
#include <utility>

#include "zmt/data.hpp"

namespace talvor::zmt_impl {

/// Gripper command key: initialise the gripper (sent with bool true).
const std::string kGripperKeyInit = "isInit";
/// Gripper command key: target opening width (double).
const std::string kGripperKeyTargetWidth = "targetWidth";
/// Gripper command key: target finger velocity (double).
const std::string kGripperKeyTargetVel = "targetVel";
/// Gripper command key: target grasping force (double).
const std::string kGripperKeyTargetForce = "targetForce";

/// Gripper device parameters (doubles), the ranges of width, velocity and
/// force, with the GripperParams field that each fills.
const std::array<std::pair<std::string, double zmt::GripperParams::*>, 6> kGripperParamFields = {{
    {"minWidth", &zmt::GripperParams::min_width},
    {"maxWidth", &zmt::GripperParams::max_width},
    {"minVel", &zmt::GripperParams::min_vel},
    {"maxVel", &zmt::GripperParams::max_vel},
    {"minForce", &zmt::GripperParams::min_force},
    {"maxForce", &zmt::GripperParams::max_force},
}};

/// Name of the built-in tool, which is never removed.
const std::string kFlangeToolName = "Flange";
/// Plan that calibrates the payload with a tool mounted.
const std::string kToolCaliPlanWithTool = "PLAN-ToolDynCaliWithTool-ZMT";
/// Plan that calibrates the payload without a tool.
const std::string kToolCaliPlanNoTool = "PLAN-ToolDynCaliNoTool-ZMT";

}  // namespace talvor::zmt_impl
