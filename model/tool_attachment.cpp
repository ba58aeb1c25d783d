/*
 * Builds a rigid body for the tool from ToolParams and fixes it to the body named flange through a
 * fixed joint placed at the TCP pose. It then rebuilds the tree of the parsed description. The
 * graph is extended on a copy, and both fields of `parsed` are assigned only after MakeMultiBody
 * returns, so a throw leaves them unchanged.
 */
#include "model/tool_attachment.hpp"

#include "base/tal_frame.hpp"

namespace talvor::zmt_impl {

void AttachTool(rbd::UrdfModel& parsed, const zmt::ToolParams& tool) {
  base::TalFrame tcp;
  tcp.setPoseVec(Eigen::Matrix<double, 7, 1>(tool.tcp_location.data()));
  const Eigen::Vector3d com_in_flange(tool.CoM.data());

  rbd::Body body;
  body.name = "tool";
  body.mass = tool.mass;
  // The CoM is given in the flange frame; the inverse TCP transform expresses it in the tool
  // body's frame, which is the TCP frame.
  body.com = tcp.inverse() * com_in_flange;
  const auto& i = tool.inertia;  // Ixx, Iyy, Izz, Ixy, Ixz, Iyz
  body.inertia << i[0], i[3], i[4], i[3], i[1], i[5], i[4], i[5], i[2];

  rbd::BodyGraph::Link link;
  link.joint.name = "tool_joint";
  link.joint.type = rbd::JointType::kFixed;
  const Eigen::Matrix4d homo = tcp.getHomo();
  link.joint.origin_rotation = homo.topLeftCorner<3, 3>();
  link.joint.origin_position = homo.topRightCorner<3, 1>();
  link.parent = "flange";
  link.child = body.name;

  rbd::BodyGraph graph = parsed.graph;
  graph.bodies.push_back(body);
  graph.links.push_back(link);
  parsed.mb = rbd::MakeMultiBody(graph);
  parsed.graph = std::move(graph);
}

}  // namespace talvor::zmt_impl
