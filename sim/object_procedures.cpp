// Default handlers of tools, work coordinates and devices: kept by name as a
// small controller keeps them.

#include "client/procedure_id.hpp"
#include "sim/sim_controller.hpp"

namespace talvor::sim {

namespace {

using zmt_msgs::msg::RPCReply;
using zmt_msgs::msg::RPCRequest;
namespace id = talvor::zmt_impl;

// Keys in std::map order, so every list built from it is sorted.
template <class Map>
std::vector<std::string> Names(const Map& map) {
  std::vector<std::string> names;
  for (const auto& entry : map) {
    names.push_back(entry.first);
  }
  return names;
}

const std::string& FirstString(const RPCRequest& request) {
  // Returned by reference, the static empty string stands for a missing first argument without a
  // dangling temporary.
  static const std::string kNone;
  return request.string_args.empty() ? kNone : request.string_args[0];
}

void Tools(SimController& sim, const RPCRequest& request, RPCReply& reply) {
  sim.WithModel([&](ControllerModel& m) {
    const std::string& name = request.tool_params.name;
    // Every case below uses this one lookup of the request's tool name, taken before the map
    // changes.
    const bool known = m.tools.count(name) != 0;
    switch (request.procedure_id) {
      case id::ADD_TOOL:
        // Refuses an empty name and a name already present; UPDATE_TOOL is the way to change an
        // existing tool.
        reply.success = !known && !name.empty();
        if (reply.success) {
          m.tools[name] = request.tool_params;
        }
        break;
      case id::UPDATE_TOOL:
        reply.success = known;
        if (known) {
          m.tools[name] = request.tool_params;
        }
        break;
      case id::REMOVE_TOOL:
        // Keeping the current tool keeps current_tool among the keys; otherwise operator[] below
        // would insert an empty entry for it.
        reply.success = known && name != m.current_tool;
        if (reply.success) {
          m.tools.erase(name);
        }
        break;
      case id::SWITCH_TOOL:
        reply.success = known;
        if (known) {
          m.current_tool = name;
        }
        break;
      case id::GET_CURRENT_TOOL_PARAMS:
        // Ignores the request's name and leaves success as it was.
        reply.tool_params = m.tools[m.current_tool];
        break;
      case id::GET_TOOL_PARAMS:
        reply.success = known;
        if (known) {
          reply.tool_params = m.tools[name];
        }
        break;
      case id::GET_TOOL_LIST:
        reply.string_container = Names(m.tools);
        break;
      case id::GET_TOOL_PAYLOAD_CALI_RESULT:
        reply.tool_params = m.payload_cali_result;
        break;
      default:
        reply.success = false;
    }
  });
}

void WorkCoords(SimController& sim, const RPCRequest& request, RPCReply& reply) {
  sim.WithModel([&](ControllerModel& m) {
    const std::string& name = FirstString(request);
    const bool known = m.work_coords.count(name) != 0;
    std::array<float, 7> pose{};
    // The pose is taken only from exactly seven floats: with six, has_pose is false and both ADD
    // and UPDATE refuse.
    const bool has_pose = request.float_args.size() == pose.size();
    if (has_pose) {
      std::copy(request.float_args.begin(), request.float_args.end(), pose.begin());
    }
    switch (request.procedure_id) {
      case id::ADD_WORK_COORD:
        // Like ADD_TOOL, refuses duplicates and the empty name, which FirstString gives when no
        // argument is sent.
        reply.success = !known && has_pose && !name.empty();
        if (reply.success) {
          m.work_coords[name] = pose;
        }
        break;
      case id::UPDATE_WORK_COORD:
        reply.success = known && has_pose;
        if (reply.success) {
          m.work_coords[name] = pose;
        }
        break;
      case id::REMOVE_WORK_COORD:
        reply.success = known;
        // Erasing an unknown name changes nothing; the reply still reports false.
        m.work_coords.erase(name);
        break;
      case id::GET_WORK_COORD_POSE:
        reply.success = known;
        if (known) {
          // known guarantees the entry, so operator[] inserts nothing here.
          reply.float_container.assign(m.work_coords[name].begin(), m.work_coords[name].end());
        }
        break;
      case id::GET_WORK_COORD_LIST:
        reply.string_container = Names(m.work_coords);
        break;
      default:
        reply.success = false;
    }
  });
}

void Devices(SimController& sim, const RPCRequest& request, RPCReply& reply) {
  sim.WithModel([&](ControllerModel& m) {
    std::string name = FirstString(request);
    // COMMAND_DEVICE names its device in the first long string argument, leaving string_args free
    // for the command itself, which is what gets recorded.
    if (request.procedure_id == id::COMMAND_DEVICE) {
      name = request.long_string_args.empty() ? std::string() : std::string(request.long_string_args[0].c_str());
    }
    // find rather than operator[], so an unknown name never creates a device.
    auto device = m.devices.find(name);
    const bool known = device != m.devices.end();
    switch (request.procedure_id) {
      case id::GET_DEVICE_LIST:
        reply.string_container = Names(m.devices);
        break;
      case id::SET_DEVICE_ENABLED:
        reply.success = known && request.int_args.size() == 1;
        if (reply.success) {
          // Any non-zero int enables; zero disables.
          device->second.enabled = request.int_args[0] != 0;
          // A gripper switched off stops where it is and lets go.
          if (!device->second.enabled && device->second.gripper) {
            device->second.gripper->Hold(SimGripper::Clock::now());
          }
        }
        break;
      case id::COMMAND_DEVICE:
        // A command needs a known, enabled device; a gripper may still refuse it through Command,
        // and only accepted commands are appended.
        reply.success = known && device->second.enabled;
        if (reply.success && device->second.gripper) {
          // Command gets the whole request, the device's float parameters and the current time.
          reply.success =
              device->second.gripper->Command(request, device->second.float_params, SimGripper::Clock::now());
        }
        if (reply.success) {
          // Records string_args, not the device name taken from long_string_args.
          device->second.commands.push_back(request.string_args);
        }
        break;
      case id::GET_DEVICE_PARAM_NAMES:
        reply.success = known;
        if (known) {
          // Names follow the order int, float, string, each group sorted, so the whole list is not
          // sorted across groups.
          for (const auto& names : {Names(device->second.int_params), Names(device->second.float_params),
                                    Names(device->second.string_params)}) {
            reply.string_container.insert(reply.string_container.end(), names.begin(), names.end());
          }
        }
        break;
      case id::GET_DEVICE_PARAM: {
        // Needs exactly two string arguments, device then parameter; otherwise param is empty.
        // Maps are searched int, float, string, so a name in several is answered from the first.
        const std::string param = request.string_args.size() == 2 ? request.string_args[1] : std::string();
        reply.success = false;
        if (known) {
          const SimDevice& d = device->second;
          if (auto it = d.int_params.find(param); it != d.int_params.end()) {
            reply.int_container = it->second;
            reply.success = true;
          } else if (auto f = d.float_params.find(param); f != d.float_params.end()) {
            reply.float_container = f->second;
            reply.success = true;
          } else if (auto s = d.string_params.find(param); s != d.string_params.end()) {
            reply.string_container = s->second;
            reply.success = true;
          }
        }
        break;
      }
      case id::GET_DEVICE_STATUS:
        reply.success = known;
        if (known) {
          // Two ints: enabled, then connected, each 1 or 0.
          reply.int_container = {device->second.enabled ? 1 : 0, device->second.connected ? 1 : 0};
        }
        break;
      default:
        reply.success = false;
    }
  });
}

}  // namespace

void RegisterObjectProcedures(SimController& sim) {
  // Each handler serves several ids and switches on procedure_id; every id registered here has its
  // own case, so their default branches are not reached through these registrations.
  for (const std::uint16_t p : {id::ADD_TOOL, id::UPDATE_TOOL, id::REMOVE_TOOL, id::SWITCH_TOOL,
                                id::GET_CURRENT_TOOL_PARAMS, id::GET_TOOL_PARAMS, id::GET_TOOL_LIST,
                                id::GET_TOOL_PAYLOAD_CALI_RESULT}) {
    sim.SetHandler(p, Tools);
  }
  for (const std::uint16_t p : {id::ADD_WORK_COORD, id::UPDATE_WORK_COORD, id::REMOVE_WORK_COORD,
                                id::GET_WORK_COORD_POSE, id::GET_WORK_COORD_LIST}) {
    sim.SetHandler(p, WorkCoords);
  }
  for (const std::uint16_t p : {id::GET_DEVICE_LIST, id::SET_DEVICE_ENABLED, id::COMMAND_DEVICE,
                                id::GET_DEVICE_PARAM_NAMES, id::GET_DEVICE_PARAM, id::GET_DEVICE_STATUS}) {
    sim.SetHandler(p, Devices);
  }
}

}  // namespace talvor::sim
