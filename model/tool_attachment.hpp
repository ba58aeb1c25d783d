#pragma once
// The active tool as one more rigid body of a parsed description.

#include "model/rbd/urdf_parser.hpp"
#include "zmt/data.hpp"

namespace talvor::zmt_impl {

/// Adds the body "tool" to `parsed`, fixed to the body "flange" by the joint
/// "tool_joint" at the tool's TCP, and rebuilds the tree. The tool body's
/// frame is the TCP frame; its centre of mass is the tool's CoM expressed in
/// that frame, its inertia the tool's (taken in the TCP axes as given).
/// Throws rbd::DescriptionError when there is no body "flange".
void AttachTool(rbd::UrdfModel& parsed, const zmt::ToolParams& tool);

}  // namespace talvor::zmt_impl
