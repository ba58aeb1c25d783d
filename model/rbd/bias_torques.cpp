// Coriolis and centrifugal torques by recursive Newton-Euler with zero joint
// accelerations and no gravity: accelerations outwards, wrenches (about the
// world origin) inwards, each joint takes the part along its axis.

#include "model/rbd/algorithms.hpp"

namespace talvor::zmt_impl::rbd {

void BiasTorques(const MultiBody& mb, const Config& cfg, Workspace& ws, Eigen::Ref<Eigen::VectorXd> out) {
  const std::size_t n = mb.bodies.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int parent = mb.parent[i];
    if (parent < 0) {
      ws.alpha[i].setZero();
      ws.accel[i].setZero();
    } else {
      // Acceleration of body i's origin and angular acceleration, from the
      // parent's; the joint adds only velocity-product terms.
      const auto p = static_cast<std::size_t>(parent);
      const Eigen::Vector3d r = cfg.position[i] - cfg.position[p];
      const Eigen::Vector3d r_dot = cfg.velocity[i] - cfg.velocity[p];
      ws.alpha[i] = ws.alpha[p];
      ws.accel[i] = ws.accel[p] + ws.alpha[p].cross(r) + cfg.omega[p].cross(r_dot);
      if (mb.joints[i].type == JointType::kRevolute) {
        ws.alpha[i] += cfg.omega[p].cross(cfg.axis[i]) * cfg.dq[mb.coord[i]];
      } else if (mb.joints[i].type == JointType::kPrismatic) {
        ws.accel[i] += cfg.omega[p].cross(cfg.axis[i]) * cfg.dq[mb.coord[i]];
      }
    }
    const double m = mb.bodies[i].mass;
    const Eigen::Vector3d rc = cfg.com[i] - cfg.position[i];
    const Eigen::Vector3d& w = cfg.omega[i];
    const Eigen::Vector3d a_com = ws.accel[i] + ws.alpha[i].cross(rc) + w.cross(w.cross(rc));
    ws.force[i] = m * a_com;
    ws.torque[i] = cfg.inertia[i] * ws.alpha[i] + w.cross(cfg.inertia[i] * w) + cfg.com[i].cross(ws.force[i]);
  }
  for (std::size_t i = n; i-- > 1;) {
    const auto p = static_cast<std::size_t>(mb.parent[i]);
    if (mb.joints[i].type == JointType::kRevolute) {
      out[mb.coord[i]] = cfg.axis[i].dot(ws.torque[i] - cfg.position[i].cross(ws.force[i]));
    } else if (mb.joints[i].type == JointType::kPrismatic) {
      out[mb.coord[i]] = cfg.axis[i].dot(ws.force[i]);
    }
    ws.force[p] += ws.force[i];
    ws.torque[p] += ws.torque[i];
  }
}

}  // namespace talvor::zmt_impl::rbd
