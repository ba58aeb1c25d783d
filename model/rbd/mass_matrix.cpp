// Joint-space mass matrix by composite rigid bodies. Each subtree's mass,
// first moment and rotational inertia are summed about the world origin; a
// joint's motion then meets the composite inertia of its own subtree and is
// projected on every joint that moves that subtree.

#include "model/rbd/algorithms.hpp"

namespace talvor::zmt_impl::rbd {

namespace {

// |c|^2 E - c c': the inertia of a unit point mass at c about the origin.
Eigen::Matrix3d PointInertia(const Eigen::Vector3d& c) {
  Eigen::Matrix3d m = -c * c.transpose();
  m.diagonal().array() += c.squaredNorm();
  return m;
}

}  // namespace

void MassMatrix(const MultiBody& mb, const Config& cfg, Workspace& ws, Eigen::Ref<Eigen::MatrixXd> out) {
  const std::size_t n = mb.bodies.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double m = mb.bodies[i].mass;
    ws.sub_mass[i] = m;
    ws.sub_moment[i] = m * cfg.com[i];
    ws.sub_inertia[i] = cfg.inertia[i] + m * PointInertia(cfg.com[i]);
  }
  for (std::size_t i = n; i-- > 1;) {
    const auto p = static_cast<std::size_t>(mb.parent[i]);
    ws.sub_mass[p] += ws.sub_mass[i];
    ws.sub_moment[p] += ws.sub_moment[i];
    ws.sub_inertia[p] += ws.sub_inertia[i];
  }
  out.setZero();
  for (std::size_t i = 1; i < n; ++i) {
    const int ci = mb.coord[i];
    if (ci < 0) {
      continue;
    }
    // Motion of joint i as (angular, linear velocity of the world origin)
    // and the momentum it gives the subtree, about the world origin.
    const Eigen::Vector3d& z = cfg.axis[i];
    const bool revolute = mb.joints[i].type == JointType::kRevolute;
    const Eigen::Vector3d w = revolute ? z : Eigen::Vector3d::Zero();
    const Eigen::Vector3d v = revolute ? Eigen::Vector3d(cfg.position[i].cross(z)) : z;
    const Eigen::Vector3d& h = ws.sub_moment[i];
    const Eigen::Vector3d f_ang = ws.sub_inertia[i] * w + h.cross(v);
    const Eigen::Vector3d f_lin = ws.sub_mass[i] * v + w.cross(h);
    for (int mover : ws.movers[i]) {
      const auto j = static_cast<std::size_t>(mover);
      const Eigen::Vector3d& zj = cfg.axis[j];
      const double value = mb.joints[j].type == JointType::kRevolute
                               ? zj.dot(f_ang) + cfg.position[j].cross(zj).dot(f_lin)
                               : zj.dot(f_lin);
      out(ci, mb.coord[j]) = value;
      out(mb.coord[j], ci) = value;
    }
  }
}

}  // namespace talvor::zmt_impl::rbd
