#pragma once
// The one connection between the library and one robot's controller: both
// participants, every endpoint, the heartbeat and the two monitor threads.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/tal_state.hpp"
#include "client/motion_commands_pub.hpp"
#include "client/operations_rpc.hpp"
#include "client/qbx_data_rpc.hpp"
#include "client/qbx_data_stream.hpp"
#include "client/qbx_log_event.hpp"
#include "client/realtime_states_sub.hpp"
#include "generated/std_msgs/msg/Bool.hpp"
#include "middleware/default_node.hpp"
#include "middleware/fastdds_publisher.hpp"
#include "middleware/realtime_udp_node.hpp"

namespace talvor::zmt_impl {

/// The library's DDS domain.
inline constexpr std::uint32_t kDdsDomain = 10;

/// Owns the connection to one controller. Members are released in reverse
/// declaration order after the monitors are joined: every endpoint before
/// the participant it lives on. The endpoint holders exist from
/// construction on (never null); Init makes them usable (in lite mode only
/// rt_states_sub, operations_rpc and data_rpc are initialised).
class ZMTClient {
 public:
  /// The heartbeat writer.
  using HeartbeatPublisher = middleware::FastDDSPublisher<std_msgs::msg::BoolPubSubType>;

  /// Creates both participants in domain 10 on the whitelisted interfaces.
  /// Throws std::runtime_error "Failed to create DDS participant".
  ZMTClient(const std::vector<std::string>& network_interface_whitelist, bool verbose);
  /// Stops and joins the monitors, then releases endpoints and participants.
  virtual ~ZMTClient();
  ZMTClient(const ZMTClient&) = delete;
  ZMTClient& operator=(const ZMTClient&) = delete;

  /// Creates the endpoints and, unless lite, starts the monitors and waits up
  /// to 2 s for the first real-time state sample. Throws std::runtime_error.
  void Init(const std::string& serial_number, bool lite);
  /// Creates the endpoints in order; the first failing holder's status ends it.
  TalState InitMiddleware(const std::string& serial_number, bool lite);
  /// Body of the connection monitor: heartbeat and connected flag every 50 ms.
  void MonitorConnection(const RealtimeStatesSub& sub);
  /// Body of the timeliness monitor: the failure growth of the last second every 1 ms.
  void MonitorTimeliness(RealtimeStatesSub& sub);

  /// The topic suffix of a serial number: every '-' replaced by '_'.
  static std::string TopicSuffix(const std::string& serial_number);

  middleware::DefaultNode default_node;     ///< non-real-time participant
  middleware::RealtimeUdpNode rt_udp_node;  ///< real-time participant
  std::shared_ptr<QBXDataRpc> data_rpc;                  ///< data-service RPC channel
  std::shared_ptr<QBXDataStream> data_stream;            ///< stream-data snapshot
  std::shared_ptr<QBXLogEvent> log_event;                ///< event log
  std::shared_ptr<RealtimeStatesSub> rt_states_sub;      ///< real-time states and their counter
  std::shared_ptr<MotionCommandsPub> motion_commands_pub;  ///< motion-command publisher
  std::shared_ptr<OperationsRPC> operations_rpc;         ///< product RPC channel
  std::thread connection_monitor;                        ///< runs MonitorConnection
  std::thread timeliness_monitor;                        ///< runs MonitorTimeliness
  std::atomic<bool> connected{false};                    ///< real-time states are arriving
  std::atomic<bool> timeliness_limit_reached{false};     ///< failures of the last second exceed the limit
  std::atomic<bool> stop_monitors{false};                ///< asks both monitors to end
  std::shared_ptr<HeartbeatPublisher> heartbeat_pub;     ///< heartbeat writer; empty in lite mode
  bool verbose;                                          ///< info and warning lines of the connection
  std::atomic<double> timeliness_failure_limit{2.0};     ///< percent of 1000 failures allowed per second
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::uint64_t>>
      timeliness_history;  ///< the timeliness monitor's records of the last second
};

}  // namespace talvor::zmt_impl
