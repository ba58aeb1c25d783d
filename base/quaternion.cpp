/*
 * Implements distances, slerp, squad and its derivative, logarithm, exponential, power and
 * coefficient-wise arithmetic for double quaternions. Squad and its derivative are built from
 * _SlerpQuaternion with shortest_path off, and the derivative also runs through the logarithm and
 * exponential defined here. Power is the exponential of the scaled logarithm. Coefficient-wise
 * results pass through FromCoeffs in Eigen's storage order, while the distance functions compare
 * w-first 4-vectors.
 */
#include "base/quaternion.hpp"

#include <algorithm>
#include <cmath>

namespace talvor {
namespace base {

namespace {

// Below this, sin(angle) or a vector norm counts as zero.
constexpr double kSmall = 1e-9;

// Reads the vector in Eigen's storage order x, y, z, w, so it fits coeffs() results and not the
// w-first vectors used elsewhere.
Eigen::Quaterniond FromCoeffs(const Eigen::Vector4d& xyzw) { return Eigen::Quaterniond(xyzw); }

}  // namespace

double _ComputeQuatDistance(const Eigen::Quaterniond& a, const Eigen::Quaterniond& b) {
  Eigen::VectorXd va(4);
  Eigen::VectorXd vb(4);
  va << a.w(), a.x(), a.y(), a.z();
  vb << b.w(), b.x(), b.y(), b.z();
  // Example: identity (1,0,0,0) against a half turn about z (0,0,0,1) gives sqrt(2) for both sum
  // and difference, so the distance is 2*sqrt(2).
  return 2.0 * std::min((va + vb).norm(), (va - vb).norm());
}

double _ComputeQuatDistanceVec(const Eigen::Vector4d& a, const Eigen::Vector4d& b) {
  return 2.0 * std::min((a + b).norm(), (a - b).norm());
}

bool _IsUnitQuaternion(const Eigen::Quaterniond& q) { return std::abs(q.norm() - 1.0) < kSmall; }

Eigen::Quaterniond _InterpolateQuaternion(const Eigen::Quaterniond& a, const Eigen::Quaterniond& b,
                                          const double& t) {
  return a.slerp(t, b);
}

Eigen::Quaterniond _SlerpQuaternion(const Eigen::Quaterniond& a, const Eigen::Quaterniond& b, double t,
                                    bool shortest_path) {
  constexpr double kSame = 0.999999999;
  constexpr double kNear = 1e-6;
  double d = a.dot(b);
  // This test runs before any flip, so b equal to -a also returns a, since both give the same
  // rotation.
  if (d > kSame || d < -kSame) return a;
  Eigen::Quaterniond to = b;
  if (shortest_path && d < 0.0) {
    to = -to;
    d = -d;
  }
  d = std::clamp(d, -1.0, 1.0);
  // Reached only with |d| between 0.999999 and 0.999999999. For example, d = -0.9999995 with
  // shortest_path off is flipped to 0.9999995 and then takes the linear blend.
  if (std::abs(d + 1.0) < kNear) {
    // Nearly opposite quaternions describe nearly the same rotation.
    to = -to;
    d = -d;
  }
  // Near d = 1, sin(theta) is close to 0 and the division below would blow up, so the coefficients
  // are blended linearly and left unnormalised.
  if (std::abs(d - 1.0) < kNear) return FromCoeffs((1.0 - t) * a.coeffs() + t * to.coeffs());
  const double theta = std::acos(d);
  const Eigen::Quaterniond r =
      FromCoeffs((std::sin((1.0 - t) * theta) * a.coeffs() + std::sin(t * theta) * to.coeffs()) /
                 std::sin(theta));
  return r.normalized();
}

Eigen::Quaterniond _SquadQuaternion(const Eigen::Quaterniond& q0, const Eigen::Quaterniond& q1,
                                    const Eigen::Quaterniond& s0, const Eigen::Quaterniond& s1,
                                    const double& t) {
  const Eigen::Quaterniond u = _SlerpQuaternion(q0, q1, t, false);
  const Eigen::Quaterniond v = _SlerpQuaternion(s0, s1, t, false);
  // The weight 2t(1-t) is 0 at both ends and peaks at 0.5 when t = 0.5, so the inner controls act
  // only between the keys.
  return _SlerpQuaternion(u, v, 2.0 * t * (1.0 - t), false);
}

Eigen::Quaterniond _SquadFirstDerivative(const Eigen::Quaterniond& q0, const Eigen::Quaterniond& q1,
                                         const Eigen::Quaterniond& s0, const Eigen::Quaterniond& s1,
                                         const double& t) {
  // h is the squad weight and dh its derivative; t = 0.25 gives h = 0.375 and dh = 1.
  const double h = 2.0 * t * (1.0 - t);
  const double dh = 2.0 - 4.0 * t;
  const Eigen::Quaterniond u = _SlerpQuaternion(q0, q1, t, false);
  const Eigen::Quaterniond v = _SlerpQuaternion(s0, s1, t, false);
  const Eigen::Quaterniond l1 = _QuaternionLogarithm(q0.conjugate() * q1);
  const Eigen::Quaterniond l2 = _QuaternionLogarithm(s0.conjugate() * s1);
  // The derivative of each slerp is taken as the slerp times the logarithm of its relative
  // rotation.
  const Eigen::Quaterniond du = u * l1;
  const Eigen::Quaterniond dv = v * l2;
  const Eigen::Quaterniond w = u.conjugate() * v;
  const Eigen::Quaterniond log_w = _QuaternionLogarithm(w);
  const Eigen::Quaterniond w_h = _QuaternionExponential(log_w * h);
  const Eigen::Quaterniond w_h1 = _QuaternionExponential(log_w * (h - 1.0));
  const Eigen::Quaterniond u_m2 = _QuaternionExponential(_QuaternionLogarithm(u) * -2.0);
  // The derivative of u's conjugate is formed as -(u^-2 du), with u^-2 obtained through logarithm
  // and exponential.
  const Eigen::Quaterniond du_conj = -(u_m2 * du);
  const Eigen::Quaterniond dw = du_conj * v + u.conjugate() * dv;
  // Product rule on u * w^h: du w^h plus u times (w^h log w dh + w^(h-1) dw h).
  return du * w_h + u * ((w_h * log_w) * dh + (w_h1 * dw) * h);
}

Eigen::Quaterniond _QuaternionLogarithm(const Eigen::Quaterniond& q) {
  // theta is half the rotation angle; the clamp keeps acos defined when rounding pushes w past ±1.
  const double theta = std::acos(std::clamp(q.w(), -1.0, 1.0));
  const double s = std::sin(theta);
  // With sin(theta) at or below 1e-9, both w near 1 and w near -1 give the zero quaternion.
  if (s > kSmall) return _PureQuaternion(q.vec() * theta / s);
  return Eigen::Quaterniond(0.0, 0.0, 0.0, 0.0);
}

Eigen::Quaterniond _QuaternionExponential(const Eigen::Quaterniond& q) {
  const double phi = q.vec().norm();
  Eigen::Quaterniond r;
  r.w() = std::cos(phi);
  // A vector part below 1e-9 is set to zero rather than divided by phi; w is then cos(phi), close
  // to 1.
  if (phi > kSmall) {
    r.vec() = q.vec() * std::sin(phi) / phi;
  } else {
    r.vec().setZero();
  }
  return r;
}

Eigen::Quaterniond _QuaternionPow(const Eigen::Quaterniond& q, double p) {
  return _QuaternionExponential(_QuaternionLogarithm(q) * p);
}

Eigen::Quaterniond _PureQuaternion(const Eigen::Vector3d& v) {
  return Eigen::Quaterniond(0.0, v.x(), v.y(), v.z());
}

Eigen::Quaterniond operator-(const Eigen::Quaterniond& q) { return FromCoeffs(-q.coeffs()); }

Eigen::Quaterniond operator+(const Eigen::Quaterniond& a, const Eigen::Quaterniond& b) {
  return FromCoeffs(a.coeffs() + b.coeffs());
}

Eigen::Quaterniond operator-(const Eigen::Quaterniond& a, const Eigen::Quaterniond& b) {
  return FromCoeffs(a.coeffs() - b.coeffs());
}

Eigen::Quaterniond operator*(const Eigen::Quaterniond& q, double s) { return FromCoeffs(q.coeffs() * s); }

Eigen::Quaterniond operator/(const Eigen::Quaterniond& q, double s) { return FromCoeffs(q.coeffs() / s); }

}  // namespace base
}  // namespace talvor
