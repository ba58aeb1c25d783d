#pragma once
// How every endpoint holder of the client core sets up its endpoint: log the
// topic, create the endpoint, apply its QoS profile, then pause so that the
// controller's side discovers it before the next one is made.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include <spdlog/spdlog.h>

#include "middleware/fastdds_compat.hpp"

namespace talvor::zmt_impl {

/// Pause after each endpoint (and participant) is set up.
constexpr auto kEndpointPause = std::chrono::milliseconds(100);

/// Creates a subscriber on `topic` that takes each sample into `buffer` and
/// then calls `callback` (filtering factor 1), sets it up with `init` (which
/// applies the QoS profile) and pauses. The middleware's exceptions pass through.
template <class Subscriber, class Init>
std::shared_ptr<Subscriber> StartSubscriber(middleware::DomainParticipant* participant, const std::string& topic,
                                            std::function<void()> callback, typename Subscriber::Message* buffer,
                                            Init init) {
  spdlog::debug("[talvor::zmt::Robot] Creating subscriber on topic: {}", topic);
  auto created = std::make_shared<Subscriber>(participant, topic, std::move(callback), buffer, 1);
  init(*created);
  std::this_thread::sleep_for(kEndpointPause);
  return created;
}

}  // namespace talvor::zmt_impl
