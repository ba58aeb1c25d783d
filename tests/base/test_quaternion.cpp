/*
 * Tests the quaternion helpers: sign-blind distance, the unit check, three interpolation routines
 * (an Eigen-based slerp, a slerp with a shortest-path flag, and squad with its derivative),
 * logarithm, exponential and power, and coefficient-wise operators. Results are compared through
 * Near, which bounds the largest coefficient difference, or compared exactly where a value must be
 * reproduced bit for bit. Several cases pin the near-equal and near-opposite branches and a w
 * rounded just above 1.
 */
#include "base/quaternion.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "base/numeric.hpp"

namespace {

using Eigen::Quaterniond;
using talvor::base::operator+;
using talvor::base::operator-;
using talvor::base::operator*;
using talvor::base::operator/;
using talvor::base::kPi;

// Rotation by angle about the unit axis, as a quaternion.
Quaterniond Rot(double angle, const Eigen::Vector3d& axis) {
  // The axis is normalised here, so callers may pass any nonzero direction.
  return Quaterniond(Eigen::AngleAxisd(angle, axis.normalized()));
}

::testing::AssertionResult Near(const Quaterniond& actual, const Quaterniond& expected, double tol) {
  // Compares raw coefficients, so q and -q count as far apart here even though they are the same
  // rotation.
  if ((actual.coeffs() - expected.coeffs()).cwiseAbs().maxCoeff() <= tol) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "actual (x y z w) " << actual.coeffs().transpose() << " expected "
                                       << expected.coeffs().transpose();
}

TEST(QuaternionDistance, IgnoresSignAndMeasuresCoefficients) {
  const Quaterniond q = Rot(0.7, {1, 2, 3});
  const Quaterniond identity = Quaterniond::Identity();
  const Quaterniond quarter(std::cos(kPi / 4), std::sin(kPi / 4), 0, 0);
  // The distance is twice the smaller of |a - b| and |a + b| over the coefficients. For the
  // identity and the quarter turn about x, |a - b|^2 = (1 - cos 45°)^2 + sin^2 45° = 2 - sqrt 2.
  // For identity and (0, 1, 0, 0), both norms are sqrt 2.
  EXPECT_EQ(talvor::base::_ComputeQuatDistance(q, -q), 0.0);
  EXPECT_DOUBLE_EQ(talvor::base::_ComputeQuatDistance(identity, quarter), 2 * std::sqrt(2 - std::sqrt(2.0)));
  EXPECT_DOUBLE_EQ(talvor::base::_ComputeQuatDistance(identity, Quaterniond(0, 1, 0, 0)), 2 * std::sqrt(2.0));
  // The vector form takes its 4-vectors as they are.
  const Eigen::Vector4d quarter_wxyz(std::cos(kPi / 4), std::sin(kPi / 4), 0, 0);
  EXPECT_DOUBLE_EQ(talvor::base::_ComputeQuatDistanceVec({1, 0, 0, 0}, quarter_wxyz),
                   2 * std::sqrt(2 - std::sqrt(2.0)));
  EXPECT_EQ(talvor::base::_ComputeQuatDistanceVec({1, 2, 3, 4}, {-1, -2, -3, -4}), 0.0);
}

TEST(QuaternionDistance, UnitTestHasA1eMinus9Band) {
  // Only w is set, so w alone is the length; the cutoff on its distance from 1 lies between 5e-10
  // and 2e-9.
  const struct { double w; bool unit; } cases[] = {
      {1.0, true}, {1.0 + 5e-10, true}, {1.0 - 5e-10, true}, {1.0 + 2e-9, false}, {0.5, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(talvor::base::_IsUnitQuaternion(Quaterniond(c.w, 0, 0, 0)), c.unit) << c.w;
  }
}

TEST(QuaternionInterpolation, EigenSlerpTakesTheShortPath) {
  // b is the negated rotation by 1.0, so a.dot(b) is negative. The result must take the short arc
  // to -b, meeting -b at t = 1 and passing Rot(0.6), the mean of 0.2 and 1.0, at t = 0.5.
  const Quaterniond a = Rot(0.2, {0, 0, 1});
  const Quaterniond b = -Rot(1.0, {0, 0, 1});
  ASSERT_LT(a.dot(b), 0.0);
  EXPECT_EQ(talvor::base::_InterpolateQuaternion(a, b, 0.0).coeffs(), a.coeffs());
  EXPECT_EQ(talvor::base::_InterpolateQuaternion(a, b, 1.0).coeffs(), (-b).coeffs());
  EXPECT_TRUE(Near(talvor::base::_InterpolateQuaternion(a, b, 0.5), Rot(0.6, {0, 0, 1}), 1e-15));
}

TEST(QuaternionInterpolation, LibrarySlerpCases) {
  const Quaterniond a = Quaterniond::Identity();
  // Nearly equal: a comes back unchanged, even at t = 1.
  const double c_same = 0.9999999995;
  const Quaterniond same(c_same, std::sqrt(1 - c_same * c_same), 0, 0);
  EXPECT_EQ(talvor::base::_SlerpQuaternion(a, same, 1.0, true).coeffs(), a.coeffs());
  // Close: the plain linear blend, not normalised.
  const double c_close = 0.9999995;
  const Quaterniond close(c_close, std::sqrt(1 - c_close * c_close), 0, 0);
  const Quaterniond blend = talvor::base::_SlerpQuaternion(a, close, 0.5, false);
  EXPECT_EQ(blend.coeffs(), (0.5 * a.coeffs() + 0.5 * close.coeffs()).eval());
  EXPECT_LT(blend.norm(), 1.0);
  // Apart: a unit quaternion on the arc.
  EXPECT_TRUE(
      Near(talvor::base::_SlerpQuaternion(a, Rot(1.0, {0, 1, 0}), 0.25, false), Rot(0.25, {0, 1, 0}), 1e-15));
}

TEST(QuaternionInterpolation, LibrarySlerpWithOppositeSigns) {
  const Quaterniond a = Quaterniond::Identity();
  const Quaterniond b = -Rot(0.6, {1, 0, 0});  // same rotation as Rot(0.6), opposite sign
  // Shortest path: as if interpolating towards -b.
  EXPECT_TRUE(Near(talvor::base::_SlerpQuaternion(a, b, 0.5, true), Rot(0.3, {1, 0, 0}), 1e-15));
  EXPECT_TRUE(Near(talvor::base::_SlerpQuaternion(a, b, 0.5, true),
                   talvor::base::_SlerpQuaternion(a, -b, 0.5, true), 0.0));
  // Long arc: the midpoint of a and b on the 4-D sphere.
  const Quaterniond mid = Quaterniond((a.coeffs() + b.coeffs()).normalized());
  EXPECT_TRUE(Near(talvor::base::_SlerpQuaternion(a, b, 0.5, false), mid, 1e-15));
  // Within 1e-6 of opposite: -b is used without the flag too (then a linear blend).
  const Quaterniond opposite = -Rot(2e-4, {1, 0, 0});
  // Rot(2e-4) has w = cos(1e-4), which is within 1e-6 of 1, so the dot product with a is near -1.
  // -opposite is used in its place, and the result is the unnormalised 0.75 / 0.25 blend.
  const Quaterniond expected((0.75 * a.coeffs() + 0.25 * (-opposite).coeffs()).eval());
  EXPECT_EQ(talvor::base::_SlerpQuaternion(a, opposite, 0.25, false).coeffs(), expected.coeffs());
}

TEST(QuaternionSquad, MeetsTheKeysAtBothEnds) {
  // The four keys are unrelated rotations; squad must still pass through q0 at t = 0 and q1 at t =
  // 1, whatever the inner controls are.
  const Quaterniond q0 = Rot(0.3, {1, 0, 0});
  const Quaterniond q1 = Rot(1.2, {0, 1, 1});
  const Quaterniond s0 = Rot(0.5, {1, 1, 0});
  const Quaterniond s1 = Rot(0.9, {0, 0, 1});
  EXPECT_TRUE(Near(talvor::base::_SquadQuaternion(q0, q1, s0, s1, 0.0), q0, 1e-15));
  EXPECT_TRUE(Near(talvor::base::_SquadQuaternion(q0, q1, s0, s1, 1.0), q1, 1e-15));
  // Keys closer than the slerp threshold: the key path stays at q0, even at t = 1.
  const Quaterniond q0_again = Rot(0.30001, {1, 0, 0});
  // The half angles differ by 5e-6, so the dot product is about 1 - 1.25e-11.
  ASSERT_GT(q0.dot(q0_again), 0.999999999);
  EXPECT_TRUE(Near(talvor::base::_SquadQuaternion(q0, q0_again, s0, s1, 1.0), q0, 1e-15));
}

TEST(QuaternionSquad, DerivativeMatchesNumericalDerivativeAboutOneAxis) {
  // All keys rotate about one axis, so a central difference with step 1e-6 should match the
  // analytic derivative to 1e-8.
  const Eigen::Vector3d axis(1, -2, 0.5);
  const Quaterniond q0 = Rot(0.1, axis);
  const Quaterniond q1 = Rot(0.9, axis);
  const Quaterniond s0 = Rot(0.35, axis);
  const Quaterniond s1 = Rot(0.6, axis);
  const double h = 1e-6;
  for (double t : {0.1, 0.3, 0.5, 0.8}) {
    const Quaterniond numeric((talvor::base::_SquadQuaternion(q0, q1, s0, s1, t + h).coeffs() -
                               talvor::base::_SquadQuaternion(q0, q1, s0, s1, t - h).coeffs()) /
                              (2 * h));
    EXPECT_TRUE(Near(talvor::base::_SquadFirstDerivative(q0, q1, s0, s1, t), numeric, 1e-8)) << t;
  }
}

TEST(QuaternionLogExp, LogarithmExponentialAndPower) {
  const Quaterniond half_x(std::cos(0.5), std::sin(0.5), 0, 0);
  // The identity has a zero logarithm. A half angle of 0.5 about x gives the pure quaternion (0,
  // 0.5, 0, 0).
  EXPECT_EQ(talvor::base::_QuaternionLogarithm(Quaterniond::Identity()).coeffs(), Eigen::Vector4d::Zero());
  EXPECT_TRUE(Near(talvor::base::_QuaternionLogarithm(half_x), Quaterniond(0, 0.5, 0, 0), 1e-15));
  // The exponential ignores w.
  EXPECT_TRUE(Near(talvor::base::_QuaternionExponential(Quaterniond(7, 0.5, 0, 0)), half_x, 0.0));
  // coeffs() is ordered x, y, z, w, so (0, 0, 0, 1) is the identity.
  EXPECT_EQ(talvor::base::_QuaternionExponential(Quaterniond(3, 0, 0, 0)).coeffs(),
            Eigen::Vector4d(0, 0, 0, 1));
  const Quaterniond q = Rot(1.1, {1, 2, -1});
  EXPECT_TRUE(Near(talvor::base::_QuaternionPow(q, 1.0), q, 1e-15));
  // Power scales the rotation angle: q^0.5 of Rot(1.1) is Rot(0.55), and q^0 is the identity.
  EXPECT_EQ(talvor::base::_QuaternionPow(q, 0.0).coeffs(), Eigen::Vector4d(0, 0, 0, 1));
  EXPECT_TRUE(Near(talvor::base::_QuaternionPow(q, 0.5), Rot(0.55, {1, 2, -1}), 1e-15));
}

// A unit quaternion whose w rounds a step above 1 must not turn into NaN.
TEST(QuaternionLogExp, WJustOutsideTheUnitRangeGivesNoNaN) {
  // nextafter(1.0, 2.0) is the smallest double above 1, so w lies just outside [-1, 1]. The
  // logarithm must still be zero and the square root the identity.
  const Quaterniond above(std::nextafter(1.0, 2.0), 0, 0, 0);
  EXPECT_EQ(talvor::base::_QuaternionLogarithm(above).coeffs(), Eigen::Vector4d::Zero());
  EXPECT_EQ(talvor::base::_QuaternionPow(above, 0.5).coeffs(), Eigen::Vector4d(0, 0, 0, 1));
  const Quaterniond below(-std::nextafter(1.0, 2.0), 0, 0, 0);
  EXPECT_TRUE(talvor::base::_QuaternionLogarithm(below).coeffs().allFinite());
  // Equal keys: the inner products q* q come out with w a step above 1.
  const Quaterniond q = Quaterniond(14, 2, 4.4, 4).normalized();
  ASSERT_GT((q.conjugate() * q).w(), 1.0);
  const Quaterniond d = talvor::base::_SquadFirstDerivative(q, q, q, q, 0.3);
  EXPECT_EQ(d.coeffs(), Eigen::Vector4d::Zero());
}

TEST(QuaternionArithmetic, CoefficientWiseOperators) {
  // Quaterniond takes w first in its constructor, and the table lists expected values as w, x, y,
  // z, read through the accessors.
  const Quaterniond a(1, 2, 3, 4);  // w, x, y, z
  const Quaterniond b(0.5, -1, 0.25, 2);
  const Quaterniond pure = talvor::base::_PureQuaternion(Eigen::Vector3d(5, 6, 7));
  const struct { Quaterniond got; Eigen::Vector4d wxyz; } cases[] = {
      {-a, {-1, -2, -3, -4}},
      {a + b, {1.5, 1, 3.25, 6}},
      {a - b, {0.5, 3, 2.75, 2}},
      {a * 2.0, {2, 4, 6, 8}},
      {a / 4.0, {0.25, 0.5, 0.75, 1}},
      {pure, {0, 5, 6, 7}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Eigen::Vector4d(c.got.w(), c.got.x(), c.got.y(), c.got.z()), c.wxyz);
  }
  // The Hamilton product stays Eigen's.
  EXPECT_TRUE(Near(Quaterniond(0, 1, 0, 0) * Quaterniond(0, 0, 1, 0), Quaterniond(0, 0, 0, 1), 0.0));
}

}  // namespace
