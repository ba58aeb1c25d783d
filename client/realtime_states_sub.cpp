/*
 * Keeps the latest real-time state sample for lock-guarded readers and counts arrivals. The
 * listener fills `message` and calls SubCallback, which copies six fields into `snapshot` under
 * `mutex`. Each getter takes the same mutex, so GripperStates returns width, force and motion from
 * a single sample.
 */
#include "client/realtime_states_sub.hpp"

#include <chrono>
#include <thread>

#include <spdlog/spdlog.h>

#include "client/endpoint_setup.hpp"
#include "zmt/internal/client_constants.hpp"

namespace talvor::zmt_impl {

RealtimeStatesSub::~RealtimeStatesSub() {
  // No callback may run on the snapshot or the mutex once they go.
  subscriber.reset();
}

TalState RealtimeStatesSub::Init(const middleware::RealtimeUdpNode& node, const std::string& suffix) {
  subscriber = StartSubscriber<Subscriber>(node.participant, kRealtimeStatesTopicPrefix + suffix, [this] { SubCallback(); }, &message,
                                            [](Subscriber& created) { created.InitRealtime(); });
  return _MakeTalState(OK);
}

void RealtimeStatesSub::SubCallback() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    snapshot.system_status.program_running = message.system_status.program_running;
    snapshot.system_status.timeliness_failures = message.system_status.timeliness_failures;
    snapshot.system_status.ctrl_mode = message.system_status.ctrl_mode;
    snapshot.gripper_states.width = message.gripper_states.width;
    snapshot.gripper_states.force = message.gripper_states.force;
    snapshot.gripper_states.is_moving = message.gripper_states.is_moving;
  }
  // Counted after the lock is released. The connection monitor only compares this value between
  // its cycles, so any change means at least one sample arrived.
  sample_counter.fetch_add(1);
}

// The controller's running total; MonitorTimeliness turns successive readings into the growth over
// the last second.
std::uint64_t RealtimeStatesSub::TimelinessFailures() const {
  std::lock_guard<std::mutex> lock(mutex);
  return snapshot.system_status.timeliness_failures;
}

zmt::GripperStates RealtimeStatesSub::GripperStates() const {
  std::lock_guard<std::mutex> lock(mutex);
  zmt::GripperStates states;
  states.width = snapshot.gripper_states.width;
  states.force = snapshot.gripper_states.force;
  states.is_moving = snapshot.gripper_states.is_moving;
  return states;
}

bool RealtimeStatesSub::ProgramRunning() const {
  std::lock_guard<std::mutex> lock(mutex);
  return snapshot.system_status.program_running;
}

tal::ExtCtrlMode RealtimeStatesSub::CurrExtCtrlMode() const {
  std::lock_guard<std::mutex> lock(mutex);
  return static_cast<tal::ExtCtrlMode>(snapshot.system_status.ctrl_mode);
}

}  // namespace talvor::zmt_impl
