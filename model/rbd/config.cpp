/*
 * Sizes a Config and a Workspace for one multibody. Config starts with zero q and dq, identity
 * rotations and zero vectors. Workspace holds per-body and per-coordinate scratch space, plus
 * mover lists that are built once here.
 */
#include "model/rbd/config.hpp"

#include "model/rbd/algorithms.hpp"

namespace talvor::zmt_impl::rbd {

Config::Config(const MultiBody& mb)
    : q(Eigen::VectorXd::Zero(mb.dof)),
      dq(Eigen::VectorXd::Zero(mb.dof)),
      rotation(mb.bodies.size(), Eigen::Matrix3d::Identity()),
      position(mb.bodies.size(), Eigen::Vector3d::Zero()),
      axis(mb.bodies.size(), Eigen::Vector3d::Zero()),
      com(mb.bodies.size(), Eigen::Vector3d::Zero()),
      inertia(mb.bodies.size(), Eigen::Matrix3d::Zero()),
      omega(mb.bodies.size(), Eigen::Vector3d::Zero()),
      velocity(mb.bodies.size(), Eigen::Vector3d::Zero()) {}

Workspace::Workspace(const MultiBody& mb)
    : movers(mb.bodies.size()),
      sub_mass(mb.bodies.size(), 0.0),
      sub_moment(mb.bodies.size()),
      sub_inertia(mb.bodies.size()),
      alpha(mb.bodies.size()),
      accel(mb.bodies.size()),
      force(mb.bodies.size()),
      torque(mb.bodies.size()),
      axis_dot(mb.bodies.size()),
      jv(static_cast<std::size_t>(mb.dof)),
      jv_dot(static_cast<std::size_t>(mb.dof)),
      jw(static_cast<std::size_t>(mb.dof)),
      inertia_terms(static_cast<std::size_t>(mb.dof)) {
  for (std::size_t i = 0; i < mb.bodies.size(); ++i) {
    const int parent = mb.parent[i];
    if (parent >= 0) {
      // Copying the parent's list requires each parent to precede its children. For example, with
      // root 0, revolute 1, fixed 2 and revolute 3 under 2, movers[3] is {1, 3}.
      movers[i] = movers[static_cast<std::size_t>(parent)];
    }
    if (mb.coord[i] >= 0) {
      movers[i].push_back(static_cast<int>(i));
    }
  }
}

}  // namespace talvor::zmt_impl::rbd
