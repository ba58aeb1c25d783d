#include "base/tal_frame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "base/numeric.hpp"

namespace {

using talvor::base::TalFrame;
using Vec3 = Eigen::Vector3d;
using Vec6 = Eigen::Matrix<double, 6, 1>;
using Vec7 = Eigen::Matrix<double, 7, 1>;
using talvor::base::kPi;

Eigen::Matrix3d Rot(double angle, const Vec3& axis) {
  return Eigen::AngleAxisd(angle, axis.normalized()).toRotationMatrix();
}

Eigen::Matrix3d RotationOf(const TalFrame& f) { return f.getHomo().topLeftCorner<3, 3>(); }

Vec7 Pose(double x, double y, double z, double qw, double qx, double qy, double qz) {
  Vec7 v;
  v << x, y, z, qw, qx, qy, qz;
  return v;
}

TEST(TalFrame, DefaultAndClearedFramesAreIdentity) {
  TalFrame f(Vec3(1, 2, 3), Rot(0.4, {1, 1, 0}));
  f.clear();
  for (const TalFrame& g : {TalFrame(), f}) {
    EXPECT_EQ(g.getPoseVec(), Pose(0, 0, 0, 1, 0, 0, 0));
    EXPECT_EQ(g.getHomo(), Eigen::Matrix4d::Identity());
    const Vec3 e = g.getEulerAngleZYX();
    EXPECT_EQ(e, Vec3::Zero());
    EXPECT_TRUE(std::signbit(e[1])) << "the middle angle of the identity is -0";
  }
  EXPECT_TRUE(f == TalFrame());
}

TEST(TalFrame, TextIsEigensDefaultFormatByteForByte) {
  EXPECT_EQ(TalFrame().str(),
            "\ntranslation = 0\n0\n0"
            "\nrotation = \n1 0 0\n0 1 0\n0 0 1"
            "\nEulerAngleFromRot (rad) = \n 0\n-0\n 0"
            "\nUserEulerAngle (deg) = \n 0\n-0\n 0");
  TalFrame f(Vec3(1, -2.5, 1e6), Eigen::Matrix3d::Identity());
  f.setUserEulerAngleZYX(-30, 0, 0);
  // Each block has its own column width; the degrees block is extracted
  // again, not the cached [-30, 0, 0].
  EXPECT_EQ(f.str(),
            "\ntranslation =     1\n -2.5\n1e+06"
            "\nrotation = \n"
            "0.866025      0.5        0\n"
            "    -0.5 0.866025       -0\n"
            "      -0        0        1"
            "\nEulerAngleFromRot (rad) = \n2.61799\n3.14159\n3.14159"
            "\nUserEulerAngle (deg) = \n150\n180\n180");
}

TEST(TalFrame, EulerExtractionKeepsTheFirstAngleInZeroToPi) {
  TalFrame f;
  f.setEulerAngleZYX(-kPi / 6, 0, 0);
  const Vec3 e = f.getEulerAngleZYX();
  EXPECT_DOUBLE_EQ(e[0], 5 * kPi / 6);
  // The signed zeros of the quaternion product decide these: both +pi.
  EXPECT_EQ(e[1], kPi);
  EXPECT_EQ(e[2], kPi);
  const Vec3 user = f.getUserEulerAngleZYX();
  EXPECT_DOUBLE_EQ(user[0], -30.0);
  EXPECT_EQ(user[1], 0.0);
  EXPECT_EQ(user[2], 0.0);
  // Either way the rotation is the same.
  EXPECT_TRUE(RotationOf(f).isApprox(Rot(-kPi / 6, Vec3::UnitZ()), 1e-15));
}

TEST(TalFrame, SettersBuildTheSameRotation) {
  const double a = 0.3, b = -0.7, c = 1.9;
  const Eigen::Matrix3d expected = Rot(a, Vec3::UnitZ()) * Rot(b, Vec3::UnitY()) * Rot(c, Vec3::UnitX());
  const Eigen::Quaterniond q(expected);

  TalFrame from_euler, from_degrees, from_pose, from_quat, from_axis_angle;
  from_euler.setEulerAngleZYX(a, b, c);
  from_degrees.setUserEulerAngleZYX(a * 180 / kPi, b * 180 / kPi, c * 180 / kPi);
  from_pose.setPoseVec(Pose(1, 2, 3, q.w(), q.x(), q.y(), q.z()));
  from_quat.setRotVec(Eigen::Vector4d(q.w(), q.x(), q.y(), q.z()));
  const Eigen::AngleAxisd aa(expected);
  from_axis_angle.setAxisAngleRotation(aa.angle() * aa.axis());
  for (const TalFrame* f : {&from_euler, &from_degrees, &from_pose, &from_quat, &from_axis_angle}) {
    EXPECT_TRUE(RotationOf(*f).isApprox(expected, 1e-14)) << f->str();
  }
  EXPECT_EQ(Vec3(from_pose.getHomo().topRightCorner<3, 1>()), Vec3(1, 2, 3));
  EXPECT_TRUE(from_pose.getQuatVec().isApprox(Eigen::Vector4d(q.w(), q.x(), q.y(), q.z()), 1e-15));
  // The degrees given are kept exactly.
  from_degrees.setUserEulerAngleZYX(10.0, -20.0, 370.0);
  EXPECT_EQ(from_degrees.getUserEulerAngleZYX(), Vec3(10.0, -20.0, 370.0));
  // No rotation vector, no rotation.
  from_axis_angle.setAxisAngleRotation(Vec3::Zero());
  EXPECT_EQ(RotationOf(from_axis_angle), Eigen::Matrix3d::Identity());
}

TEST(TalFrame, PoseQuaternionIsUsedAsGiven) {
  TalFrame f;
  f.setPoseVec(Pose(0, 0, 0, 0, 0, 0, 2));  // |q| = 2: not a rotation, not normalised
  Eigen::Matrix3d expected;
  expected << -7, 0, 0, 0, -7, 0, 0, 0, 1;
  EXPECT_EQ(RotationOf(f), expected);
}

// Which operations refresh the cached user Euler angles (degrees).
TEST(TalFrame, UserEulerAngleCache) {
  const double deg = 0.5 * 57.29577951308232;
  const TalFrame made(Vec3(1, 2, 3), Rot(0.5, Vec3::UnitZ()));
  TalFrame copy = made;
  EXPECT_NEAR(copy.getUserEulerAngleZYX()[0], deg, 1e-12);

  // Products and inverses start unset; the first read extracts them.
  TalFrame product = made * made;
  TalFrame inverse = made.inverse();
  EXPECT_NEAR(product.getUserEulerAngleZYX()[0], 2 * deg, 1e-12);
  // Rz(-0.5) reads as [180 - deg, 180, 180].
  EXPECT_NEAR(inverse.getUserEulerAngleZYX()[0], 180.0 - deg, 1e-12);

  // The axis-angle setter leaves the cache alone: a set cache goes stale...
  TalFrame stale;
  stale.setEulerAngleZYX(0.1, 0, 0);
  stale.setAxisAngleRotation(Vec3(0, 0, 0.5));
  EXPECT_NEAR(stale.getUserEulerAngleZYX()[0], 0.1 * 57.29577951308232, 1e-12);
  stale.updateUserEulerAngle();
  EXPECT_NEAR(stale.getUserEulerAngleZYX()[0], deg, 1e-12);
  // ...while an unset one is filled on the first read.
  TalFrame unset;
  unset.setAxisAngleRotation(Vec3(0, 0, 0.5));
  EXPECT_NEAR(unset.getUserEulerAngleZYX()[0], deg, 1e-12);
  // Orthonormalising leaves it alone too.
  TalFrame degrees;
  degrees.setUserEulerAngleZYX(10, 20, 30);
  degrees.orthonormalizeRotationMatrix();
  EXPECT_EQ(degrees.getUserEulerAngleZYX(), Vec3(10, 20, 30));
}

TEST(TalFrame, ExactEqualityIncludesTheCacheIsEqualDoesNot) {
  const Eigen::Matrix3d r = Rot(0.5, Vec3(1, 2, 3));
  const TalFrame a(Vec3(1, 2, 3), r);
  const TalFrame same_pose = a * TalFrame();  // the same 12 numbers, cache not set
  EXPECT_FALSE(a == same_pose);
  EXPECT_TRUE(a.isEqual(same_pose, 0.0, 0.0));
  TalFrame filled = same_pose;
  filled.getUserEulerAngleZYX();
  EXPECT_TRUE(a == filled);
  EXPECT_FALSE(a == TalFrame(Vec3(1, 2, 3.5), r));
  TalFrame self = a;
  self = *&self;
  EXPECT_TRUE(self == a);
}

TEST(TalFrame, IsEqualTolerancesAreInclusiveAndSignFree) {
  const TalFrame a(Vec3(0, 0, 0), Eigen::Matrix3d::Identity());
  const TalFrame b(Vec3(3, 4, 0), Eigen::Matrix3d::Identity());
  EXPECT_TRUE(a.isEqual(b, 5.0, 0.0));
  EXPECT_FALSE(a.isEqual(b, 4.999999, 0.0));
  // Turns about -x just below and above 2pi/3 (trace 0) take the two branches
  // of the matrix-to-quaternion conversion and come out with opposite signs.
  const TalFrame below(Vec3::Zero(), Rot(2 * kPi / 3 - 1e-9, -Vec3::UnitX()));
  const TalFrame above(Vec3::Zero(), Rot(2 * kPi / 3 + 1e-9, -Vec3::UnitX()));
  ASSERT_LT(below.getQuatVec().dot(above.getQuatVec()), 0.0);
  EXPECT_TRUE(below.isEqual(above, 0.0, 1e-8));
  EXPECT_FALSE(below.isEqual(TalFrame(), 0.0, 1.0));
}

// What the kinematic model relies on: pose vector in, inverse, points, 4x4 matrix.
TEST(TalFrame, CompositionInverseAndPoints) {
  const Eigen::Quaterniond q(Eigen::AngleAxisd(0.8, Vec3(1, -1, 2).normalized()));
  TalFrame f;
  f.setPoseVec(Pose(0.1, -0.2, 0.3, q.w(), q.x(), q.y(), q.z()));
  const Eigen::Matrix4d homo = f.getHomo();
  EXPECT_EQ(homo.row(3), Eigen::RowVector4d(0, 0, 0, 1));
  EXPECT_EQ(Vec3(homo.topRightCorner<3, 1>()), Vec3(0.1, -0.2, 0.3));
  EXPECT_EQ(Eigen::Matrix3d(homo.topLeftCorner<3, 3>()), q.toRotationMatrix());

  const Vec3 p(1.5, 2.5, -0.5);
  EXPECT_TRUE((f * p).isApprox(q * p + Vec3(0.1, -0.2, 0.3), 1e-15));
  EXPECT_TRUE((f.inverse() * (f * p)).isApprox(p, 1e-15));
  const Eigen::Matrix4d inv = f.inverse().getHomo();
  EXPECT_EQ(Eigen::Matrix3d(inv.topLeftCorner<3, 3>()), Eigen::Matrix3d(q.toRotationMatrix().transpose()));
  EXPECT_TRUE((inv * homo).isIdentity(1e-15));
  EXPECT_TRUE((f * f.inverse()).isEqual(TalFrame(), 1e-15, 1e-15));
  const TalFrame g(Vec3(-1, 0, 2), Rot(0.3, Vec3::UnitY()));
  EXPECT_TRUE((f * g).getHomo().isApprox(homo * g.getHomo(), 1e-15));
}

TEST(TalFrame, DifferenceIsTranslationAndRotationVectorInParentAxes) {
  const TalFrame f(Vec3(1, 2, 3), Rot(0.4, Vec3(1, 1, 0)));
  EXPECT_EQ(f - f, Vec6::Zero());
  const TalFrame base(Vec3(0.5, 0, 0), Rot(kPi / 2, Vec3::UnitX()));
  // Turning base by 0.3 about its own z axis: parent axes see the turn about base's z = parent -y.
  const TalFrame turned(Vec3(1, 1, 1), Rot(kPi / 2, Vec3::UnitX()) * Rot(0.3, Vec3::UnitZ()));
  Vec6 expected;
  expected << 0.5, 1, 1, 0, -0.3, 0;
  EXPECT_TRUE((turned - base).isApprox(expected, 1e-14)) << (turned - base).transpose();
}

TEST(TalFrame, RelativeVelocityCarriesOtherIntoThis) {
  const TalFrame before(Vec3(1, 0, 0), Eigen::Matrix3d::Identity());
  const TalFrame after(Vec3(1.1, 0, 0), Rot(0.2, Vec3::UnitZ()));
  Vec6 expected;
  expected.head<3>() = Rot(0.2, Vec3::UnitZ()).transpose() * Vec3(0.2, 0, 0);
  expected.tail<3>() = Vec3(0, 0, 0.4);  // both parts describe the motion from before to after
  EXPECT_TRUE(after.computeRelativeVelocity(before, 0.5).isApprox(expected, 1e-14));
  // The same motion seen from before, with time running backwards.
  Vec6 backwards;
  backwards << 0.2, 0, 0, 0, 0, 0.4;
  EXPECT_TRUE(before.computeRelativeVelocity(after, -0.5).isApprox(backwards, 1e-14));
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (double dt : {0.0, -0.0, kInf, std::numeric_limits<double>::quiet_NaN()}) {
    try {
      after.computeRelativeVelocity(before, dt);
      ADD_FAILURE() << "no error for dt " << dt;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Input param <dt> must be finite and non-zero");
    }
  }
}

TEST(TalFrame, EulerAngleDistanceWrapsEachComponent) {
  // The third (x) angle carries the test values; first angles never wrap.
  const struct { double mine, other, distance; } cases[] = {
      {1.45, -1.45, -2.9},
      {-2.0, 2.0, 4.0 - 2 * kPi},
      {2.0, -2.0, -4.0 + 2 * kPi},
  };
  for (const auto& c : cases) {
    TalFrame mine, other;
    mine.setEulerAngleZYX(0, 0, c.mine);
    other.setEulerAngleZYX(0, 0, c.other);
    const Vec3 d = mine.computeEulerAngleDistance(other);
    EXPECT_NEAR(d[2], c.distance, 1e-12) << c.mine << " -> " << c.other;
    EXPECT_EQ(d[0], 0.0);
  }
  TalFrame pi;
  pi.setEulerAngleZYX(0, 0, kPi);
  EXPECT_EQ(TalFrame().computeEulerAngleDistance(pi)[2], kPi) << "exactly pi stays pi";
}

TEST(TalFrame, OrthonormalisationIsGramSchmidtOfTheColumns) {
  Eigen::Matrix3d skewed = Rot(0.7, Vec3(1, 2, 3));
  skewed.col(1) += 0.01 * skewed.col(0);
  skewed.col(2) *= 1.02;
  TalFrame f(Vec3::Zero(), skewed);
  f.orthonormalizeRotationMatrix();
  const Eigen::Matrix3d r = RotationOf(f);
  EXPECT_TRUE((r.transpose() * r).isIdentity(1e-15));
  EXPECT_TRUE(r.col(0).isApprox(skewed.col(0).normalized(), 1e-15));
  const Vec3 e0 = skewed.col(0).normalized();
  EXPECT_TRUE(r.col(1).isApprox((skewed.col(1) - skewed.col(1).dot(e0) * e0).normalized(), 1e-14));
  EXPECT_GT(r.determinant(), 0.0);
  // A reflection stays a reflection.
  TalFrame mirrored(Vec3::Zero(), Eigen::Vector3d(2, 2, -2).asDiagonal());
  mirrored.orthonormalizeRotationMatrix();
  EXPECT_TRUE(RotationOf(mirrored).isApprox(Eigen::Matrix3d(Eigen::Vector3d(1, 1, -1).asDiagonal()), 1e-15));
}

}  // namespace
