// The scripted-peer mode of zmt_sim (zmt_sim --script): a DDS peer for the
// middleware tests and the round-trip benchmark, driven line by line on
// stdin. It plays the controller's side of any topic with bare Fast DDS (none
// of the library's middleware layer), so that the layer is checked against an
// independent peer over real UDP. Every command answers exactly one line on
// stdout, "ok ..." or "error ...".
//
// Usage: zmt_sim --script [--domain <id>] [--whitelist <ipv4>] [--name <participant name>]
//   defaults: domain 10, whitelist 127.0.0.1, name "dds_peer"
//
// Commands (topics without the "rt/" prefix):
//   participants                               names of the discovered participants, tab separated
//   subscribe <type> <topic> <qos>             read <topic>, recording each sample's key
//   received <topic>                           "ok <count> <key>,<key>,..." of the recorded samples
//   publish <type> <topic> <qos> <count> <key> write <count> samples with keys <key>, <key>+1, ...;
//                                              reliable ones are acknowledged when this answers
//   matched <topic> <count> <timeout_ms>       wait until the endpoint of <topic> has <count> matches
//   serve <rpc_topic> <actions> [zmt|qbx]      answer requests of <rpc_topic>_request on <rpc_topic>_reply
//                                              (product channel, or data-service channel with qbx)
//   requests <rpc_topic>                       "ok <count> <procedure_id>,..." of the requests taken
//   quit
// <type>: Bool, MotionCommands, RealtimeStates, RPCRequest, RPCReply (zmt_msgs, std_msgs),
//   AllBasicStreamData, EventLog, QbxRPCRequest, QbxRPCReply (talvor_qbx_msgs)
// <qos>: reliable:<depth> | best_effort:<depth>
// <actions>: comma-separated, applied to successive requests, the last one
//   repeating: reply | none | twice | delay:<ms>. A product reply echoes the
//   request: same procedure id, success set, its float, string and raw-byte
//   arguments and tool parameters, and the request's ordinal (from 1) as its
//   one int. A data-service reply has the request's id, success set, the text
//   "reply <ordinal>" and the ordinal as its one float.
// Keys: see tests/support/message_keys.hpp.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <queue>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fastdds/dds/domain/DomainParticipant.hpp>
#include <fastdds/dds/domain/DomainParticipantFactory.hpp>
#include <fastdds/dds/domain/DomainParticipantListener.hpp>
#include <fastdds/dds/log/Log.hpp>
#include <fastdds/dds/log/StdoutErrConsumer.hpp>
#include <fastdds/dds/publisher/DataWriter.hpp>
#include <fastdds/dds/publisher/Publisher.hpp>
#include <fastdds/dds/subscriber/DataReader.hpp>
#include <fastdds/dds/subscriber/DataReaderListener.hpp>
#include <fastdds/dds/subscriber/SampleInfo.hpp>
#include <fastdds/dds/subscriber/Subscriber.hpp>
#include <fastdds/dds/topic/Topic.hpp>
#include <fastdds/rtps/transport/UDPv4TransportDescriptor.h>

#include "tests/support/dds_wait.hpp"
#include "tests/support/loopback_guard.hpp"
#include "tests/support/message_keys.hpp"
#include "sim/scripted_peer.hpp"

namespace {

namespace fdds = eprosima::fastdds::dds;

// ---- replies ----------------------------------------------------------------

// The reply of the product channel to `request`, the `ordinal`-th request.
zmt_msgs::msg::RPCReply EchoReply(const zmt_msgs::msg::RPCRequest& request, std::int32_t ordinal) {
  zmt_msgs::msg::RPCReply reply;
  reply.procedure_id = request.procedure_id;
  reply.success = true;
  reply.int_container = {ordinal};
  reply.float_container = request.float_args;
  reply.string_container = request.string_args;
  reply.raw_bytes_container = request.raw_bytes_arg;
  reply.tool_params = request.tool_params;
  return reply;
}

// The reply of the data-service channel to `request`, the `ordinal`-th request.
talvor_qbx_msgs::msg::RPCReply EchoReply(const talvor_qbx_msgs::msg::RPCRequest& request, std::int32_t ordinal) {
  talvor_qbx_msgs::msg::RPCReply reply;
  reply.request_id = request.request_id;
  reply.success = true;
  reply.string_container = {"reply " + std::to_string(ordinal)};
  reply.float_container = {static_cast<float>(ordinal)};
  return reply;
}

// ---- QoS --------------------------------------------------------------------

struct QosChoice {
  bool reliable;
  std::int32_t depth;
};

QosChoice ParseQos(const std::string& text) {
  const auto colon = text.find(':');
  const std::string kind = text.substr(0, colon);
  if ((kind != "reliable" && kind != "best_effort") || colon == std::string::npos) {
    throw std::invalid_argument("qos must be reliable:<depth> or best_effort:<depth>");
  }
  return {kind == "reliable", std::stoi(text.substr(colon + 1))};
}

template <class Qos>
void ApplyQos(Qos& qos, const QosChoice& choice) {
  qos.reliability().kind = choice.reliable ? fdds::RELIABLE_RELIABILITY_QOS : fdds::BEST_EFFORT_RELIABILITY_QOS;
  qos.durability().kind = fdds::VOLATILE_DURABILITY_QOS;
  qos.history().kind = fdds::KEEP_LAST_HISTORY_QOS;
  qos.history().depth = choice.depth;
}

// ---- delayed work -----------------------------------------------------------

class Scheduler {
 public:
  Scheduler() : thread_([this] { Run(); }) {}
  ~Scheduler() { Stop(); }
  // Ends the work thread; pending and later work is dropped.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
      thread_.join();
    }
  }
  void At(std::chrono::steady_clock::time_point due, std::function<void()> work) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) {
        return;
      }
      queue_.push({due, sequence_++, std::move(work)});
    }
    wake_.notify_all();
  }

 private:
  struct Item {
    std::chrono::steady_clock::time_point due;
    std::uint64_t sequence;
    std::function<void()> work;
    bool operator>(const Item& other) const {
      return due != other.due ? due > other.due : sequence > other.sequence;
    }
  };
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      if (queue_.empty()) {
        wake_.wait(lock);
        continue;
      }
      if (wake_.wait_until(lock, queue_.top().due) == std::cv_status::no_timeout &&
          std::chrono::steady_clock::now() < queue_.top().due) {
        continue;
      }
      Item item = queue_.top();
      queue_.pop();
      lock.unlock();
      item.work();
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue_;
  std::uint64_t sequence_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

// ---- endpoints --------------------------------------------------------------

class Peer;

// One topic endpoint of the peer: a writer or a reader.
struct Endpoint {
  virtual ~Endpoint() = default;
  virtual std::string Received() = 0;
  virtual void Publish(std::uint64_t count, std::uint64_t first_key) = 0;
  virtual std::int32_t Matched() = 0;
};

template <class TypeSupportClass, class T>
class TopicEndpoint : public Endpoint, public fdds::DataReaderListener {
 public:
  TopicEndpoint(fdds::DomainParticipant* participant, const std::string& topic, const QosChoice& qos, bool write,
                std::function<void(const T&)> on_sample = {})
      : on_sample_(std::move(on_sample)), participant_(participant), reliable_(qos.reliable) {
    fdds::TypeSupport type(new TypeSupportClass());
    type.register_type(participant_);
    topic_ = participant_->create_topic("rt/" + topic, type.get_type_name(), fdds::TOPIC_QOS_DEFAULT);
    if (topic_ == nullptr) {
      throw std::runtime_error("topic not created");
    }
    if (write) {
      publisher_ = participant_->create_publisher(fdds::PUBLISHER_QOS_DEFAULT);
      fdds::DataWriterQos wqos = publisher_->get_default_datawriter_qos();
      ApplyQos(wqos, qos);
      wqos.publish_mode().kind = fdds::ASYNCHRONOUS_PUBLISH_MODE;
      // Quick heartbeats: reliable samples are acknowledged within ~100 ms.
      wqos.reliable_writer_qos().times.heartbeatPeriod = eprosima::fastrtps::Duration_t(0, 100000000);
      writer_ = publisher_->create_datawriter(topic_, wqos);
      if (writer_ == nullptr) {
        throw std::runtime_error("writer not created");
      }
    } else {
      subscriber_ = participant_->create_subscriber(fdds::SUBSCRIBER_QOS_DEFAULT);
      fdds::DataReaderQos rqos = subscriber_->get_default_datareader_qos();
      ApplyQos(rqos, qos);
      reader_ = subscriber_->create_datareader(topic_, rqos, this);
      if (reader_ == nullptr) {
        throw std::runtime_error("reader not created");
      }
    }
  }
  ~TopicEndpoint() override {
    if (reader_ != nullptr) {
      subscriber_->delete_datareader(reader_);
    }
    if (writer_ != nullptr) {
      publisher_->delete_datawriter(writer_);
    }
    if (subscriber_ != nullptr) {
      participant_->delete_subscriber(subscriber_);
    }
    if (publisher_ != nullptr) {
      participant_->delete_publisher(publisher_);
    }
    participant_->delete_topic(topic_);
  }

  void on_data_available(fdds::DataReader* reader) override {
    T sample;
    fdds::SampleInfo info;
    while (reader->take_next_sample(&sample, &info) == eprosima::fastrtps::types::ReturnCode_t::RETCODE_OK) {
      if (info.valid_data) {
        std::lock_guard<std::mutex> lock(mutex_);
        keys_.push_back(talvor::test_support::MessageKey<T>::Get(sample));
        OnSample(sample);
      }
    }
  }

  std::string Received() override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string text = std::to_string(keys_.size()) + " ";
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      text += (i == 0 ? "" : ",") + std::to_string(keys_[i]);
    }
    return text;
  }

  void Publish(std::uint64_t count, std::uint64_t first_key) override {
    if (writer_ == nullptr) {
      throw std::runtime_error("not a writer");
    }
    for (std::uint64_t i = 0; i < count; ++i) {
      T sample{};
      talvor::test_support::MessageKey<T>::Set(sample, first_key + i);
      if (!writer_->write(&sample)) {
        throw std::runtime_error("write failed");
      }
    }
    // Reliable samples count as published once every matched reader has them.
    if (reliable_ && writer_->wait_for_acknowledgments(eprosima::fastrtps::Duration_t(10, 0)) !=
                         eprosima::fastrtps::types::ReturnCode_t::RETCODE_OK) {
      throw std::runtime_error("samples not acknowledged");
    }
  }

  void Write(T& sample) {
    if (!writer_->write(&sample)) {
      std::cerr << "dds_peer: write failed" << std::endl;
    }
  }

  std::int32_t Matched() override {
    if (writer_ != nullptr) {
      fdds::PublicationMatchedStatus status;
      writer_->get_publication_matched_status(status);
      return status.current_count;
    }
    fdds::SubscriptionMatchedStatus status;
    reader_->get_subscription_matched_status(status);
    return status.current_count;
  }

 private:
  void OnSample(const T& sample) {
    if (on_sample_) {
      on_sample_(sample);
    }
  }

  const std::function<void(const T&)> on_sample_;  // called under the endpoint's lock
  fdds::DomainParticipant* participant_;
  bool reliable_;
  fdds::Topic* topic_ = nullptr;
  fdds::Publisher* publisher_ = nullptr;
  fdds::Subscriber* subscriber_ = nullptr;
  fdds::DataWriter* writer_ = nullptr;
  fdds::DataReader* reader_ = nullptr;
  std::mutex mutex_;
  std::vector<std::uint64_t> keys_;
};

// The scripted answers of one remote-call channel.
struct Script {
  std::vector<std::string> actions{"reply"};
  const std::string& For(std::size_t ordinal) const {  // ordinal from 1
    return actions[std::min(ordinal, actions.size()) - 1];
  }
};

Script ParseScript(const std::string& text) {
  Script script;
  script.actions.clear();
  std::stringstream stream(text);
  std::string action;
  while (std::getline(stream, action, ',')) {
    if (action != "reply" && action != "none" && action != "twice" && action.rfind("delay:", 0) != 0) {
      throw std::invalid_argument("unknown action " + action);
    }
    script.actions.push_back(action);
  }
  if (script.actions.empty()) {
    throw std::invalid_argument("no action");
  }
  return script;
}

// ---- the peer ---------------------------------------------------------------

class Peer : public fdds::DomainParticipantListener {
 public:
  Peer(std::uint32_t domain, const std::string& whitelist, const std::string& name) {
    fdds::DomainParticipantQos qos;
    qos.name(name);
    qos.transport().use_builtin_transports = false;
    auto udp = std::make_shared<eprosima::fastdds::rtps::UDPv4TransportDescriptor>();
    udp->interfaceWhiteList.push_back(whitelist);
    qos.transport().user_transports.push_back(udp);
    // No status goes to this listener (it would swallow the readers' data
    // notifications); discovery reaches it regardless.
    participant_ = fdds::DomainParticipantFactory::get_instance()->create_participant(
        static_cast<fdds::DomainId_t>(domain), qos, this, fdds::StatusMask::none());
    if (participant_ == nullptr) {
      throw std::runtime_error("participant not created");
    }
  }
  ~Peer() override {
    // No delayed reply is written any more; the readers may still schedule
    // (and drop) some until they are gone.
    scheduler_->Stop();
    // Newest first: a channel's request reader goes before its reply writer.
    endpoints_.clear();
    while (!owned_.empty()) {
      owned_.pop_back();
    }
    participant_->set_listener(nullptr);
    fdds::DomainParticipantFactory::get_instance()->delete_participant(participant_);
  }

  void on_participant_discovery(fdds::DomainParticipant*, eprosima::fastrtps::rtps::ParticipantDiscoveryInfo&& info) override {
    if (info.status == eprosima::fastrtps::rtps::ParticipantDiscoveryInfo::DISCOVERED_PARTICIPANT) {
      std::lock_guard<std::mutex> lock(mutex_);
      participants_.push_back(info.info.m_participantName.to_string());
    }
  }

  std::string Execute(const std::string& line) {
    std::stringstream in(line);
    std::string command;
    in >> command;
    if (command == "participants") {
      std::lock_guard<std::mutex> lock(mutex_);
      std::string names;
      for (const auto& name : participants_) {
        names += (names.empty() ? "" : "\t") + name;
      }
      return names;
    }
    if (command == "subscribe" || command == "publish") {
      std::string type, topic, qos;
      in >> type >> topic >> qos;
      Endpoint& endpoint = Find(type, topic, ParseQos(qos), command == "publish");
      if (command == "publish") {
        std::uint64_t count = 0, first_key = 0;
        in >> count >> first_key;
        endpoint.Publish(count, first_key);
        return "published " + std::to_string(count);
      }
      return "subscribed";
    }
    if (command == "received") {
      std::string topic;
      in >> topic;
      return At(topic).Received();
    }
    if (command == "matched") {
      std::string topic;
      std::int32_t count = 0, timeout_ms = 0;
      in >> topic >> count >> timeout_ms;
      Endpoint& endpoint = At(topic);
      if (!talvor::test_support::WaitUntil([&endpoint, count] { return endpoint.Matched() >= count; },
                                           std::chrono::milliseconds(timeout_ms))) {
        throw std::runtime_error("matched " + std::to_string(endpoint.Matched()));
      }
      return "matched " + std::to_string(endpoint.Matched());
    }
    if (command == "serve") {
      std::string topic, actions, channel;
      in >> topic >> actions >> channel;
      if (channel.empty() || channel == "zmt") {
        Serve<zmt_msgs::msg::RPCRequestPubSubType, zmt_msgs::msg::RPCRequest, zmt_msgs::msg::RPCReplyPubSubType,
              zmt_msgs::msg::RPCReply>(topic, ParseScript(actions));
      } else if (channel == "qbx") {
        Serve<talvor_qbx_msgs::msg::RPCRequestPubSubType, talvor_qbx_msgs::msg::RPCRequest,
              talvor_qbx_msgs::msg::RPCReplyPubSubType, talvor_qbx_msgs::msg::RPCReply>(topic, ParseScript(actions));
      } else {
        throw std::invalid_argument("unknown channel " + channel);
      }
      return "serving " + topic;
    }
    if (command == "requests") {
      std::string topic;
      in >> topic;
      return At(topic + "_request").Received();
    }
    throw std::invalid_argument("unknown command " + command);
  }

 private:
  template <class TS, class T>
  TopicEndpoint<TS, T>& Make(const std::string& topic, const QosChoice& qos, bool write,
                             std::function<void(const T&)> on_sample = {}) {
    if (endpoints_.count(topic) != 0) {
      throw std::invalid_argument("endpoint on " + topic + " exists");
    }
    owned_.push_back(std::make_unique<TopicEndpoint<TS, T>>(participant_, topic, qos, write, std::move(on_sample)));
    auto& result = static_cast<TopicEndpoint<TS, T>&>(*owned_.back());
    endpoints_[topic] = &result;
    return result;
  }

  Endpoint& Find(const std::string& type, const std::string& topic, const QosChoice& qos, bool write) {
    auto found = endpoints_.find(topic);
    if (found != endpoints_.end()) {
      return *found->second;
    }
    if (type == "Bool") return Make<std_msgs::msg::BoolPubSubType, std_msgs::msg::Bool>(topic, qos, write);
    if (type == "MotionCommands")
      return Make<zmt_msgs::msg::MotionCommandsPubSubType, zmt_msgs::msg::MotionCommands>(topic, qos, write);
    if (type == "RealtimeStates")
      return Make<zmt_msgs::msg::RealtimeStatesPubSubType, zmt_msgs::msg::RealtimeStates>(topic, qos, write);
    if (type == "RPCRequest")
      return Make<zmt_msgs::msg::RPCRequestPubSubType, zmt_msgs::msg::RPCRequest>(topic, qos, write);
    if (type == "RPCReply") return Make<zmt_msgs::msg::RPCReplyPubSubType, zmt_msgs::msg::RPCReply>(topic, qos, write);
    if (type == "AllBasicStreamData")
      return Make<talvor_qbx_msgs::msg::AllBasicStreamDataPubSubType, talvor_qbx_msgs::msg::AllBasicStreamData>(
          topic, qos, write);
    if (type == "EventLog")
      return Make<talvor_qbx_msgs::msg::EventLogPubSubType, talvor_qbx_msgs::msg::EventLog>(topic, qos, write);
    if (type == "QbxRPCRequest")
      return Make<talvor_qbx_msgs::msg::RPCRequestPubSubType, talvor_qbx_msgs::msg::RPCRequest>(topic, qos, write);
    if (type == "QbxRPCReply")
      return Make<talvor_qbx_msgs::msg::RPCReplyPubSubType, talvor_qbx_msgs::msg::RPCReply>(topic, qos, write);
    throw std::invalid_argument("unknown type " + type);
  }

  Endpoint& At(const std::string& topic) {
    auto found = endpoints_.find(topic);
    if (found == endpoints_.end()) {
      throw std::invalid_argument("no endpoint on " + topic);
    }
    return *found->second;
  }

  template <class ReqTS, class Req, class RepTS, class Rep>
  void Serve(const std::string& topic, const Script& script) {
    const QosChoice reliable{true, 10};
    auto& replies = Make<RepTS, Rep>(topic + "_reply", reliable, true);
    auto ordinal = std::make_shared<std::size_t>(0);
    Scheduler* scheduler = scheduler_.get();
    Make<ReqTS, Req>(topic + "_request", reliable, false, [&replies, script, ordinal, scheduler](const Req& request) {
      const std::string& action = script.For(++*ordinal);
      Rep reply = EchoReply(request, static_cast<std::int32_t>(*ordinal));
      if (action == "reply" || action == "twice") {
        replies.Write(reply);
        if (action == "twice") {
          replies.Write(reply);
        }
      } else if (action.rfind("delay:", 0) == 0) {
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stoi(action.substr(6)));
        scheduler->At(due, [&replies, reply]() mutable { replies.Write(reply); });
      }
    });
  }

  fdds::DomainParticipant* participant_ = nullptr;
  std::vector<std::unique_ptr<Endpoint>> owned_;  // in order of creation
  std::map<std::string, Endpoint*> endpoints_;
  std::unique_ptr<Scheduler> scheduler_ = std::make_unique<Scheduler>();
  std::mutex mutex_;
  std::vector<std::string> participants_;
};

}  // namespace

namespace talvor::sim {

int RunScriptedPeer(const std::vector<std::string>& options) {
  const std::string refusal = talvor::test_support::LoopbackRefusal();
  if (!refusal.empty()) {
    std::cerr << "dds_peer: " << refusal << std::endl;
    return 2;
  }
  std::uint32_t domain = 10;
  std::string whitelist = "127.0.0.1";
  std::string name = "dds_peer";
  for (std::size_t i = 0; i + 1 < options.size(); i += 2) {
    const std::string& option = options[i];
    if (option == "--domain") {
      domain = static_cast<std::uint32_t>(std::stoul(options[i + 1]));
    } else if (option == "--whitelist") {
      whitelist = options[i + 1];
    } else if (option == "--name") {
      name = options[i + 1];
    } else {
      std::cerr << "dds_peer: unknown option " << option << std::endl;
      return 2;
    }
  }
  // The middleware's own log goes to stderr: stdout carries the answers only.
  fdds::Log::ClearConsumers();
  auto log_consumer = std::make_unique<fdds::StdoutErrConsumer>();
  log_consumer->stderr_threshold(fdds::Log::Kind::Info);
  fdds::Log::RegisterConsumer(std::move(log_consumer));

  try {
    Peer peer(domain, whitelist, name);
    std::cout << "ok ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line == "quit") {
        break;
      }
      if (line.empty()) {
        continue;
      }
      try {
        const std::string answer = peer.Execute(line);
        std::cout << "ok " << answer << std::endl;
      } catch (const std::exception& error) {
        std::cout << "error " << error.what() << std::endl;
      }
    }
  } catch (const std::exception& error) {
    std::cout << "error " << error.what() << std::endl;
    return 1;
  }
  std::cout << "ok bye" << std::endl;
  return 0;
}

}  // namespace talvor::sim
