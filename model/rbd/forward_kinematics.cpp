// Forward kinematics and forward velocity: each body from its parent, root
// first (a parent always precedes its children).

#include <Eigen/Geometry>

#include "model/rbd/algorithms.hpp"

namespace talvor::zmt_impl::rbd {

void ForwardKinematics(const MultiBody& mb, Config& cfg) {
  for (std::size_t i = 0; i < mb.bodies.size(); ++i) {
    const Joint& joint = mb.joints[i];
    const int parent = mb.parent[i];
    // The root defines the world frame, so it sits at the origin with identity axes.
    if (parent < 0) {
      cfg.rotation[i].setIdentity();
      cfg.position[i].setZero();
    } else {
      const auto p = static_cast<std::size_t>(parent);
      // The joint frame is the parent's frame moved by the joint's fixed origin. Its origin is the
      // child's origin before any prismatic slide.
      const Eigen::Matrix3d joint_frame = cfg.rotation[p] * joint.origin_rotation;
      cfg.position[i] = cfg.position[p] + cfg.rotation[p] * joint.origin_position;
      // joint.axis is given in the joint frame. The world axis stored here is what the Jacobians
      // and dynamics read.
      cfg.axis[i] = joint_frame * joint.axis;
      switch (joint.type) {
        case JointType::kRevolute:
          cfg.rotation[i] = joint_frame * Eigen::AngleAxisd(cfg.q[mb.coord[i]], joint.axis).toRotationMatrix();
          break;
        case JointType::kPrismatic:
          cfg.rotation[i] = joint_frame;
          // The slide moves the child origin along the world axis by q and leaves the child's axes
          // unchanged.
          cfg.position[i] += cfg.axis[i] * cfg.q[mb.coord[i]];
          break;
        default:
          cfg.rotation[i] = joint_frame;
          // A joint without a coordinate gets a zero axis.
          cfg.axis[i].setZero();
          break;
      }
    }
    const Body& body = mb.bodies[i];
    cfg.com[i] = cfg.position[i] + cfg.rotation[i] * body.com;
    // Inertia about the centre of mass is rotated into world axes as R I R'.
    cfg.inertia[i].noalias() = cfg.rotation[i] * body.inertia * cfg.rotation[i].transpose();
  }
}

void ForwardVelocity(const MultiBody& mb, Config& cfg) {
  for (std::size_t i = 0; i < mb.bodies.size(); ++i) {
    const int parent = mb.parent[i];
    if (parent < 0) {
      cfg.omega[i].setZero();
      cfg.velocity[i].setZero();
      continue;
    }
    const auto p = static_cast<std::size_t>(parent);
    cfg.omega[i] = cfg.omega[p];
    // The child origin moves rigidly with its parent. A revolute joint turns about the child
    // origin, so it adds no linear velocity there, only angular velocity.
    cfg.velocity[i] = cfg.velocity[p] + cfg.omega[p].cross(cfg.position[i] - cfg.position[p]);
    if (mb.joints[i].type == JointType::kRevolute) {
      cfg.omega[i] += cfg.axis[i] * cfg.dq[mb.coord[i]];
    } else if (mb.joints[i].type == JointType::kPrismatic) {
      cfg.velocity[i] += cfg.axis[i] * cfg.dq[mb.coord[i]];
    }
  }
}

}  // namespace talvor::zmt_impl::rbd
