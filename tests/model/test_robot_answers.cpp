// Configuration scores and contact lists made from the robot's answers.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/robot_answers.hpp"

namespace {

using talvor::zmt_impl::_StdVec1dTo2d;
using talvor::zmt_impl::ConfigurationScores;

TEST(ConfigurationScores, PiecewiseLinearWithExactKnees) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double measure;
    double first, second;
  };
  // Each row pairs a measure with the two expected scores, fed as both arguments. The values fit
  // straight segments between the rows: first at 0.19 is 40 + (0.19 − 0.15) × 60 / 0.07 =
  // 74.2857…, and second at 0.5 is 40 + (0.5 − 0.3) × 60 / 0.45 = 66.67. Negative and NaN measures
  // score 0.
  const Case cases[] = {
      {0.0, 0.0, 0.0},
      {0.04, 10.0, 10.0},
      {0.08, 20.0, 20.0},
      {0.15, 40.0, 26.363636363636363},
      {0.19, 74.28571428571429, 30.0},
      {0.22, 100.0, 32.727272727272734},
      {0.3, 100.0, 40.0},
      {0.5, 100.0, 66.66666666666667},
      {0.75, 100.0, 100.0},
      {1.0, 100.0, 100.0},
      {-0.01, 0.0, 0.0},
      {nan, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    const auto [first, second] = ConfigurationScores(c.measure, c.measure);
    // EXPECT_EQ compares doubles exactly, so the arithmetic must reproduce these exact values. The
    // measure is printed on failure to name the row.
    EXPECT_EQ(first, c.first) << c.measure;
    EXPECT_EQ(second, c.second) << c.measure;
  }
}

TEST(StdVec1dTo2d, GroupsOfThreeWidenedToDouble) {
  EXPECT_TRUE(_StdVec1dTo2d({}).empty());
  const auto points = _StdVec1dTo2d({1.5f, -2.0f, 0.1f, 4.0f, 5.0f, 6.0f});
  ASSERT_EQ(points.size(), 2u);
  // The third component is 0.1f widened, not the double 0.1, so no precision is gained in the
  // widening.
  EXPECT_EQ(points[0], Eigen::Vector3d(1.5, -2.0, static_cast<double>(0.1f)));
  EXPECT_EQ(points[1], Eigen::Vector3d(4, 5, 6));
  // Sizes that are not a multiple of 3 must throw; reaching ADD_FAILURE means no exception was
  // raised.
  for (std::size_t n : {1u, 2u, 4u, 5u}) {
    try {
      _StdVec1dTo2d(std::vector<float>(n, 1.0f));
      ADD_FAILURE() << n;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "_StdVec1dTo2d: Input size must be a multiple of 3.");
    }
  }
}

}  // namespace
