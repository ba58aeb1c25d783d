#pragma once
// Numeric and vector utilities: 3-D geometry helpers, element-wise vector
// comparisons, rounding, cubic roots, range wrapping, smoothstep, factorial,
// sparse-matrix entries and a smooth normalisation.

#include <cstdint>
#include <vector>

#include <Eigen/Core>
#include <Eigen/SparseCore>

namespace talvor {
namespace base {

/// pi as a double.
inline constexpr double kPi = 3.141592653589793;

/// Angle between a and b in [0, pi]; 0 when either is the zero vector.
double _ComputeVectorAngle(const Eigen::Vector3d& a, const Eigen::Vector3d& b);

/// Rotation turning the direction of a into the direction of b. Parallel or
/// zero vectors give the identity; antiparallel ones a half turn about an
/// axis perpendicular to a.
Eigen::Matrix3d _ComputeRotationMatrix(const Eigen::Vector3d& a, const Eigen::Vector3d& b);

/// Cross-product matrix [v]x, so that [v]x * w == v.cross(w).
Eigen::Matrix3d _SkewSymmetricMatrix(const Eigen::Vector3d& v);

/// Cross-product matrix [v]x in floats.
Eigen::Matrix3f _SkewSymmetricMatrix(const Eigen::Vector3f& v);

/// True when the sizes agree and |a - b| is strictly below tolerance.
bool _IsEqualWithinTolerance(const Eigen::VectorXd& a, const Eigen::VectorXd& b, const double& tolerance);

/// True when no element of lhs is below rhs's. Throws std::invalid_argument
/// "lhs and rhs cannot have different size" on a size mismatch.
bool operator>(const Eigen::VectorXd& lhs, const Eigen::VectorXd& rhs);

/// True when no element of lhs is above rhs's. Throws std::invalid_argument
/// "lhs and rhs cannot have different size" on a size mismatch.
bool operator<(const Eigen::VectorXd& lhs, const Eigen::VectorXd& rhs);

/// Nearest integer, halves away from zero; saturates at the int32 limits, NaN gives 0.
std::int32_t _RoundToInt(double x);
/// Float form of `_RoundToInt(double)`.
std::int32_t _RoundToInt(float x);

/// Largest integer not above x; saturates at the int32 limits, NaN gives 0.
std::int32_t _FloorToInt(double x);
/// Float form of `_FloorToInt(double)`.
std::int32_t _FloorToInt(float x);

/// Real roots of x^3 + a x^2 + b x + c = 0, unsorted, repeated roots repeated.
/// `roots` is emptied first; finite coefficients always give finite roots.
void _CubicEquationRealRoots(double a, double b, double c, std::vector<double>& roots);

/// x wrapped into [low, high] by whole periods high - low; values in the range
/// come back unchanged. Throws std::invalid_argument for non-finite input or
/// low >= high.
double _Wrap(double x, double low, double high);

/// Smooth Hermite step u^2 (3 - 2u) with u = (x - edge0)/(edge1 - edge0)
/// clamped to [0, 1]; equal edges give a hard step: 0 below edge0, else 1.
double _Smoothstep(double edge0, double edge1, double x);

/// n! in unsigned 32-bit arithmetic (exact up to 12!, modulo 2^32 beyond).
std::uint32_t _Factorial(std::uint32_t n);

/// Row, column and value of every stored entry of m, column by column. Throws
/// std::invalid_argument "Input param <vr|vc|vs> is nullptr" for the first null output.
void _FindNonZeroElements(const Eigen::SparseMatrix<double>& m, Eigen::VectorXi* vr, Eigen::VectorXi* vc,
                          Eigen::VectorXd* vs);

/// v divided by a smooth stand-in for |v| that never drops below ln2/|k|:
/// zero stays zero, long vectors become nearly unit.
Eigen::VectorXd _SoftNorm(const Eigen::VectorXd& v, double k);

/// True when |(p2 - p1) x (p3 - p1)| is below 1e-9 (absolute).
bool _Is3PtCollinear(const Eigen::Vector3d& p1, const Eigen::Vector3d& p2, const Eigen::Vector3d& p3);

}  // namespace base
}  // namespace talvor
