// The remote-call client against a scripted peer process: round trips,
// time-outs, late and duplicate replies, refused writes, serialised calls, and
// the hand-over between the listener thread and the caller.

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "generated/talvor_qbx_msgs/msg/RPCReply.hpp"
#include "generated/talvor_qbx_msgs/msg/RPCRequest.hpp"
#include "generated/zmt_msgs/msg/RPCReply.hpp"
#include "generated/zmt_msgs/msg/RPCRequest.hpp"
#include "middleware/default_node.hpp"
#include "middleware/fastdds_rpc_client.hpp"
#include "tests/middleware/middleware_fixture.hpp"

namespace talvor {
namespace middleware {
namespace {

using middleware_test::kDomain;
using middleware_test::Loopback;
using middleware_test::MsSince;
using ::testing::ElementsAre;
using Client = FastDDSRpcClient<zmt_msgs::msg::RPCRequestPubSubType, zmt_msgs::msg::RPCReplyPubSubType>;
using Clock = std::chrono::steady_clock;

zmt_msgs::msg::RPCRequest Request(std::uint16_t procedure_id) {
  zmt_msgs::msg::RPCRequest request;
  request.procedure_id = procedure_id;
  return request;
}

// A reply that no peer sends: what an unanswered call must leave alone.
zmt_msgs::msg::RPCReply Untouched() {
  zmt_msgs::msg::RPCReply reply;
  reply.procedure_id = 4242;
  reply.string_container = {"untouched"};
  return reply;
}

// A client on its own topic, optionally served by a peer process with a script
// of answers (see sim/scripted_peer.cpp).
class RpcClientTest : public ::testing::Test {
 protected:
  void Serve(const std::string& actions) {
    peer_ = middleware_test::StartPeer();
    peer_->Command("serve " + topic_ + " " + actions);
    Connect();
    // Both directions matched: the peer's reply writer knows our reader, and
    // our request writer knows the peer's reader.
    peer_->Command("matched " + topic_ + "_reply 1 10000");
    ASSERT_TRUE(middleware_test::WriterMatched(*client_->request_pub->writer));
  }
  void Connect() {
    if (!node_) {
      node_ = std::make_unique<DefaultNode>("rpc_client_test", 0, kDomain, Loopback());
    }
    client_ = std::make_shared<Client>(node_->participant, topic_);
  }
  // How many requests the peer has taken.
  int RequestCount() {
    const std::string answer = peer_->Command("requests " + topic_);
    return std::stoi(answer.substr(0, answer.find(' ')));
  }
  void TearDown() override {
    client_.reset();
    node_.reset();
  }

  const std::string topic_ = "talvor_zmt/RPC/" + middleware_test::UniqueSuffix();
  std::unique_ptr<test_support::DdsPeerProcess> peer_;
  std::unique_ptr<DefaultNode> node_;
  std::shared_ptr<Client> client_;
};

TEST_F(RpcClientTest, CreatesTheRequestAndReplyTopicsOnTheParticipant) {
  Connect();
  EXPECT_EQ(client_->request_pub->topic->get_name(), "rt/" + topic_ + "_request");
  EXPECT_EQ(client_->reply_sub->topic->get_name(), "rt/" + topic_ + "_reply");
  EXPECT_EQ(client_->request_pub->writer->get_qos().history().depth, 10);
  EXPECT_EQ(client_->reply_sub->reader->get_qos().history().depth, 10);
  EXPECT_EQ(client_->reply_sub->listener.filtering_factor, 1u);
  EXPECT_FALSE(client_->waiting.load());
}

TEST_F(RpcClientTest, TakesTwoPausesToConstruct) {
  node_ = std::make_unique<DefaultNode>("rpc_client_test", 0, kDomain, Loopback());
  const auto start = Clock::now();
  Connect();
  EXPECT_GE(MsSince(start), 200);
}

TEST_F(RpcClientTest, ReturnsTheWholeReplyOfARoundTrip) {
  Serve("reply");
  zmt_msgs::msg::RPCRequest request = Request(7);
  request.string_args = {"alpha", "beta"};
  request.float_args = {1.5F, -2.25F};
  request.raw_bytes_arg.resize(100000);
  for (std::size_t i = 0; i < request.raw_bytes_arg.size(); ++i) {
    request.raw_bytes_arg[i] = static_cast<std::uint8_t>(i * 7);
  }
  zmt_msgs::msg::RPCReply reply;
  ASSERT_TRUE(client_->Call(request, reply, 2.0));
  EXPECT_EQ(reply.procedure_id, 7u);
  EXPECT_TRUE(reply.success);
  EXPECT_THAT(reply.int_container, ElementsAre(1));
  EXPECT_EQ(reply.string_container, request.string_args);
  EXPECT_EQ(reply.float_container, request.float_args);
  EXPECT_EQ(reply.raw_bytes_container, request.raw_bytes_arg);
  EXPECT_FALSE(client_->waiting.load());

  // The next call gets its own reply.
  ASSERT_TRUE(client_->Call(Request(8), reply, 2.0));
  EXPECT_EQ(reply.procedure_id, 8u);
  EXPECT_THAT(reply.int_container, ElementsAre(2));
  EXPECT_TRUE(reply.raw_bytes_container.empty());
}

TEST_F(RpcClientTest, RefusesTimeOutsBelowEpsilonBeforeWriting) {
  Serve("reply");
  const double refused[] = {0.0, -0.0, -1.0, 1e-17, std::nan(""), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::denorm_min()};
  for (const double timeout : refused) {
    zmt_msgs::msg::RPCReply reply = Untouched();
    try {
      client_->Call(Request(1), reply, timeout);
      ADD_FAILURE() << timeout;
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), "timeout_sec must be greater than 0");
    }
    EXPECT_EQ(reply, Untouched());
    EXPECT_FALSE(client_->waiting.load());
  }
  // Nothing was written, and the client still works (its lock was released).
  zmt_msgs::msg::RPCReply reply;
  EXPECT_TRUE(client_->Call(Request(2), reply, 2.0));
  EXPECT_EQ(reply.procedure_id, 2u);
  EXPECT_THAT(reply.int_container, ElementsAre(1)) << "the first request the peer saw";
}

TEST(CallWait, IsWholeMillisecondsCutTowardZeroAndCapped) {
  const struct {
    double timeout_sec;
    std::uint32_t ms;
  } cases[] = {{2.0, 2000},
               {0.0005, 0},
               {1e-15, 0},
               {0.0019999, 1},
               {4294967.294, 4294967294u},
               {4294967.295, kMaxCallWaitMs},
               {1e300, kMaxCallWaitMs},
               {std::numeric_limits<double>::max(), kMaxCallWaitMs}};
  for (const auto& c : cases) {
    EXPECT_EQ(CallWaitMs(c.timeout_sec), c.ms) << c.timeout_sec;
  }
}

TEST_F(RpcClientTest, AcceptsTinyHugeAndInfiniteTimeOuts) {
  Serve("reply");
  zmt_msgs::msg::RPCReply reply = Untouched();
  // 1e-15 s waits 0 ms. A reply handed over before the call stops waiting
  // still counts, and a loaded machine may deschedule the caller long enough
  // for one: either outcome is sound, a half-filled reply is not.
  if (client_->Call(Request(1), reply, 1e-15)) {
    EXPECT_EQ(reply.procedure_id, 1u);
  } else {
    EXPECT_EQ(reply, Untouched());
  }
  // That answer arrives while no call waits and completes nothing; let it land.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_TRUE(client_->Call(Request(2), reply, 1e300));
  EXPECT_EQ(reply.procedure_id, 2u);
  EXPECT_TRUE(client_->Call(Request(3), reply, std::numeric_limits<double>::infinity()));
  EXPECT_EQ(reply.procedure_id, 3u);
}

TEST_F(RpcClientTest, TimesOutLeavingTheReplyUnchanged) {
  Serve("none");
  zmt_msgs::msg::RPCReply reply = Untouched();
  const auto start = Clock::now();
  EXPECT_FALSE(client_->Call(Request(5), reply, 0.3));
  EXPECT_GE(MsSince(start), 300);
  EXPECT_EQ(reply, Untouched());
  EXPECT_FALSE(client_->waiting.load());
  // The write happened; a busy peer may count it only a little later.
  EXPECT_TRUE(middleware_test::WaitUntil([&] { return RequestCount() == 1; })) << "the request was written";
  EXPECT_EQ(RequestCount(), 1);
}

// Replies carry no correlation: a late reply completes whichever call waits
// when it arrives.
TEST_F(RpcClientTest, LetsALateReplyCompleteTheNextWaitingCall) {
  Serve("delay:800,none");
  zmt_msgs::msg::RPCReply reply = Untouched();
  EXPECT_FALSE(client_->Call(Request(1), reply, 0.2));
  EXPECT_EQ(reply, Untouched());
  ASSERT_TRUE(client_->Call(Request(2), reply, 5.0));
  EXPECT_EQ(reply.procedure_id, 1u) << "the reply to the first request";
  EXPECT_THAT(reply.int_container, ElementsAre(1));
}

TEST_F(RpcClientTest, DropsALateReplyThatArrivesWhileNoCallWaits) {
  Serve("delay:200,none");
  zmt_msgs::msg::RPCRequest request = Request(1);
  request.string_args = {"late", "reply"};
  zmt_msgs::msg::RPCReply reply = Untouched();
  EXPECT_FALSE(client_->Call(request, reply, 0.05));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // the late reply lands now
  EXPECT_FALSE(client_->Call(Request(2), reply, 0.3)) << "a fresh call is not completed by the old sample";
  EXPECT_EQ(reply, Untouched());
  // The late sample was taken into the buffer and left there whole: nothing
  // moved it out towards the abandoned call.
  client_->reply_sub.reset();  // the listener is done: the buffer may be read
  EXPECT_EQ(client_->reply.procedure_id, 1u);
  EXPECT_THAT(client_->reply.string_container, ElementsAre("late", "reply"));
}

TEST_F(RpcClientTest, IgnoresADuplicateReply) {
  Serve("twice,none");
  zmt_msgs::msg::RPCReply reply;
  ASSERT_TRUE(client_->Call(Request(1), reply, 2.0));
  EXPECT_EQ(reply.procedure_id, 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the duplicate lands now
  zmt_msgs::msg::RPCReply next = Untouched();
  EXPECT_FALSE(client_->Call(Request(2), next, 0.3));
  EXPECT_EQ(next, Untouched());
}

TEST_F(RpcClientTest, ReturnsAtOnceWhenTheWriteIsRefused) {
  Serve("reply");
  zmt_msgs::msg::RPCRequest request = Request(9);
  request.raw_bytes_arg.resize(zmt_msgs::msg::kRawBytesCount + 1);  // cannot be encoded
  zmt_msgs::msg::RPCReply reply = Untouched();
  const auto start = Clock::now();
  EXPECT_FALSE(client_->Call(request, reply, 60.0));
  EXPECT_LT(MsSince(start), 30000) << "no wait after a refused write";
  EXPECT_EQ(reply, Untouched());
  EXPECT_FALSE(client_->waiting.load());
  EXPECT_EQ(RequestCount(), 0);
}

TEST_F(RpcClientTest, RunsConcurrentCallsOneAfterTheOther) {
  Serve("delay:300");
  zmt_msgs::msg::RPCReply first;
  zmt_msgs::msg::RPCReply second;
  std::atomic<bool> first_ok{false};
  std::atomic<bool> second_ok{false};
  const auto start = Clock::now();
  std::thread a([&] { first_ok = client_->Call(Request(1), first, 5.0); });
  std::thread b([&] { second_ok = client_->Call(Request(2), second, 5.0); });
  a.join();
  b.join();
  ASSERT_TRUE(first_ok);
  ASSERT_TRUE(second_ok);
  // Overlapping calls would have crossed their replies.
  EXPECT_EQ(first.procedure_id, 1u);
  EXPECT_EQ(second.procedure_id, 2u);
  EXPECT_GE(MsSince(start), 600);
}

// The template serves the data-service channel with its own message types alike.
TEST(DataServiceChannel, CallsAndTimesOutAlike) {
  const std::string topic = "talvor_qbx/non_stream_rpc/" + middleware_test::UniqueSuffix();
  auto peer = middleware_test::StartPeer();
  peer->Command("serve " + topic + " reply,none qbx");
  DefaultNode node("data_service", 0, kDomain, Loopback());
  FastDDSRpcClient<talvor_qbx_msgs::msg::RPCRequestPubSubType, talvor_qbx_msgs::msg::RPCReplyPubSubType> client(
      node.participant, topic);
  EXPECT_EQ(client.reply_sub->topic->get_type_name(), "talvor_qbx_msgs::msg::dds_::RPCReply_");
  peer->Command("matched " + topic + "_reply 1 10000");
  ASSERT_TRUE(middleware_test::WriterMatched(*client.request_pub->writer));

  talvor_qbx_msgs::msg::RPCRequest request;
  request.request_id = 3;
  talvor_qbx_msgs::msg::RPCReply reply;
  ASSERT_TRUE(client.Call(request, reply, 2.0));
  EXPECT_EQ(reply.request_id, 3);
  EXPECT_TRUE(reply.success);
  EXPECT_THAT(reply.string_container, ElementsAre("reply 1"));
  EXPECT_THAT(reply.float_container, ElementsAre(1.0F));

  request.request_id = 8;
  EXPECT_FALSE(client.Call(request, reply, 0.2));
  EXPECT_EQ(reply.request_id, 3) << "unchanged";
}

// ---- the hand-over, driven directly (no peer: this thread plays the listener) --

TEST_F(RpcClientTest, HandsTheFirstOfTwoRepliesDuringOneWaitToTheCall) {
  Connect();
  zmt_msgs::msg::RPCReply reply;
  std::atomic<bool> done{false};
  bool result = false;
  std::thread caller([&] {
    result = client_->Call(Request(1), reply, 30.0);
    done = true;
  });
  ASSERT_TRUE(middleware_test::WaitUntil([&] { return client_->waiting.load(); }));
  client_->reply.procedure_id = 11;
  client_->OnServerReply();
  client_->reply.procedure_id = 12;
  EXPECT_NO_THROW(client_->OnServerReply());
  caller.join();
  EXPECT_TRUE(result);
  EXPECT_EQ(reply.procedure_id, 11u);
  EXPECT_EQ(client_->reply.procedure_id, 12u) << "the ignored reply stays in the buffer";
}

TEST_F(RpcClientTest, CompletesNothingWhileNoCallWaits) {
  Connect();
  client_->reply.procedure_id = 3;
  client_->reply.string_container = {"kept"};
  EXPECT_NO_THROW(client_->OnServerReply());
  EXPECT_EQ(client_->reply.procedure_id, 3u);
  EXPECT_THAT(client_->reply.string_container, ElementsAre("kept"));
  zmt_msgs::msg::RPCReply reply = Untouched();
  EXPECT_FALSE(client_->Call(Request(1), reply, 0.05));
  EXPECT_EQ(reply, Untouched());
}

// Replies racing with calls that arm and abandon their promises: every call
// ends with its own verdict, nothing throws and nothing is torn (run under
// ThreadSanitizer as well).
TEST_F(RpcClientTest, SurvivesRepliesRacingWithArmingCalls) {
  Connect();
  std::atomic<bool> stop{false};
  std::atomic<int> replies{0};
  std::thread listener([&] {
    while (!stop) {
      client_->OnServerReply();  // this thread alone writes the buffer
      client_->reply.raw_bytes_container.assign(64, 1);
      ++replies;
    }
  });
  int completed = 0;
  for (int i = 0; i < 2000; ++i) {
    zmt_msgs::msg::RPCReply reply;
    if (client_->Call(Request(static_cast<std::uint16_t>(i)), reply, 0.001)) {
      ++completed;
      EXPECT_THAT(reply.raw_bytes_container, ::testing::Each(1));
    }
  }
  stop = true;
  listener.join();
  EXPECT_GT(replies.load(), 0);
  EXPECT_GT(completed, 0);
}

}  // namespace
}  // namespace middleware
}  // namespace talvor
