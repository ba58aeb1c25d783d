#pragma once
// talvor::zmt::Device: the named devices that the controller manages beside
// the arm (a gripper is one of them).

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace talvor::zmt {

class Robot;

/// A device parameter's value: int, double, text, vector of double, vector of text.
using DeviceParamValue = std::variant<int, double, std::string, std::vector<double>, std::vector<std::string>>;
/// A device command's value: bool, int or double.
using DeviceCommandValue = std::variant<bool, int, double>;

/// Access to the controller's devices. The device list is fetched once, at
/// construction. A Device must not outlive the Robot it was made from.
class Device {
 public:
  /// Fetches the device list from the robot's controller.
  explicit Device(const Robot& robot);
  virtual ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  /// The device names as listed at construction, in the controller's order.
  std::vector<std::string> list() const;
  /// Whether the list holds `name` (exact, case-sensitive).
  bool exist(const std::string& name) const;
  /// Whether the device is enabled.
  bool enabled(const std::string& name) const;
  /// Whether the device is connected.
  bool connected(const std::string& name) const;
  /// The device's parameters by name.
  std::map<std::string, DeviceParamValue> params(const std::string& name) const;
  /// Switches the device on.
  void Enable(const std::string& name);
  /// Switches the device off.
  void Disable(const std::string& name);
  /// Sends typed commands, keyed by command name.
  void Command(const std::string& name, const std::map<std::string, DeviceCommandValue>& commands);

  /// The private state behind this object.
  class Impl;

 private:
  std::unique_ptr<Impl> pimpl;
};

}  // namespace talvor::zmt
