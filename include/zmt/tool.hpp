#pragma once
// talvor::zmt::Tool: the end-effector tools that the controller keeps.

#include <memory>
#include <string>
#include <vector>

#include "zmt/data.hpp"

namespace talvor::zmt {

class Robot;

/// Lists, reads and changes the controller's tools and calibrates the
/// payload. Changes need the IDLE mode. A Tool must not outlive the Robot it
/// was made from: it calls that Robot in every change.
class Tool {
 public:
  /// Keeps the robot's connection and the robot itself; sends nothing.
  explicit Tool(const Robot& robot);
  virtual ~Tool();
  Tool(const Tool&) = delete;
  Tool& operator=(const Tool&) = delete;

  /// The tool names in the controller's order.
  std::vector<std::string> list() const;
  /// The active tool's name.
  std::string name() const;
  /// Whether a tool `name` is defined (exact, case-sensitive).
  bool exist(const std::string& name) const;
  /// The active tool's parameters.
  ToolParams params() const;
  /// The parameters of the defined tool `name`.
  ToolParams params(const std::string& name) const;
  /// Defines a new tool.
  void Add(const std::string& name, const ToolParams& params);
  /// Makes `name` the active tool.
  void Switch(const std::string& name);
  /// Changes a defined tool's parameters.
  void Update(const std::string& name, const ToolParams& params);
  /// Removes a defined tool (never "Flange").
  void Remove(const std::string& name);
  /// Runs the payload calibration plan (with or without a tool mounted) and
  /// returns the measured mass, CoM and inertia; the robot ends in IDLE.
  ToolParams CalibratePayloadParams(bool tool_mounted);

  /// The private state behind this object.
  class Impl;

 private:
  std::unique_ptr<Impl> pimpl;
};

}  // namespace talvor::zmt
