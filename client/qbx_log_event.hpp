#pragma once
// The event log: every event the controller publishes, newest kept, each
// also written to the default logger.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/tal_state.hpp"
#include "generated/talvor_qbx_msgs/msg/EventLog.hpp"
#include "middleware/default_node.hpp"
#include "middleware/fastdds_subscriber.hpp"
#include "zmt/data.hpp"

namespace talvor::zmt_impl {

/// Events kept at most; beyond it the oldest are dropped.
inline constexpr std::size_t kMaxKeptEvents = 1000;

/// Receives the controller's events into `events`.
class QBXLogEvent {
 public:
  /// The subscriber of this holder.
  using Subscriber = middleware::FastDDSSubscriber<talvor_qbx_msgs::msg::EventLogPubSubType>;

  QBXLogEvent() = default;
  /// Ends the subscription before the list and its mutex go.
  virtual ~QBXLogEvent();
  QBXLogEvent(const QBXLogEvent&) = delete;
  QBXLogEvent& operator=(const QBXLogEvent&) = delete;

  /// Subscribes (reliable, depth 10) to "talvor_qbx/robot_log/" + `suffix`. Returns OK.
  TalState Init(const middleware::DefaultNode& node, const std::string& suffix);
  /// Listener callback: appends the event stamped with the local time (the
  /// oldest dropped beyond kMaxKeptEvents), then logs "[Event Log] [id] text"
  /// at the event's level, its text escaped (zmt::EscapeText).
  void SubCallback();

  talvor_qbx_msgs::msg::EventLog message;  ///< receive buffer (listener thread only)
  std::shared_ptr<Subscriber> subscriber;  ///< empty until Init
  std::vector<zmt::RobotEvent> events;     ///< kept events, oldest first; under `events_mutex`
  std::mutex events_mutex;                 ///< guards `events`
};

}  // namespace talvor::zmt_impl
