// The connection object against the simulated controller: endpoints made at
// start-up, heartbeat, connection and timeliness monitors, the stream and
// real-time snapshots, motion commands and the event log. One controller
// and one client serve the whole program.

#include <algorithm>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/client/client_test_support.hpp"

namespace talvor::client_test {
namespace {

using std::chrono::milliseconds;
using Lines = std::vector<std::pair<spdlog::level::level_enum, std::string>>;

class ClientConnection : public ::testing::Test {
 protected:
  // gtest runs this once for each test suite, before its first test. The log is cleared first so
  // that startup_lines_ holds only what was logged while the simulator and then the client were
  // made. The simulator comes first so that it already exists while the client starts.
  static void SetUpTestSuite() {
    CapturedLog::Get().Clear();
    // The objects live behind raw static pointers, released from their unique_ptrs, so that they
    // outlive single tests; TearDownTestSuite frees them.
    serial_ = new std::string(UniqueSerial("Conn-Ab-"));
    sim_ = MakeSim(*serial_).release();
    client_ = MakeClient(*serial_).release();
    // This is a copy taken now, because SetUp clears the captured log before every test.
    startup_lines_ = new Lines(CapturedLog::Get().Lines());
  }
  static void TearDownTestSuite() {
    // The client is deleted before the simulator, the reverse of the order of construction.
    delete client_;
    delete sim_;
    delete serial_;
    delete startup_lines_;
  }
  // Clearing the simulator's records and the log before each test means that every heartbeat list,
  // motion sample and log count a test reads comes from that test alone.
  void SetUp() override {
    sim_->ClearRecords();
    CapturedLog::Get().Clear();
  }

  static std::string* serial_;
  static sim::SimController* sim_;
  static zmt_impl::ZMTClient* client_;
  static Lines* startup_lines_;
};

std::string* ClientConnection::serial_ = nullptr;
sim::SimController* ClientConnection::sim_ = nullptr;
zmt_impl::ZMTClient* ClientConnection::client_ = nullptr;
Lines* ClientConnection::startup_lines_ = nullptr;

// The "Creating ... on topic" lines of `lines`, in order.
std::vector<std::string> CreatedTopics(const Lines& lines) {
  // Only lines that start with the Robot "Creating " prefix and also contain the marker are kept.
  // For example, "[talvor::zmt::Robot] Creating subscriber on topic: talvor_zmt/rt_states/X"
  // becomes "subscriber talvor_zmt/rt_states/X".
  std::vector<std::string> out;
  const std::string marker = " on topic: ";
  for (const auto& line : lines) {
    const auto at = line.second.find(marker);
    if (line.second.rfind("[talvor::zmt::Robot] Creating ", 0) == 0 && at != std::string::npos) {
      // 30 is the length of "[talvor::zmt::Robot] Creating ", so substr(30, at - 30) is the
      // endpoint kind that sits between that prefix and the marker.
      out.push_back(line.second.substr(30, at - 30) + " " + line.second.substr(at + marker.size()));
    }
  }
  return out;
}

// This test reads startup_lines_, because SetUp has already cleared the live log. The middleware
// topic names add an "rt/" prefix, and the RPC topics add "_request" and "_reply".
TEST_F(ClientConnection, StartupCreatesTheEndpointsOfFullModeInOrder) {
  const std::string suffix = zmt_impl::ZMTClient::TopicSuffix(*serial_);
  // The serial starts with "Conn-Ab-", yet the suffix holds no hyphen.
  EXPECT_EQ(suffix.find('-'), std::string::npos);
  EXPECT_EQ(CreatedTopics(*startup_lines_), (std::vector<std::string>{
                                                "publisher talvor_zmt/motion_commands/" + suffix,
                                                "subscriber talvor_zmt/rt_states/" + suffix,
                                                "RPC client talvor_zmt/RPC/" + suffix,
                                                "subscriber talvor_qbx/basic_stream_data/" + suffix,
                                                "subscriber talvor_qbx/robot_log/" + suffix,
                                                "RPC client talvor_qbx/non_stream_rpc/" + suffix,
                                            }));
  ASSERT_NE(client_->heartbeat_pub, nullptr);
  EXPECT_EQ(client_->heartbeat_pub->topic_name, "rt/talvor_zmt/heartbeat/" + suffix);
  EXPECT_EQ(client_->operations_rpc->rpc_client->request_pub->topic_name, "rt/talvor_zmt/RPC/" + suffix + "_request");
  EXPECT_EQ(client_->data_rpc->rpc_client->reply_sub->topic_name,
            "rt/talvor_qbx/non_stream_rpc/" + suffix + "_reply");
  EXPECT_TRUE(client_->connected.load());
}

TEST_F(ClientConnection, SerialNumberGivesTheTopicSuffix) {
  // Each hyphen becomes an underscore, and other characters stay as they are, so "AB-12-3" gives
  // "AB_12_3" and "AB_123" is unchanged.
  EXPECT_EQ(zmt_impl::ZMTClient::TopicSuffix("AB-12-3"), "AB_12_3");
  EXPECT_EQ(zmt_impl::ZMTClient::TopicSuffix("AB_123"), "AB_123");
}

TEST_F(ClientConnection, ControllerSeesAboutTwentyHeartbeatsPerSecond) {
  // The two-second wait gathers enough beats to measure a rate.
  std::this_thread::sleep_for(milliseconds(2000));
  const auto beats = sim_->Heartbeats();
  ASSERT_GE(beats.size(), 2U);
  const double span = std::chrono::duration<double>(beats.back() - beats.front()).count();
  // The rate is the number of intervals over the span. For example, 40 beats spread over 1.95 s
  // give 39 / 1.95 = 20 per second.
  const double rate = static_cast<double>(beats.size() - 1) / span;
  EXPECT_GT(rate, 15.0);  // one every 50 ms, a little less on a loaded machine
  EXPECT_LT(rate, 20.5);
  // The simulator's own rate over a one-second window gets slightly looser bounds than the rate
  // measured here.
  EXPECT_GT(sim_->HeartbeatRate(milliseconds(1000)), 14.0);
  EXPECT_LE(sim_->HeartbeatRate(milliseconds(1000)), 21.0);
}

TEST_F(ClientConnection, SilenceDisconnectsAfterAboutOneSecondAndASampleReconnects) {
  ASSERT_TRUE(client_->connected.load());
  // Pausing the simulator's streams silences the client's inputs. The connected flag must then
  // drop between 0.95 s and 1.6 s after the pause.
  sim_->PauseStreams();
  const auto paused = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntil([] { return !client_->connected.load(); }, milliseconds(3000)));
  const double silent_s = SecondsSince(paused);
  EXPECT_GT(silent_s, 0.95);
  EXPECT_LT(silent_s, 1.6);
  std::this_thread::sleep_for(milliseconds(200));
  sim_->ResumeStreams();
  // Resuming the streams must bring the connection back within one second.
  ASSERT_TRUE(WaitUntil([] { return client_->connected.load(); }, milliseconds(1000)));
  // This wait lets any further transition lines reach the log. The counts of 1 then show one
  // disconnect and one reconnect, each logged only once.
  std::this_thread::sleep_for(milliseconds(200));
  auto& log = CapturedLog::Get();
  EXPECT_EQ(log.Count(spdlog::level::warn, "[talvor::zmt::Robot] Disconnected from the robot, waiting for reconnection ..."),
            1U);
  EXPECT_EQ(log.Count(spdlog::level::info, "[talvor::zmt::Robot] Connected to the robot"), 1U);
}

TEST_F(ClientConnection, TimelinessFlagAtTheLimitAndOneAbove) {
  // This flag is compared against timeliness_failure_limit, which is 2.0 by default, as a
  // percentage of a 1000-sample window. So 2 % of 1000 is 20 failures: a growth of 20 within one
  // second is allowed, and 21 raises the flag.
  auto& flag = client_->timeliness_limit_reached;
  sim_->SetTimelinessFailures(1000);
  // The wait runs longer than the one-second window, so the first jump to 1000 has left it before
  // the boundary cases begin.
  std::this_thread::sleep_for(milliseconds(1200));  // the window holds only 1000
  ASSERT_FALSE(flag.load());
  sim_->SetTimelinessFailures(1020);  // growth 20 within the second: allowed
  std::this_thread::sleep_for(milliseconds(150));
  EXPECT_FALSE(flag.load());
  sim_->SetTimelinessFailures(1021);  // 21: above 2 % of 1000
  EXPECT_TRUE(WaitUntil([&flag] { return flag.load(); }, milliseconds(500)));
  // With no further growth, the 1021 step leaves the window and the flag drops without any call.
  EXPECT_TRUE(WaitUntil([&flag] { return !flag.load(); }, milliseconds(1500)));  // clears by itself

  // With a limit of 0.0, a growth of 1 (1021 to 1022) is enough to raise the flag. Restoring 2.0
  // lowers it within 500 ms, which shows the limit is read while the monitor runs.
  client_->timeliness_failure_limit.store(0.0);
  sim_->SetTimelinessFailures(1022);
  EXPECT_TRUE(WaitUntil([&flag] { return flag.load(); }, milliseconds(500)));
  client_->timeliness_failure_limit.store(2.0);
  EXPECT_TRUE(WaitUntil([&flag] { return !flag.load(); }, milliseconds(500)));

  // A counter that falls gives a huge unsigned growth until it leaves the window.
  sim_->SetTimelinessFailures(5);
  // The counter falls from 1022 to 5, so the unsigned difference wraps to a huge value. The flag
  // holds until that sample leaves the window.
  EXPECT_TRUE(WaitUntil([&flag] { return flag.load(); }, milliseconds(500)));
  EXPECT_TRUE(WaitUntil([&flag] { return !flag.load(); }, milliseconds(1500)));
}

TEST_F(ClientConnection, RealtimeStatesReachTheSnapshot) {
  auto& rt = *client_->rt_states_sub;
  struct Case {
    tal::ExtCtrlMode mode;
    const char* name;
  };
  // Each mode is set on the simulator, the test waits until the snapshot reports it, and then it
  // checks the name. The value 200 is none of the listed modes, so its name comes back as
  // "UNKNOWN".
  for (const Case c : {Case{tal::ExtCtrlMode::NRT_PLAN_EXECUTION, "NRT_PLAN_EXECUTION"},
                       Case{tal::ExtCtrlMode::AUTO_RECOVERY, "AUTO_RECOVERY"},
                       Case{static_cast<tal::ExtCtrlMode>(200), "UNKNOWN"}}) {
    sim_->SetMode(c.mode);
    ASSERT_TRUE(WaitUntil([&] { return rt.CurrExtCtrlMode() == c.mode; }, milliseconds(1000)));
    EXPECT_EQ(tal::ExtCtrlModeName(rt.CurrExtCtrlMode()), c.name);
  }
  sim_->SetMode(tal::ExtCtrlMode::IDLE);
  sim_->EditRealtime([](zmt_msgs::msg::RealtimeStates& s) {
    s.system_status.program_running = true;
    s.gripper_states = {0.04F, 12.5F, true};
  });
  // Waiting on program_running shows that this edited sample has arrived before the gripper fields
  // are read.
  ASSERT_TRUE(WaitUntil([&] { return rt.ProgramRunning(); }, milliseconds(1000)));
  const zmt::GripperStates gripper = rt.GripperStates();
  // The width is compared as a float because it travels as 0.04F, and that value widened to a
  // double does not equal 0.04.
  EXPECT_FLOAT_EQ(static_cast<float>(gripper.width), 0.04F);
  EXPECT_EQ(gripper.force, 12.5);
  EXPECT_TRUE(gripper.is_moving);
  // A counter that keeps rising over 100 ms shows that samples keep arriving, not just the one
  // edit.
  const std::uint64_t before = rt.sample_counter.load();
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_GT(rt.sample_counter.load(), before);
  // The whole realtime sample is reset to its defaults, so later tests see no running program and
  // no gripper values.
  sim_->EditRealtime([](zmt_msgs::msg::RealtimeStates& s) { s = {}; });
}

TEST_F(ClientConnection, ModeFollowsAnAcceptedSwitch) {
  // An accepted switch shows up in the realtime snapshot, while mode 13 is refused with FAULT. The
  // test ends in IDLE so that later tests start from it.
  ASSERT_EQ(client_->operations_rpc->SwitchCtrlMode(tal::ExtCtrlMode::NRT_JOINT_POSITION).code, OK);
  EXPECT_TRUE(WaitUntil([] { return client_->rt_states_sub->CurrExtCtrlMode() == tal::ExtCtrlMode::NRT_JOINT_POSITION; },
                        milliseconds(1000)));
  EXPECT_EQ(client_->operations_rpc->SwitchCtrlMode(static_cast<tal::ExtCtrlMode>(13)).code, FAULT);
  ASSERT_EQ(client_->operations_rpc->SwitchCtrlMode(tal::ExtCtrlMode::IDLE).code, OK);
}

// ---------------------------------------------------------------------------
// Stream snapshot. Each case edits the published sample, waits until the
// client holds it, and restores the default afterwards.

class StreamSample : public ClientConnection {
 protected:
  void SetUp() override {
    ClientConnection::SetUp();
    // The simulator's current stream sample is copied before any case edits it, and TearDown
    // writes it back.
    sim_->EditStream([this](auto& s) { saved_ = s; });
  }
  void TearDown() override {
    sim_->EditStream([this](auto& s) { s = saved_; });
  }
  // Publishes `change` of the sample, marked by a system state of its own.
  void Publish(std::uint16_t mark, const std::function<void(talvor_qbx_msgs::msg::AllBasicStreamData&)>& change) {
    // The mark is written after `change`, so a change cannot overwrite it. Seeing the mark in
    // GetSystemState proves that the edited sample has reached the client.
    sim_->EditStream([&](auto& s) {
      change(s);
      s.system_status.system_state = mark;
    });
    ASSERT_TRUE(WaitUntil([mark] { return client_->data_stream->GetSystemState() == mark; }, milliseconds(1000)));
    // The log is cleared after the wait, so only lines caused by reads that follow Publish remain.
    CapturedLog::Get().Clear();
  }
  talvor_qbx_msgs::msg::AllBasicStreamData saved_;
};

TEST_F(StreamSample, DefaultControllerIsAHealthySevenJointArm) {
  // These are the values of the untouched simulator sample: one joint group, 3, with seven joint
  // positions, tcp_pose[3] equal to 1.0, and a positive timestamp.
  auto& stream = *client_->data_stream;
  EXPECT_EQ(stream.GetSystemState(), 4);
  EXPECT_EQ(stream.SafetyBoardState(), 12);
  EXPECT_FALSE(stream.SafetyInputs()[7]);
  EXPECT_EQ(stream.GetJointGroups(), std::vector<int>{3});
  const auto states = stream.GetRobotStates();
  ASSERT_EQ(states.count(3), 1U);
  EXPECT_EQ(states.at(3).q.size(), 7U);
  EXPECT_EQ(states.at(3).tcp_pose[3], 1.0);
  EXPECT_GT(states.at(3).timestamp.first, 0);
}

TEST_F(StreamSample, ValuesAndWorldWrenchOfOneGroup) {
  Publish(7, [](auto& s) {
    s.system_status.safety_state = -3;
    s.system_status.safety_inputs[5] = true;
    s.system_status.digital_inputs[23] = true;
    // A half turn about z negates the x and y axes. So the local force x of 1 becomes world
    // tcp_wrench[0] = -1, and the local torque y of 1 becomes tcp_wrench[4] = -1. These results of
    // -1 show that the quaternion's length of 2 does not scale them.
    s.cartesian_data[0].tcp_pose = {0, 0, 0, 0, 0, 0, 2};  // half a turn about z, twice unit length
    s.cartesian_data[0].tcp_wrench_local = {1, 0, 0, 0, 1, 0};
    s.joint_data[0].link_contact_force = {1, 2, 3};
  });
  auto& stream = *client_->data_stream;
  EXPECT_EQ(stream.SafetyBoardState(), -3);
  EXPECT_TRUE(stream.SafetyInputs()[5]);
  EXPECT_TRUE(stream.GetDigitalInput()[23]);
  const auto states = stream.GetRobotStates();
  ASSERT_EQ(states.count(3), 1U);
  EXPECT_NEAR(states.at(3).tcp_wrench[0], -1.0, 1e-12);
  EXPECT_NEAR(states.at(3).tcp_wrench[4], -1.0, 1e-12);
  // Contact forces come back keyed by joint group, here group 3.
  EXPECT_EQ(stream.GetMultiContactForces().at(3), (std::vector<float>{1, 2, 3}));
}

// The name only labels the case in gtest output. `change` goes to Publish, `lines` are the
// expected error lines in order, and groups_empty is what GetJointGroups().empty() should return
// afterwards.
struct MalformedCase {
  const char* name;
  std::function<void(talvor_qbx_msgs::msg::AllBasicStreamData&)> change;
  std::vector<std::string> lines;  // error lines of one GetRobotStates call
  bool groups_empty;
};

// gtest finds PrintTo by argument-dependent lookup, so a failing case prints its name instead of
// its raw bytes.
void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.name; }

class MalformedSample : public StreamSample, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedSample, GivesAnEmptyResultAndItsErrorLines) {
  const MalformedCase& c = GetParam();
  // The static counter carries over between the parameter instances, giving marks 101, 102 and so
  // on. Each case's mark therefore differs from the sample already held, and Publish waits for the
  // new sample instead of matching an old one.
  static std::uint16_t mark = 100;  // every case's sample marked apart
  Publish(++mark, c.change);
  EXPECT_TRUE(client_->data_stream->GetRobotStates().empty());
  std::vector<std::string> errors;
  // Only error lines after Publish's clear are collected, which means those written by the
  // GetRobotStates call above.
  for (const auto& line : CapturedLog::Get().Lines()) {
    if (line.first == spdlog::level::err) {
      errors.push_back(line.second);
    }
  }
  EXPECT_EQ(errors, c.lines);
  // Groups {2, 3} are still listed even though the states are rejected. Group 5 is dropped as
  // invalid, which leaves no groups, matching the "expected number of joint groups is 0" line.
  EXPECT_EQ(client_->data_stream->GetJointGroups().empty(), c.groups_empty);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MalformedSample,
    ::testing::Values(
        MalformedCase{"two groups, one Cartesian entry",
                      [](auto& s) {
                        // The sample now has two joint groups and two joint_data entries, but
                        // still only one cartesian_data entry.
                        s.joint_groups = {2, 3};
                        s.joint_data.push_back(s.joint_data[0]);
                      },
                      {"[talvor::zmt::Robot] The received data has mismatched sizes: joint_data size is 2, "
                       "cartesian_data size is 1, expected number of joint groups is 2"},
                      false},
        MalformedCase{"group 5",
                      [](auto& s) { s.joint_groups = {5}; },
                      {"[talvor::zmt::Robot] The received data contains invalid joint group index [5]",
                       "[talvor::zmt::Robot] The received data has mismatched sizes: joint_data size is 1, "
                       "cartesian_data size is 1, expected number of joint groups is 0"},
                      true}));

// The joint vectors are handed out at the lengths the sample gives them,
// whatever the robot's joint count, and reading them logs nothing.
TEST_F(StreamSample, JointVectorsKeepTheLengthsOfTheSample) {
  // Each joint vector gets a different length: 9, 3, 0 and 1. Torque is left untouched, so it
  // keeps the default seven entries checked at the end.
  Publish(90, [](auto& s) {
    auto& joints = s.joint_data[0];
    joints.link_position.resize(9, 0.25F);
    joints.motor_velocity.resize(3);
    joints.torque_des.clear();
    joints.temperature.resize(1, 30.0F);
  });
  const auto states = client_->data_stream->GetRobotStates();
  ASSERT_EQ(states.count(3), 1U);
  const auto& s = states.at(3);
  EXPECT_EQ(s.q.size(), 9U);
  EXPECT_EQ(s.q[8], 0.25);
  EXPECT_EQ(s.dtheta.size(), 3U);
  EXPECT_TRUE(s.tau_des.empty());
  EXPECT_EQ(s.temperature, std::vector<double>{30.0});
  EXPECT_EQ(s.tau.size(), 7U);
  // Any error line fails the test and prints that line.
  for (const auto& line : CapturedLog::Get().Lines()) EXPECT_NE(line.first, spdlog::level::err) << line.second;
}

// ---------------------------------------------------------------------------
// Motion commands.

TEST_F(ClientConnection, MotionCommandsArriveAsPublished) {
  auto& pub = *client_->motion_commands_pub;
  zmt_msgs::msg::JointCommands joint;
  joint.tau_d = {1, 2, 3, 4, 5, 6, 7};
  zmt_msgs::msg::CartesianCommands cartesian;
  cartesian.pose_d = {0.5F, 0, 0.5F, 1, 0, 0, 0};
  // The Cartesian commands carry sequence number 4 and the joint commands 5. The published
  // sequence_num of 5 shows that the later call's number is the one sent.
  pub.SetCartesianCommands({cartesian}, {3}, 4);
  pub.SetJointCommands({joint}, {3}, 5);
  ASSERT_EQ(pub.Publish().code, OK);
  ASSERT_EQ(pub.Publish().code, OK);
  // After Clear, the third publish sends a default-constructed MotionCommands.
  pub.Clear();
  ASSERT_EQ(pub.Publish().code, OK);
  // The test waits for at least three samples and then asserts exactly three, so any extra publish
  // would fail it.
  ASSERT_TRUE(WaitUntil([] { return sim_->MotionSamples().size() >= 3; }, milliseconds(2000)));
  const auto samples = sim_->MotionSamples();
  ASSERT_EQ(samples.size(), 3U);
  const auto& first = samples[0].commands;
  EXPECT_EQ(first.sequence_num, 5U);
  EXPECT_EQ(first.joint_groups, std::vector<std::uint16_t>{3});
  ASSERT_EQ(first.joint_commands.size(), 1U);
  ASSERT_EQ(first.cartesian_commands.size(), 1U);
  EXPECT_EQ(first.joint_commands[0].tau_d, joint.tau_d);
  EXPECT_EQ(first.cartesian_commands[0].pose_d, cartesian.pose_d);
  EXPECT_TRUE(samples[1].commands == first);
  EXPECT_TRUE(samples[2].commands == zmt_msgs::msg::MotionCommands());
}

// ---------------------------------------------------------------------------
// Event log.

TEST_F(ClientConnection, EventsAreKeptAndLoggedAtTheirLevel) {
  auto& log_event = *client_->log_event;
  {
    // The listener's list is shared with its callback, so the test clears and copies it only while
    // holding events_mutex.
    std::lock_guard<std::mutex> lock(log_event.events_mutex);
    log_event.events.clear();
  }
  struct Case {
    std::uint16_t level;
    std::int32_t id;
    std::string description;
  };
  // Levels map to log levels as 1 info, 2 warn, 3 err and 4 critical, while levels 0 and 7 are
  // kept but not logged. Control characters are escaped only in the log line: ESC becomes \x1B,
  // the newline becomes \n, and the braces stay literal. The stored description stays exactly as
  // sent.
  const Case cases[] = {{3, 42, "Joint 3 over{}temperature\x1b[31m\n"},
                        {0, 1, "quiet"},
                        {7, 2, "odd"},
                        {1, 3, "info"},
                        {2, 4, "warn"},
                        {4, 5, "crit"},
                        // a raw CSI byte, the same as a character, a right-to-left override, a
                        // literal backslash escape
                        {2, 6, "\x9b" "2J \xc2\x9b" "2J \xe2\x80\xae" "txt \\x1B"}};
  for (const Case& c : cases) {
    talvor_qbx_msgs::msg::EventLog event;
    event.level = c.level;
    event.id = c.id;
    event.description = c.description;
    event.recommended_actions = "cool down";
    ASSERT_TRUE(sim_->PublishEvent(event));
  }
  ASSERT_TRUE(WaitUntil(
      [&log_event, &cases] {
        std::lock_guard<std::mutex> lock(log_event.events_mutex);
        return log_event.events.size() == std::size(cases);
      },
      milliseconds(3000)));
  std::vector<zmt::RobotEvent> events;
  {
    std::lock_guard<std::mutex> lock(log_event.events_mutex);
    events = log_event.events;
  }
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].id, cases[i].id);
    EXPECT_EQ(events[i].description, cases[i].description);
    EXPECT_EQ(static_cast<int>(events[i].level), cases[i].level);
    EXPECT_EQ(events[i].recommended_actions, "cool down");
  }
  // Timestamps do not decrease from the first event to the last.
  EXPECT_LE(events[0].timestamp, events[6].timestamp);
  auto& log = CapturedLog::Get();
  EXPECT_EQ(log.Count(spdlog::level::err, "[Event Log] [42] Joint 3 over{}temperature\\x1B[31m\\n"), 1U);
  EXPECT_EQ(log.Count(spdlog::level::info, "[Event Log] [3] info"), 1U);
  EXPECT_EQ(log.Count(spdlog::level::warn, "[Event Log] [4] warn"), 1U);
  EXPECT_EQ(log.Count(spdlog::level::critical, "[Event Log] [5] crit"), 1U);
  EXPECT_EQ(log.Count(spdlog::level::warn, "[Event Log] [6] \\x9B2J \\u009B2J \\u202Etxt \\\\x1B"), 1U);
  for (const auto& line : log.Lines()) {
    EXPECT_EQ(line.second.find("quiet"), std::string::npos);
    EXPECT_EQ(line.second.find("odd"), std::string::npos);
  }
}

TEST_F(ClientConnection, EventListKeepsTheNewestThousand) {
  // Fed through the listener's own callback: the list's bound, not the wire.
  zmt_impl::QBXLogEvent log_event;
  // Each call appends the current message, so 1005 calls leave kMaxKeptEvents entries. Dropping
  // the oldest five (1005 - 1000) leaves ids 5 through 1004.
  for (std::int32_t i = 0; i < 1005; ++i) {
    log_event.message.id = i;
    log_event.SubCallback();
  }
  ASSERT_EQ(log_event.events.size(), zmt_impl::kMaxKeptEvents);
  EXPECT_EQ(log_event.events.front().id, 5);
  EXPECT_EQ(log_event.events.back().id, 1004);
}

}  // namespace
}  // namespace talvor::client_test
