#pragma once
// Quaternion utilities: distances, interpolation (slerp and squad), logarithm,
// exponential, power and coefficient-wise arithmetic on double quaternions.
//
// Eigen quaternions store their coefficients in the order x, y, z, w; every
// 4-vector in this library lists w first. "Coefficient-wise" operators below
// act on the four numbers; the Hamilton product stays Eigen's `a * b`.

#include <Eigen/Core>
#include <Eigen/Geometry>

namespace talvor {
namespace base {

/// Distance 2*min(|a + b|, |a - b|) of the coefficients; q and -q are at 0.
double _ComputeQuatDistance(const Eigen::Quaterniond& a, const Eigen::Quaterniond& b);

/// The same distance for two 4-vectors taken as they are (w first by convention).
double _ComputeQuatDistanceVec(const Eigen::Vector4d& a, const Eigen::Vector4d& b);

/// True when the norm of q differs from 1 by less than 1e-9.
bool _IsUnitQuaternion(const Eigen::Quaterniond& q);

/// Eigen's slerp from a to b at t (shorter path, not normalised).
Eigen::Quaterniond _InterpolateQuaternion(const Eigen::Quaterniond& a, const Eigen::Quaterniond& b,
                                          const double& t);

/// Spherical interpolation from a to b at t. Nearly equal inputs return a;
/// with shortest_path set, b is flipped when dot(a, b) < 0; nearly opposite
/// inputs are treated as the same rotation. The result is normalised except
/// in the linear-blend case close to dot = 1.
Eigen::Quaterniond _SlerpQuaternion(const Eigen::Quaterniond& a, const Eigen::Quaterniond& b, double t,
                                    bool shortest_path);

/// Squad between key quaternions q0, q1 with inner control quaternions s0, s1.
Eigen::Quaterniond _SquadQuaternion(const Eigen::Quaterniond& q0, const Eigen::Quaterniond& q1,
                                    const Eigen::Quaterniond& s0, const Eigen::Quaterniond& s1,
                                    const double& t);

/// Closed-form time derivative of `_SquadQuaternion`, not normalised. It treats
/// the factors as commuting, so it is exact only when all four quaternions
/// rotate about one axis.
Eigen::Quaterniond _SquadFirstDerivative(const Eigen::Quaterniond& q0, const Eigen::Quaterniond& q1,
                                         const Eigen::Quaterniond& s0, const Eigen::Quaterniond& s1,
                                         const double& t);

/// Logarithm of a unit quaternion: pure quaternion axis*angle/2. w is clamped
/// into [-1, 1] first, so rounding above 1 gives the zero quaternion, not NaN.
Eigen::Quaterniond _QuaternionLogarithm(const Eigen::Quaterniond& q);

/// Exponential of the pure part of q (its w is ignored).
Eigen::Quaterniond _QuaternionExponential(const Eigen::Quaterniond& q);

/// q to the power p: exponential of p times the logarithm of q.
Eigen::Quaterniond _QuaternionPow(const Eigen::Quaterniond& q, double p);

/// The pure quaternion (w = 0) with vector part v.
Eigen::Quaterniond _PureQuaternion(const Eigen::Vector3d& v);

/// All four coefficients negated.
Eigen::Quaterniond operator-(const Eigen::Quaterniond& q);

/// Coefficient-wise sum.
Eigen::Quaterniond operator+(const Eigen::Quaterniond& a, const Eigen::Quaterniond& b);

/// Coefficient-wise difference a - b.
Eigen::Quaterniond operator-(const Eigen::Quaterniond& a, const Eigen::Quaterniond& b);

/// Every coefficient times s (not the Hamilton product).
Eigen::Quaterniond operator*(const Eigen::Quaterniond& q, double s);

/// Every coefficient divided by s.
Eigen::Quaterniond operator/(const Eigen::Quaterniond& q, double s);

}  // namespace base
}  // namespace talvor
