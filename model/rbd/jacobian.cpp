// Jacobian of a body-fixed point and its time derivative. Walking from the
// body to the root visits exactly the joints that move it.

#include "model/rbd/algorithms.hpp"

namespace talvor::zmt_impl::rbd {

void Jacobian(const MultiBody& mb, const Config& cfg, int body, const Eigen::Vector3d& point,
              Eigen::Ref<Eigen::MatrixXd> out) {
  out.setZero();
  const auto b = static_cast<std::size_t>(body);
  const Eigen::Vector3d x = cfg.position[b] + cfg.rotation[b] * point;
  // Index 0 is the root, so the walk stops before it. Columns of fixed joints and of coordinates
  // off this path stay zero.
  for (int i = body; i > 0; i = mb.parent[static_cast<std::size_t>(i)]) {
    const auto j = static_cast<std::size_t>(i);
    const int col = mb.coord[j];
    const Eigen::Vector3d& z = cfg.axis[j];
    if (mb.joints[j].type == JointType::kRevolute) {
      // The linear part is the axis crossed with the lever from the joint origin to the point. For
      // example, z=(0,0,1) with lever (1,0,0) gives (0,1,0).
      out.col(col) << z.cross(x - cfg.position[j]), z;
    } else if (mb.joints[j].type == JointType::kPrismatic) {
      // A prismatic joint moves the point along its axis and leaves the angular rows zero.
      out.col(col).head<3>() = z;
    }
  }
}

void JacobianDot(const MultiBody& mb, const Config& cfg, int body, const Eigen::Vector3d& point,
                 Eigen::Ref<Eigen::MatrixXd> out) {
  out.setZero();
  const auto b = static_cast<std::size_t>(body);
  const Eigen::Vector3d r = cfg.rotation[b] * point;
  const Eigen::Vector3d x = cfg.position[b] + r;
  // Requires ForwardVelocity to have run. The point's velocity is its body origin's velocity plus
  // omega crossed with the offset.
  const Eigen::Vector3d x_dot = cfg.velocity[b] + cfg.omega[b].cross(r);
  for (int i = body; i > 0; i = mb.parent[static_cast<std::size_t>(i)]) {
    const auto j = static_cast<std::size_t>(i);
    const int col = mb.coord[j];
    const Eigen::Vector3d& z = cfg.axis[j];
    // Each world axis turns with its body's angular velocity.
    const Eigen::Vector3d z_dot = cfg.omega[j].cross(z);
    if (mb.joints[j].type == JointType::kRevolute) {
      // Product rule applied to the revolute column z x (x - p).
      out.col(col) << z_dot.cross(x - cfg.position[j]) + z.cross(x_dot - cfg.velocity[j]), z_dot;
    } else if (mb.joints[j].type == JointType::kPrismatic) {
      out.col(col).head<3>() = z_dot;
    }
  }
}

}  // namespace talvor::zmt_impl::rbd
