// Coriolis matrix as a sum over bodies (Bjerkeng and Pettersen):
//   C = sum_b m_b Jv_b' dJv_b + Jw_b' (I_b dJw_b + [w_b]x I_b Jw_b)
// with Jv_b at the body's centre of mass and I_b its inertia in world axes.
// Mass distribution matters: each body, fixed-joint children included,
// contributes on its own.

#include "model/rbd/algorithms.hpp"

namespace talvor::zmt_impl::rbd {

void CoriolisMatrix(const MultiBody& mb, const Config& cfg, Workspace& ws, Eigen::Ref<Eigen::MatrixXd> out) {
  out.setZero();
  for (std::size_t j = 1; j < mb.bodies.size(); ++j) {
    ws.axis_dot[j] = cfg.omega[j].cross(cfg.axis[j]);
  }
  for (std::size_t b = 1; b < mb.bodies.size(); ++b) {
    const double m = mb.bodies[b].mass;
    const std::vector<int>& movers = ws.movers[b];
    if (movers.empty() || (m == 0.0 && mb.bodies[b].inertia.isZero(0.0))) {
      continue;
    }
    const Eigen::Vector3d& c = cfg.com[b];
    const Eigen::Vector3d c_dot = cfg.velocity[b] + cfg.omega[b].cross(c - cfg.position[b]);
    const Eigen::Matrix3d& inertia = cfg.inertia[b];
    const Eigen::Vector3d& w = cfg.omega[b];
    const std::size_t k = movers.size();
    for (std::size_t a = 0; a < k; ++a) {
      const auto j = static_cast<std::size_t>(movers[a]);
      const Eigen::Vector3d& z = cfg.axis[j];
      const Eigen::Vector3d& z_dot = ws.axis_dot[j];
      if (mb.joints[j].type == JointType::kRevolute) {
        const Eigen::Vector3d r = c - cfg.position[j];
        ws.jv[a] = z.cross(r);
        ws.jv_dot[a] = z_dot.cross(r) + z.cross(c_dot - cfg.velocity[j]);
        ws.jw[a] = z;
        ws.inertia_terms[a] = inertia * z_dot + w.cross(inertia * z);
      } else {
        ws.jv[a] = z;
        ws.jv_dot[a] = z_dot;
        ws.jw[a].setZero();
        ws.inertia_terms[a].setZero();
      }
    }
    for (std::size_t a = 0; a < k; ++a) {
      const int row = mb.coord[static_cast<std::size_t>(movers[a])];
      const Eigen::Vector3d mjv = m * ws.jv[a];
      const Eigen::Vector3d& jw = ws.jw[a];
      for (std::size_t e = 0; e < k; ++e) {
        out(row, mb.coord[static_cast<std::size_t>(movers[e])]) += mjv.dot(ws.jv_dot[e]) + jw.dot(ws.inertia_terms[e]);
      }
    }
  }
}

}  // namespace talvor::zmt_impl::rbd
