#include "base/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <Eigen/Geometry>

namespace talvor {
namespace base {

namespace {

std::int32_t SaturateToInt(double integral) {
  if (std::isnan(integral)) return 0;
  if (integral >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (integral <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(integral);
}

// The trigonometric (three roots) and Cardano (one root) solution of
// x^3 + a x^2 + b x + c = 0 for coefficients whose powers stay in range.
void CubicRoots(double a, double b, double c, std::vector<double>& roots) {
  const double q = (a * a - 3.0 * b) / 9.0;
  const double r = (2.0 * std::pow(a, 3) - 9.0 * a * b + 27.0 * c) / 54.0;
  const double q3 = std::pow(q, 3);
  if (r * r - q3 <= 0.0) {
    // Three real roots; here q >= 0 up to underflow. With a triple root q3 is
    // 0 and rounding can push |r| / sqrt(q3) just past 1, so the cosine is
    // clamped and a zero q3 takes any angle (the radius is 0 then).
    const double root_q3 = std::sqrt(q3);
    const double cos_theta = root_q3 > 0.0 ? std::clamp(r / root_q3, -1.0, 1.0) : 0.0;
    const double theta = std::acos(cos_theta);
    const double root_q = std::sqrt(std::max(q, 0.0));
    roots.push_back(-2.0 * root_q * std::cos(theta / 3.0) - a / 3.0);
    roots.push_back(-2.0 * root_q * std::cos((theta - 2.0 * kPi) / 3.0) - a / 3.0);
    roots.push_back(-2.0 * root_q * std::cos((theta + 2.0 * kPi) / 3.0) - a / 3.0);
    return;
  }
  // One real root. r == 0 (then q < 0) takes the sign +1, so that A is never
  // 0 and A + q / A is the root -a/3.
  const double sign = r < 0.0 ? -1.0 : 1.0;
  const double big_a = -sign * std::pow(std::abs(r) + std::sqrt(r * r - q3), 1.0 / 3.0);
  roots.push_back(big_a + q / big_a - a / 3.0);
}

}  // namespace

double _ComputeVectorAngle(const Eigen::Vector3d& a, const Eigen::Vector3d& b) {
  return std::atan2(a.cross(b).norm(), a.dot(b));
}

Eigen::Matrix3d _ComputeRotationMatrix(const Eigen::Vector3d& a, const Eigen::Vector3d& b) {
  const Eigen::Vector3d axis = a.cross(b);
  const double dot = a.dot(b);
  if (axis.squaredNorm() == 0.0 && dot < 0.0) {
    // Opposite directions: any axis perpendicular to a turns a onto b.
    return Eigen::AngleAxisd(kPi, a.unitOrthogonal()).toRotationMatrix();
  }
  return Eigen::AngleAxisd(std::atan2(axis.norm(), dot), axis.normalized()).toRotationMatrix();
}

Eigen::Matrix3d _SkewSymmetricMatrix(const Eigen::Vector3d& v) {
  Eigen::Matrix3d m;
  m << 0.0, -v.z(), v.y(),  //
      v.z(), 0.0, -v.x(),   //
      -v.y(), v.x(), 0.0;
  return m;
}

Eigen::Matrix3f _SkewSymmetricMatrix(const Eigen::Vector3f& v) {
  Eigen::Matrix3f m;
  m << 0.0f, -v.z(), v.y(),  //
      v.z(), 0.0f, -v.x(),   //
      -v.y(), v.x(), 0.0f;
  return m;
}

bool _IsEqualWithinTolerance(const Eigen::VectorXd& a, const Eigen::VectorXd& b, const double& tolerance) {
  if (a.size() != b.size()) return false;
  return (a - b).norm() < tolerance;
}

bool operator>(const Eigen::VectorXd& lhs, const Eigen::VectorXd& rhs) {
  if (lhs.size() != rhs.size()) throw std::invalid_argument("lhs and rhs cannot have different size");
  for (Eigen::Index i = 0; i < lhs.size(); ++i) {
    if (lhs[i] < rhs[i]) return false;
  }
  return true;
}

bool operator<(const Eigen::VectorXd& lhs, const Eigen::VectorXd& rhs) { return rhs > lhs; }

std::int32_t _RoundToInt(double x) { return SaturateToInt(std::round(x)); }
std::int32_t _RoundToInt(float x) { return _RoundToInt(static_cast<double>(x)); }
std::int32_t _FloorToInt(double x) { return SaturateToInt(std::floor(x)); }
std::int32_t _FloorToInt(float x) { return _FloorToInt(static_cast<double>(x)); }

void _CubicEquationRealRoots(double a, double b, double c, std::vector<double>& roots) {
  roots.clear();
  // a^6 and q^3 overflow (or underflow) for coefficients far from 1: solve for
  // y = x / 2^e instead, which scales a, b and c exactly, and scale back.
  constexpr double kHuge = 0x1p160;
  constexpr double kTiny = 0x1p-160;
  const double size = std::max({std::abs(a), std::sqrt(std::abs(b)), std::cbrt(std::abs(c))});
  if (std::isfinite(size) && size > 0.0 && (size > kHuge || size < kTiny)) {
    const int e = std::ilogb(size);
    CubicRoots(std::ldexp(a, -e), std::ldexp(b, -2 * e), std::ldexp(c, -3 * e), roots);
    // A root at the very top of the range may round just past it.
    constexpr double kMax = std::numeric_limits<double>::max();
    for (double& root : roots) root = std::clamp(std::ldexp(root, e), -kMax, kMax);
    return;
  }
  CubicRoots(a, b, c, roots);
}

double _Wrap(double x, double low, double high) {
  if (!std::isfinite(x) || !std::isfinite(low) || !std::isfinite(high)) {
    throw std::invalid_argument("Input params <x>, <low> and <high> must be finite");
  }
  if (!(low < high)) throw std::invalid_argument("Input param <low> must be less than <high>");
  if (x >= low && x <= high) return x;
  // Near the top of the double range high - low or the sums below would
  // overflow; a quarter of every value is exact there and keeps them finite.
  constexpr double kLimit = std::numeric_limits<double>::max() / 4.0;
  if (std::abs(x) > kLimit || std::abs(low) > kLimit || std::abs(high) > kLimit) {
    return std::clamp(4.0 * _Wrap(x / 4.0, low / 4.0, high / 4.0), low, high);
  }
  const double period = high - low;
  // One period covers the usual case and equals a single wrapping step.
  double y = x > high ? x - period : x + period;
  if (y > high || y < low) {
    // Further away: reduce by whole periods at once. fmod is exact, so large x
    // loses nothing beyond its own representation.
    double offset = std::fmod(std::fmod(x, period) - std::fmod(low, period), period);
    if (offset < 0.0) offset += period;
    // A whole number of periods above high lands on high, not low.
    y = (offset == 0.0 && x > high) ? high : low + offset;
  }
  return std::clamp(y, low, high);
}

double _Smoothstep(double edge0, double edge1, double x) {
  if (edge0 == edge1) return x < edge0 ? 0.0 : 1.0;
  const double u = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return u * u * (3.0 - 2.0 * u);
}

std::uint32_t _Factorial(std::uint32_t n) {
  std::uint32_t result = 1;
  for (std::uint32_t i = 2; i <= n; ++i) result *= i;
  return result;
}

void _FindNonZeroElements(const Eigen::SparseMatrix<double>& m, Eigen::VectorXi* vr, Eigen::VectorXi* vc,
                          Eigen::VectorXd* vs) {
  if (vr == nullptr) throw std::invalid_argument("Input param <vr> is nullptr");
  if (vc == nullptr) throw std::invalid_argument("Input param <vc> is nullptr");
  if (vs == nullptr) throw std::invalid_argument("Input param <vs> is nullptr");
  const Eigen::Index n = m.nonZeros();
  vr->resize(n);
  vc->resize(n);
  vs->resize(n);
  Eigen::Index k = 0;
  for (Eigen::Index col = 0; col < m.outerSize(); ++col) {
    for (Eigen::SparseMatrix<double>::InnerIterator it(m, col); it; ++it, ++k) {
      (*vr)[k] = static_cast<int>(it.row());
      (*vc)[k] = static_cast<int>(it.col());
      (*vs)[k] = it.value();
    }
  }
}

Eigen::VectorXd _SoftNorm(const Eigen::VectorXd& v, double k) {
  const double kk = std::abs(k) + 1e-9;
  const double n = v.norm();
  return v / (n + std::log(1.0 + std::exp(-2.0 * kk * n)) / kk);
}

bool _Is3PtCollinear(const Eigen::Vector3d& p1, const Eigen::Vector3d& p2, const Eigen::Vector3d& p3) {
  return (p2 - p1).cross(p3 - p1).norm() < 1e-9;
}

}  // namespace base
}  // namespace talvor
