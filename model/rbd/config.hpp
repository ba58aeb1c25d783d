#pragma once
// The state of a multibody: joint positions and velocities, and what forward
// kinematics and forward velocity derive from them. All vectors are in world
// axes; the world is the root body's frame.

#include <vector>

#include <Eigen/Core>

#include "model/rbd/multibody.hpp"

namespace talvor::zmt_impl::rbd {

struct Config {
  /// Zero positions and velocities, identity poses, gravity zero.
  explicit Config(const MultiBody& mb);

  Eigen::VectorXd q;   ///< joint positions, one per coordinate
  Eigen::VectorXd dq;  ///< joint velocities, one per coordinate
  /// Gravity as the engine uses it: the acceleration that holding the bodies
  /// against gravity amounts to, i.e. the physical gravity negated.
  Eigen::Vector3d gravity = Eigen::Vector3d::Zero();

  // Per body, set by ForwardKinematics:
  std::vector<Eigen::Matrix3d> rotation;  ///< body axes in the world (world <- body)
  std::vector<Eigen::Vector3d> position;  ///< body origin in the world
  std::vector<Eigen::Vector3d> axis;      ///< joint axis of the body's joint in the world
  std::vector<Eigen::Vector3d> com;       ///< centre of mass in the world
  std::vector<Eigen::Matrix3d> inertia;   ///< inertia about the centre of mass, world axes
  // Per body, set by ForwardVelocity:
  std::vector<Eigen::Vector3d> omega;     ///< angular velocity
  std::vector<Eigen::Vector3d> velocity;  ///< linear velocity of the body origin
};

}  // namespace talvor::zmt_impl::rbd
