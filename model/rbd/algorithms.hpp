#pragma once
// The algorithms on a multibody and its configuration, one file each.
//
// Results are written into caller-given storage and use no heap once the
// Workspace is built. Jacobians are 6 x dof with linear rows first, in world
// axes, at a point fixed to a body. Every algorithm expects a tree whose
// joints are fixed, revolute or prismatic (MultiBody::Supported).

#include <vector>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include "model/rbd/config.hpp"
#include "model/rbd/multibody.hpp"

namespace talvor::zmt_impl::rbd {

/// Scratch storage sized for one multibody.
struct Workspace {
  explicit Workspace(const MultiBody& mb);

  /// For each body, the bodies whose joint moves it (joints with a
  /// coordinate), root side first.
  std::vector<std::vector<int>> movers;
  // Subtree sums: mass, first moment (mass times centre of mass) and
  // rotational inertia about the world origin.
  std::vector<double> sub_mass;
  std::vector<Eigen::Vector3d> sub_moment;
  std::vector<Eigen::Matrix3d> sub_inertia;
  // Per body accelerations and wrenches (bias torques).
  std::vector<Eigen::Vector3d> alpha, accel, force, torque;
  // Per joint: the time derivative of its world axis.
  std::vector<Eigen::Vector3d> axis_dot;
  // One body's Jacobian columns for the Coriolis matrix, one per mover:
  // linear at the centre of mass, its derivative, angular, and
  // I dJw + [w]x I Jw.
  std::vector<Eigen::Vector3d> jv, jv_dot, jw, inertia_terms;
};

/// Body poses, world axes and centres of mass for cfg.q.
void ForwardKinematics(const MultiBody& mb, Config& cfg);
/// Body velocities for cfg.dq (after ForwardKinematics).
void ForwardVelocity(const MultiBody& mb, Config& cfg);

/// Jacobian of the point `point` (body frame) of `body`.
void Jacobian(const MultiBody& mb, const Config& cfg, int body, const Eigen::Vector3d& point,
              Eigen::Ref<Eigen::MatrixXd> out);
/// Time derivative of that Jacobian at the current velocities.
void JacobianDot(const MultiBody& mb, const Config& cfg, int body, const Eigen::Vector3d& point,
                 Eigen::Ref<Eigen::MatrixXd> out);

/// Joint-space mass matrix (composite rigid bodies), dof x dof.
void MassMatrix(const MultiBody& mb, const Config& cfg, Workspace& ws, Eigen::Ref<Eigen::MatrixXd> out);

/// Coriolis matrix C(q, dq), dof x dof, as the sum over bodies of
/// m Jv' dJv + Jw' (I dJw + [w]x I Jw), Jv at the body's centre of mass and
/// I its inertia in world axes.
void CoriolisMatrix(const MultiBody& mb, const Config& cfg, Workspace& ws, Eigen::Ref<Eigen::MatrixXd> out);

/// Coriolis and centrifugal torques C(q, dq) dq (recursive Newton-Euler
/// without gravity or joint accelerations).
void BiasTorques(const MultiBody& mb, const Config& cfg, Workspace& ws, Eigen::Ref<Eigen::VectorXd> out);

/// Torques that hold the bodies against gravity (cfg.gravity is the
/// physical gravity negated).
void GravityTorques(const MultiBody& mb, const Config& cfg, Workspace& ws, Eigen::Ref<Eigen::VectorXd> out);

}  // namespace talvor::zmt_impl::rbd
