/*
 * Builds the connection to one controller, starts its endpoints in a fixed order and runs two
 * monitor threads. Init calls InitMiddleware and then, unless lite, starts MonitorConnection and
 * MonitorTimeliness. MonitorConnection writes heartbeats and derives `connected` from
 * RealtimeStatesSub::sample_counter. MonitorTimeliness derives `timeliness_limit_reached` from the
 * controller's failure total. Init then polls `connected`, and the destructor sets `stop_monitors`
 * and joins both threads before the members go.
 */
#include "client/zmt_client.hpp"

#include <spdlog/spdlog.h>

#include "client/endpoint_setup.hpp"
#include "zmt/internal/client_constants.hpp"

namespace talvor::zmt_impl {

namespace {

constexpr auto kConnectionCycle = std::chrono::milliseconds(50);
// After a sample, 20 silent cycles of 50 ms bring silence_ms to 1000, which still counts as
// connected; the 21st makes it 1050 and disconnected.
constexpr int kSilenceLimitMs = 1000;
constexpr auto kTimelinessCycle = std::chrono::milliseconds(1);
constexpr auto kTimelinessWindow = std::chrono::seconds(1);
constexpr auto kConnectWaitStep = std::chrono::milliseconds(200);
// 10 steps of 200 ms: Init waits at most about 2 s for `connected`.
constexpr int kConnectWaitSteps = 10;

// Only codes from FAULT up stop InitMiddleware; a lower status from a holder lets it go on to the
// next one.
bool Failed(const TalState& state) { return state.code >= FAULT; }

// spdlog makes its registry and default logger on first use, and the
// library's threads log through them. They are made here, while the library
// is loaded and before any thread of the program can reach them, so that two
// threads never make them at once. Only made: level, sinks and pattern stay
// the host program's.
[[maybe_unused]] const spdlog::logger* const kDefaultLogger = spdlog::default_logger_raw();

}  // namespace

ZMTClient::ZMTClient(const std::vector<std::string>& network_interface_whitelist, bool verbose_)
    : default_node("talvor_zmt_default_node", 0, kDdsDomain, network_interface_whitelist),
      rt_udp_node("talvor_zmt_rt_udp_node", kDdsDomain, network_interface_whitelist),
      data_rpc(std::make_shared<QBXDataRpc>()),
      data_stream(std::make_shared<QBXDataStream>()),
      log_event(std::make_shared<QBXLogEvent>()),
      rt_states_sub(std::make_shared<RealtimeStatesSub>()),
      motion_commands_pub(std::make_shared<MotionCommandsPub>()),
      operations_rpc(std::make_shared<OperationsRPC>()),
      verbose(verbose_) {}

ZMTClient::~ZMTClient() {
  stop_monitors.store(true);
  if (connection_monitor.joinable()) {
    connection_monitor.join();
    spdlog::debug("Connection monitor thread exited");
  }
  if (timeliness_monitor.joinable()) {
    timeliness_monitor.join();
    spdlog::debug("Timeliness monitor thread exited");
  }
  if (verbose) {
    spdlog::info(">>>>> Talvor ZMT exited <<<<<");
  }
  // The members go in reverse declaration order: the heartbeat publisher and
  // every endpoint holder, then the real-time and last the default participant.
}

std::string ZMTClient::TopicSuffix(const std::string& serial_number) {
  std::string suffix = serial_number;
  for (char& c : suffix) {
    if (c == '-') {
      c = '_';
    }
  }
  return suffix;
}

TalState ZMTClient::InitMiddleware(const std::string& serial_number, bool lite) {
  const std::string suffix = TopicSuffix(serial_number);
  spdlog::debug("[talvor::zmt::Robot] Middleware topic suffix: [{}]", suffix);
  spdlog::debug("[talvor::zmt::Robot] Starting communication services ...");
  if (!lite) {
    auto heartbeat = std::make_shared<HeartbeatPublisher>(rt_udp_node.participant, kHeartbeatTopicPrefix + suffix);
    heartbeat->InitRealtime(false);
    std::this_thread::sleep_for(kEndpointPause);
    heartbeat_pub = std::move(heartbeat);
    if (TalState s = motion_commands_pub->Init(rt_udp_node, suffix); Failed(s)) {
      return s;
    }
  }
  if (TalState s = rt_states_sub->Init(rt_udp_node, suffix); Failed(s)) {
    return s;
  }
  if (TalState s = operations_rpc->Init(default_node, suffix); Failed(s)) {
    return s;
  }
  if (!lite) {
    if (TalState s = data_stream->Init(rt_udp_node, suffix); Failed(s)) {
      return s;
    }
    if (TalState s = log_event->Init(default_node, suffix); Failed(s)) {
      return s;
    }
  }
  if (TalState s = data_rpc->Init(default_node, suffix); Failed(s)) {
    return s;
  }
  spdlog::debug("[talvor::zmt::Robot] Communication services started");
  return _MakeTalState(OK);
}

void ZMTClient::Init(const std::string& serial_number, bool lite) {
  if (InitMiddleware(serial_number, lite).code != OK) {
    throw std::runtime_error("[talvor::zmt::Robot] Failed to start communication services");
  }
  // Lite mode starts no monitor and creates no heartbeat, so Init returns here without waiting and
  // `connected` stays false.
  if (lite) {
    return;
  }
  connection_monitor = std::thread([this] { MonitorConnection(*rt_states_sub); });
  timeliness_monitor = std::thread([this] { MonitorTimeliness(*rt_states_sub); });
  if (verbose) {
    spdlog::info("[talvor::zmt::Robot] Searching for [{}] ...", serial_number);
  }
  // Leaves as soon as the connection monitor sets `connected`; a robot that never answers costs 10
  // × 200 ms = 2 s before the throw.
  for (int step = 0; !connected.load() && step < kConnectWaitSteps; ++step) {
    std::this_thread::sleep_for(kConnectWaitStep);
  }
  if (!connected.load()) {
    throw std::runtime_error(
        "[talvor::zmt::Robot] Failed to connect to [" + serial_number +
        "]. Please check that: a) Remote mode (Ethernet) is enabled on the target robot; b) Ethernet connection with "
        "the target robot is established; c) The specified serial number of the target robot is correct; d) No "
        "firewall is active or this ZMT program is whitelisted; e) ZMT version is compatible with the target robot's "
        "software version");
  }
}

void ZMTClient::MonitorConnection(const RealtimeStatesSub& sub) {
  // Starting at the limit keeps the first silent cycle from counting as connected: 1000 + 50 =
  // 1050 exceeds kSilenceLimitMs.
  int silence_ms = kSilenceLimitMs;
  std::uint64_t last_counter = 0;
  bool reported_connected = false;
  const std_msgs::msg::Bool heartbeat;  // data false
  while (!stop_monitors.load()) {
    std::this_thread::sleep_for(kConnectionCycle);
    // heartbeat_pub is dereferenced every cycle; this thread is started only by a non-lite Init,
    // after InitMiddleware has set the heartbeat writer.
    if (!heartbeat_pub->Write(heartbeat) && verbose) {
      spdlog::warn("[talvor::zmt::Robot] Missed 1 heartbeat signal transmission");
    }
    const std::uint64_t counter = sub.sample_counter.load();
    bool now_connected;
    if (counter != last_counter) {
      last_counter = counter;
      silence_ms = 0;
      now_connected = true;
      if (!reported_connected && verbose) {
        spdlog::info("[talvor::zmt::Robot] Connected to the robot");
      }
    } else {
      // Growth stops once past the limit, so a long silence cannot overflow the int; the next new
      // sample resets it to 0.
      if (silence_ms <= kSilenceLimitMs) {
        silence_ms += static_cast<int>(kConnectionCycle.count());
      }
      now_connected = silence_ms <= kSilenceLimitMs;
      if (reported_connected && !now_connected && verbose) {
        spdlog::warn("[talvor::zmt::Robot] Disconnected from the robot, waiting for reconnection ...");
      }
    }
    // Keeping the previous state makes each transition log once: "Connected" on the first new
    // sample after silence, "Disconnected" on the first cycle past the limit.
    reported_connected = now_connected;
    connected.store(now_connected);
  }
}

void ZMTClient::MonitorTimeliness(RealtimeStatesSub& sub) {
  while (!stop_monitors.load()) {
    const auto now = std::chrono::steady_clock::now();
    timeliness_history.emplace_back(now, sub.TimelinessFailures());
    // Drops records older than one second. The record just added is never older than that, so the
    // deque never empties and front and back span at most the last second.
    while (timeliness_history.front().first < now - kTimelinessWindow) {
      timeliness_history.pop_front();
    }
    // Only the low 32 bits of both totals are subtracted, modulo 2^32, so a total that passes a
    // multiple of 2^32 within the window still gives the forward difference.
    const std::uint32_t growth = static_cast<std::uint32_t>(timeliness_history.back().second) -
                                 static_cast<std::uint32_t>(timeliness_history.front().second);
    // The limit is a percentage of 1000 failures per second: the default 2.0 gives 2.0 × 1000 ×
    // 0.01 = 20, so 21 or more failures in the last second set the flag.
    timeliness_limit_reached.store(timeliness_failure_limit.load() * 1000.0 * 0.01 < static_cast<double>(growth));
    std::this_thread::sleep_for(kTimelinessCycle);
  }
}

}  // namespace talvor::zmt_impl
