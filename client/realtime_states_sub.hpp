#pragma once
// The real-time state snapshot (program, timeliness counter, control mode,
// gripper) and the count of its samples, which the connection monitor watches.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "base/tal_state.hpp"
#include "generated/zmt_msgs/msg/RealtimeStates.hpp"
#include "middleware/fastdds_subscriber.hpp"
#include "middleware/realtime_udp_node.hpp"
#include "zmt/data.hpp"
#include "zmt/internal/controller_states.hpp"

namespace talvor::zmt_impl {

/// Holds the latest real-time state sample; readers never fail.
class RealtimeStatesSub {
 public:
  /// The subscriber of this holder.
  using Subscriber = middleware::FastDDSSubscriber<zmt_msgs::msg::RealtimeStatesPubSubType>;

  RealtimeStatesSub() = default;
  /// Ends the subscription before the snapshot and the mutex go.
  virtual ~RealtimeStatesSub();
  RealtimeStatesSub(const RealtimeStatesSub&) = delete;
  RealtimeStatesSub& operator=(const RealtimeStatesSub&) = delete;

  /// Subscribes to "talvor_zmt/rt_states/" + `suffix`. Returns OK.
  TalState Init(const middleware::RealtimeUdpNode& node, const std::string& suffix);
  /// Listener callback: copies the six values, then counts the sample.
  void SubCallback();

  /// The controller's running count of timeliness failures.
  std::uint64_t TimelinessFailures() const;
  /// The gripper's width, force and motion.
  zmt::GripperStates GripperStates() const;
  /// A program runs on the controller.
  bool ProgramRunning() const;
  /// The controller's control-mode number, as received (may lie outside the
  /// table: name it with tal::ExtCtrlModeName).
  tal::ExtCtrlMode CurrExtCtrlMode() const;

  zmt_msgs::msg::RealtimeStates message;   ///< receive buffer (listener thread only)
  zmt_msgs::msg::RealtimeStates snapshot;  ///< the latest sample, under `mutex`
  std::shared_ptr<Subscriber> subscriber;  ///< empty until Init
  mutable std::mutex mutex;                ///< guards `snapshot`
  std::atomic<std::uint64_t> sample_counter{0};  ///< samples received since creation
};

}  // namespace talvor::zmt_impl
