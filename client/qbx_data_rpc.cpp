/*
 * Client of the data service. Init creates the remote-call client, and Call sends a request that
 * carries only its id, waiting through a single attempt. The typed methods read the accepted
 * reply's containers. Plan info is parsed from texts with a locale-independent number reader; a
 * text that does not read as a number raises MalformedReply instead of returning FAULT.
 */
#include "client/qbx_data_rpc.hpp"

#include <charconv>
#include <cstring>
#include <system_error>

#include <spdlog/spdlog.h>

#include "client/call_attempts.hpp"
#include "zmt/internal/client_constants.hpp"

namespace talvor::zmt_impl {

namespace {

using talvor_qbx_msgs::msg::RPCReply;

// The white space that the number readings skip (that of the "C" locale).
bool IsSpace(char c) { return std::strchr(" \t\n\v\f\r", c) != nullptr && c != '\0'; }

// Reads the longest number at the start of `text` after white space, the rest
// ignored, independent of the global locale. False when no number starts
// there or it is out of range.
template <class Number>
bool ReadLeadingNumber(const std::string& text, Number& out) {
  const char* first = text.data();
  const char* const last = text.data() + text.size();
  while (first != last && IsSpace(*first)) {
    ++first;
  }
  if (first != last && *first == '+') {
    ++first;  // std::from_chars takes no explicit plus sign
  }
  // The end position is ignored, so trailing text is allowed: "  2.5x" gives 2.5 and "1.5" read
  // into a long long gives 1. "abc" (invalid argument) and "1e999" (out of range) both give false.
  const std::from_chars_result result = std::from_chars(first, last, out);
  return result.ec == std::errc();
}

}  // namespace

TalState QBXDataRpc::Init(const middleware::DefaultNode& node, const std::string& suffix) {
  const std::string topic = kDataRpcTopicPrefix + suffix;
  spdlog::debug("[talvor::zmt::Robot] Creating RPC client on topic: {}", topic);
  rpc_client = std::make_shared<RpcClient>(node.participant, topic);
  return _MakeTalState(OK);
}

TalState QBXDataRpc::Call(std::uint16_t request_id, RPCReply& reply) {
  talvor_qbx_msgs::msg::RPCRequest request;
  request.request_id = request_id;
  // Unlike the product channel, one attempt is made, so a missed reply fails after a single
  // time-out.
  return StateOf(CallWithAttempts(
      rpc_client.get(), request, reply, 1, kDataCallTimeoutSec,
      [request_id](const RPCReply& r) { return r.request_id == request_id; },
      [](const RPCReply& r) { return r.success; }));
}

TalState QBXDataRpc::RequestStringList(std::uint16_t request_id, std::vector<std::string>& out) {
  RPCReply reply;
  const TalState state = Call(request_id, reply);
  if (state.code == OK) {
    out = std::move(reply.string_container);
  }
  return state;
}

TalState QBXDataRpc::RequestPtStates(std::vector<std::string>& out) {
  return RequestStringList(GET_PRIMITIVE_STATES, out);
}

TalState QBXDataRpc::RequestPlanInfo(zmt::PlanInfo& out) {
  std::vector<std::string> list;
  if (RequestStringList(GET_PLAN_INFO, list).code != OK) {
    return _MakeTalState(FAULT);
  }
  // Exactly 8 texts are needed, mapped in order to the six text fields and then the two numbers.
  if (list.size() != 8) {
    spdlog::error("[talvor::zmt::Robot] Size of plan info container is incorrect");
    return _MakeTalState(FAULT);
  }
  out.pt_name = list[0];
  out.node_name = list[1];
  out.node_path = list[2];
  out.node_path_time_period = list[3];
  out.node_path_number = list[4];
  out.assigned_plan_name = list[5];
  double velocity_scale = 0.0;
  // The throw comes after the six text fields were written. velocity_scale and waiting_for_step
  // are assigned only once both numbers have been read.
  if (!ReadLeadingNumber(list[6], velocity_scale)) {
    throw MalformedReply("Plan info velocity scale [" + list[6] + "] is not a number");
  }
  long long waiting = 0;
  if (!ReadLeadingNumber(list[7], waiting)) {
    throw MalformedReply("Plan info waiting-for-step flag [" + list[7] + "] is not a number");
  }
  out.velocity_scale = velocity_scale;
  // Any non-zero number counts as waiting: "2" gives true, "0" false.
  out.waiting_for_step = waiting != 0;
  return _MakeTalState(OK);
}

TalState QBXDataRpc::RequestManipulability(std::array<double, 3>& out_first, std::array<double, 3>& out_second) {
  RPCReply reply;
  if (Call(GET_MANIPULABILITY, reply).code != OK) {
    return _MakeTalState(FAULT);
  }
  // Floats 0 and 1 are skipped and anything past index 7 is ignored: of 10 floats, indices 2-4
  // fill out_first and 5-7 fill out_second.
  if (reply.float_container.size() < 8) {
    spdlog::debug("Size of manipulability container is {}, expecting at least 8", reply.float_container.size());
    return _MakeTalState(FAULT);
  }
  for (std::size_t i = 0; i < 3; ++i) {
    out_first[i] = reply.float_container[2 + i];
    out_second[i] = reply.float_container[5 + i];
  }
  return _MakeTalState(OK);
}

}  // namespace talvor::zmt_impl
