// Robot status queries against controller states scripted for each case:
// one controller and one connected robot serve the whole program.

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/api/sim_robot.hpp"
#include "zmt/constants.hpp"
#include "zmt/robot.hpp"

namespace {

using talvor::sim::SimController;
using talvor::test_support::EditStreamAndWait;
using talvor::test_support::WaitUntil;
using talvor::zmt::JointGroup;
using talvor::zmt::Mode;
using talvor::zmt::OperationalStatus;
using talvor::zmt::Robot;
using Stream = talvor_qbx_msgs::msg::AllBasicStreamData;

// One simulated controller and one connected robot serve every test. Each test publishes a variant
// of the sample captured at start and reads the robot's view of it.
class RobotStatus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // release() hands ownership to the raw pointers that TearDownTestSuite deletes.
    sim_ = talvor::test_support::StartSim("Arvel4-301").release();
    robot_ = talvor::test_support::ConnectRobot("Arvel4-301").release();
    // The stream as it stood at start becomes the normal sample that every Publish begins from.
    sim_->EditStream([](Stream& s) { healthy_ = s; });
  }
  static void TearDownTestSuite() {
    // The robot is deleted before the controller it is connected to.
    delete robot_;
    delete sim_;
  }
  // The healthy sample with `change` applied; waits until the robot has it.
  static void Publish(const std::function<void(Stream&)>& change) {
    // Each call starts from healthy_, so changes never build up across calls, and nullptr
    // publishes the normal sample unchanged. The ASSERT fails the current test if the robot never
    // sees the edit.
    ASSERT_TRUE(EditStreamAndWait(*sim_, *robot_, [&](Stream& s) {
      s = healthy_;
      if (change) change(s);
    }));
  }
  static void SetMode(int mode) {
    sim_->SetMode(static_cast<tal::ExtCtrlMode>(mode));
    // The mode reads back as the number, or UNKNOWN from 13 on.
    const Mode expected = mode < 13 ? static_cast<Mode>(mode) : Mode::UNKNOWN;
    // The mode arrives asynchronously, so the test waits until the robot reports the expected
    // value.
    ASSERT_TRUE(WaitUntil([&] { return robot_->mode() == expected; }));
  }

  static SimController* sim_;
  static Robot* robot_;
  // Set once in SetUpTestSuite and only read after that.
  static Stream healthy_;
};

SimController* RobotStatus::sim_ = nullptr;
Robot* RobotStatus::robot_ = nullptr;
Stream RobotStatus::healthy_;

struct StatusCase {
  int board;         // safety-board state S
  int system;        // system state Y
  bool estop;        // safety input 7 (engaged)
  OperationalStatus status;
  // Expected value of fault(), which the table sets from the system state alone.
  bool fault;
};

TEST_F(RobotStatus, OperationalStatusFollowsSafetyBoardAndSystemState) {
  using S = OperationalStatus;
  // Per the table, 12 and 136 behave alike, and board 10 gives IN_REDUCED_STATE for any system
  // state. fault() is true only for system states 13 to 15, even on board 40.
  const StatusCase cases[] = {
      {12, 4, false, S::READY, false},        {136, 4, false, S::READY, false},
      {12, 5, false, S::READY, false},        {12, 2, false, S::IN_MANUAL_MODE, false},
      {12, 3, false, S::IN_AUTO_MODE, false}, {12, 6, false, S::IN_MANUAL_MODE, false},
      {12, 7, false, S::IN_AUTO_MODE, false}, {12, 8, false, S::UNKNOWN, false},
      {12, 9, false, S::IN_MANUAL_MODE, false}, {136, 10, false, S::IN_AUTO_MODE, false},
      {12, 11, false, S::IN_MANUAL_MODE, false}, {12, 12, false, S::IN_AUTO_MODE, false},
      {12, 13, false, S::MINOR_FAULT, true},  {12, 14, false, S::MINOR_FAULT, true},
      {136, 15, false, S::MINOR_FAULT, true}, {12, 0, false, S::UNKNOWN, false},
      {12, 1, false, S::UNKNOWN, false},      {12, 16, false, S::UNKNOWN, false},
      {0, 4, false, S::BOOTING, false},       {9, 4, false, S::IN_RECOVERY_STATE, false},
      {10, 3, false, S::IN_REDUCED_STATE, false}, {10, 13, false, S::IN_REDUCED_STATE, true},
      {24, 4, false, S::RELEASING_BRAKE, false}, {40, 4, false, S::CRITICAL_FAULT, false},
      {40, 14, false, S::CRITICAL_FAULT, true}, {72, 4, true, S::ESTOP_NOT_RELEASED, false},
      {72, 4, false, S::NOT_ENABLED, false},  {-1, 4, false, S::UNKNOWN, false},
      {8, 4, false, S::UNKNOWN, false},       {14, 4, false, S::UNKNOWN, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("board " + std::to_string(c.board) + ", system " + std::to_string(c.system));
    Publish([&](Stream& s) {
      s.system_status.safety_state = static_cast<std::int16_t>(c.board);
      s.system_status.system_state = static_cast<std::uint16_t>(c.system);
      // On board 72, this input decides between ESTOP_NOT_RELEASED and NOT_ENABLED.
      s.system_status.safety_inputs[7] = c.estop;
    });
    EXPECT_EQ(robot_->operational_status(), c.status);
    // Only READY and IN_REDUCED_STATE count as operational.
    EXPECT_EQ(robot_->operational(), c.status == S::READY || c.status == S::IN_REDUCED_STATE);
    EXPECT_EQ(robot_->fault(), c.fault);
    EXPECT_EQ(robot_->reduced(), c.board == 10);
    EXPECT_EQ(robot_->recovery(), c.board == 9);
    EXPECT_EQ(robot_->estop_released(), !c.estop);
  }
}

TEST_F(RobotStatus, SafetyAndDigitalInputsReadByIndex) {
  Publish([](Stream& s) {
    // Safety input 5 reads as the enabling button; estop_released stays true because input 7 is
    // unset.
    s.system_status.safety_inputs[5] = true;
    s.system_status.digital_inputs[0] = true;
    s.system_status.digital_inputs[5] = true;
    s.system_status.digital_inputs[23] = true;
  });
  EXPECT_TRUE(robot_->enabling_button_pressed());
  EXPECT_TRUE(robot_->estop_released());
  // The 24 digital inputs come back by index, with only 0, 5 and 23 set.
  std::array<bool, 24> expected{};
  expected[0] = expected[5] = expected[23] = true;
  EXPECT_EQ(robot_->digital_inputs(), expected);
  // The normal sample sets none of them, so both readings clear again.
  Publish(nullptr);
  EXPECT_FALSE(robot_->enabling_button_pressed());
  EXPECT_EQ(robot_->digital_inputs(), (std::array<bool, 24>{}));
}

struct MotionCase {
  const char* name;
  std::vector<std::uint16_t> groups;
  std::vector<std::vector<float>> dtheta;  // per group
  std::map<JointGroup, bool> stopped;
  bool all_stopped;
};

// A joint counts as still while the absolute value of its motor velocity is at most 0.017. A group
// is stopped when all its joints are still, and all_stopped needs every group stopped.
TEST_F(RobotStatus, StoppedWhenNoMotorVelocityExceedsTheThreshold) {
  const std::vector<float> still(7, 0.0F);
  // Returns the still vector with only joint i set to v.
  auto with = [&](std::size_t i, float v) {
    auto d = still;
    d[i] = v;
    return d;
  };
  const MotionCase cases[] = {
      {"standing still", {3}, {still}, {{JointGroup::ARM_1, true}}, true},
      // 0.017 travels as a float, whose nearest value lies just above 0.017:
      // the largest float not above it is the fastest still joint.
      {"at the threshold", {3}, {std::vector<float>(7, -std::nextafter(0.017F, 0.0F))}, {{JointGroup::ARM_1, true}},
       true},
      {"just above", {3}, {with(2, 0.0171F)}, {{JointGroup::ARM_1, false}}, false},
      {"just above, negative", {3}, {with(6, -0.0171F)}, {{JointGroup::ARM_1, false}}, false},
      // A velocity that is not a number cannot show a joint at rest.
      {"NaN", {3}, {with(4, std::numeric_limits<float>::quiet_NaN())}, {{JointGroup::ARM_1, false}}, false},
      {"infinite", {3}, {with(1, -std::numeric_limits<float>::infinity())}, {{JointGroup::ARM_1, false}}, false},
      {"fewer velocities than joints", {3}, {{0.0F, 0.0F}}, {{JointGroup::ARM_1, true}}, true},
      {"no velocity at all", {3}, {{}}, {{JointGroup::ARM_1, true}}, true},
      {"one of two arms moving", {3, 4}, {still, with(0, 1.0F)},
       {{JointGroup::ARM_1, true}, {JointGroup::ARM_2, false}}, false},
      {"no group", {}, {}, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Publish([&](Stream& s) {
      // Both first entries are copied before any assign, because with no groups the vectors become
      // empty.
      const auto joints = s.joint_data.at(0);
      const auto cartesian = s.cartesian_data.at(0);
      s.joint_groups = c.groups;
      s.joint_data.assign(c.groups.size(), joints);
      s.cartesian_data.assign(c.groups.size(), cartesian);
      for (std::size_t g = 0; g < c.groups.size(); ++g) s.joint_data[g].motor_velocity = c.dtheta[g];
    });
    EXPECT_EQ(robot_->stopped(), c.stopped);
    EXPECT_EQ(robot_->all_stopped(), c.all_stopped);
    std::vector<JointGroup> groups;
    // groups() is expected in ascending group order, which is the key order of the map.
    for (const auto& entry : c.stopped) groups.push_back(entry.first);
    EXPECT_EQ(robot_->groups(), groups);
    // states() holds one entry per reported group.
    EXPECT_EQ(robot_->states().size(), c.groups.size());
  }
}

TEST_F(RobotStatus, StatesCarryTheSampleOfEachGroup) {
  // These floats are exact in double, so q can be compared exactly.
  Publish([](Stream& s) { s.joint_data[0].link_position = {0.5F, -0.25F, 0, 0, 0, 0, 1.5F}; });
  const auto states = robot_->states();
  ASSERT_EQ(states.count(JointGroup::ARM_1), 1u);
  const auto& arm = states.at(JointGroup::ARM_1);
  EXPECT_GT(arm.timestamp.first, 1700000000);  // the controller's clock
  EXPECT_EQ(arm.q, (std::vector<double>{0.5, -0.25, 0, 0, 0, 0, 1.5}));
  // Every torque value is 0.5 in the normal sample.
  EXPECT_EQ(arm.tau, std::vector<double>(7, 0.5));
}

TEST_F(RobotStatus, ModeIsTheControllerNumberBelowThirteen) {
  // 13 and 200 read as UNKNOWN. The loop ends on 0 and then 1, so the robot is left in mode 1 for
  // later tests.
  for (const int mode : {1, 7, 11, 12, 13, 200, 0, 1}) {
    SCOPED_TRACE(mode);
    SetMode(mode);
  }
  EXPECT_EQ(static_cast<int>(robot_->mode()), 1);
}

TEST_F(RobotStatus, BusyWhileAProgramRuns) {
  // busy() follows the realtime program_running flag, which arrives asynchronously, hence the
  // waits.
  sim_->EditRealtime([](zmt_msgs::msg::RealtimeStates& s) { s.system_status.program_running = true; });
  EXPECT_TRUE(WaitUntil([] { return robot_->busy(); }));
  sim_->EditRealtime([](zmt_msgs::msg::RealtimeStates& s) { s.system_status.program_running = false; });
  EXPECT_TRUE(WaitUntil([] { return !robot_->busy(); }));
}

TEST_F(RobotStatus, EventLogKeepsEveryEventInArrivalOrder) {
  // The log is kept across tests, so the new events are found from the earlier size onward.
  const auto before = robot_->event_log().size();
  talvor_qbx_msgs::msg::EventLog event;
  // Level 3 reads back as ERROR.
  event.level = 3;
  event.id = 42;
  event.description = "D";
  event.recommended_actions = "Reboot";
  ASSERT_TRUE(sim_->PublishEvent(event));
  // An unnamed level such as 7 keeps its number.
  event.level = 7;
  event.id = 43;
  ASSERT_TRUE(sim_->PublishEvent(event));
  ASSERT_TRUE(WaitUntil([&] { return robot_->event_log().size() == before + 2; }));
  const auto log = robot_->event_log();
  EXPECT_EQ(log[before].id, 42);
  EXPECT_EQ(log[before].level, talvor::zmt::RobotEvent::ERROR);
  EXPECT_EQ(log[before].description, "D");
  EXPECT_EQ(log[before].recommended_actions, "Reboot");
  EXPECT_EQ(log[before + 1].id, 43);
  EXPECT_EQ(static_cast<int>(log[before + 1].level), 7);
  // Events are kept in arrival order, with timestamps that do not decrease.
  EXPECT_LE(log[before].timestamp, log[before + 1].timestamp);
}

TEST_F(RobotStatus, ConnectedWhileStatesArrive) {
  // The stream is still arriving, so the robot reports itself connected and below its timeliness
  // failure limit.
  EXPECT_TRUE(robot_->connected());
  EXPECT_FALSE(robot_->reached_timeliness_failure_limit());
}

}  // namespace
