/*
 * Implements the product remote-call channel. Each public method builds a request from
 * EmptyRequest, sends it through Call and then reads the accepted reply. Call hands the request to
 * CallWithAttempts, by way of Attempt, with this channel's attempt count and time-out. Before
 * indexing any reply container, each reader checks its size, so a short or mis-sized reply gives
 * FAULT. Tool values are narrowed from double to float on the way out and widened back to double
 * on the way in.
 */
#include "client/operations_rpc.hpp"

#include <chrono>
#include <thread>

#include <spdlog/spdlog.h>

#include "base/crc32.hpp"
#include "client/call_attempts.hpp"
#include "zmt/internal/client_constants.hpp"
#include "zmt/constants.hpp"
#include "zmt/escaped_text.hpp"

namespace talvor::zmt_impl {

namespace {

using zmt_msgs::msg::RPCReply;
using zmt_msgs::msg::RPCRequest;

// Every request starts as a default message with only the procedure id set, so each argument
// container begins empty and each caller fills just the fields its procedure reads.
RPCRequest EmptyRequest(std::uint16_t procedure_id) {
  RPCRequest request;
  request.procedure_id = procedure_id;
  return request;
}

// Refuses an accepted reply that holds fewer elements than the reader uses.
bool HasAtLeast(std::size_t held, std::size_t needed, const char* container) {
  if (held >= needed) {
    return true;
  }
  spdlog::debug("Reply holds {} entries of {}, expecting at least {}", held, container, needed);
  return false;
}

// The loops run over the message's array sizes, so each source array must hold at least that many
// entries; each double is narrowed to float.
void NarrowToolParams(const std::string& name, const zmt::ToolParams& params, zmt_msgs::msg::ToolParams& out) {
  out.name = name;
  out.mass = static_cast<float>(params.mass);
  for (std::size_t i = 0; i < out.CoM.size(); ++i) {
    out.CoM[i] = static_cast<float>(params.CoM[i]);
  }
  for (std::size_t i = 0; i < out.inertia.size(); ++i) {
    out.inertia[i] = static_cast<float>(params.inertia[i]);
  }
  for (std::size_t i = 0; i < out.tcp_location.size(); ++i) {
    out.tcp_location[i] = static_cast<float>(params.tcp_location[i]);
  }
}

// Mass, centre of mass and inertia (the payload part of a tool).
void WidenPayload(const zmt_msgs::msg::ToolParams& in, zmt::ToolParams& out) {
  out.mass = in.mass;
  // Loop bounds come from the message side. The tcp location is not touched here, so
  // RequestToolParams copies it separately and RequestToolPayloadCaliResult leaves the caller's
  // value.
  for (std::size_t i = 0; i < in.CoM.size(); ++i) {
    out.CoM[i] = in.CoM[i];
  }
  for (std::size_t i = 0; i < in.inertia.size(); ++i) {
    out.inertia[i] = in.inertia[i];
  }
}

// Largest joint count that robot information may announce.
constexpr std::int64_t kMaxManipulatorDoF = static_cast<std::int64_t>(zmt::kSerialJointDoF);
// Upper bound for DoF_e in RequestRobotInfo.
constexpr std::int64_t kMaxExternalDoF = static_cast<std::int64_t>(zmt::kMaxExtAxes);

}  // namespace

TalState OperationsRPC::Init(const middleware::DefaultNode& node, const std::string& suffix) {
  const std::string topic = kOperationsRpcTopicPrefix + suffix;
  spdlog::debug("[talvor::zmt::Robot] Creating RPC client on topic: {}", topic);
  // Assigning replaces any client from an earlier Init. Until this runs, rpc_client is empty and
  // Call would hand a null pointer on, so Init has to precede every call.
  rpc_client = std::make_shared<RpcClient>(node.participant, topic);
  return _MakeTalState(OK);
}

namespace {

// A product call: a reply counts when it names the request's procedure.
CallOutcome Attempt(OperationsRPC::RpcClient* client, const RPCRequest& request, RPCReply& reply) {
  // Two tests are passed: the first decides whether a reply belongs to this call, the second
  // whether it is accepted. Call and RequestDeviceParams both go through here, so they share the
  // same attempts and time-out.
  const std::uint32_t procedure = request.procedure_id;
  return CallWithAttempts(
      client, request, reply, kOperationsCallAttempts, kOperationsCallTimeoutSec,
      [procedure](const RPCReply& r) { return r.procedure_id == procedure; },
      [](const RPCReply& r) { return r.success; });
}

}  // namespace

TalState OperationsRPC::Call(const RPCRequest& request, RPCReply& reply) {
  // StateOf folds the outcome into OK or FAULT. RequestDeviceParams calls Attempt directly
  // instead, because it must tell a refusal from no reply.
  return StateOf(Attempt(rpc_client.get(), request, reply));
}

TalState OperationsRPC::GeneralCall(std::uint16_t procedure_id, const GeneralCallArgs& args) {
  if (args.long_string_args.size() > zmt_msgs::msg::kLongStringArgCount) {
    spdlog::error("[talvor::zmt::Robot] Remote procedure [{}] refused: {} long text arguments, at most {}",
                  procedure_id, args.long_string_args.size(), zmt_msgs::msg::kLongStringArgCount);
    return _MakeTalState(FAULT);
  }
  RPCRequest request = EmptyRequest(procedure_id);
  request.int_args.assign(args.int_args.begin(), args.int_args.end());
  request.float_args = args.float_args;
  request.string_args = args.string_args;
  request.long_string_args.reserve(args.long_string_args.size());
  for (const std::string& text : args.long_string_args) {
    // Each long text is rebuilt from c_str(), so the stored copy stops at the first embedded null
    // character.
    request.long_string_args.emplace_back(text.c_str());
  }
  request.joint_groups.reserve(args.joint_groups.size());
  for (const int group : args.joint_groups) {
    // Only the low 16 bits survive: 3 stays 3, 65537 becomes 1, and -1 becomes 65535 after the
    // unsigned cast and the mask.
    request.joint_groups.push_back(static_cast<std::uint16_t>(static_cast<unsigned int>(group) & 0xFFFFU));
  }
  RPCReply reply;
  return Call(request, reply);
}

TalState OperationsRPC::SwitchCtrlMode(tal::ExtCtrlMode mode) {
  GeneralCallArgs args;
  args.int_args = {static_cast<int>(mode)};
  return GeneralCall(SWITCH_CTRL_MODE, args);
}

TalState OperationsRPC::RequestStringList(std::uint16_t procedure_id, std::vector<std::string>& out) {
  RPCReply reply;
  const TalState state = Call(EmptyRequest(procedure_id), reply);
  if (state.code == OK) {
    // The reply is local, so its texts are moved rather than copied; on any other code `out` keeps
    // its old contents.
    out = std::move(reply.string_container);
  }
  return state;
}

TalState OperationsRPC::RequestServerVersion(std::string& out) {
  std::vector<std::string> list;
  // Any failure code of the list call becomes FAULT. Only the first text is used; later texts are
  // ignored.
  if (RequestStringList(GET_SERVER_VERSION, list).code != OK) {
    return _MakeTalState(FAULT);
  }
  if (list.empty()) {
    spdlog::debug("Server version reply holds no text");
    return _MakeTalState(FAULT);
  }
  out = list.front();
  // The text comes straight from the reply, so it is logged through EscapeText.
  spdlog::debug("Received ZMT version = {}", zmt::EscapeText(out));
  spdlog::debug("[talvor::zmt::Robot] Synced server version");
  return _MakeTalState(OK);
}

TalState OperationsRPC::RequestRobotInfo(zmt::RobotInfo& info) {
  RPCReply reply;
  if (Call(EmptyRequest(GET_ROBOT_INFO), reply).code != OK) {
    return _MakeTalState(FAULT);
  }
  // The code below reads one text, the software version, and four ints: three counts at 0-2 and
  // the force-sensor flag at 3.
  if (!HasAtLeast(reply.string_container.size(), 1, "string_container") ||
      !HasAtLeast(reply.int_container.size(), 4, "int_container")) {
    return _MakeTalState(FAULT);
  }
  // The counts are checked before anything is sized from them: no negative
  // count, none beyond the external-axis and arm-joint limits.
  const std::int64_t dof_e = reply.int_container[0];
  const std::int64_t dof_m = reply.int_container[1];
  const std::int64_t dof = reply.int_container[2];
  // A negative count is refused here, before the casts to size_t, which would turn -1 into a huge
  // size.
  if (dof_e < 0 || dof_e > kMaxExternalDoF || dof_m < 0 || dof_m > kMaxManipulatorDoF || dof < 0) {
    spdlog::error("[talvor::zmt::Robot] Robot information holds invalid joint counts: DoF_e {}, DoF_m {}, DoF {}",
                  dof_e, dof_m, dof);
    return _MakeTalState(FAULT);
  }
  // These fields are written before the sum test below, so a FAULT from that test leaves
  // software_ver, the three counts and has_FT_sensor already set.
  info.software_ver = reply.string_container.front();
  info.DoF_e = static_cast<std::size_t>(dof_e);
  info.DoF_m = static_cast<std::size_t>(dof_m);
  info.DoF = static_cast<std::size_t>(dof);
  info.has_FT_sensor = reply.int_container[3] != 0;
  // For example, DoF_e 1 and DoF_m 7 require DoF 8. Since DoF has no limit of its own, this
  // equality is what bounds it.
  if (dof_e + dof_m != dof) {
    spdlog::debug("DoF_e + DoF_m != DoF");
    return _MakeTalState(FAULT);
  }
  const std::size_t n = info.DoF;
  // The vectors are resized before the float count is checked, so a FAULT at that check leaves
  // them already sized n.
  info.q_max.resize(n);
  info.q_min.resize(n);
  info.dq_max.resize(n);
  info.tau_max.resize(n);
  // The limits arrive as four blocks of n floats. For n = 7 the reply must hold 28: q_max at 0-6,
  // q_min at 7-13, dq_max at 14-20 and tau_max at 21-27.
  if (reply.float_container.size() != 4 * n) {
    spdlog::error("[talvor::zmt::Robot] Concatenated float container has invalid total size");
    return _MakeTalState(FAULT);
  }
  const std::vector<float>& f = reply.float_container;
  for (std::size_t i = 0; i < n; ++i) {
    info.q_max[i] = f[i];
    info.q_min[i] = f[n + i];
    info.dq_max[i] = f[2 * n + i];
    info.tau_max[i] = f[3 * n + i];
  }
  return _MakeTalState(OK);
}

TalState OperationsRPC::UpdateTool(std::uint16_t procedure_id, const std::string& name,
                                   const zmt::ToolParams& params) {
  RPCRequest request = EmptyRequest(procedure_id);
  // The procedure id comes from the caller, so one request shape serves every tool procedure.
  NarrowToolParams(name, params, request.tool_params);
  RPCReply reply;
  return Call(request, reply);
}

TalState OperationsRPC::RequestToolParams(const std::string& name, std::string& out_name,
                                          zmt::ToolParams& out_params) {
  // An empty name selects the current tool; the name field is still set, and is empty in that
  // case.
  RPCRequest request = EmptyRequest(name.empty() ? GET_CURRENT_TOOL_PARAMS : GET_TOOL_PARAMS);
  request.tool_params.name = name;
  RPCReply reply;
  if (Call(request, reply).code != OK) {
    return _MakeTalState(FAULT);
  }
  // On OK the name is taken from the reply, not the request, so for the current tool it gives the
  // name the controller answered with.
  out_name = reply.tool_params.name;
  WidenPayload(reply.tool_params, out_params);
  // tcp_location is widened here because WidenPayload leaves it out.
  for (std::size_t i = 0; i < out_params.tcp_location.size(); ++i) {
    out_params.tcp_location[i] = reply.tool_params.tcp_location[i];
  }
  return _MakeTalState(OK);
}

TalState OperationsRPC::RequestToolPayloadCaliResult(zmt::ToolParams& out_params) {
  RPCReply reply;
  if (Call(EmptyRequest(GET_TOOL_PAYLOAD_CALI_RESULT), reply).code != OK) {
    return _MakeTalState(FAULT);
  }
  WidenPayload(reply.tool_params, out_params);
  return _MakeTalState(OK);
}

TalState OperationsRPC::RequestDeviceStatus(const std::string& device, std::pair<bool, bool>& out_status) {
  RPCRequest request = EmptyRequest(GET_DEVICE_STATUS);
  request.string_args = {device};
  RPCReply reply;
  // The call's failure and a reply with fewer than two ints both give FAULT and leave out_status
  // untouched.
  if (Call(request, reply).code != OK || !HasAtLeast(reply.int_container.size(), 2, "int_container")) {
    return _MakeTalState(FAULT);
  }
  out_status = {reply.int_container[0] != 0, reply.int_container[1] != 0};
  return _MakeTalState(OK);
}

TalState OperationsRPC::RequestDeviceParams(const std::string& device,
                                            std::map<std::string, DeviceParamValue>& out_params) {
  RPCRequest names_request = EmptyRequest(GET_DEVICE_PARAM_NAMES);
  names_request.string_args = {device};
  RPCReply names_reply;
  if (Call(names_request, names_reply).code != OK) {
    return _MakeTalState(FAULT);
  }
  // The map is cleared only after the name list arrives. A failed first call leaves the caller's
  // map as it was; a FAULT later leaves the entries gathered so far.
  out_params.clear();
  for (const std::string& name : names_reply.string_container) {
    RPCRequest request = EmptyRequest(GET_DEVICE_PARAM);
    request.string_args = {device, name};
    RPCReply reply;
    // Attempt is used instead of Call so a reply that answers this procedure without success
    // (kRefused) can be told from no reply. A refusal skips the name; no reply ends the whole read
    // with FAULT.
    const CallOutcome outcome = Attempt(rpc_client.get(), request, reply);
    if (outcome == CallOutcome::kNoReply) {
      return _MakeTalState(FAULT);
    }
    if (outcome == CallOutcome::kRefused) {
      spdlog::warn("[talvor::zmt::Device::params] Data type of parameter [{}] is not supported yet and will be omitted",
                   zmt::EscapeText(name));
      continue;
    }
    // emplace keeps a name's first value: a name listed twice is read twice
    // and stored once.
    if (!reply.int_container.empty()) {
      // The first non-empty container decides the type, checked int, then float, then text: a
      // reply with ints {3} and floats {1.5} stores the int 3. A reply with all three empty stores
      // nothing for the name.
      if (reply.int_container.size() > 1) {
        spdlog::debug("int vector is not a supported variant");
        // Several ints end the whole read with FAULT, unlike a refused parameter, which is only
        // skipped.
        return _MakeTalState(FAULT);
      }
      out_params.emplace(name, DeviceParamValue(static_cast<int>(reply.int_container.front())));
    } else if (!reply.float_container.empty()) {
      // One float gives a double; two or more give a vector of double.
      if (reply.float_container.size() == 1) {
        out_params.emplace(name, DeviceParamValue(static_cast<double>(reply.float_container.front())));
      } else {
        out_params.emplace(name, DeviceParamValue(std::vector<double>(reply.float_container.begin(),
                                                                      reply.float_container.end())));
      }
    } else if (!reply.string_container.empty()) {
      if (reply.string_container.size() == 1) {
        out_params.emplace(name, DeviceParamValue(reply.string_container.front()));
      } else {
        // The reply is local to this iteration, so its text vector is moved into the value.
        out_params.emplace(name, DeviceParamValue(std::move(reply.string_container)));
      }
    }
  }
  return _MakeTalState(OK);
}

TalState OperationsRPC::RequestReachability(const std::array<double, 7>& pose, const std::vector<double>& seed,
                                            bool flag, std::pair<bool, std::vector<double>>& out_result) {
  RPCRequest request = EmptyRequest(GET_REACHABILITY);
  request.int_args = {flag ? 1 : 0};
  // float_args carry the 7 pose values first and then the seed, each narrowed to float: a 7-joint
  // seed gives 14 floats.
  request.float_args.reserve(pose.size() + seed.size());
  for (const double v : pose) {
    request.float_args.push_back(static_cast<float>(v));
  }
  for (const double v : seed) {
    request.float_args.push_back(static_cast<float>(v));
  }
  RPCReply reply;
  if (Call(request, reply).code != OK) {
    return _MakeTalState(FAULT);
  }
  if (reply.int_container.size() != 1) {
    spdlog::debug("Size of int container is {}, expecting 1", reply.int_container.size());
    return _MakeTalState(FAULT);
  }
  // The reply must hold one joint value per seed entry, e.g. 7 for a 7-value seed. out_result is
  // written only after both size checks pass.
  if (reply.float_container.size() != seed.size()) {
    spdlog::debug("Size of float container is {}, expecting {}", reply.float_container.size(), seed.size());
    return _MakeTalState(FAULT);
  }
  out_result.first = reply.int_container.front() != 0;
  out_result.second.assign(reply.float_container.begin(), reply.float_container.end());
  return _MakeTalState(OK);
}

TalState OperationsRPC::RequestWorkCoordPose(const std::string& name, std::array<double, 7>& out_pose) {
  RPCRequest request = EmptyRequest(GET_WORK_COORD_POSE);
  request.string_args = {name};
  RPCReply reply;
  if (Call(request, reply).code != OK) {
    return _MakeTalState(FAULT);
  }
  // Exactly 7 floats are required, each widened into out_pose; on a mismatch out_pose is
  // untouched.
  if (reply.float_container.size() != out_pose.size()) {
    spdlog::debug("Size mismatch between float_container and pose_output");
    return _MakeTalState(FAULT);
  }
  for (std::size_t i = 0; i < out_pose.size(); ++i) {
    out_pose[i] = reply.float_container[i];
  }
  return _MakeTalState(OK);
}

TalState OperationsRPC::RequestFile(std::uint16_t procedure_id, const std::string& file_name,
                                    std::vector<std::uint8_t>& out_bytes) {
  RPCRequest request = EmptyRequest(procedure_id);
  request.string_args = {file_name};
  RPCReply reply;
  if (Call(request, reply).code != OK) {
    return _MakeTalState(FAULT);
  }
  if (!HasAtLeast(reply.string_container.size(), 1, "string_container") ||
      !HasAtLeast(reply.int_container.size(), 1, "int_container")) {
    return _MakeTalState(FAULT);
  }
  // The reply must echo the requested name before its bytes are used.
  if (reply.string_container.front() != file_name) {
    spdlog::debug("Wrong filename is returned");
    return _MakeTalState(FAULT);
  }
  // The checksum travels as a signed int and the cast keeps its bits, so an int of -1 matches a
  // CRC of 0xFFFFFFFF.
  if (base::Crc32(reply.raw_bytes_container) != static_cast<std::uint32_t>(reply.int_container.front())) {
    spdlog::debug("CRC32 checksum mismatch");
    return _MakeTalState(FAULT);
  }
  // out_bytes is replaced only after both checks pass; the reply is local, so its bytes are moved.
  out_bytes = std::move(reply.raw_bytes_container);
  return _MakeTalState(OK);
}

TalState OperationsRPC::SendFile(std::uint16_t procedure_id, const std::string& file_name, std::uint32_t crc32,
                                 const std::vector<std::uint8_t>& content) {
  RPCRequest request = EmptyRequest(procedure_id);
  request.string_args = {file_name};
  // The caller's CRC is carried bit for bit in the signed argument (0xFFFFFFFF is sent as -1) and
  // is not recomputed from `content` here.
  request.int_args = {static_cast<std::int32_t>(crc32)};
  // The content is copied into the request; the reply is only checked for acceptance.
  request.raw_bytes_arg = content;
  RPCReply reply;
  return Call(request, reply);
}

}  // namespace talvor::zmt_impl
