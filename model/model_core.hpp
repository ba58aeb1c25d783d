#pragma once
// The loaded rigid-body model of a robot and the queries answered from it:
// what Model holds once the robot has supplied its description and tool.

#include <memory>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include "zmt/data.hpp"

namespace talvor::zmt_impl {

/// What one load takes from the robot.
struct ModelSource {
  std::string urdf;                                          ///< the robot's URDF text
  std::size_t dof = 0;                                       ///< the robot's degrees of freedom (RobotInfo::DoF)
  std::string tool_name;                                     ///< name of the active tool ("Flange": none)
  zmt::ToolParams tool;                                      ///< parameters of the active tool
  Eigen::Vector3d gravity_vector = Eigen::Vector3d::Zero();  ///< physical gravity in the world frame
};

/// A multibody with its configuration. Not thread-safe: one thread at a time.
class ModelCore {
 public:
  ModelCore();
  ~ModelCore();
  ModelCore(ModelCore&&) noexcept;
  ModelCore& operator=(ModelCore&&) noexcept;

  /// Builds the model from `source` (parse, degree-of-freedom and coordinate
  /// checks, tool), with all positions and velocities zero and the
  /// kinematics computed. On any failure the previous model stays in place.
  void Load(const ModelSource& source);
  /// True once a load has succeeded.
  bool loaded() const;

  /// All body names, root first.
  std::vector<std::string> link_names() const;
  /// Names of the joints with degrees of freedom, in coordinate order.
  std::vector<std::string> joint_names() const;
  /// Sets positions and velocities (each of size DoF) and updates the kinematics.
  void Update(const std::vector<double>& positions, const std::vector<double>& velocities);
  /// Jacobian of the link's origin, 6 x DoF, rows linear then angular, world axes.
  Eigen::MatrixXd J(const std::string& link);
  /// Time derivative of J(link).
  Eigen::MatrixXd dJ(const std::string& link);
  /// Joint-space mass matrix.
  Eigen::MatrixXd M();
  /// Coriolis matrix.
  Eigen::MatrixXd C();
  /// Torques that hold the robot against gravity.
  Eigen::VectorXd g();
  /// Coriolis and centrifugal torques.
  Eigen::VectorXd c();
  /// The link's pose in the world frame.
  Eigen::Isometry3d T(const std::string& link);

 private:
  struct State;
  State& state() const;
  std::unique_ptr<State> state_;
};

}  // namespace talvor::zmt_impl
