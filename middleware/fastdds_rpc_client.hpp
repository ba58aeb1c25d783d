#pragma once
// A blocking remote procedure call over a pair of topics: the request is
// written on topic + "_request" and the caller waits, with a time-out, for the
// next sample on topic + "_reply". Requests and replies are not correlated:
// matching a reply to its request is the caller's business.

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "middleware/fastdds_publisher.hpp"
#include "middleware/fastdds_subscriber.hpp"

namespace talvor {
namespace middleware {

/// Smallest accepted time-out of a call, in seconds (the machine epsilon of double).
constexpr double kMinCallTimeoutSec = std::numeric_limits<double>::epsilon();
/// Longest finite wait of a call, in milliseconds (an unsigned 32-bit count).
constexpr std::uint32_t kMaxCallWaitMs = std::numeric_limits<std::uint32_t>::max();

/// The whole milliseconds that a call with `timeout_sec` waits: timeout_sec ×
/// 1000 cut toward zero, at most kMaxCallWaitMs. For a time-out that Call accepts.
inline std::uint32_t CallWaitMs(double timeout_sec) {
  const double ms = timeout_sec * 1000.0;
  return ms >= static_cast<double>(kMaxCallWaitMs) ? kMaxCallWaitMs : static_cast<std::uint32_t>(ms);
}

/// Remote-call client over the request type of `RequestTypeSupport` and the
/// reply type of `ReplyTypeSupport`, both reliable with depth 10.
template <class RequestTypeSupport, class ReplyTypeSupport>
class FastDDSRpcClient {
 public:
  /// The request message type.
  using Request = MessageOf<RequestTypeSupport>;
  /// The reply message type.
  using Reply = MessageOf<ReplyTypeSupport>;

  /// Creates the request publisher on topic + "_request" and the reply
  /// subscriber on topic + "_reply" on `participant` (not owned), pausing
  /// 100 ms after each. The endpoints' exceptions pass through; nothing is
  /// left behind then.
  FastDDSRpcClient(DomainParticipant* participant, const std::string& topic) {
    request_pub = std::make_shared<FastDDSPublisher<RequestTypeSupport>>(participant, topic + "_request");
    request_pub->InitReliable(kDepth);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    reply_sub = std::make_shared<FastDDSSubscriber<ReplyTypeSupport>>(
        participant, topic + "_reply", [this] { OnServerReply(); }, &reply, 1);
    reply_sub->InitReliable(kDepth);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  /// Ends the subscription first (no reply is delivered afterwards), then the
  /// publisher. No call may be running.
  virtual ~FastDDSRpcClient() {
    reply_sub.reset();
    request_pub.reset();
  }

  FastDDSRpcClient(const FastDDSRpcClient&) = delete;
  FastDDSRpcClient& operator=(const FastDDSRpcClient&) = delete;

  /// Writes `request` and waits up to `timeout_sec` seconds (whole
  /// milliseconds, at most kMaxCallWaitMs; no limit for an infinite one) for
  /// the next reply. True when one arrived and was moved into `out_reply`;
  /// false when the write failed or no reply came in time (`out_reply` is then
  /// unchanged). Throws std::invalid_argument "timeout_sec must be greater
  /// than 0" for a time-out below kMinCallTimeoutSec or NaN, before writing.
  /// Calls on one client run one at a time.
  bool Call(const Request& request, Reply& out_reply, double timeout_sec) {
    return Call(request, out_reply, timeout_sec, ReplyFilter());
  }

  /// Which replies a call takes: a reply for which the filter answers false
  /// is dropped and the call keeps waiting. Runs on the middleware's thread.
  using ReplyFilter = std::function<bool(const Reply&)>;

  /// As Call above, but only a reply that `accept` (when not empty) answers
  /// true for completes the call; any other reply is dropped.
  bool Call(const Request& request, Reply& out_reply, double timeout_sec, const ReplyFilter& accept) {
    std::lock_guard<std::mutex> call_lock(call_mutex);
    if (!(timeout_sec >= kMinCallTimeoutSec)) {
      throw std::invalid_argument("timeout_sec must be greater than 0");
    }
    std::future<Reply> handed_over = StartWaiting(accept ? &accept : nullptr);
    const bool written = request_pub->Write(request);
    if (written) {
      if (std::isinf(timeout_sec)) {
        handed_over.wait();
      } else {
        handed_over.wait_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(CallWaitMs(timeout_sec)));
      }
    }
    StopWaiting();
    // A reply handed over before the wait ended counts even if the wait
    // itself had just expired: it is never lost between the two.
    if (!written || handed_over.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      return false;
    }
    out_reply = handed_over.get();
    return true;
  }

  /// The reply subscriber's callback, on the middleware's thread after each
  /// valid reply sample: hands the sample in `reply` to the waiting call.
  /// Without a waiting call, or once the waiting call has its reply, the
  /// sample completes nothing and stays in `reply`.
  void OnServerReply() {
    if (!waiting.load()) {
      return;
    }
    std::lock_guard<std::mutex> lock(handover_mutex_);
    if (!waiting.load() || handed_over_) {
      return;
    }
    if (accept_ != nullptr && !(*accept_)(reply)) {
      ++dropped_replies;
      return;
    }
    handed_over_ = true;
    reply_promise.set_value(std::move(reply));
  }

  std::mutex call_mutex;              ///< held for the whole of every call
  std::atomic<bool> waiting{false};   ///< a call waits for its reply
  Reply reply{};                      ///< written by the reply listener; read only on its thread
  std::promise<Reply> reply_promise;  ///< carries the reply to the waiting call; armed by every call
  std::atomic<std::uint64_t> dropped_replies{0};  ///< replies that a call's filter refused

 private:
  static constexpr std::int32_t kDepth = 10;

  // Arms a fresh promise and marks the call as waiting.
  std::future<Reply> StartWaiting(const ReplyFilter* accept) {
    std::lock_guard<std::mutex> lock(handover_mutex_);
    reply_promise = std::promise<Reply>();
    handed_over_ = false;
    accept_ = accept;
    waiting.store(true);
    return reply_promise.get_future();
  }

  // After this no reply is handed to the current call any more.
  void StopWaiting() {
    std::lock_guard<std::mutex> lock(handover_mutex_);
    waiting.store(false);
    accept_ = nullptr;
  }

  std::mutex handover_mutex_;  // guards reply_promise, handed_over_ and changes of waiting
  bool handed_over_ = false;   // the current promise holds its reply
  const ReplyFilter* accept_ = nullptr;  // the current call's filter; null: any reply

 public:
  // The endpoints come after everything their listener uses, so that they go
  // first also when construction fails half-way.
  std::shared_ptr<FastDDSPublisher<RequestTypeSupport>> request_pub;  ///< writes requests
  std::shared_ptr<FastDDSSubscriber<ReplyTypeSupport>> reply_sub;     ///< takes replies into `reply`
};

}  // namespace middleware
}  // namespace talvor
