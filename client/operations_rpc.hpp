#pragma once
// The product remote-call channel: every command and query put to the
// controller but the data-service calls. One road for every call: Call()
// makes the attempts and applies the acceptance rule; the generic and the
// typed operations only build the request and read the accepted reply.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/tal_state.hpp"
#include "generated/zmt_msgs/msg/RPCReply.hpp"
#include "generated/zmt_msgs/msg/RPCRequest.hpp"
#include "zmt/internal/controller_states.hpp"
#include "middleware/default_node.hpp"
#include "middleware/fastdds_rpc_client.hpp"
#include "zmt/data.hpp"
#include "client/procedure_id.hpp"

namespace talvor::zmt_impl {

/// Time-out of one attempt of a product call, in seconds.
inline constexpr double kOperationsCallTimeoutSec = 2.0;
/// Attempts of one product call.
inline constexpr int kOperationsCallAttempts = 3;

/// The argument vectors of GeneralCall; all empty by default.
struct GeneralCallArgs {
  std::vector<int> joint_groups;           ///< joint-group numbers; each sent as its low 16 bits
  std::vector<std::string> long_string_args;  ///< long texts: at most 4, each cut to 10000 characters
  std::vector<int> int_args;               ///< integer arguments
  std::vector<float> float_args;           ///< real arguments
  std::vector<std::string> string_args;    ///< names and keys
};

/// A device parameter's value: int, double, text, vector of double, vector of text.
using DeviceParamValue = std::variant<int, double, std::string, std::vector<double>, std::vector<std::string>>;

/// Client end of the product channel. Every operation blocks the calling
/// thread until its call ends and returns OK or FAULT; none throws but for
/// memory exhaustion. Out arguments are written only where a method says so.
class OperationsRPC {
 public:
  /// The remote-call client of this channel.
  using RpcClient =
      middleware::FastDDSRpcClient<zmt_msgs::msg::RPCRequestPubSubType, zmt_msgs::msg::RPCReplyPubSubType>;

  OperationsRPC() = default;
  virtual ~OperationsRPC() = default;
  OperationsRPC(const OperationsRPC&) = delete;
  OperationsRPC& operator=(const OperationsRPC&) = delete;

  /// Creates the remote-call client on "talvor_zmt/RPC/" + `suffix`; the
  /// middleware's exceptions pass through. Returns OK.
  TalState Init(const middleware::DefaultNode& node, const std::string& suffix);

  /// The one road of every product call: up to three attempts of 2.0 s; a
  /// reply that answers another procedure is dropped and the attempt keeps
  /// waiting; the first reply of this procedure ends the call and is accepted
  /// only with its success flag set. `reply` holds the accepted reply on OK.
  TalState Call(const zmt_msgs::msg::RPCRequest& request, zmt_msgs::msg::RPCReply& reply);

  /// Sends `procedure_id` with `args`; only the reply's acceptance counts.
  /// More than four long texts are refused (FAULT) before anything is sent.
  TalState GeneralCall(std::uint16_t procedure_id, const GeneralCallArgs& args);
  /// SWITCH_CTRL_MODE with the mode as its one int argument.
  TalState SwitchCtrlMode(tal::ExtCtrlMode mode);
  /// Sends `procedure_id` without arguments; on OK `out` = the reply's texts.
  TalState RequestStringList(std::uint16_t procedure_id, std::vector<std::string>& out);
  /// GET_SERVER_VERSION; on OK `out` = the first text of the reply.
  TalState RequestServerVersion(std::string& out);

  /// GET_ROBOT_INFO; fills software_ver, the counts, has_FT_sensor and the
  /// four limit vectors. Counts are validated before anything is sized.
  TalState RequestRobotInfo(zmt::RobotInfo& info);
  /// ADD_TOOL, UPDATE_TOOL, REMOVE_TOOL or SWITCH_TOOL with the tool's name and values.
  TalState UpdateTool(std::uint16_t procedure_id, const std::string& name, const zmt::ToolParams& params);
  /// GET_TOOL_PARAMS of `name`, or GET_CURRENT_TOOL_PARAMS for an empty name.
  TalState RequestToolParams(const std::string& name, std::string& out_name, zmt::ToolParams& out_params);
  /// GET_TOOL_PAYLOAD_CALI_RESULT: mass, CoM and inertia; tcp_location is kept.
  TalState RequestToolPayloadCaliResult(zmt::ToolParams& out_params);
  /// GET_DEVICE_STATUS: (first int != 0, second int != 0).
  TalState RequestDeviceStatus(const std::string& device, std::pair<bool, bool>& out_status);
  /// GET_DEVICE_PARAM_NAMES, then GET_DEVICE_PARAM for each name.
  TalState RequestDeviceParams(const std::string& device, std::map<std::string, DeviceParamValue>& out_params);
  /// GET_REACHABILITY of `pose` from `seed`: (reachable, joint positions).
  TalState RequestReachability(const std::array<double, 7>& pose, const std::vector<double>& seed, bool flag,
                               std::pair<bool, std::vector<double>>& out_result);
  /// GET_WORK_COORD_POSE: exactly 7 values.
  TalState RequestWorkCoordPose(const std::string& name, std::array<double, 7>& out_pose);
  /// Downloads `file_name` with `procedure_id` (5, 62, 65, 66); checks name and CRC-32.
  TalState RequestFile(std::uint16_t procedure_id, const std::string& file_name, std::vector<std::uint8_t>& out_bytes);
  /// Uploads `content` as `file_name` with `procedure_id` (61, 64) and the caller's CRC-32.
  TalState SendFile(std::uint16_t procedure_id, const std::string& file_name, std::uint32_t crc32,
                    const std::vector<std::uint8_t>& content);

  std::shared_ptr<RpcClient> rpc_client;  ///< empty until Init
};

}  // namespace talvor::zmt_impl
