#pragma once
// Shaping the robot's answers to the model's remote queries: the two
// configuration scores from the manipulability measures, and flat contact
// lists as 3-vectors.

#include <utility>
#include <vector>

#include <Eigen/Core>

namespace talvor::zmt_impl {

/// Scores (0 to 100, piecewise linear) of the two manipulability measures:
/// 0 at 0, 20 at 0.08, 40 at 0.15 (first) or 0.3 (second), 100 from 0.22
/// (first) or 0.75 (second) on; 0 for negative or not-a-number measures.
std::pair<double, double> ConfigurationScores(double first_measure, double second_measure);

/// (x, y, z, x, y, z, ...) as 3-vectors. Throws std::invalid_argument
/// "_StdVec1dTo2d: Input size must be a multiple of 3." otherwise.
std::vector<Eigen::Vector3d> _StdVec1dTo2d(const std::vector<float>& values);

}  // namespace talvor::zmt_impl
