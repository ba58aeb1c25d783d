#pragma once
// talvor::zmt::Model: the kinematic and dynamic model of a connected robot,
// built from the URDF and the active tool that the robot's controller serves.

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include "zmt/constants.hpp"
#include "zmt/data.hpp"

namespace talvor::zmt {

class Robot;

/// The robot (and its active tool) as rigid bodies, with a joint state on
/// which the kinematic and dynamic queries work. A Model keeps a reference
/// to the Robot it was made from and reads it on every reload: it must not
/// outlive that Robot. One thread at a time; no query may run during Reload.
class Model {
 public:
  /// Loads the robot's URDF and active tool; `gravity_vector` is the physical
  /// gravity in the robot's world frame (m/s^2), e.g. (0, 0, -9.81).
  Model(const Robot& robot, const Eigen::Vector3d& gravity_vector);
  /// Releases the model; the connection goes with its last holder.
  virtual ~Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  /// Fetches the active tool and the URDF again and rebuilds the model;
  /// on failure the previous model stays in place.
  void Reload();

  // ---- Queries answered locally

  /// Names of every link (body), root first; "tool" when a tool is attached.
  std::vector<std::string> link_names() const;
  /// Names of the joints with degrees of freedom, in coordinate order.
  std::vector<std::string> joint_names() const;
  /// Sets joint positions and velocities (DoF each) and updates the kinematics.
  void Update(const std::vector<double>& positions, const std::vector<double>& velocities);
  /// Jacobian of the link's origin: 6 x DoF, rows linear then angular, world axes.
  Eigen::MatrixXd J(const std::string& link_name);
  /// Time derivative of J(link_name) at the current state.
  Eigen::MatrixXd dJ(const std::string& link_name);
  /// Joint-space mass matrix, DoF x DoF.
  Eigen::MatrixXd M();
  /// Coriolis and centrifugal matrix, DoF x DoF; C() * dq == c().
  Eigen::MatrixXd C();
  /// Joint torques that hold the robot against gravity.
  Eigen::VectorXd g();
  /// Coriolis and centrifugal joint torques.
  Eigen::VectorXd c();
  /// Pose of the link in the world frame.
  Eigen::Isometry3d T(const std::string& link_name);

  // ---- Queries answered by the robot

  /// Whether `pose` (x, y, z, qw, qx, qy, qz) is reachable from
  /// `seed_positions` (DoF values), and the joint positions found; `flag`
  /// goes to the controller unchanged.
  std::pair<bool, std::vector<double>> reachable(const std::array<double, kPoseSize>& pose,
                                                 const std::vector<double>& seed_positions, bool flag) const;
  /// Two scores (0 to 100) of the current configuration's manipulability.
  std::pair<double, double> configuration_score() const;
  /// Estimated contact forces per joint group, one 3-vector per contact.
  std::map<JointGroup, std::vector<Eigen::Vector3d>> multi_contact_forces() const;
  /// Estimated contact positions per joint group, one 3-vector per contact.
  std::map<JointGroup, std::vector<Eigen::Vector3d>> multi_contact_positions() const;

  // ---- Template synchronisation

  /// Copies the robot's joint origins into the same-named joints of the URDF at `template_urdf_path`.
  void SyncURDF(const std::string& template_urdf_path);
  /// Writes the robot's joint origins under "kinematics" of the YAML at
  /// `template_yaml_path`; returns the number of joints synchronised.
  std::size_t SyncKinematicsYAML(const std::string& template_yaml_path);

  class Impl;

 private:
  std::unique_ptr<Impl> pimpl;
};

}  // namespace talvor::zmt
