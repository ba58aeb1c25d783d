// Publisher and subscriber: topic names, type registration, the profiles on
// real entities, argument checks, creation failures and clean-up, and
// delivery to and from a peer process over UDP.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "middleware/default_node.hpp"
#include "middleware/fastdds_publisher.hpp"
#include "middleware/fastdds_rpc_client.hpp"
#include "middleware/fastdds_subscriber.hpp"
#include "middleware/realtime_udp_node.hpp"
#include "tests/middleware/middleware_fixture.hpp"
#include "tests/support/captured_log.hpp"
#include "tests/support/message_keys.hpp"

namespace talvor {
namespace middleware {
namespace {

using middleware_test::kDomain;
using middleware_test::Loopback;
using middleware_test::UniqueSuffix;
using middleware_test::WaitUntil;
using middleware_test::WriterMatched;
using ::testing::Contains;
using ::testing::ElementsAre;

// The log that a test reads, set up before any test's threads log.
[[maybe_unused]] auto& kLog = talvor::test_support::CapturedLog::Get();

using MotionPublisher = FastDDSPublisher<zmt_msgs::msg::MotionCommandsPubSubType>;
using StatesSubscriber = FastDDSSubscriber<zmt_msgs::msg::RealtimeStatesPubSubType>;
using ReplySubscriber = FastDDSSubscriber<zmt_msgs::msg::RPCReplyPubSubType>;

// Keys of the samples that a peer answer "<count> <key>,<key>,..." lists.
std::vector<std::uint64_t> Keys(const std::string& received) {
  std::vector<std::uint64_t> keys;
  // The text after the first space holds the comma-separated keys: "3 4,5,6" gives 4, 5, 6, and "0
  // " gives an empty list because getline reads nothing from an empty stream. If there is no space
  // at all, npos + 1 wraps to 0 and the whole answer is parsed as keys. A piece that is not a
  // number makes std::stoull throw.
  std::stringstream stream(received.substr(received.find(' ') + 1));
  std::string key;
  while (std::getline(stream, key, ',')) {
    keys.push_back(std::stoull(key));
  }
  return keys;
}

// What a subscriber's callback saw, copied under a lock as the client core does.
template <class Message, class Key>
class Recorder {
 public:
  // `key` extracts the sample key as a std::uint64_t from a message, for example a MessageKey Get
  // wrapped in a lambda.
  explicit Recorder(Key key) : key_(key) {}
  std::function<void()> Callback(const Message& buffer) {
    // The lambda captures `this` and `buffer` by reference. The Recorder and the buffer must
    // therefore outlive the subscriber that calls it, and the Recorder must not be moved once
    // Callback has been handed out.
    return [this, &buffer] {
      std::lock_guard<std::mutex> lock(mutex_);
      // The key is read from the shared buffer, which the subscriber has just filled for this
      // call. The lock orders this write against Keys() on the test thread.
      keys_.push_back(key_(buffer));
    };
  }
  std::vector<std::uint64_t> Keys() {
    // Returns a copy, so the caller can inspect the keys without holding the lock while the
    // listener keeps appending.
    std::lock_guard<std::mutex> lock(mutex_);
    return keys_;
  }

 private:
  Key key_;
  std::mutex mutex_;
  std::vector<std::uint64_t> keys_;
};

// Recorder holds a std::mutex and so can be neither copied nor moved. Returning and initialising
// it from this prvalue compiles only through C++17 guaranteed copy elision.
template <class Message, class Key>
Recorder<Message, Key> MakeRecorder(Key key) {
  return Recorder<Message, Key>(key);
}

// Deletes the node's participant at once; the middleware accepts that only for
// a participant that holds no publisher, subscriber or topic any more.
template <class Node>
bool DeletesCleanly(Node& node) {
  // On failure the participant pointer is left untouched, so the node still owns it and a later
  // call can try again.
  if (!is_ok(DomainParticipantFactory::get_instance()->delete_participant(node.participant))) {
    return false;
  }
  // Cleared so that the node no longer refers to the participant just deleted.
  node.participant = nullptr;
  return true;
}

TEST(Endpoints, PrefixTheTopicAndRegisterTheTypeWithItsTypeObject) {
  // The participant needs no unique suffix here: the test only reads local names and entities.
  RealtimeUdpNode node("topic_names", kDomain, Loopback());
  zmt_msgs::msg::RealtimeStates buffer;
  {
    // Topic names are given without the "rt/" prefix. The endpoint adds it, as the next checks
    // show.
    MotionPublisher publisher(node.participant, "talvor_zmt/motion_commands/AB_12");
    StatesSubscriber subscriber(node.participant, "talvor_zmt/rt_states/AB_12", {}, &buffer, 1);
    EXPECT_EQ(publisher.topic_name, "rt/talvor_zmt/motion_commands/AB_12");
    EXPECT_EQ(subscriber.topic_name, "rt/talvor_zmt/rt_states/AB_12");
    // Construction only stores names. The topic, writer and reader exist only after an Init call.
    EXPECT_EQ(publisher.topic, nullptr) << "no entity before Init";
    EXPECT_EQ(subscriber.reader, nullptr);
    // The argument selects the publish mode: true gives synchronous publishing, as the profiles
    // test shows.
    publisher.InitRealtime(true);
    subscriber.InitRealtime();
    EXPECT_EQ(publisher.topic->get_name(), "rt/talvor_zmt/motion_commands/AB_12");
    EXPECT_EQ(subscriber.topic->get_name(), "rt/talvor_zmt/rt_states/AB_12");
    EXPECT_EQ(subscriber.topic->get_type_name(), "zmt_msgs::msg::dds_::RealtimeStates_");
    // The publisher's type support is a TopicTypeSupport. Its first type identifier carries the
    // DDS-mangled name "…::dds_::MotionCommands_".
    const auto* support = static_cast<const typesupport::TopicTypeSupport*>(publisher.type_support.get());
    EXPECT_EQ(support->type_identifiers().type_identifier1.name, "zmt_msgs::msg::dds_::MotionCommands_");
  }
  // The types stay registered after the endpoints are gone.
  EXPECT_FALSE(node.participant->find_type("zmt_msgs::msg::dds_::MotionCommands_").empty());
  EXPECT_FALSE(node.participant->find_type("zmt_msgs::msg::dds_::RealtimeStates_").empty());
  EXPECT_TRUE(DeletesCleanly(node));
}

TEST(Endpoints, CarryTheProfilesOntoTheirEntities) {
  DefaultNode node("profiles", 0, kDomain, Loopback());
  zmt_msgs::msg::RPCReply buffer;
  // The suffix keeps these topic names apart from those of other tests running in the same domain.
  const std::string suffix = UniqueSuffix();

  MotionPublisher reliable_writer(node.participant, "reliable_" + suffix);
  // A nonpositive depth is raised to 1. max_samples is ten times the depth: -5 gives depth 1 and
  // max_samples 10.
  reliable_writer.InitReliable(-5);
  const DataWriterQos writer_qos = reliable_writer.writer->get_qos();
  EXPECT_EQ(writer_qos.reliability().kind, fdds::RELIABLE_RELIABILITY_QOS);
  EXPECT_EQ(writer_qos.history().depth, 1);
  EXPECT_EQ(writer_qos.resource_limits().max_samples, 10);
  // The reliable writer publishes asynchronously, and the real-time writer below publishes
  // synchronously when Init is given true.
  EXPECT_EQ(writer_qos.publish_mode().kind, fdds::ASYNCHRONOUS_PUBLISH_MODE);

  MotionPublisher realtime_writer(node.participant, "realtime_" + suffix);
  realtime_writer.InitRealtime(true);
  EXPECT_EQ(realtime_writer.writer->get_qos().reliability().kind, fdds::BEST_EFFORT_RELIABILITY_QOS);
  EXPECT_EQ(realtime_writer.writer->get_qos().publish_mode().kind, fdds::SYNCHRONOUS_PUBLISH_MODE);

  ReplySubscriber reliable_reader(node.participant, "reply_" + suffix, {}, &buffer, 1);
  reliable_reader.InitReliable(10);
  const DataReaderQos reader_qos = reliable_reader.reader->get_qos();
  EXPECT_EQ(reader_qos.reliability().kind, fdds::RELIABLE_RELIABILITY_QOS);
  EXPECT_EQ(reader_qos.history().depth, 10);
  // For a reliable depth of 10, max_samples is 100, again ten times the depth.
  EXPECT_EQ(reader_qos.resource_limits().max_samples, 100);
  EXPECT_EQ(reader_qos.endpoint().history_memory_policy, kPreallocatedWithRealloc);

  ReplySubscriber realtime_reader(node.participant, "reply_rt_" + suffix, {}, &buffer, 1);
  realtime_reader.InitRealtime();
  EXPECT_EQ(realtime_reader.reader->get_qos().reliability().kind, fdds::BEST_EFFORT_RELIABILITY_QOS);
  // The real-time reader keeps only the newest sample: best effort, depth 1.
  EXPECT_EQ(realtime_reader.reader->get_qos().history().depth, 1);
}

TEST(Subscriber, ChecksItsArgumentsBeforeRegisteringAnything) {
  RealtimeUdpNode node("arguments", kDomain, Loopback());
  zmt_msgs::msg::RealtimeStates buffer;
  try {
    // Both the message and the filtering factor are wrong here. The message error is the one
    // reported, so the message is checked first.
    StatesSubscriber subscriber(node.participant, "t", {}, nullptr, 0);
    FAIL();
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "Input param <message> is nullptr");
  }
  // After the refused constructor the type is still not registered, so the arguments are checked
  // before any registration.
  EXPECT_TRUE(node.participant->find_type("zmt_msgs::msg::dds_::RealtimeStates_").empty());
  try {
    StatesSubscriber subscriber(node.participant, "t", {}, &buffer, 0);
    FAIL();
  } catch (const std::out_of_range& error) {
    // A filtering factor of 0 is refused as out of range, while the null-message case above throws
    // invalid_argument.
    EXPECT_STREQ(error.what(), "Input param <filtering_factor> must be positive");
  }
  EXPECT_TRUE(node.participant->find_type("zmt_msgs::msg::dds_::RealtimeStates_").empty());
  try {
    StatesSubscriber subscriber(nullptr, "t", {}, &buffer, 1);
    FAIL();
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "Input param <participant> is nullptr");
  }
  // The publisher refuses a null participant as well, with the same exception type.
  EXPECT_THROW(MotionPublisher(nullptr, "t"), std::invalid_argument);
}

// Entity creation refused by the middleware at one chosen step.
enum class Step { kNone, kPublisher, kSubscriber, kTopic, kWriter, kReader };

// Policy passed as the endpoints' second template argument. Every creation step delegates to
// FastDdsEntities, except the one named by `failing`, which returns nullptr as a refusing
// middleware would.
template <Step failing>
struct FailingEntities : FastDdsEntities {
  static Publisher* create_publisher(DomainParticipant& p) {
    return failing == Step::kPublisher ? nullptr : FastDdsEntities::create_publisher(p);
  }
  static Subscriber* create_subscriber(DomainParticipant& p) {
    return failing == Step::kSubscriber ? nullptr : FastDdsEntities::create_subscriber(p);
  }
  static Topic* create_topic(DomainParticipant& p, const std::string& name, const std::string& type) {
    return failing == Step::kTopic ? nullptr : FastDdsEntities::create_topic(p, name, type);
  }
  static DataWriter* create_writer(Publisher& p, Topic& t, const DataWriterQos& q) {
    return failing == Step::kWriter ? nullptr : FastDdsEntities::create_writer(p, t, q);
  }
  static DataReader* create_reader(Subscriber& s, Topic& t, const DataReaderQos& q, DataReaderListener* l) {
    return failing == Step::kReader ? nullptr : FastDdsEntities::create_reader(s, t, q, l);
  }
};

template <Step failing>
void ExpectPublisherFailure(const char* text) {
  // Both profiles are tried, each on a fresh node, so every pass starts from an empty participant.
  for (const bool reliable : {true, false}) {
    RealtimeUdpNode node("failing_publisher", kDomain, Loopback());
    {
      FastDDSPublisher<std_msgs::msg::BoolPubSubType, FailingEntities<failing>> publisher(node.participant, "failing");
      try {
        reliable ? publisher.InitReliable(10) : publisher.InitRealtime(false);
        // ADD_FAILURE is used rather than FAIL so that the remaining checks and the other profile
        // still run.
        ADD_FAILURE() << text;
      } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), text);
      }
      EXPECT_EQ(publisher.publisher, nullptr);
      EXPECT_EQ(publisher.topic, nullptr);
      EXPECT_EQ(publisher.writer, nullptr);
      // With no writer, Write returns false instead of touching a null writer.
      EXPECT_FALSE(publisher.Write(std_msgs::msg::Bool{})) << "no writer, no write";
      // The deletion happens while the publisher object is still in scope. This proves its Init
      // already removed every entity it had created before the refused step, without waiting for
      // the destructor.
      EXPECT_TRUE(DeletesCleanly(node)) << text << ": nothing left while the publisher still exists";
    }
  }
}

template <Step failing>
void ExpectSubscriberFailure(const char* text) {
  for (const bool reliable : {true, false}) {
    RealtimeUdpNode node("failing_subscriber", kDomain, Loopback());
    std_msgs::msg::Bool buffer;
    {
      FastDDSSubscriber<std_msgs::msg::BoolPubSubType, FailingEntities<failing>> subscriber(node.participant, "failing",
                                                                                            {}, &buffer, 1);
      try {
        reliable ? subscriber.InitReliable(10) : subscriber.InitRealtime();
        ADD_FAILURE() << text;
      } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), text);
      }
      EXPECT_EQ(subscriber.subscriber, nullptr);
      EXPECT_EQ(subscriber.topic, nullptr);
      EXPECT_EQ(subscriber.reader, nullptr);
      // As for the publisher, the participant must delete while the subscriber object still
      // exists.
      EXPECT_TRUE(DeletesCleanly(node)) << text << ": nothing left while the subscriber still exists";
    }
  }
}

// Each call pairs the refused step with the exact error text expected for it. The publisher and
// subscriber topic steps report different texts.
TEST(Endpoints, ReportEachRefusedCreationAndLeaveNothingBehind) {
  ExpectPublisherFailure<Step::kPublisher>("Failed to create DDS publisher");
  ExpectPublisherFailure<Step::kTopic>("Failed to create DDS publisher topic");
  ExpectPublisherFailure<Step::kWriter>("Failed to create DDS data writer");
  ExpectSubscriberFailure<Step::kSubscriber>("Failed to create DDS subscriber");
  ExpectSubscriberFailure<Step::kTopic>("Failed to create DDS subscriber topic");
  ExpectSubscriberFailure<Step::kReader>("Failed to create DDS reader");
}

// Both publishers use the same topic name "same" on one participant.
TEST(Endpoints, RefuseASecondEndpointOfOneTopicOnOneParticipant) {
  RealtimeUdpNode node("same_topic", kDomain, Loopback());
  MotionPublisher first(node.participant, "same");
  first.InitRealtime(false);
  MotionPublisher second(node.participant, "same");
  try {
    // The participant already holds the topic created by `first`, so topic creation for `second`
    // is refused.
    second.InitRealtime(false);
    FAIL();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Failed to create DDS publisher topic");
  }
  // The refused endpoint leaves no publisher, and the first endpoint keeps working.
  EXPECT_EQ(second.publisher, nullptr);
  EXPECT_TRUE(first.Write(zmt_msgs::msg::MotionCommands{}));
}

TEST(Endpoints, RefuseASecondInit) {
  RealtimeUdpNode node("second_init", kDomain, Loopback());
  MotionPublisher publisher(node.participant, "twice");
  publisher.InitRealtime(false);
  // A second Init throws std::logic_error, even when it asks for the other profile.
  EXPECT_THROW(publisher.InitReliable(10), std::logic_error);
  zmt_msgs::msg::RealtimeStates buffer;
  StatesSubscriber subscriber(node.participant, "twice_sub", {}, &buffer, 1);
  subscriber.InitRealtime();
  EXPECT_THROW(subscriber.InitRealtime(), std::logic_error);
}

TEST(Endpoints, RefuseAnOverflowingDepthLeavingNothing) {
  DefaultNode node("overflowing_depth", 0, kDomain, Loopback());
  MotionPublisher publisher(node.participant, "deep");
  // With max_samples at ten times the depth, a depth of INT32_MAX cannot be represented. Init
  // refuses it with out_of_range, and the deletion below shows that nothing was left behind.
  EXPECT_THROW(publisher.InitReliable(INT32_MAX), std::out_of_range);
  EXPECT_TRUE(DeletesCleanly(node));
}

// Once every endpoint is released the participant holds nothing and deletes cleanly.
TEST(Endpoints, LeaveNothingBehindSoThatTheParticipantDeletes) {
  DefaultNode node("clean_up", 0, kDomain, Loopback());
  zmt_msgs::msg::RealtimeStates buffer;
  {
    // The publisher, subscriber and RPC client are held in shared_ptrs so that all three are
    // released together at the end of the block.
    auto publisher = std::make_shared<MotionPublisher>(node.participant, "clean_pub");
    publisher->InitReliable(10);
    auto subscriber = std::make_shared<StatesSubscriber>(node.participant, "clean_sub", [] {}, &buffer, 1);
    subscriber->InitReliable(10);
    auto client = std::make_shared<FastDDSRpcClient<zmt_msgs::msg::RPCRequestPubSubType, zmt_msgs::msg::RPCReplyPubSubType>>(
        node.participant, "clean_rpc");
    // While the endpoints live, the deletion is refused and the node keeps its participant, so the
    // second attempt below can succeed.
    EXPECT_FALSE(DeletesCleanly(node)) << "refused while endpoints live";
  }
  EXPECT_TRUE(DeletesCleanly(node));
}

// ---- over the wire ----------------------------------------------------------

// The rows of the system's table of topics: message, direction, profile.
template <class S, bool kWrittenByUs, bool kReliableProfile, bool kSynchronousPublish = false>
struct Row {
  using Support = S;
  // When true, this process writes and the peer subscribes; when false, the peer publishes and
  // this process reads.
  static constexpr bool kWritten = kWrittenByUs;
  static constexpr bool kReliable = kReliableProfile;
  // Passed to InitRealtime. Only the MotionCommands row sets it.
  static constexpr bool kSynchronous = kSynchronousPublish;
};
struct Heartbeat : Row<std_msgs::msg::BoolPubSubType, true, false> {
  static constexpr const char* kPrefix = "talvor_zmt/heartbeat/";
  static constexpr const char* kPeerType = "Bool";
};
struct MotionCommands : Row<zmt_msgs::msg::MotionCommandsPubSubType, true, false, true> {
  static constexpr const char* kPrefix = "talvor_zmt/motion_commands/";
  static constexpr const char* kPeerType = "MotionCommands";
};
struct RealtimeStates : Row<zmt_msgs::msg::RealtimeStatesPubSubType, false, false> {
  static constexpr const char* kPrefix = "talvor_zmt/rt_states/";
  static constexpr const char* kPeerType = "RealtimeStates";
};
struct StreamData : Row<talvor_qbx_msgs::msg::AllBasicStreamDataPubSubType, false, false> {
  static constexpr const char* kPrefix = "talvor_qbx/basic_stream_data/";
  static constexpr const char* kPeerType = "AllBasicStreamData";
};
struct EventLog : Row<talvor_qbx_msgs::msg::EventLogPubSubType, false, true> {
  static constexpr const char* kPrefix = "talvor_qbx/robot_log/";
  static constexpr const char* kPeerType = "EventLog";
};
struct ProductRequest : Row<zmt_msgs::msg::RPCRequestPubSubType, true, true> {
  static constexpr const char* kPrefix = "talvor_zmt/RPC/request_";
  static constexpr const char* kPeerType = "RPCRequest";
};
struct ProductReply : Row<zmt_msgs::msg::RPCReplyPubSubType, false, true> {
  static constexpr const char* kPrefix = "talvor_zmt/RPC/reply_";
  static constexpr const char* kPeerType = "RPCReply";
};
struct DataRequest : Row<talvor_qbx_msgs::msg::RPCRequestPubSubType, true, true> {
  static constexpr const char* kPrefix = "talvor_qbx/non_stream_rpc/request_";
  static constexpr const char* kPeerType = "QbxRPCRequest";
};
struct DataReply : Row<talvor_qbx_msgs::msg::RPCReplyPubSubType, false, true> {
  static constexpr const char* kPrefix = "talvor_qbx/non_stream_rpc/reply_";
  static constexpr const char* kPeerType = "QbxRPCReply";
};

template <class R>
class SystemTopic : public ::testing::Test {};
using SystemTopics = ::testing::Types<Heartbeat, MotionCommands, RealtimeStates, StreamData, EventLog, ProductRequest,
                                      ProductReply, DataRequest, DataReply>;
// The trailing empty argument leaves gtest's default numbering of the type parameters.
TYPED_TEST_SUITE(SystemTopic, SystemTopics, );  // no name generator

// Over UDP to and from the peer process: the reliable profile delivers every
// sample up to its depth, in order; the real-time profile delivers best
// effort and leaves the newest sample in the buffer.
TYPED_TEST(SystemTopic, TravelsWithItsProfile) {
  using R = TypeParam;
  using Message = MessageOf<typename R::Support>;
  using Key = test_support::MessageKey<Message>;
  // In a typed test the suite name is "SystemTopic/<index>". UniqueSuffix turns the slash into an
  // underscore, giving for example
  // "talvor_zmt/heartbeat/SystemTopic_0_TravelsWithItsProfile_<pid>".
  const std::string name = R::kPrefix + UniqueSuffix();
  // The peer's depth matches ours: 10 for the reliable profile, 1 for best effort.
  const std::string peer_qos = R::kReliable ? " reliable:10" : " best_effort:1";
  const std::string peer_endpoint = std::string(R::kPeerType) + " " + name + peer_qos;
  auto peer = middleware_test::StartPeer();
  // Reliable traffic lives on the default participant, real-time traffic on the other.
  std::unique_ptr<DefaultNode> default_node;
  std::unique_ptr<RealtimeUdpNode> realtime_node;
  if (R::kReliable) {
    default_node = std::make_unique<DefaultNode>("default_" + name, 0, kDomain, Loopback());
  } else {
    realtime_node = std::make_unique<RealtimeUdpNode>("realtime_" + name, kDomain, Loopback());
  }
  // Exactly one of the two nodes was created above, chosen by the same flag, so the dereference
  // uses the node that exists.
  DomainParticipant* participant = R::kReliable ? default_node->participant : realtime_node->participant;
  const std::vector<std::uint64_t> one_to_ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

  // `if constexpr` instantiates only the branch that fits the row, a publisher or a subscriber of
  // that message type.
  if constexpr (R::kWritten) {
    FastDDSPublisher<typename R::Support> publisher(participant, name);
    R::kReliable ? publisher.InitReliable(10) : publisher.InitRealtime(R::kSynchronous);
    peer->Command("subscribe " + peer_endpoint);
    peer->Command("matched " + name + " 1 10000");
    // Both sides must see the match before writing; otherwise the first samples could go to no
    // reader.
    ASSERT_TRUE(WriterMatched(*publisher.writer));
    std::uint64_t key = 0;
    const auto write_next = [&] {
      Message sample{};
      // Keys start at 1 because `key` is pre-incremented. The returned value is read back from the
      // sample as stored.
      Key::Set(sample, ++key);
      EXPECT_TRUE(publisher.Write(sample));
      return Key::Get(sample);
    };
    if (R::kReliable) {
      while (key < 10) {
        write_next();
      }
      // Waiting for every acknowledgment, up to 10 s, before asking the peer ensures all ten
      // samples have reached it.
      ASSERT_TRUE(is_ok(publisher.writer->wait_for_acknowledgments(Duration(10, 0))));
      EXPECT_EQ(Keys(peer->Command("received " + name)), one_to_ten);
    } else {
      // Written until five arrived; then the last one written arrives last,
      // however long the way took.
      std::uint64_t newest = 0;
      // One sample is written on each poll until the peer reports at least five. `newest` always
      // holds the last key written.
      EXPECT_TRUE(WaitUntil([&] {
        newest = write_next();
        return Keys(peer->Command("received " + name)).size() >= 5;
      }));
      // Writing has stopped, so with best effort some samples may be lost, but the last one
      // received must eventually be the newest one written.
      EXPECT_TRUE(WaitUntil([&] {
        const auto received = Keys(peer->Command("received " + name));
        return !received.empty() && received.back() == newest;
      }));
    }
  } else {
    Message buffer{};
    // The recorder reads each delivered sample's key out of `buffer`.
    auto recorder = MakeRecorder<Message>([](const Message& m) { return Key::Get(m); });
    // The same buffer is the subscriber's target and the recorder's source. A filtering factor of
    // 1 calls back on every sample.
    FastDDSSubscriber<typename R::Support> subscriber(participant, name, recorder.Callback(buffer), &buffer, 1);
    R::kReliable ? subscriber.InitReliable(10) : subscriber.InitRealtime();
    // Here the peer's last two arguments are a count and a first key. "0 0" only creates the
    // peer's writer, so that matching happens before any sample is sent.
    peer->Command("publish " + peer_endpoint + " 0 0");
    peer->Command("matched " + name + " 1 10000");
    if (R::kReliable) {
      // "10 1" publishes ten samples keyed 1 to 10.
      peer->Command("publish " + peer_endpoint + " 10 1");
      EXPECT_EQ(recorder.Keys(), one_to_ten);
    } else {
      // Published until five arrived; then the last one published is taken
      // last, however long the way took.
      std::uint64_t next = 1;
      // Each poll publishes one sample with the next key. `next` is incremented after use, so next
      // - 1 is the last key published.
      ASSERT_TRUE(WaitUntil([&] {
        peer->Command("publish " + peer_endpoint + " 1 " + std::to_string(next++));
        return recorder.Keys().size() >= 5;
      }));
      ASSERT_TRUE(WaitUntil([&] {
        const auto keys = recorder.Keys();
        // `keys` is never empty here, because the previous wait already saw at least five.
        return keys.back() == next - 1;
      }));
      const auto keys = recorder.Keys();
      // Keys must be increasing and free of adjacent repeats: each sample is taken at most once
      // and in publish order, even when some are lost.
      EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
      EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "each sample taken once";
    }
  }
}

TEST(Listener, CallsBackAfterEveryFilteringFactorthSample) {
  const std::string suffix = UniqueSuffix();
  auto peer = middleware_test::StartPeer();
  DefaultNode node("filtering", 0, kDomain, Loopback());
  zmt_msgs::msg::RPCReply buffer;
  // The callback is built before the subscriber exists, so it reaches the listener through this
  // pointer. The pointer is set before InitReliable, so no callback can see it null.
  const ReplySubscriber* self = nullptr;
  std::mutex mutex;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;  // (key, sample_count) at each callback
  ReplySubscriber subscriber(
      node.participant, "every_third_" + suffix,
      [&] {
        std::lock_guard<std::mutex> lock(mutex);
        // Records the sample's key and the listener's count of samples at the moment of the call.
        seen.emplace_back(buffer.procedure_id, self->listener.sample_count);
      },
      &buffer, 3);
  self = &subscriber;
  subscriber.InitReliable(10);
  peer->Command("publish RPCReply every_third_" + suffix + " reliable:10 0 0");
  peer->Command("matched every_third_" + suffix + " 1 10000");
  peer->Command("publish RPCReply every_third_" + suffix + " reliable:10 10 1");
  // Twelve samples in all: keys 1 to 10, then 11 and 12.
  peer->Command("publish RPCReply every_third_" + suffix + " reliable:10 2 11");
  std::lock_guard<std::mutex> lock(mutex);
  using Seen = std::pair<std::uint64_t, std::uint64_t>;
  // Callbacks fall on the 3rd, 6th, 9th and 12th samples, and each time the key equals the sample
  // count, e.g. (3, 3) and (12, 12).
  EXPECT_THAT(seen, ElementsAre(Seen{3, 3}, Seen{6, 6}, Seen{9, 9}, Seen{12, 12}));
}

TEST(Listener, CountsNothingWithoutACallbackButStillTakes) {
  const std::string suffix = UniqueSuffix();
  auto peer = middleware_test::StartPeer();
  DefaultNode node("no_callback", 0, kDomain, Loopback());
  zmt_msgs::msg::RPCReply buffer;
  // A null callback: samples are still taken into the buffer, but the listener counts none.
  auto subscriber = std::make_unique<ReplySubscriber>(node.participant, "silent_" + suffix, nullptr, &buffer, 1);
  subscriber->InitReliable(10);
  peer->Command("publish RPCReply silent_" + suffix + " reliable:10 0 0");
  peer->Command("matched silent_" + suffix + " 1 10000");
  // Publishes keys 41, 42 and 43, so the buffer must end holding 43.
  peer->Command("publish RPCReply silent_" + suffix + " reliable:10 3 41");
  const std::uint64_t count = subscriber->listener.sample_count;
  subscriber.reset();  // the listener is done: the buffer may be read
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(buffer.procedure_id, 43u);
}

TEST(Listener, LogsACallbackThatThrowsAndKeepsDelivering) {
  const std::string suffix = UniqueSuffix();
  const std::string topic = "throwing_" + suffix;
  auto peer = middleware_test::StartPeer();
  auto& log = talvor::test_support::CapturedLog::Get();
  // Clears earlier entries so that the checks below see only this test's errors.
  log.Clear();
  DefaultNode node("throwing", 0, kDomain, Loopback());
  zmt_msgs::msg::RPCReply buffer;
  std::mutex mutex;
  std::vector<std::uint64_t> seen;
  auto subscriber = std::make_unique<ReplySubscriber>(
      node.participant, topic,
      [&] {
        // Key 2 throws a std::exception and key 3 throws an int. Neither is recorded, while keys 1
        // and 4 are.
        switch (buffer.procedure_id) {
          case 2: throw std::runtime_error("callback failed on purpose");
          case 3: throw 7;  // not a std::exception
          default: break;
        }
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(buffer.procedure_id);
      },
      &buffer, 1);
  subscriber->InitReliable(10);
  peer->Command("publish RPCReply " + topic + " reliable:10 0 0");
  peer->Command("matched " + topic + " 1 10000");
  // Four samples keyed 1 to 4.
  peer->Command("publish RPCReply " + topic + " reliable:10 4 1");
  EXPECT_TRUE(WaitUntil([&] {
    std::lock_guard<std::mutex> lock(mutex);
    return seen.size() == 2;
  }));
  subscriber.reset();  // the listener is done
  EXPECT_THAT(seen, ElementsAre(1u, 4u)) << "samples after the throwing ones still arrive";
  // A std::exception is logged with its what() text, and any other thrown value as "unknown
  // exception".
  const auto errors = log.At(spdlog::level::err);
  EXPECT_THAT(errors, Contains("[talvor::middleware] Sample of topic [rt/" + topic +
                               "] dropped: callback failed on purpose"));
  EXPECT_THAT(errors, Contains("[talvor::middleware] Sample of topic [rt/" + topic + "] dropped: unknown exception"));
}

}  // namespace
}  // namespace middleware
}  // namespace talvor
