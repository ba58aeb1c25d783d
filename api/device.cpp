// The device service: a list of names fixed at construction, status,
// parameters, enabling and typed commands, each one product call.

#include "zmt/device.hpp"

#include <stdexcept>
#include <utility>

#include "api/named_objects.hpp"
#include "api/robot_impl.hpp"
#include "client/zmt_client.hpp"

namespace talvor::zmt {

using zmt_impl::MethodChecks;

// Holds the client and the device names fetched once at construction. Every named operation checks
// its name against that fixed list, so a device added on the controller later stays unknown to
// this object.
class Device::Impl {
 public:
  // The client is set up in the initializer list because the constructor body needs it to request
  // the device list.
  explicit Impl(const Robot& robot) : client(zmt_impl::ServiceClientOf(robot, MethodChecks("Device", ""))) {
    const MethodChecks check("Device", "");
    check.Delivered(client->operations_rpc->RequestStringList(zmt_impl::GET_DEVICE_LIST, device_list),
                    "Failed to initialize device list");
  }
  virtual ~Impl() = default;

  // The name test of every named operation.
  void Listed(const std::string& name, const MethodChecks& check) const {
    if (!zmt_impl::HasName(device_list, name)) {
      check.Fail<std::invalid_argument>("The specified device [" + name + "] does not exist");
    }
  }

  // The reply fills this pair: Device::enabled reads its first member and Device::connected its
  // second.
  std::pair<bool, bool> Status(const std::string& name, const MethodChecks& check) const {
    Listed(name, check);
    std::pair<bool, bool> status{false, false};
    check.Replied(client->operations_rpc->RequestDeviceStatus(name, status));
    return status;
  }

  void SetEnabled(const std::string& name, bool enable, const MethodChecks& check) {
    Listed(name, check);
    zmt_impl::GeneralCallArgs args;
    // Enabling is sent as int 1 and disabling as 0, alongside the device's name.
    args.int_args = {enable ? 1 : 0};
    args.string_args = {name};
    check.Delivered(client->operations_rpc->GeneralCall(zmt_impl::SET_DEVICE_ENABLED, args));
  }

  std::shared_ptr<zmt_impl::ZMTClient> client;
  std::vector<std::string> device_list;
};

Device::Device(const Robot& robot) : pimpl(std::make_unique<Impl>(robot)) {}
Device::~Device() = default;

std::vector<std::string> Device::list() const { return pimpl->device_list; }

// Unlike the named operations, an unknown name gives false here rather than a failure.
bool Device::exist(const std::string& name) const { return zmt_impl::HasName(pimpl->device_list, name); }

bool Device::enabled(const std::string& name) const {
  return pimpl->Status(name, MethodChecks("Device", "enabled")).first;
}

bool Device::connected(const std::string& name) const {
  return pimpl->Status(name, MethodChecks("Device", "connected")).second;
}

std::map<std::string, DeviceParamValue> Device::params(const std::string& name) const {
  const MethodChecks check("Device", "params");
  pimpl->Listed(name, check);
  std::map<std::string, DeviceParamValue> out;
  check.Delivered(pimpl->client->operations_rpc->RequestDeviceParams(name, out));
  return out;
}

void Device::Enable(const std::string& name) { pimpl->SetEnabled(name, true, MethodChecks("Device", "Enable")); }

void Device::Disable(const std::string& name) { pimpl->SetEnabled(name, false, MethodChecks("Device", "Disable")); }

void Device::Command(const std::string& name, const std::map<std::string, DeviceCommandValue>& commands) {
  const MethodChecks check("Device", "Command");
  pimpl->Listed(name, check);
  // Three parallel vectors: the key's suffix names the vector that holds the
  // value; the other numeric vector holds 0 at that position.
  zmt_impl::GeneralCallArgs args;
  args.long_string_args = {name};
  args.int_args.assign(commands.size(), 0);
  args.float_args.assign(commands.size(), 0.0F);
  args.string_args.resize(commands.size());
  std::size_t i = 0;
  for (const auto& [key, value] : commands) {
    // Index 0 must hold bool, 1 int and 2 double for these std::get calls to match. Example:
    // {"on": true, "speed": 1.5} gives int_args {1, 0}, float_args {0, 1.5} and string_args
    // {"on<bool>", "speed<double>"}.
    switch (value.index()) {
      case 0:
        args.int_args[i] = std::get<bool>(value) ? 1 : 0;
        args.string_args[i] = key + "<bool>";
        break;
      case 1:
        args.int_args[i] = std::get<int>(value);
        args.string_args[i] = key + "<int>";
        break;
      case 2:
        // The double is narrowed to float, so any precision beyond float is lost.
        args.float_args[i] = static_cast<float>(std::get<double>(value));
        args.string_args[i] = key + "<double>";
        break;
      default:
        check.Fail<std::logic_error>("Input parameter [commands] contains unsupported data type");
    }
    // `i` counts entries in the map's key order and keeps the three vectors aligned.
    ++i;
  }
  check.Delivered(pimpl->client->operations_rpc->GeneralCall(zmt_impl::COMMAND_DEVICE, args));
}

}  // namespace talvor::zmt
