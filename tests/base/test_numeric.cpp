/*
 * Tests the numeric helpers: vector geometry, tolerance and element-wise comparison, saturating
 * rounding, cubic roots, range wrapping, smoothstep, factorial, sparse entry listing and soft
 * normalisation. Most tests are tables of cases run in a loop, with the inputs printed on failure.
 * Thrown texts are captured by InvalidArgumentText and compared whole, so the exact messages are
 * part of what is checked.
 */
#include "base/numeric.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

using talvor::base::kPi;
using ::testing::ElementsAre;
using ::testing::Pointwise;
using ::testing::DoubleNear;

constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Runs f and returns the text of the std::invalid_argument it throws ("" if none).
template <typename F>
std::string InvalidArgumentText(F&& f) {
  try {
    f();
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "";
}

// True only for proper rotations: orthogonal and with determinant +1, so a reflection such as -I
// fails.
bool IsRotation(const Eigen::Matrix3d& r) {
  return (r * r.transpose()).isIdentity(1e-12) && std::abs(r.determinant() - 1.0) < 1e-12;
}

TEST(VectorGeometry, AngleBetweenVectors) {
  // The zero vector is given angle 0 rather than NaN, and the parallel and antiparallel cases
  // probe 0 and pi.
  const struct { Eigen::Vector3d a, b; double angle; } cases[] = {
      {{1, 0, 0}, {0, 2, 0}, kPi / 2},
      {{1, 2, 3}, {2, 4, 6}, 0.0},
      {{1, 2, 3}, {-1, -2, -3}, kPi},
      {{0, 0, 0}, {1, 0, 0}, 0.0},
      {{1, 0, 0}, {1, 1, 0}, kPi / 4},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(talvor::base::_ComputeVectorAngle(c.a, c.b), c.angle)
        << c.a.transpose() << " / " << c.b.transpose();
  }
}

TEST(VectorGeometry, RotationMatrixTurnsFirstDirectionOntoSecond) {
  const struct { Eigen::Vector3d a, b; } cases[] = {
      {{1, 0, 0}, {0, 1, 0}},
      {{1, 2, 3}, {-3, 0.5, 2}},
      {{1, 2, 3}, {2, 4, 6}},      // parallel: identity
      {{1, 0, 0}, {-2, 0, 0}},     // antiparallel: a half turn, not -I
      {{0, 3, -4}, {0, -6, 8}},    // antiparallel off the axes
  };
  // Each matrix must be a proper rotation taking the unit of a onto the unit of b; for
  // antiparallel inputs -I would also map a onto b, but it has determinant -1 and fails
  // IsRotation.
  for (const auto& c : cases) {
    const Eigen::Matrix3d r = talvor::base::_ComputeRotationMatrix(c.a, c.b);
    EXPECT_TRUE(IsRotation(r)) << r;
    EXPECT_TRUE((r * c.a.normalized()).isApprox(c.b.normalized(), 1e-12)) << r;
  }
  EXPECT_TRUE(talvor::base::_ComputeRotationMatrix({1, 0, 0}, {0, 1, 0})
                  .isApprox(Eigen::AngleAxisd(kPi / 2, Eigen::Vector3d::UnitZ()).toRotationMatrix(), 1e-15));
  // Parallel inputs and a pair of zero vectors give the identity exactly, compared with EXPECT_EQ
  // rather than approximately.
  EXPECT_EQ(talvor::base::_ComputeRotationMatrix({1, 2, 3}, {2, 4, 6}), Eigen::Matrix3d::Identity());
  EXPECT_EQ(talvor::base::_ComputeRotationMatrix({0, 0, 0}, {0, 0, 0}), Eigen::Matrix3d::Identity());
}

TEST(VectorGeometry, SkewSymmetricMatrixIsTheCrossProduct) {
  const Eigen::Vector3d v(1.5, -2.0, 0.25);
  const Eigen::Vector3d w(-0.5, 3.0, 7.0);
  const Eigen::Matrix3d m = talvor::base::_SkewSymmetricMatrix(v);
  EXPECT_EQ(m * w, v.cross(w));
  // Antisymmetry is checked exactly as well, and the float overload must equal the double result
  // cast to float.
  EXPECT_EQ(m.transpose(), -m);
  const Eigen::Matrix3f mf = talvor::base::_SkewSymmetricMatrix(Eigen::Vector3f(v.cast<float>()));
  EXPECT_EQ(mf, m.cast<float>());
}

TEST(VectorGeometry, CollinearPointsUseAnAbsoluteThreshold) {
  // With the first two points on the x axis, a third point 1e-9 off the axis is not collinear
  // while 0.5e-9 is, so a fixed cutoff lies between the two; two coincident points always count as
  // collinear.
  const struct { Eigen::Vector3d p1, p2, p3; bool collinear; } cases[] = {
      {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, true},
      {{1, 2, 3}, {1, 2, 3}, {5, -1, 0}, true},   // two coincident points
      {{0, 0, 0}, {1, 0, 0}, {0, 1e-9, 0}, false},
      {{0, 0, 0}, {1, 0, 0}, {0, 0.5e-9, 0}, true},
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(talvor::base::_Is3PtCollinear(c.p1, c.p2, c.p3), c.collinear) << c.p3.transpose();
  }
}

TEST(VectorCompare, WithinToleranceIsStrictAndNeedsEqualSizes) {
  const Eigen::VectorXd a = Eigen::Vector2d(0.0, 0.0);
  const Eigen::VectorXd b = Eigen::Vector2d(3.0, 4.0);
  // The Euclidean distance from (0, 0) to (3, 4) is 5, and being equal to the tolerance does not
  // count as within it, so the comparison is strict.
  EXPECT_FALSE(talvor::base::_IsEqualWithinTolerance(a, b, 5.0));  // exactly at the tolerance
  EXPECT_TRUE(talvor::base::_IsEqualWithinTolerance(a, b, 5.000001));
  // Vectors of different sizes give false here instead of throwing.
  EXPECT_FALSE(talvor::base::_IsEqualWithinTolerance(a, Eigen::VectorXd::Zero(3), 1.0));
  // Empty vectors are at distance 0, which is below any positive tolerance but not below zero.
  EXPECT_TRUE(talvor::base::_IsEqualWithinTolerance(Eigen::VectorXd(), Eigen::VectorXd(), 1e-300));
  EXPECT_FALSE(talvor::base::_IsEqualWithinTolerance(Eigen::VectorXd(), Eigen::VectorXd(), 0.0));
}

TEST(VectorCompare, OrderOperatorsAreNonStrictElementWise) {
  using talvor::base::operator<;
  using talvor::base::operator>;
  // Builds a dynamic vector from a braced list, including an empty list.
  const auto v = [](std::initializer_list<double> l) {
    Eigen::VectorXd r(static_cast<Eigen::Index>(l.size()));
    Eigen::Index i = 0;
    for (double x : l) r[i++] = x;
    return r;
  };
  // > holds when every element is at least its partner, and < when every element is at most its
  // partner: equal vectors satisfy both, mixed ones satisfy neither, and empty ones satisfy both.
  const struct { Eigen::VectorXd lhs, rhs; bool greater, less; } cases[] = {
      {v({1, 2, 3}), v({1, 2, 3}), true, true},
      {v({2, 2, 3}), v({1, 2, 3}), true, false},
      {v({0, 2, 3}), v({1, 2, 3}), false, true},
      {v({0, 5}), v({1, 2}), false, false},
      {v({}), v({}), true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.lhs > c.rhs, c.greater) << c.lhs.transpose();
    EXPECT_EQ(c.lhs < c.rhs, c.less) << c.lhs.transpose();
  }
  const std::string size_error = "lhs and rhs cannot have different size";
  // Unlike the tolerance check, the order operators throw on a size mismatch.
  EXPECT_EQ(InvalidArgumentText([&] { (void)(v({1, 2}) > v({1, 2, 3})); }), size_error);
  EXPECT_EQ(InvalidArgumentText([&] { (void)(v({1, 2}) < v({1, 2, 3})); }), size_error);
}

TEST(Rounding, RoundsAndFloorsWithSaturation) {
  // Halves round away from zero, floor goes toward minus infinity, results clamp to the int32
  // limits and NaN gives 0. 0.49999999999999994 is the largest double below 0.5, and adding 0.5 to
  // it rounds to 1.0 in double, so the expected 0 rules out rounding by floor(x + 0.5).
  // -2147483648.6 rounds to -2147483649 before it is clamped.
  const struct { double x; std::int32_t round, floor; } cases[] = {
      {2.5, 3, 2},
      {-2.5, -3, -3},
      {-0.5, -1, -1},
      {0.49999999999999994, 0, 0},
      {1e10, 2147483647, 2147483647},
      {-1e10, -2147483647 - 1, -2147483647 - 1},
      {2147483647.4, 2147483647, 2147483647},
      {-2147483648.6, -2147483647 - 1, -2147483647 - 1},
      {kInf, 2147483647, 2147483647},
      {-kInf, -2147483647 - 1, -2147483647 - 1},
      {kNaN, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(talvor::base::_RoundToInt(c.x), c.round) << c.x;
    EXPECT_EQ(talvor::base::_FloorToInt(c.x), c.floor) << c.x;
  }
  // The float overloads follow the same rules; 3e9f is beyond int32 and saturates.
  EXPECT_EQ(talvor::base::_RoundToInt(-2.5f), -3);
  EXPECT_EQ(talvor::base::_FloorToInt(-0.5f), -1);
  EXPECT_EQ(talvor::base::_RoundToInt(3e9f), 2147483647);
  EXPECT_EQ(talvor::base::_FloorToInt(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(CubicRoots, ThreeAndOneRealRootCases) {
  // The coefficients are a, b, c of the monic cubic x^3 + a x^2 + b x + c, so -6, 11, -6 is
  // (x-1)(x-2)(x-3). The 42 must not survive, so the output is cleared before it is filled.
  std::vector<double> roots{42.0};  // emptied first
  talvor::base::_CubicEquationRealRoots(-6, 11, -6, roots);
  EXPECT_THAT(roots, Pointwise(DoubleNear(1e-12), {1.0, 2.0, 3.0}));
  // x^3 - 1 has one real root, and only that root is reported.
  talvor::base::_CubicEquationRealRoots(0, 0, -1, roots);
  EXPECT_THAT(roots, ElementsAre(1.0));
  // x^3 - 3x + 2 = (x-1)^2 (x+2): the double root appears twice and the roots come in ascending
  // order.
  talvor::base::_CubicEquationRealRoots(0, -3, 2, roots);
  EXPECT_THAT(roots, Pointwise(DoubleNear(1e-12), {-2.0, 1.0, 1.0}));
}

// Coefficients that used to give inf or NaN: triple roots (0 / 0 in the
// angle), one root with R == 0 (division by A == 0) and coefficients whose
// powers overflow. Every reported value must be finite and a root.
TEST(CubicRoots, DegenerateAndExtremeCoefficientsGiveFiniteRoots) {
  // A case passes when every root is finite and one root lies within 1e-5, relative above 1 and
  // absolute below it, of the listed value. For -kMax, 0, 0 the cubic is x^2 (x - kMax). For
  // 1e300, 1e300, 0 it is x times a quadratic whose roots are near -1 and -1e300.
  const struct { double a, b, c; double root; } cases[] = {
      {0, 0, 0, 0.0},           // triple root at 0
      {-3, 3, -1, 1.0},         // triple root at 1
      {3, 3, 1, -1.0},          // triple root at -1
      {-0.3, 0.03, -0.001, 0.1},  // triple root at 0.1, rounding on both sides
      {0, 3, 0, 0.0},           // one root, R == 0
      {-6, 15, -14, 2.0},       // one root x = 2 with R == 0 (x^3-6x^2+15x-14)
      {0, 0, 1e300, -1e100},
      {-kMax, 0, 0, kMax},
      {1e300, 1e300, 0, -1e300},
      {1e-300, 0, 0, 0.0},
  };
  std::vector<double> roots;
  for (const auto& c : cases) {
    talvor::base::_CubicEquationRealRoots(c.a, c.b, c.c, roots);
    ASSERT_FALSE(roots.empty()) << c.a << " " << c.b << " " << c.c;
    bool found = false;
    for (double r : roots) {
      EXPECT_TRUE(std::isfinite(r)) << c.a << " " << c.b << " " << c.c;
      found = found || std::abs(r - c.root) <= 1e-5 * std::max(1.0, std::abs(c.root));
    }
    EXPECT_TRUE(found) << c.a << " " << c.b << " " << c.c << ": " << ::testing::PrintToString(roots);
  }
}

TEST(Wrap, MovesByWholePeriodsAndKeepsBothEnds) {
  // Results lie in the closed range [low, high], reached by shifting x by whole periods of high -
  // low. For example, -7 in [0, 2] moves up four periods of 2 to 1, and 1.7e308 in [-1.5e308,
  // -1e308] moves down six periods of 0.5e308 to -1.3e308. The last case needs a period of
  // 2.7e308, which is beyond the largest double.
  const struct { double x, low, high, wrapped; } cases[] = {
      {4.0, -kPi, kPi, 4.0 - 2 * kPi},
      {3 * kPi, -kPi, kPi, kPi},
      {-kPi, -kPi, kPi, -kPi},
      {kPi, -kPi, kPi, kPi},
      {-0.0, -1.0, 1.0, -0.0},
      {7.0, 0.0, 2.0, 1.0},
      {-7.0, 0.0, 2.0, 1.0},
      {8.0, 0.0, 2.0, 2.0},    // whole periods above high land on high
      {-8.0, 0.0, 2.0, 0.0},   // whole periods below low land on low
      {1e12, -kPi, kPi, -0.6575857774184612},
      {-1e300, 0.0, 1.0, 0.0},
      {1.7e308, -1.5e308, -1e308, -1.3e308},
      {-1.7e308, 1e308, 1.5e308, 1.3e308},
      {1.7e308, -1.7e308, 1e308, -1e308},  // a period wider than the double range
  };
  for (const auto& c : cases) {
    const double w = talvor::base::_Wrap(c.x, c.low, c.high);
    EXPECT_DOUBLE_EQ(w, c.wrapped) << c.x << " in [" << c.low << ", " << c.high << "]";
    // EXPECT_DOUBLE_EQ treats -0.0 and 0.0 as equal, so the sign bit is compared separately.
    EXPECT_EQ(std::signbit(w), std::signbit(c.wrapped)) << c.x;
  }
}

TEST(Wrap, RejectsNonFiniteInputAndEmptyRanges) {
  const std::string not_finite = "Input params <x>, <low> and <high> must be finite";
  const std::string bad_range = "Input param <low> must be less than <high>";
  // All three inputs must be finite, and low must be strictly below high, so a range of width zero
  // is refused.
  const struct { double x, low, high; const std::string& text; } cases[] = {
      {kInf, -kPi, kPi, not_finite},  {-kInf, -kPi, kPi, not_finite}, {kNaN, -kPi, kPi, not_finite},
      {0.0, -kInf, kPi, not_finite},  {0.0, -kPi, kNaN, not_finite},  {0.0, 1.0, 1.0, bad_range},
      {0.0, 2.0, 1.0, bad_range},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InvalidArgumentText([&] { talvor::base::_Wrap(c.x, c.low, c.high); }), c.text)
        << c.x << " in [" << c.low << ", " << c.high << "]";
  }
}

TEST(Smoothstep, RisesFallsAndStepsOnEqualEdges) {
  // The curve is 3t^2 - 2t^3 with t = (x - edge0) / (edge1 - edge0) clamped to [0, 1]. t = 0.25
  // gives 0.15625, and reversed edges give t = 0.75 and 0.84375. Equal edges give a step: 0 below
  // the edge and 1 from the edge on.
  const struct { double edge0, edge1, x, y; } cases[] = {
      {0, 1, 0.25, 0.15625}, {1, 0, 0.25, 0.84375}, {0, 1, -3, 0.0}, {0, 1, 3, 1.0},
      {2, 4, 3, 0.5},        {1, 1, 0.5, 0.0},      {1, 1, 1, 1.0},  {1, 1, 2, 1.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(talvor::base::_Smoothstep(c.edge0, c.edge1, c.x), c.y)
        << c.edge0 << " " << c.edge1 << " " << c.x;
  }
}

TEST(Factorial, ExactUpToTwelveThenModulo2To32) {
  // 12! = 479001600 is the last factorial that fits in 32 bits; 13! = 6227020800 is expected
  // reduced modulo 2^32.
  const struct { std::uint32_t n, f; } cases[] = {
      {0, 1}, {1, 1}, {2, 2}, {5, 120}, {12, 479001600u},
      {13, static_cast<std::uint32_t>(6227020800ULL % (1ULL << 32))},
  };
  for (const auto& c : cases) EXPECT_EQ(talvor::base::_Factorial(c.n), c.f) << c.n;
}

TEST(SparseEntries, ReportsEveryStoredEntryColumnByColumn) {
  // Entries are inserted out of order and include a stored zero. The output must list them column
  // by column, rows ascending within a column, both before and after compression.
  Eigen::SparseMatrix<double> m(3, 4);
  m.insert(2, 1) = 5.0;
  m.insert(0, 1) = 4.0;
  m.insert(1, 3) = 0.0;  // stored zero is still reported
  m.insert(2, 0) = -1.0;
  ASSERT_FALSE(m.isCompressed());
  for (bool compressed : {false, true}) {
    if (compressed) m.makeCompressed();
    Eigen::VectorXi vr, vc;
    Eigen::VectorXd vs;
    talvor::base::_FindNonZeroElements(m, &vr, &vc, &vs);
    ASSERT_EQ(vr.size(), 4) << compressed;
    EXPECT_EQ(vr, Eigen::Vector4i(2, 0, 2, 1)) << compressed;
    EXPECT_EQ(vc, Eigen::Vector4i(0, 1, 1, 3)) << compressed;
    EXPECT_EQ(vs, Eigen::Vector4d(-1.0, 4.0, 5.0, 0.0)) << compressed;
  }
}

TEST(SparseEntries, NullOutputsAreNamedInOrder) {
  Eigen::SparseMatrix<double> m(2, 2);
  Eigen::VectorXi vi;
  Eigen::VectorXd vd;
  // The outputs are checked in the order vr, vc, vs, and the first null one is named in the
  // message.
  const struct {
    Eigen::VectorXi* vr;
    Eigen::VectorXi* vc;
    Eigen::VectorXd* vs;
    const char* text;
  } cases[] = {
      {nullptr, nullptr, nullptr, "Input param <vr> is nullptr"},
      {&vi, nullptr, nullptr, "Input param <vc> is nullptr"},
      {&vi, &vi, nullptr, "Input param <vs> is nullptr"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InvalidArgumentText([&] { talvor::base::_FindNonZeroElements(m, c.vr, c.vc, c.vs); }), c.text);
  }
}

TEST(SoftNorm, SmoothNormalisation) {
  // The zero vector maps to zero rather than to NaN.
  EXPECT_EQ(talvor::base::_SoftNorm(Eigen::Vector3d::Zero(), 5.0), Eigen::VectorXd::Zero(3));
  // With norm 500 the result comes out close to a unit vector.
  const Eigen::VectorXd big = talvor::base::_SoftNorm(Eigen::Vector3d(300, 0, 400), 1.0);
  EXPECT_NEAR(big.norm(), 1.0, 1e-12);
  // Near zero the denominator is about ln(2)/k, with the sign of k ignored.
  const Eigen::VectorXd small = talvor::base::_SoftNorm(Eigen::Vector2d(1e-12, 0), -2.0);
  EXPECT_NEAR(small[0], 1e-12 * 2.0 / std::log(2.0), 1e-20);
  EXPECT_EQ(talvor::base::_SoftNorm(Eigen::VectorXd(), 1.0).size(), 0);
}

}  // namespace
