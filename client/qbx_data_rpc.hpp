#pragma once
// The data-service remote-call channel: primitive states, plan information
// and manipulability. One attempt per call.

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/tal_state.hpp"
#include "client/procedure_id.hpp"
#include "generated/talvor_qbx_msgs/msg/RPCReply.hpp"
#include "generated/talvor_qbx_msgs/msg/RPCRequest.hpp"
#include "middleware/default_node.hpp"
#include "middleware/fastdds_rpc_client.hpp"
#include "zmt/data.hpp"

namespace talvor::zmt_impl {

/// A reply that arrived and was accepted but whose contents cannot be read;
/// the text says what was wrong, without a method prefix.
class MalformedReply : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Time-out of a data-service call, in seconds (one attempt).
inline constexpr double kDataCallTimeoutSec = 2.0;

/// Client end of the data service. Every operation blocks until its call
/// ends and returns OK or FAULT; out arguments are written only on OK.
class QBXDataRpc {
 public:
  /// The remote-call client of this channel.
  using RpcClient = middleware::FastDDSRpcClient<talvor_qbx_msgs::msg::RPCRequestPubSubType,
                                                 talvor_qbx_msgs::msg::RPCReplyPubSubType>;

  QBXDataRpc() = default;
  virtual ~QBXDataRpc() = default;
  QBXDataRpc(const QBXDataRpc&) = delete;
  QBXDataRpc& operator=(const QBXDataRpc&) = delete;

  /// Creates the remote-call client on "talvor_qbx/non_stream_rpc/" + `suffix`. Returns OK.
  TalState Init(const middleware::DefaultNode& node, const std::string& suffix);

  /// The one road of every data-service call: one attempt of 2.0 s; a reply
  /// to another request id is dropped while the call keeps waiting; the
  /// reply of this id is accepted only with its success flag set.
  TalState Call(std::uint16_t request_id, talvor_qbx_msgs::msg::RPCReply& reply);

  /// One call of `request_id`; on OK `out` = the reply's texts.
  TalState RequestStringList(std::uint16_t request_id, std::vector<std::string>& out);
  /// GET_PRIMITIVE_STATES: the running primitive's state entries.
  TalState RequestPtStates(std::vector<std::string>& out);
  /// GET_PLAN_INFO: exactly 8 texts (FAULT with an error line otherwise);
  /// texts 6 and 7 must read as numbers, else MalformedReply naming the text
  /// (the first six fields are then written).
  TalState RequestPlanInfo(zmt::PlanInfo& out);
  /// GET_MANIPULABILITY: values 2-4 and 5-7 of at least 8 floats.
  TalState RequestManipulability(std::array<double, 3>& out_first, std::array<double, 3>& out_second);

  std::shared_ptr<RpcClient> rpc_client;  ///< empty until Init
};

}  // namespace talvor::zmt_impl
