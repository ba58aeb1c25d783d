#pragma once
// Shared pieces of the model tests: the seven-joint arm's description, a
// small branched tree with a sliding joint, reproducible random states and
// numeric differentiation helpers.

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <Eigen/Geometry>

namespace model_test {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// The arm that the simulated controller serves.
inline std::string Arm7Urdf() { return ReadFile(TALVORZMT_ARM7_URDF); }

/// A tree with two branches off a sliding joint, a fixed link carrying mass
/// and a link without inertial: shapes the arm does not have.
inline std::string BranchedUrdf() {
  return R"(<robot name="branched">
  <link name="base"/>
  <link name="slider"><inertial><origin xyz="0.02 -0.01 0.05" rpy="0.3 0.1 -0.2"/><mass value="1.5"/>
    <inertia ixx="0.01" iyy="0.02" izz="0.015" ixy="0.001" ixz="-0.002" iyz="0.0015"/></inertial></link>
  <link name="left"><inertial><origin xyz="0.1 0.02 0.0" rpy="0 0 0"/><mass value="0.8"/>
    <inertia ixx="0.002" iyy="0.004" izz="0.003" ixy="0" ixz="0" iyz="0"/></inertial></link>
  <link name="left_tip"><inertial><origin xyz="0.0 0.05 0.01" rpy="0 0.4 0"/><mass value="0.3"/>
    <inertia ixx="0.0005" iyy="0.0007" izz="0.0004" ixy="0.0001" ixz="0" iyz="0"/></inertial></link>
  <link name="right"><inertial><origin xyz="-0.05 0.0 0.08" rpy="0 0 0"/><mass value="0.6"/>
    <inertia ixx="0.001" iyy="0.001" izz="0.002" ixy="0" ixz="0" iyz="0"/></inertial></link>
  <link name="right_weight"><inertial><origin xyz="0.03 0.0 0.0" rpy="0 0 0"/><mass value="0.4"/>
    <inertia ixx="0.0002" iyy="0.0003" izz="0.0002" ixy="0" ixz="0" iyz="0"/></inertial></link>
  <link name="marker"/>
  <joint name="slide" type="prismatic"><parent link="base"/><child link="slider"/>
    <origin xyz="0.1 0 0.2" rpy="0 0.5 0"/><axis xyz="1 0.5 0.2"/></joint>
  <joint name="left_joint" type="revolute"><parent link="slider"/><child link="left"/>
    <origin xyz="0 0.1 0.1" rpy="0.3 0 0"/><axis xyz="0 1 0"/></joint>
  <joint name="right_joint" type="continuous"><parent link="slider"/><child link="right"/>
    <origin xyz="0 -0.1 0.1" rpy="0 0 0.6"/><axis xyz="1 0 1"/></joint>
  <joint name="left_tip_joint" type="prismatic"><parent link="left"/><child link="left_tip"/>
    <origin xyz="0.2 0 0" rpy="0 0 0"/><axis xyz="0 0 1"/></joint>
  <joint name="right_weight_joint" type="fixed"><parent link="right"/><child link="right_weight"/>
    <origin xyz="0.15 0.02 0.03" rpy="0.2 0.3 0.4"/></joint>
  <joint name="marker_joint" type="fixed"><parent link="left_tip"/><child link="marker"/>
    <origin xyz="0 0 0.05" rpy="0 0 0"/></joint>
</robot>)";
}

/// Reproducible random joint positions and velocities.
class States {
 public:
  explicit States(unsigned seed) : rng_(seed) {}
  Eigen::VectorXd Positions(int dof) { return Uniform(dof, 2.5); }
  Eigen::VectorXd Velocities(int dof) { return Uniform(dof, 2.0); }

 private:
  Eigen::VectorXd Uniform(int n, double bound) {
    std::uniform_real_distribution<double> d(-bound, bound);
    Eigen::VectorXd v(n);
    for (int i = 0; i < n; ++i) {
      v[i] = d(rng_);
    }
    return v;
  }
  std::mt19937 rng_;
};

inline std::vector<double> ToStd(const Eigen::VectorXd& v) {
  return std::vector<double>(v.data(), v.data() + v.size());
}

/// Rotation vector of the small rotation that carries `from` into `to` (world axes).
inline Eigen::Vector3d RotationBetween(const Eigen::Matrix3d& from, const Eigen::Matrix3d& to) {
  const Eigen::AngleAxisd aa(to * from.transpose());
  return aa.angle() * aa.axis();
}

}  // namespace model_test
