/*
 * Turns each controller event sample into a zmt::RobotEvent, keeps it in a bounded list and echoes
 * it to the default logger. Init starts the subscription. Its listener fills `message` and calls
 * SubCallback. The callback builds the event, appends it under events_mutex, then logs after the
 * lock is released.
 */
#include "client/qbx_log_event.hpp"

#include <chrono>
#include <thread>

#include <spdlog/spdlog.h>

#include "client/endpoint_setup.hpp"
#include "zmt/escaped_text.hpp"
#include "zmt/internal/client_constants.hpp"

namespace talvor::zmt_impl {

QBXLogEvent::~QBXLogEvent() {
  // No callback may run on the list or its mutex once they go.
  subscriber.reset();
}

TalState QBXLogEvent::Init(const middleware::DefaultNode& node, const std::string& suffix) {
  subscriber = StartSubscriber<Subscriber>(node.participant, kLogEventTopicPrefix + suffix, [this] { SubCallback(); }, &message,
                                            [](Subscriber& created) { created.InitReliable(10); });
  return _MakeTalState(OK);
}

void QBXLogEvent::SubCallback() {
  zmt::RobotEvent event;
  // The level is cast unchecked, so a kept event may carry a number that names no enumerator.
  event.level = static_cast<zmt::RobotEvent::Level>(message.level);
  event.id = message.id;
  event.description = message.description;
  event.consequences = message.consequences;
  event.probable_causes = message.probable_causes;
  event.recommended_actions = message.recommended_actions;
  event.timestamp = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  {
    std::lock_guard<std::mutex> lock(events_mutex);
    // Erases just enough of the oldest events that the push leaves exactly kMaxKeptEvents: with
    // 1000 kept, 1000 - 1000 + 1 = 1 is erased before the new one goes in.
    if (events.size() >= kMaxKeptEvents) {
      events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(events.size() - kMaxKeptEvents + 1));
    }
    events.push_back(std::move(event));
  }
  spdlog::level::level_enum level;
  switch (message.level) {
    case zmt::RobotEvent::INFO:
      level = spdlog::level::info;
      break;
    case zmt::RobotEvent::WARNING:
      level = spdlog::level::warn;
      break;
    case zmt::RobotEvent::ERROR:
      level = spdlog::level::err;
      break;
    case zmt::RobotEvent::CRITICAL:
      level = spdlog::level::critical;
      break;
    // UNKNOWN and any unlisted level return here without a log line; the event itself is already
    // kept.
    default:
      return;
  }
  // The controller's text is an argument, never the format string, and
  // escaped: the line carries no terminal control.
  spdlog::log(level, "[Event Log] [{}] {}", message.id, zmt::EscapeText(message.description));
}

}  // namespace talvor::zmt_impl
