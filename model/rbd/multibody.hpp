#pragma once
// The rigid-body tree the model computes on.
//
// Conventions:
// - Bodies are the links of the description, every one of them: a link hung
//   on a fixed joint stays a body of its own. Body 0 is the root (the link
//   that is no joint's child); the others follow in depth-first order from
//   the root, the children of a body in the order their joints were declared.
// - Joint i joins body parent[i] to body i (joint 0 is the root's placement:
//   fixed, identity). A joint frame coincides with its child body's frame:
//   X_child = X_parent * origin * motion(q), as in a URDF description.
// - Revolute and prismatic joints carry one coordinate; generalized
//   coordinates follow the joint order. Spherical and free joints are kept
//   only so that their coordinate counts can be reported: the algorithms
//   refuse a tree that holds one.
// - Body inertia is given about the centre of mass in the body's axes.

#include <string>
#include <vector>

#include <Eigen/Core>

namespace talvor::zmt_impl::rbd {

enum class JointType { kFixed, kRevolute, kPrismatic, kSpherical, kFree };

/// Degrees of freedom of a joint type (velocity coordinates).
int JointDof(JointType type);
/// Position parameters of a joint type (4 for a quaternion, 7 for a free joint).
int JointParams(JointType type);

/// One rigid body: name, mass, centre of mass and inertia about it (body axes).
struct Body {
  std::string name;
  double mass = 0.0;
  Eigen::Vector3d com = Eigen::Vector3d::Zero();
  Eigen::Matrix3d inertia = Eigen::Matrix3d::Zero();
};

/// A joint: its type, unit axis in the joint frame, and the fixed placement
/// of the joint frame in the parent body's frame.
struct Joint {
  std::string name;
  JointType type = JointType::kFixed;
  Eigen::Vector3d axis = Eigen::Vector3d::UnitX();
  Eigen::Matrix3d origin_rotation = Eigen::Matrix3d::Identity();
  Eigen::Vector3d origin_position = Eigen::Vector3d::Zero();
};

/// Bodies and joints before they are ordered into a tree: what a description
/// parser produces and what a tool is added to.
struct BodyGraph {
  struct Link {
    Joint joint;
    std::string parent;
    std::string child;
  };
  std::vector<Body> bodies;  ///< in declaration order
  std::vector<Link> links;   ///< joints in declaration order
  std::string root;          ///< name of the root body
};

/// The ordered tree.
struct MultiBody {
  std::vector<Body> bodies;   ///< depth-first, root first
  std::vector<Joint> joints;  ///< joints[i] carries body i; joints[0] is the fixed root placement
  std::vector<int> parent;    ///< parent body of body i; -1 for the root
  std::vector<int> coord;     ///< first coordinate of joint i; -1 for a joint without coordinates
  int dof = 0;                ///< degrees of freedom
  int params = 0;             ///< position parameters

  /// Index of the body with this name, -1 when there is none.
  int BodyIndex(const std::string& name) const;
  /// True when every joint is fixed, revolute or prismatic.
  bool Supported() const;
};

/// Orders a graph into a tree from its root. Throws std::invalid_argument
/// when the root is not a body of the graph, a link names an unknown body, a
/// body has two parents, or bodies are not reached from the root.
MultiBody MakeMultiBody(const BodyGraph& graph);

}  // namespace talvor::zmt_impl::rbd
