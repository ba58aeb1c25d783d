#include "model/robot_answers.hpp"

#include <algorithm>
#include <stdexcept>

namespace talvor::zmt_impl {

namespace {

// One score: `knee` is where it reaches 40, `span` the rise from there to 100.
double Score(double measure, double knee, double span) {
  if (measure >= knee) {
    return std::min(((measure - knee) / span) * 60 + 40, 100.0);
  }
  if (measure >= 0.08) {
    return ((measure - 0.08) / (knee - 0.08)) * 20 + 20;
  }
  if (measure >= 0) {
    return (measure / 0.08) * 20;
  }
  return 0.0;  // negative or not a number
}

}  // namespace

std::pair<double, double> ConfigurationScores(double first_measure, double second_measure) {
  return {Score(first_measure, 0.15, 0.07), Score(second_measure, 0.3, 0.45)};
}

std::vector<Eigen::Vector3d> _StdVec1dTo2d(const std::vector<float>& values) {
  if (values.size() % 3 != 0) {
    throw std::invalid_argument("_StdVec1dTo2d: Input size must be a multiple of 3.");
  }
  std::vector<Eigen::Vector3d> points;
  points.reserve(values.size() / 3);
  for (std::size_t i = 0; i < values.size(); i += 3) {
    points.emplace_back(values[i], values[i + 1], values[i + 2]);
  }
  return points;
}

}  // namespace talvor::zmt_impl
