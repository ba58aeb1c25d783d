// Gravity torques from subtree masses and first moments: a joint carries the
// gravity moment of everything beyond it.

#include "model/rbd/algorithms.hpp"

namespace talvor::zmt_impl::rbd {

void GravityTorques(const MultiBody& mb, const Config& cfg, Workspace& ws, Eigen::Ref<Eigen::VectorXd> out) {
  const std::size_t n = mb.bodies.size();
  for (std::size_t i = 0; i < n; ++i) {
    ws.sub_mass[i] = mb.bodies[i].mass;
    ws.sub_moment[i] = mb.bodies[i].mass * cfg.com[i];
  }
  for (std::size_t i = n; i-- > 1;) {
    const auto p = static_cast<std::size_t>(mb.parent[i]);
    ws.sub_mass[p] += ws.sub_mass[i];
    ws.sub_moment[p] += ws.sub_moment[i];
  }
  for (std::size_t i = 1; i < n; ++i) {
    const Eigen::Vector3d& z = cfg.axis[i];
    if (mb.joints[i].type == JointType::kRevolute) {
      const Eigen::Vector3d lever = ws.sub_moment[i] - ws.sub_mass[i] * cfg.position[i];
      out[mb.coord[i]] = z.dot(lever.cross(cfg.gravity));
    } else if (mb.joints[i].type == JointType::kPrismatic) {
      out[mb.coord[i]] = ws.sub_mass[i] * z.dot(cfg.gravity);
    }
  }
}

}  // namespace talvor::zmt_impl::rbd
