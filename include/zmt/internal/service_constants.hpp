#pragma once
// Fixed texts of single services: the command keys that the Gripper sends to
// its device, the Tool service's built-in tool and payload calibration plans,
// and the default of the Safety service's password setting. Every including
// unit holds its own copy.

#include <string>

namespace talvor::zmt_impl {

/// Gripper command key: initialise the gripper (sent with bool true).
const std::string kGripperKeyInit = "isInit";
/// Gripper command key: target opening width (double).
const std::string kGripperKeyTargetWidth = "targetWidth";
/// Gripper command key: target finger velocity (double).
const std::string kGripperKeyTargetVel = "targetVel";
/// Gripper command key: target grasping force (double).
const std::string kGripperKeyTargetForce = "targetForce";

/// Name of the built-in tool, which is never removed.
const std::string kFlangeToolName = "Flange";
/// Plan that calibrates the payload with a tool mounted.
const std::string kToolCaliPlanWithTool = "PLAN-ToolDynCaliWithTool-ZMT";
/// Plan that calibrates the payload without a tool.
const std::string kToolCaliPlanNoTool = "PLAN-ToolDynCaliNoTool-ZMT";

/// Default of the Safety service's password setting: the 6-character text a
/// caller must give to open the service unless the service is configured with
/// another password. The comparison is exact and case-sensitive.
const std::string kDefaultSafetyPassword = "talvor";

}  // namespace talvor::zmt_impl
