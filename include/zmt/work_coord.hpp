#pragma once
// talvor::zmt::WorkCoord: the named work coordinates that the controller keeps.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "zmt/constants.hpp"

namespace talvor::zmt {

class Robot;

/// Lists, reads and changes work coordinates; a pose is x, y, z, qw, qx, qy,
/// qz. Changes need the IDLE mode. A WorkCoord must not outlive the Robot it
/// was made from: it reads that Robot's mode in every change.
class WorkCoord {
 public:
  /// Keeps the robot's connection and the robot itself; sends nothing.
  explicit WorkCoord(const Robot& robot);
  virtual ~WorkCoord();
  WorkCoord(const WorkCoord&) = delete;
  WorkCoord& operator=(const WorkCoord&) = delete;

  /// The names in the controller's order.
  std::vector<std::string> list() const;
  /// Whether a work coordinate `name` is defined (exact, case-sensitive).
  bool exist(const std::string& name) const;
  /// The pose of `name` as the controller keeps it.
  std::array<double, kPoseSize> pose(const std::string& name) const;
  /// Defines a new work coordinate.
  void Add(const std::string& name, const std::array<double, kPoseSize>& pose);
  /// Changes a defined work coordinate's pose.
  void Update(const std::string& name, const std::array<double, kPoseSize>& pose);
  /// Removes a defined work coordinate.
  void Remove(const std::string& name);

  /// The private state behind this object.
  class Impl;

 private:
  std::unique_ptr<Impl> pimpl;
};

}  // namespace talvor::zmt
