/*
 * Simulates a robot controller over Fast DDS. It answers operation and data RPC requests, records
 * requests, heartbeats and motion commands, and publishes realtime states and a data stream from a
 * timed loop. Impl holds the state, split across four mutexes: published state, controller model,
 * handlers and scripts, and records. Subscriber callbacks record each arrival and post the answer
 * to one worker per RPC channel, so replies on a channel go out in arrival order while the
 * listener returns at once. An answer is built by a registered handler and then changed by any
 * queued scripted action. The constructor disables intra-process delivery before any participant
 * exists, registers procedures, then creates endpoints and starts the threads. Stopping joins the
 * publisher, drops the subscriptions, then stops the workers.
 */
#include "sim/sim_controller.hpp"

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <utility>

#include <fastdds/dds/core/status/PublicationMatchedStatus.hpp>
#include <fastdds/dds/core/status/SubscriptionMatchedStatus.hpp>
#include <fastrtps/attributes/LibrarySettingsAttributes.h>
#include <fastrtps/xmlparser/XMLProfileManager.h>

#include "middleware/default_node.hpp"
#include "middleware/fastdds_publisher.hpp"
#include "middleware/fastdds_subscriber.hpp"
#include "middleware/realtime_udp_node.hpp"
#include "sim/arm_description.hpp"
#include "sim/tool_calibration.hpp"
#include "zmt/internal/client_constants.hpp"

namespace talvor::sim {

// Changes a library-wide Fast DDS setting. Samples between entities in this process then go
// through the transport rather than being handed over in memory. It must run before the
// participants are created, which is why the constructor calls it first.
void DisableIntraProcessDelivery() {
  eprosima::fastrtps::LibrarySettingsAttributes settings;
  settings.intraprocess_delivery = eprosima::fastrtps::INTRAPROCESS_OFF;
  eprosima::fastrtps::xmlparser::XMLProfileManager::library_settings(settings);
}

namespace {

using Clock = std::chrono::steady_clock;
// Both nodes join this DDS domain, and a client must use the same domain to match any endpoint.
constexpr std::uint32_t kDomain = 10;
// History depth passed to every reliable endpoint: the RPC publishers and subscribers and the
// event publisher.
constexpr std::int32_t kReliableDepth = 10;
// Records kept per kind; the oldest go beyond it (a long run at 1 kHz).
constexpr std::size_t kMaxRecords = 200000;

// Drops the oldest entries until at most kMaxRecords remain. Each push is followed by a call, so a
// deque never holds more than the limit once its lock is released.
template <class Deque>
void Bound(Deque& records) {
  while (records.size() > kMaxRecords) {
    records.pop_front();
  }
}

// A thread that runs queued jobs in order.
class WorkQueue {
 public:
  // thread_ is the last member, so the mutex, condition variable, queue and flag exist before Run
  // starts using them.
  WorkQueue() : thread_([this] { Run(); }) {}
  // After an explicit Stop the thread is no longer joinable, so this second Stop only sets the
  // flag again.
  ~WorkQueue() { Stop(); }
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Notifies after the lock is released, so the woken worker does not block at once on the same
  // mutex.
  void Post(std::function<void()> job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    cv_.notify_one();
  }
  // Blocks until the worker exits. Run returns at its next wakeup even if jobs remain, so queued
  // jobs that have not started never run; a job already running finishes before the join returns.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    cv_.notify_one();
    if (thread_.joinable()) {
      thread_.join();
    }
  }

 private:
  // The job runs outside the lock, so Post never waits on a job that sleeps for a scripted delay
  // or copy gap.
  void Run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate covers a notify sent before the wait began, as well as spurious wakeups.
        cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) {
          return;
        }
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

// Builds the starting stream sample with one joint_data and one cartesian_data entry per joint
// group, each joint array holding dof values. Link position i is 0.1*i, so dof 3 gives 0, 0.1,
// 0.2, and motor position copies it.
talvor_qbx_msgs::msg::AllBasicStreamData DefaultStream(const SimOptions& options) {
  talvor_qbx_msgs::msg::AllBasicStreamData sample;
  sample.system_status.system_state = 4;   // STOPPED_EXTERNAL_AUTO
  sample.system_status.safety_state = 12;  // NORMAL
  sample.joint_groups = options.joint_groups;
  for (std::size_t g = 0; g < options.joint_groups.size(); ++g) {
    talvor_qbx_msgs::msg::BasicJointData joints;
    const std::size_t n = options.dof;
    joints.link_position.assign(n, 0.0F);
    for (std::size_t i = 0; i < n; ++i) {
      joints.link_position[i] = 0.1F * static_cast<float>(i);
    }
    joints.motor_position = joints.link_position;
    joints.link_velocity.assign(n, 0.0F);
    joints.motor_velocity.assign(n, 0.0F);
    joints.torque.assign(n, 0.5F);
    joints.torque_dot.assign(n, 0.0F);
    joints.torque_ext.assign(n, 0.0F);
    joints.torque_interact.assign(n, 0.0F);
    joints.torque_des.assign(n, 0.5F);
    joints.temperature.assign(n, 30.0F);
    sample.joint_data.push_back(std::move(joints));
    talvor_qbx_msgs::msg::BasicCartesianData cartesian;
    cartesian.flange_pose = {0.5F, 0.0F, 0.5F, 1.0F, 0.0F, 0.0F, 0.0F};
    cartesian.tcp_pose = cartesian.flange_pose;
    sample.cartesian_data.push_back(cartesian);
  }
  return sample;
}

// Whether `matched` holds within `timeout`, looking every 5 ms.
bool MatchedWithin(std::chrono::milliseconds timeout, const std::function<bool()>& matched) {
  // The condition is tested before the deadline, so even a zero timeout checks once. A success can
  // be seen up to one 5 ms sleep past the deadline.
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (matched()) return true;
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

// Implementation state shared by the listener callbacks, the two workers, the publish loop and the
// public methods; every field is reached through one of the mutexes below, except the receive
// buffers and the atomic stop flag.
struct SimController::Impl {
  using ReplyPub = middleware::FastDDSPublisher<zmt_msgs::msg::RPCReplyPubSubType>;
  using RequestSub = middleware::FastDDSSubscriber<zmt_msgs::msg::RPCRequestPubSubType>;
  using DataReplyPub = middleware::FastDDSPublisher<talvor_qbx_msgs::msg::RPCReplyPubSubType>;
  using DataRequestSub = middleware::FastDDSSubscriber<talvor_qbx_msgs::msg::RPCRequestPubSubType>;
  using HeartbeatSub = middleware::FastDDSSubscriber<std_msgs::msg::BoolPubSubType>;
  using MotionSub = middleware::FastDDSSubscriber<zmt_msgs::msg::MotionCommandsPubSubType>;
  using StatesPub = middleware::FastDDSPublisher<zmt_msgs::msg::RealtimeStatesPubSubType>;
  using StreamPub = middleware::FastDDSPublisher<talvor_qbx_msgs::msg::AllBasicStreamDataPubSubType>;
  using EventPub = middleware::FastDDSPublisher<talvor_qbx_msgs::msg::EventLogPubSubType>;

  // A queued scripted reply for one id. A positive times is counted down by NextAction and the
  // entry is dropped at zero; 0 keeps the entry at the front until ClearScripts.
  template <class Action>
  struct Scripted {
    Action action;
    int times;  // 0: until cleared
  };

  // Members are initialised in declaration order. Endpoints are not made here but in
  // CreateEndpoints, so the constructor can catch a failure and stop cleanly.
  explicit Impl(SimController& owner)
      : self(owner),
        default_node("zmt_sim_default_node", 0, kDomain, owner.options_.interface_whitelist),
        rt_node("zmt_sim_rt_udp_node", kDomain, owner.options_.interface_whitelist),
        stream(DefaultStream(owner.options_)),
        rate_hz(owner.options_.rate_hz),
        model(DefaultControllerModel(owner.options_.dof)) {}

  SimController& self;
  middleware::DefaultNode default_node;
  middleware::RealtimeUdpNode rt_node;

  // Receive buffers of the subscribers (listener threads only).
  zmt_msgs::msg::RPCRequest request_buf;
  // Each buffer is filled by its subscriber before the matching On* callback runs and is read only
  // by that callback.
  talvor_qbx_msgs::msg::RPCRequest data_request_buf;
  std_msgs::msg::Bool heartbeat_buf;
  zmt_msgs::msg::MotionCommands motion_buf;

  // Published state.
  mutable std::mutex state_mutex;
  // Stream, realtime, mode, pending switches, lag, counters, rate and pause are all guarded by
  // state_mutex.
  talvor_qbx_msgs::msg::AllBasicStreamData stream;
  zmt_msgs::msg::RealtimeStates realtime;
  tal::ExtCtrlMode mode = tal::ExtCtrlMode::IDLE;
  // Accepted mode switches not yet shown, in order, each with the time it shows.
  std::deque<std::pair<Clock::time_point, tal::ExtCtrlMode>> pending_modes;
  // Added to the current time by AcceptModeSwitch to set when a switch becomes visible.
  Clock::duration mode_lag{0};
  // Value published as timeliness_failures; it grows by growth on each published tick.
  std::uint64_t failures = 0;
  std::uint64_t growth = 0;
  double rate_hz;
  bool paused = false;

  // Guards the model. The publish loop takes it and state_mutex one after the other, never both at
  // once.
  mutable std::mutex model_mutex;
  ControllerModel model;

  // Guards the handler maps and both script queues, which are read on the worker threads.
  mutable std::mutex handler_mutex;
  std::map<std::uint16_t, ProductHandler> handlers;
  std::map<std::uint16_t, DataHandler> data_handlers;
  std::map<std::uint16_t, std::deque<Scripted<ProductAction>>> scripts;
  std::map<std::uint16_t, std::deque<Scripted<DataAction>>> data_scripts;

  // Guards the four record deques, which the listener threads fill and the accessors copy.
  mutable std::mutex record_mutex;
  std::deque<RecordedRequest> requests;
  std::deque<RecordedDataRequest> data_requests;
  std::deque<Clock::time_point> heartbeats;
  std::deque<RecordedMotion> motions;

  // Polled once per tick by PublishLoop, so Stop waits at most about one period for the join.
  std::atomic<bool> stopping{false};
  // Created in Start; each runs the answers for one RPC channel in order.
  std::unique_ptr<WorkQueue> product_worker;
  std::unique_ptr<WorkQueue> data_worker;
  std::thread publisher_thread;

  // Endpoints last: they go first, before anything their listeners use.
  std::shared_ptr<ReplyPub> reply_pub;
  std::shared_ptr<DataReplyPub> data_reply_pub;
  std::shared_ptr<StatesPub> states_pub;
  std::shared_ptr<StreamPub> stream_pub;
  std::shared_ptr<EventPub> event_pub;
  std::shared_ptr<RequestSub> request_sub;
  std::shared_ptr<DataRequestSub> data_request_sub;
  std::shared_ptr<HeartbeatSub> heartbeat_sub;
  std::shared_ptr<MotionSub> motion_sub;

  // Topic names are a prefix plus the serial number with '-' turned into '_', so serial "R-1"
  // gives operations topics ending "R_1_request" and "R_1_reply". RPC and event endpoints are
  // reliable on the default node, while states, stream, heartbeat and motion use the realtime UDP
  // node.
  void CreateEndpoints() {
    const std::string suffix = self.TopicSuffix();
    using namespace zmt_impl;  // topic prefixes
    const std::string rpc = kOperationsRpcTopicPrefix + suffix;
    const std::string data_rpc = kDataRpcTopicPrefix + suffix;

    reply_pub = std::make_shared<ReplyPub>(default_node.participant, rpc + "_reply");
    reply_pub->InitReliable(kReliableDepth);
    data_reply_pub = std::make_shared<DataReplyPub>(default_node.participant, data_rpc + "_reply");
    data_reply_pub->InitReliable(kReliableDepth);
    event_pub = std::make_shared<EventPub>(default_node.participant, kLogEventTopicPrefix + suffix);
    event_pub->InitReliable(kReliableDepth);
    states_pub = std::make_shared<StatesPub>(rt_node.participant, kRealtimeStatesTopicPrefix + suffix);
    states_pub->InitRealtime(true);
    stream_pub = std::make_shared<StreamPub>(rt_node.participant, kDataStreamTopicPrefix + suffix);
    stream_pub->InitRealtime(true);

    request_sub = std::make_shared<RequestSub>(
        default_node.participant, rpc + "_request", [this] { OnRequest(); }, &request_buf, 1);
    request_sub->InitReliable(kReliableDepth);
    data_request_sub = std::make_shared<DataRequestSub>(
        default_node.participant, data_rpc + "_request", [this] { OnDataRequest(); }, &data_request_buf, 1);
    data_request_sub->InitReliable(kReliableDepth);
    heartbeat_sub = std::make_shared<HeartbeatSub>(
        rt_node.participant, kHeartbeatTopicPrefix + suffix, [this] { OnHeartbeat(); }, &heartbeat_buf, 1);
    heartbeat_sub->InitRealtime();
    motion_sub = std::make_shared<MotionSub>(
        rt_node.participant, kMotionCommandsTopicPrefix + suffix, [this] { OnMotion(); }, &motion_buf, 1);
    motion_sub->InitRealtime();
  }

  // The workers are made before the publisher thread, and both must exist before subscriber
  // callbacks post to them.
  void Start() {
    product_worker = std::make_unique<WorkQueue>();
    data_worker = std::make_unique<WorkQueue>();
    publisher_thread = std::thread([this] { PublishLoop(); });
  }

  // Joining the publisher first ends all stream and state writes. The publishers themselves stay
  // alive until Impl is destroyed, so a worker job still running can write its reply.
  void Stop() {
    stopping.store(true);
    if (publisher_thread.joinable()) {
      publisher_thread.join();
    }
    // The subscriptions end before the workers, so that no job is posted to
    // a stopped queue.
    request_sub.reset();
    data_request_sub.reset();
    heartbeat_sub.reset();
    motion_sub.reset();
    if (product_worker) {
      product_worker->Stop();
    }
    if (data_worker) {
      data_worker->Stop();
    }
  }

  // Listener callbacks.
  void OnRequest() {
    // Copies the request out of the shared buffer with its arrival time before the buffer is
    // reused for the next sample.
    RecordedRequest record{request_buf, Clock::now()};
    {
      std::lock_guard<std::mutex> lock(record_mutex);
      requests.push_back(record);
      Bound(requests);
    }
    // Answer runs on the product worker, so scripted delays never hold up the listener thread.
    product_worker->Post([this, request = std::move(record.request)] { Answer(request); });
  }

  void OnDataRequest() {
    // Only the request id is kept from a data request; AnswerData rebuilds the reply from it
    // alone.
    const std::uint16_t id = data_request_buf.request_id;
    {
      std::lock_guard<std::mutex> lock(record_mutex);
      data_requests.push_back({id, Clock::now()});
      Bound(data_requests);
    }
    // Data answers use their own worker, so a slow operation reply does not delay them.
    data_worker->Post([this, id] { AnswerData(id); });
  }

  void OnHeartbeat() {
    std::lock_guard<std::mutex> lock(record_mutex);
    // Only the arrival time is kept; the heartbeat value is not stored.
    heartbeats.push_back(Clock::now());
    Bound(heartbeats);
  }

  void OnMotion() {
    // Keeps the whole motion sample with its arrival time.
    RecordedMotion record{motion_buf, Clock::now()};
    std::lock_guard<std::mutex> lock(record_mutex);
    motions.push_back(std::move(record));
    Bound(motions);
  }

  // Returns a default-constructed Action when nothing is queued for id. With times 2 the same
  // action is returned twice and then popped; with times 0 it is never popped.
  template <class Action, class Map>
  Action NextAction(Map& queued, std::uint16_t id) {
    std::lock_guard<std::mutex> lock(handler_mutex);
    auto it = queued.find(id);
    if (it == queued.end() || it->second.empty()) {
      return Action{};
    }
    auto& front = it->second.front();
    Action action = front.action;
    if (front.times > 0 && --front.times == 0) {
      it->second.pop_front();
    }
    return action;
  }

  // Order of writes: optional delay, then every send_first sample, then, if reply is set, copies
  // of the reply with the copy gap between them. With copies 0 no reply is written.
  template <class Action, class Reply, class Pub>
  void Send(const Action& action, const Reply& reply, Pub& pub) {
    if (action.delay.count() > 0) {
      std::this_thread::sleep_for(action.delay);
    }
    for (const Reply& first : action.send_first) {
      pub.Write(first);
    }
    if (!action.reply) {
      return;
    }
    for (int copy = 0; copy < action.copies; ++copy) {
      if (copy > 0) {
        std::this_thread::sleep_for(CopyGap(action));
      }
      pub.Write(reply);
    }
  }
  // Product actions can space their copies; data actions send copies back to back.
  static std::chrono::milliseconds CopyGap(const ProductAction& action) { return action.copy_gap; }
  static std::chrono::milliseconds CopyGap(const DataAction&) { return std::chrono::milliseconds(0); }

  // The reply starts as a success and is filled by the handler, or marked failed when none is
  // registered. The script then applies edit, then success, then procedure_id, so an explicit
  // success or id overrides whatever edit set.
  void Answer(const zmt_msgs::msg::RPCRequest& request) {
    const ProductAction action = NextAction<ProductAction>(scripts, request.procedure_id);
    zmt_msgs::msg::RPCReply reply;
    reply.procedure_id = request.procedure_id;
    reply.success = true;
    ProductHandler handler;
    {
      std::lock_guard<std::mutex> lock(handler_mutex);
      auto it = handlers.find(request.procedure_id);
      if (it != handlers.end()) {
        handler = it->second;
      }
    }
    if (handler) {
      handler(self, request, reply);
    } else {
      reply.success = false;  // not a procedure of this controller
    }
    if (action.edit) {
      action.edit(reply);
    }
    if (action.success) {
      reply.success = *action.success;
    }
    if (action.procedure_id) {
      reply.procedure_id = *action.procedure_id;
    }
    Send(action, reply, *reply_pub);
  }

  // Same steps as Answer for the data channel, keyed by request id and without a copy gap.
  void AnswerData(std::uint16_t id) {
    const DataAction action = NextAction<DataAction>(data_scripts, id);
    talvor_qbx_msgs::msg::RPCReply reply;
    reply.request_id = id;
    reply.success = true;
    DataHandler handler;
    {
      std::lock_guard<std::mutex> lock(handler_mutex);
      auto it = data_handlers.find(id);
      if (it != data_handlers.end()) {
        handler = it->second;
      }
    }
    if (handler) {
      handler(self, id, reply);
    } else {
      reply.success = false;
    }
    if (action.edit) {
      action.edit(reply);
    }
    if (action.success) {
      reply.success = *action.success;
    }
    if (action.request_id) {
      reply.request_id = *action.request_id;
    }
    Send(action, reply, *data_reply_pub);
  }

  // Each tick reads gripper states under model_mutex. Under state_mutex it then applies due mode
  // switches, advances the failure counter, stamps server time and copies both samples, and the
  // writes happen after the lock is released. A rate of 0 or below runs at 1 Hz.
  void PublishLoop() {
    auto next = Clock::now();
    zmt_msgs::msg::RealtimeStates states_sample;
    talvor_qbx_msgs::msg::AllBasicStreamData stream_sample;
    while (!stopping.load()) {
      double rate;
      bool publish;
      std::optional<zmt_msgs::msg::GripperStates> gripper;
      {
        std::lock_guard<std::mutex> lock(model_mutex);
        gripper = EnabledGripperStates(model, Clock::now());
      }
      {
        std::lock_guard<std::mutex> lock(state_mutex);
        rate = rate_hz > 0.0 ? rate_hz : 1.0;
        publish = !paused;
        if (gripper) realtime.gripper_states = *gripper;
        const auto now = Clock::now();
        // Switches are queued in time order, so every due entry is applied in turn and the last
        // due one becomes the shown mode.
        while (!pending_modes.empty() && pending_modes.front().first <= now) {
          mode = pending_modes.front().second;
          pending_modes.pop_front();
        }
        if (publish) {
          failures += growth;
          realtime.system_status.timeliness_failures = failures;
          realtime.system_status.ctrl_mode = static_cast<std::uint16_t>(mode);
          // Server time comes from the system clock, while ticks are timed on the steady clock.
          // For example, 1,700,000,000,123 ns splits into sec 1700 and nanosec 123.
          const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
          const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
          stream.server_time.sec = static_cast<std::int32_t>(ns / 1000000000);
          stream.server_time.nanosec = static_cast<std::uint32_t>(ns % 1000000000);
          states_sample = realtime;
          stream_sample = stream;
        }
      }
      // The stream is written before the states, and published_states_ counts only ticks that
      // actually published.
      if (publish) {
        stream_pub->Write(stream_sample);
        states_pub->Write(states_sample);
        self.published_states_.fetch_add(1);
      }
      // The deadline advances even while paused. At 500 Hz each step is 2 ms, and a rate change
      // applies from the next step.
      next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
      const auto now = Clock::now();
      if (next < now) {
        next = now;  // fell behind: no burst to catch up
      }
      std::this_thread::sleep_until(next);
    }
  }
};

// Registration comes after Impl exists, since handlers and the model live in it, and before the
// endpoints, so the first request already finds its handler.
SimController::SimController(SimOptions options) : options_(std::move(options)) {
  DisableIntraProcessDelivery();
  impl_ = std::make_unique<Impl>(*this);
  RegisterBasicProcedures(*this);
  RegisterObjectProcedures(*this);
  RegisterFileProcedures(*this);
  RegisterPlanProcedures(*this);
  RegisterMaintenanceProcedures(*this);
  RegisterToolCalibration(*this);
  // The robot's own URDF, asked for by the serial number.
  WithModel([this](ControllerModel& m) { m.urdf_files[options_.serial_number + ".urdf"] = ArmDescription(); });
  // The destructor does not run if the constructor throws, so Stop joins any thread already
  // started and drops the subscriptions before the exception leaves.
  try {
    impl_->CreateEndpoints();
    impl_->Start();
  } catch (...) {
    impl_->Stop();
    throw;
  }
}

// Stops all threads first; Impl and its endpoints are destroyed afterwards, with the endpoints
// going first.
SimController::~SimController() { impl_->Stop(); }

// Example: serial "AB-12-3" becomes "AB_12_3"; other characters are kept as they are.
std::string SimController::TopicSuffix() const {
  std::string suffix = options_.serial_number;
  std::replace(suffix.begin(), suffix.end(), '-', '_');
  return suffix;
}

// Replaces any handler already set for the id; it is used from the next answer on.
void SimController::SetHandler(std::uint16_t procedure_id, ProductHandler handler) {
  std::lock_guard<std::mutex> lock(impl_->handler_mutex);
  impl_->handlers[procedure_id] = std::move(handler);
}

// Returns an empty function when no handler is set.
ProductHandler SimController::Handler(std::uint16_t procedure_id) const {
  std::lock_guard<std::mutex> lock(impl_->handler_mutex);
  const auto it = impl_->handlers.find(procedure_id);
  return it != impl_->handlers.end() ? it->second : ProductHandler{};
}

void SimController::SetDataHandler(std::uint16_t request_id, DataHandler handler) {
  std::lock_guard<std::mutex> lock(impl_->handler_mutex);
  impl_->data_handlers[request_id] = std::move(handler);
}

// Appends behind earlier scripts for the id, and a negative times is stored as 0. A 0 entry stays
// at the front, so later entries for that id are never reached until ClearScripts.
void SimController::Script(std::uint16_t procedure_id, ProductAction action, int times) {
  std::lock_guard<std::mutex> lock(impl_->handler_mutex);
  impl_->scripts[procedure_id].push_back({std::move(action), times < 0 ? 0 : times});
}

void SimController::ScriptData(std::uint16_t request_id, DataAction action, int times) {
  std::lock_guard<std::mutex> lock(impl_->handler_mutex);
  impl_->data_scripts[request_id].push_back({std::move(action), times < 0 ? 0 : times});
}

// Handlers stay registered; only queued scripted actions are dropped.
void SimController::ClearScripts() {
  std::lock_guard<std::mutex> lock(impl_->handler_mutex);
  impl_->scripts.clear();
  impl_->data_scripts.clear();
}

// change runs while the non-recursive model_mutex is held, so it must not call WithModel again.
void SimController::WithModel(const std::function<void(ControllerModel&)>& change) {
  std::lock_guard<std::mutex> lock(impl_->model_mutex);
  change(impl_->model);
}

// Runs under state_mutex, so change must not call a method that locks it. The edit appears from
// the next published tick.
void SimController::EditStream(const std::function<void(talvor_qbx_msgs::msg::AllBasicStreamData&)>& change) {
  std::lock_guard<std::mutex> lock(impl_->state_mutex);
  change(impl_->stream);
}

void SimController::EditRealtime(const std::function<void(zmt_msgs::msg::RealtimeStates&)>& change) {
  std::lock_guard<std::mutex> lock(impl_->state_mutex);
  change(impl_->realtime);
}

// Stores the inverse of released in that safety input of the stream sample.
void SimController::SetEstopReleased(bool released) {
  std::lock_guard<std::mutex> lock(impl_->state_mutex);
  impl_->stream.system_status.safety_inputs[7] = !released;
}

// Takes effect at once and drops any switches still waiting on the lag.
void SimController::SetMode(tal::ExtCtrlMode mode) {
  std::lock_guard<std::mutex> lock(impl_->state_mutex);
  impl_->pending_modes.clear();
  impl_->mode = mode;
}

// The switch becomes visible mode_lag from now; with a lag of 0 it shows on the next tick.
void SimController::AcceptModeSwitch(tal::ExtCtrlMode mode) {
  std::lock_guard<std::mutex> lock(impl_->state_mutex);
  impl_->pending_modes.emplace_back(Clock::now() + impl_->mode_lag, mode);
}

// Only switches accepted after this call use the new lag.
void SimController::SetModeLag(std::chrono::milliseconds lag) {
  std::lock_guard<std::mutex> lock(impl_->state_mutex);
  impl_->mode_lag = lag;
}

// Returns the shown mode; pending switches are not included.
tal::ExtCtrlMode SimController::Mode() const {
  std::lock_guard<std::mutex> lock(impl_->state_mutex);
  return impl_->mode;
}

// Counted on published ticks only, so a pause also stops the counter.
void SimController::SetTimelinessGrowth(std::uint64_t per_tick) {
  std::lock_guard<std::mutex> lock(impl_->state_mutex);
  impl_->growth = per_tick;
}

void SimController::SetTimelinessFailures(std::uint64_t count) {
  std::lock_guard<std::mutex> lock(impl_->state_mutex);
  impl_->failures = count;
}

// The loop reads the new rate at its next tick, after the current sleep. options_ is updated too,
// so it holds the rate now in force.
void SimController::SetRate(double hz) {
  std::lock_guard<std::mutex> lock(impl_->state_mutex);
  impl_->rate_hz = hz;
  options_.rate_hz = hz;
}

// The loop keeps ticking and still applies due mode switches, but writes nothing and does not grow
// the failure counter.
void SimController::PauseStreams() {
  std::lock_guard<std::mutex> lock(impl_->state_mutex);
  impl_->paused = true;
}

void SimController::ResumeStreams() {
  std::lock_guard<std::mutex> lock(impl_->state_mutex);
  impl_->paused = false;
}

// Returns the publisher's Write result.
bool SimController::PublishEvent(const talvor_qbx_msgs::msg::EventLog& event) { return impl_->event_pub->Write(event); }

// Copies under the lock, so the caller gets a snapshot of at most kMaxRecords entries, oldest
// first.
std::vector<RecordedRequest> SimController::Requests() const {
  std::lock_guard<std::mutex> lock(impl_->record_mutex);
  return {impl_->requests.begin(), impl_->requests.end()};
}

// Keeps arrival order among the requests that match procedure_id.
std::vector<RecordedRequest> SimController::Requests(std::uint16_t procedure_id) const {
  std::lock_guard<std::mutex> lock(impl_->record_mutex);
  std::vector<RecordedRequest> out;
  for (const RecordedRequest& r : impl_->requests) {
    if (r.request.procedure_id == procedure_id) {
      out.push_back(r);
    }
  }
  return out;
}

std::vector<RecordedDataRequest> SimController::DataRequests() const {
  std::lock_guard<std::mutex> lock(impl_->record_mutex);
  return {impl_->data_requests.begin(), impl_->data_requests.end()};
}

std::vector<std::chrono::steady_clock::time_point> SimController::Heartbeats() const {
  std::lock_guard<std::mutex> lock(impl_->record_mutex);
  return {impl_->heartbeats.begin(), impl_->heartbeats.end()};
}

// Counts heartbeats no older than window and divides by its length in seconds, so 50 arrivals
// within 500 ms give 100.
double SimController::HeartbeatRate(std::chrono::milliseconds window) const {
  const auto since = Clock::now() - window;
  std::lock_guard<std::mutex> lock(impl_->record_mutex);
  const auto count = std::count_if(impl_->heartbeats.begin(), impl_->heartbeats.end(),
                                   [since](Clock::time_point t) { return t >= since; });
  return static_cast<double>(count) / std::chrono::duration<double>(window).count();
}

std::vector<RecordedMotion> SimController::MotionSamples() const {
  std::lock_guard<std::mutex> lock(impl_->record_mutex);
  return {impl_->motions.begin(), impl_->motions.end()};
}

// Clears only records; handlers, scripts and state are kept.
void SimController::ClearRecords() {
  std::lock_guard<std::mutex> lock(impl_->record_mutex);
  impl_->requests.clear();
  impl_->data_requests.clear();
  impl_->heartbeats.clear();
  impl_->motions.clear();
}

// True once any reader has matched the event publisher.
bool SimController::WaitForEventReader(std::chrono::milliseconds timeout) const {
  return MatchedWithin(timeout, [this] {
    eprosima::fastdds::dds::PublicationMatchedStatus matched;
    impl_->event_pub->writer->get_publication_matched_status(matched);
    return matched.current_count > 0;
  });
}

// True only when requests, data requests and realtime states each have at least one matched peer.
bool SimController::WaitForClient(std::chrono::milliseconds timeout) const {
  return MatchedWithin(timeout, [this] {
    eprosima::fastdds::dds::SubscriptionMatchedStatus requests_matched;
    eprosima::fastdds::dds::SubscriptionMatchedStatus data_matched;
    eprosima::fastdds::dds::PublicationMatchedStatus states_matched;
    impl_->request_sub->reader->get_subscription_matched_status(requests_matched);
    impl_->data_request_sub->reader->get_subscription_matched_status(data_matched);
    impl_->states_pub->writer->get_publication_matched_status(states_matched);
    return requests_matched.current_count > 0 && data_matched.current_count > 0 && states_matched.current_count > 0;
  });
}

}  // namespace talvor::sim
