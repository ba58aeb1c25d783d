// Motion commands, motion settings and digital outputs against the
// simulated controller: each refusal in its order (operational status,
// control mode, sizes, values), nothing sent after a refusal, the samples
// and requests as the controller received them, and the sequence numbers
// across mode switches. One full and one lite robot serve the whole program.

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "client/procedure_id.hpp"
#include "tests/api/robot_station.hpp"
#include "tests/support/captured_log.hpp"
#include "zmt/robot.hpp"

namespace {

using talvor::test_support::CapturedLog;
using talvor::test_support::ExpectThrow;
using talvor::test_support::ImplOf;
using talvor::test_support::ProceduresOf;
using talvor::test_support::Station;
using talvor::test_support::Stream;
using talvor::test_support::WaitUntil;
using talvor::zmt::CoordType;
using talvor::zmt::JointGroup;
using talvor::zmt::Mode;
using talvor::zmt::NrtCartesianCmd;
using talvor::zmt::NrtJointPositionCmd;
using talvor::zmt::Robot;
using talvor::zmt::RtCartesianCmd;
using talvor::zmt::RtJointPositionCmd;
using talvor::zmt::RtJointTorqueCmd;
using Samples = std::vector<talvor::sim::RecordedMotion>;
using Floats = std::vector<float>;
namespace id = talvor::zmt_impl;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::size_t kDoF = 7;
const std::vector<double> kJoints(kDoF, 0.25);

class RobotMotion : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so both robots and their simulated controllers stay up across
  // every test. The raw pointers are owned here and freed in TearDownTestSuite.
  static void SetUpTestSuite() {
    CapturedLog::Get();  // the logger is set up before any robot's threads log
    // One after the other: the middleware's first participants of a process
    // read its profile files, which is not safe from two threads at once.
    full_ = new Station("Arvel4-1101", kDoF, false);
    lite_ = new Station("Arvel4-1102", kDoF, true);
  }
  // Deletes both stations after the last test. Nothing else frees them, and SetUp and the helpers
  // dereference them without a null check.
  static void TearDownTestSuite() {
    delete full_;
    delete lite_;
  }
  // Puts the full robot back to a known state before each test: scripted refusals are dropped, the
  // stream is republished without an edit, and the mode returns to IDLE. The lite station is never
  // reset, because the tests only use it to check that commands are refused.
  void SetUp() override {
    full_->sim->ClearScripts();
    full_->Publish(nullptr);
    full_->SetMode(Mode::IDLE);
  }
  // Both accessors go to the full station. Tests reach the lite robot only through lite_ directly.
  static Robot& robot() { return *full_->robot; }
  static talvor::sim::SimController& sim() { return *full_->sim; }

  // Switches through the Robot (resetting its sequence numbers); records cleared.
  static void Switch(Mode mode) {
    // Switching through the Robot, and not through the station, matters: only this path resets the
    // Robot's own sequence counter. The later checks for sequence number 1 and 0 depend on that
    // reset.
    robot().SwitchMode(mode);
    // A fatal failure here returns only from this helper, and the calling test keeps running. The
    // records are cleared only after the mode is seen, so samples from before the switch never
    // count against the caller.
    ASSERT_TRUE(WaitUntil([mode] { return robot().mode() == mode; }));
    sim().ClearRecords();
  }
  // The samples the controller received once it has `count` of them.
  static Samples Received(std::size_t count) {
    // The wait is a non-fatal expectation, and the samples present are returned even when it times
    // out. The caller's own size checks then show how many actually arrived.
    EXPECT_TRUE(WaitUntil([count] { return sim().MotionSamples().size() >= count; }));
    return sim().MotionSamples();
  }
  // Whether the controller receives no sample within a short wait.
  static bool NothingPublished() {
    // Returns true only when the 100 ms wait for any sample runs out. The answer is only
    // meaningful when the records were cleared beforehand, as Switch does.
    return !WaitUntil([] { return !sim().MotionSamples().empty(); }, std::chrono::milliseconds(100));
  }

  static Station* full_;
  static Station* lite_;
};

Station* RobotMotion::full_ = nullptr;
Station* RobotMotion::lite_ = nullptr;

// Narrows each value to float so expected vectors can be compared exactly with what the controller
// received. For example, 0.1 becomes 0.1F on both sides of the comparison.
Floats F(std::initializer_list<double> values) {
  Floats out;
  for (const double v : values) out.push_back(static_cast<float>(v));
  return out;
}
// Same as the initializer-list overload, for vectors already built such as kJoints or a model's
// limits.
Floats F(const std::vector<double>& values) {
  Floats out;
  for (const double v : values) out.push_back(static_cast<float>(v));
  return out;
}

// Four vectors of seven values of 0.25. The value tests name them q_d, dq_d, dq_max and ddq_max in
// that order, and all of them pass validation.
NrtJointPositionCmd NrtJoints() { return {kJoints, kJoints, kJoints, kJoints}; }
// Three vectors of seven values of 0.25, named q_d, dq_d and ddq_d by the refusal texts below.
RtJointPositionCmd RtJoints() { return {kJoints, kJoints, kJoints}; }

// ---- Motion commands

struct MotionCase {
  // Used both for SCOPED_TRACE and for building the expected "[talvor::zmt::Robot::<method>] "
  // prefix, so it must match the method name exactly.
  const char* method;
  Mode mode;                                // an applicable mode
  std::function<void(Robot&)> call;         // a valid call for ARM_1
};

const std::vector<MotionCase>& MotionCases() {
  // Built once on first use; every test that loops over the cases shares the same lambdas.
  static const std::vector<MotionCase> cases = {
      {"StreamJointTorque", Mode::RT_JOINT_TORQUE,
       [](Robot& r) { r.StreamJointTorque({{JointGroup::ARM_1, {kJoints, true, true}}}); }},
      {"StreamJointPosition", Mode::RT_JOINT_POSITION,
       [](Robot& r) { r.StreamJointPosition({{JointGroup::ARM_1, RtJoints()}}); }},
      {"SendJointPosition", Mode::NRT_JOINT_POSITION,
       [](Robot& r) { r.SendJointPosition({{JointGroup::ARM_1, NrtJoints()}}); }},
      {"StreamCartesianMotionForce", Mode::RT_CARTESIAN_MOTION_FORCE,
       [](Robot& r) { r.StreamCartesianMotionForce({{JointGroup::ARM_1, RtCartesianCmd{}}}); }},
      {"SendCartesianMotionForce", Mode::NRT_CARTESIAN_MOTION_FORCE,
       [](Robot& r) { r.SendCartesianMotionForce({{JointGroup::ARM_1, NrtCartesianCmd{}}}); }},
  };
  return cases;
}

// For each command, checks the order of its refusals. Being non-operational is reported even in an
// applicable mode, the mode is checked next, the lite robot refuses regardless, and only then does
// a valid call get through.
TEST_F(RobotMotion, EveryCommandRefusesNotOperationalThenModeAndLiteIsNotExempt) {
  for (const auto& c : MotionCases()) {
    SCOPED_TRACE(c.method);
    const std::string prefix = std::string("[talvor::zmt::Robot::") + c.method + "] ";
    // The call made right after this expects runtime_error, which shows the status check comes
    // before the mode check, since the mode set next is an applicable one.
    full_->Publish([](Stream& s) { s.system_status.system_state = 3; });  // in auto mode
    full_->SetMode(c.mode);
    ExpectThrow([&] { c.call(robot()); }, typeid(std::runtime_error),
                prefix + "Robot is not operational: In regular Auto mode");
    full_->Publish([](Stream& s) { s.system_status.safety_state = 10; });  // reduced: operational
    full_->SetMode(Mode::IDLE);
    // The status is operational now, so the refusal moves on to the mode check and its type
    // changes to logic_error.
    ExpectThrow([&] { c.call(robot()); }, typeid(std::logic_error),
                prefix + "Robot is not in an applicable control mode");
    // A lite robot has no stream to tell its status from.
    ExpectThrow([&] { c.call(*lite_->robot); }, typeid(std::logic_error), prefix + "Not available in lite instance");
    // Covers all three refused calls for this case: neither controller may have received a sample.
    EXPECT_TRUE(NothingPublished());
    EXPECT_TRUE(lite_->sim->MotionSamples().empty());
    full_->SetMode(c.mode);
    c.call(robot());
    // Once status and mode allow it, the same call goes through, and it produces exactly one
    // sample.
    EXPECT_EQ(Received(1).size(), 1u);
  }
}

TEST_F(RobotMotion, JointTargetEntriesCarryTheLimitsAndNothingOfAnEarlierStream) {
  // Streams a position in one impedance mode first, to prove that the later non-real-time target
  // does not inherit anything the stream left behind.
  Switch(Mode::RT_JOINT_IMPEDANCE);
  robot().StreamJointPosition({{JointGroup::ARM_1, RtJoints()}});
  Switch(Mode::NRT_JOINT_IMPEDANCE);
  // 1e-15 is positive and above double epsilon (about 2.2e-16), so it passes the check that the
  // value is greater than 0. The value tests below show 1e-300 and half of epsilon being refused.
  robot().SendJointPosition({{JointGroup::ARM_1, {kJoints, kJoints, std::vector<double>(kDoF, 1e-15), std::vector<double>(kDoF, 3)}}});
  const auto last = Received(1).back().commands;
  // The switch reset the counter, so the one target sent afterwards is numbered 1, whatever the
  // earlier stream used.
  EXPECT_EQ(last.sequence_num, 1u);
  ASSERT_EQ(last.joint_commands.size(), 1u);
  const auto& e = last.joint_commands[0];
  EXPECT_EQ(e.q_d, F(kJoints));
  EXPECT_EQ(e.dq_d, F(kJoints));
  EXPECT_EQ(e.max_vel, Floats(kDoF, 1e-15F));
  EXPECT_EQ(e.max_acc, Floats(kDoF, 3.0F));
  // Both fields hold data only in the real-time stream, so being empty shows the stream's entry
  // was dropped.
  EXPECT_TRUE(e.tau_d.empty() && e.ddq_d.empty());
}

TEST_F(RobotMotion, StreamEntriesInAscendingGroupOrder) {
  Switch(Mode::RT_JOINT_TORQUE);
  // ARM_2 is passed first. The expected group list below is {3, 4}, and the settings test shows
  // ARM_1 going out as 3, so the entries are sent in ascending group order and not in the order
  // they were written.
  robot().StreamJointTorque({{JointGroup::ARM_2, {kJoints, false, true}}, {JointGroup::ARM_1, {kJoints, true, false}}});
  auto m = Received(1).back().commands;
  EXPECT_EQ(m.joint_groups, (std::vector<std::uint16_t>{3, 4}));
  ASSERT_EQ(m.joint_commands.size(), 2u);
  EXPECT_EQ(m.joint_commands[0].tau_d, F(kJoints));
  EXPECT_FALSE(m.joint_commands[0].disable_gravity_comp);
  EXPECT_TRUE(m.joint_commands[0].disable_soft_limit);
  EXPECT_TRUE(m.joint_commands[1].disable_gravity_comp);
  EXPECT_FALSE(m.joint_commands[1].disable_soft_limit);

  Switch(Mode::RT_JOINT_POSITION);
  robot().StreamJointPosition({{JointGroup::ARM_1, {kJoints, std::vector<double>(kDoF, 0.5), std::vector<double>(kDoF, -1)}}});
  m = Received(1).back().commands;
  ASSERT_EQ(m.joint_commands.size(), 1u);
  // A position stream fills tau_d with seven zeros rather than leaving it empty, and max_vel stays
  // empty because limits belong to the non-real-time target only.
  EXPECT_EQ(m.joint_commands[0].tau_d, Floats(kDoF, 0.0F));
  EXPECT_EQ(m.joint_commands[0].dq_d, Floats(kDoF, 0.5F));
  EXPECT_EQ(m.joint_commands[0].ddq_d, Floats(kDoF, -1.0F));
  EXPECT_TRUE(m.joint_commands[0].max_vel.empty());
}

TEST_F(RobotMotion, CartesianEntries) {
  // NRT_SUPER_PRIMITIVE also accepts SendCartesianMotionForce, so the mode check here is not
  // limited to NRT_CARTESIAN_MOTION_FORCE.
  Switch(Mode::NRT_SUPER_PRIMITIVE);
  NrtCartesianCmd target;
  target.pose_d = {0.1, 0.2, 0.3, 1, 0, 0, 0};
  target.wrench_d = {0, 0, 5, 0, 0, 0};
  robot().SendCartesianMotionForce({{JointGroup::ARM_1, target}});
  auto c = Received(1).back().commands.cartesian_commands.at(0);
  // The doubles were narrowed to float, so 0.1 is compared as 0.1F.
  EXPECT_EQ(c.pose_d, (std::array<float, 7>{0.1F, 0.2F, 0.3F, 1, 0, 0, 0}));
  EXPECT_EQ(c.wrench_d[2], 5.0F);
  EXPECT_EQ(c.acc_d, (std::array<float, 6>{}));
  // The maxima were never set on `target`, so these four values are what a default-built
  // NrtCartesianCmd sends.
  EXPECT_EQ((std::array<float, 4>{c.max_linear_vel, c.max_angular_vel, c.max_linear_acc, c.max_angular_acc}),
            (std::array<float, 4>{0.5F, 1.0F, 2.0F, 5.0F}));

  Switch(Mode::RT_CARTESIAN_MOTION_FORCE);
  RtCartesianCmd stream;
  stream.acc_d = {1, 2, 3, 4, 5, 6};
  robot().StreamCartesianMotionForce({{JointGroup::ARM_1, stream}});
  c = Received(1).back().commands.cartesian_commands.at(0);
  EXPECT_EQ(c.acc_d, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
  // A real-time Cartesian sample carries no maxima, so they arrive as 0 while acc_d carries the
  // streamed values.
  EXPECT_EQ(c.max_linear_vel, 0.0F);
}

struct ValueCase {
  const char* name;
  Mode mode;
  std::function<void(Robot&)> call;
  // Stored without the prefix, so one text can serve every case of the same refusal. The prefix is
  // built from `method` inside the loop.
  const char* text;  // after the prefix "[talvor::zmt::Robot::<method>] "
  const char* method;
};

TEST_F(RobotMotion, SizesThenValuesAreCheckedAndNothingIsPublished) {
  // One value longer than the robot's DoF, which is enough to trigger every size refusal.
  const std::vector<double> longer(kDoF + 1, 0.0);
  // Returns a valid target with only joint 3 of one field replaced. The field index follows the
  // order q_d, dq_d, dq_max, ddq_max, so nrt(3, 0) zeroes the fourth joint's ddq_max.
  auto nrt = [](int field, double value) {
    NrtJointPositionCmd c = NrtJoints();
    std::vector<double>* fields[] = {&c.q_d, &c.dq_d, &c.dq_max, &c.ddq_max};
    (*fields[field])[3] = value;
    return c;
  };
  // A Cartesian command with maximum `field` (linear and angular velocity,
  // linear and angular acceleration) set to `value`.
  auto cartesian_maximum = [](int field, double value) {
    // Captures `field` and `value` by copy, because the returned call runs long after
    // cartesian_maximum has returned.
    return [=](Robot& r) {
      NrtCartesianCmd c;
      double* maxima[] = {&c.max_linear_vel, &c.max_angular_vel, &c.max_linear_acc, &c.max_angular_acc};
      *maxima[field] = value;
      r.SendCartesianMotionForce({{JointGroup::ARM_1, c}});
    };
  };
  const char* kMaxima =
      "Input parameters [max_linear_vel, max_angular_vel, max_linear_acc, max_angular_acc] must be greater than 0";
  const std::vector<ValueCase> cases = {
      {"torque size", Mode::RT_JOINT_TORQUE, [&](Robot& r) { r.StreamJointTorque({{JointGroup::ARM_1, {longer}}}); },
       "Size of input vector [tau_d] does not match robot DoF", "StreamJointTorque"},
      {"torque NaN", Mode::RT_JOINT_TORQUE,
       [&](Robot& r) { r.StreamJointTorque({{JointGroup::ARM_1, {std::vector<double>(kDoF, kNaN)}}}); },
       "Input parameter [tau_d] contains value outside the valid range", "StreamJointTorque"},
      {"size of the second group's q_d", Mode::RT_JOINT_POSITION,
       [&](Robot& r) {
         // The first group is valid, but the second group's q_d is too long. The whole call is
         // refused and the valid ARM_1 entry is not published either.
         r.StreamJointPosition({{JointGroup::ARM_1, RtJoints()}, {JointGroup::ARM_2, {longer, kJoints, kJoints}}});
       },
       "Size of input vector [q_d] does not match robot DoF", "StreamJointPosition"},
      {"ddq_d size", Mode::RT_JOINT_POSITION,
       [&](Robot& r) { r.StreamJointPosition({{JointGroup::ARM_1, {kJoints, kJoints, longer}}}); },
       "Size of input vector [ddq_d] does not match robot DoF", "StreamJointPosition"},
      {"q_d beyond float range", Mode::RT_JOINT_POSITION,
       [&](Robot& r) { r.StreamJointPosition({{JointGroup::ARM_1, {std::vector<double>(kDoF, 1e39), kJoints, kJoints}}}); },
       "Input parameter [q_d] contains value outside the valid range", "StreamJointPosition"},
      {"dq_max size", Mode::NRT_JOINT_POSITION,
       [&](Robot& r) { r.SendJointPosition({{JointGroup::ARM_1, {kJoints, kJoints, longer, kJoints}}}); },
       "Size of input vector [dq_max] does not match robot DoF", "SendJointPosition"},
      {"ddq_max zero", Mode::NRT_JOINT_POSITION, [&](Robot& r) { r.SendJointPosition({{JointGroup::ARM_1, nrt(3, 0)}}); },
       "Input parameters [dq_max] and [ddq_max] must be greater than 0", "SendJointPosition"},
      {"dq_max NaN", Mode::NRT_JOINT_POSITION, [&](Robot& r) { r.SendJointPosition({{JointGroup::ARM_1, nrt(2, kNaN)}}); },
       "Input parameters [dq_max] and [ddq_max] must be greater than 0", "SendJointPosition"},
      // Positive but below machine epsilon: it would narrow to 0 on the wire.
      {"dq_max 1e-300", Mode::NRT_JOINT_POSITION,
       [&](Robot& r) { r.SendJointPosition({{JointGroup::ARM_1, nrt(2, 1e-300)}}); },
       "Input parameters [dq_max] and [ddq_max] must be greater than 0", "SendJointPosition"},
      {"ddq_max half epsilon", Mode::NRT_JOINT_POSITION,
       [&](Robot& r) { r.SendJointPosition({{JointGroup::ARM_1, nrt(3, kEpsilon / 2)}}); },
       "Input parameters [dq_max] and [ddq_max] must be greater than 0", "SendJointPosition"},
      {"dq_max infinite", Mode::NRT_JOINT_POSITION,
       [&](Robot& r) { r.SendJointPosition({{JointGroup::ARM_1, nrt(2, kInf)}}); },
       "Input parameter [dq_max] contains value outside the valid range", "SendJointPosition"},
      {"dq_d infinite", Mode::NRT_JOINT_POSITION, [&](Robot& r) { r.SendJointPosition({{JointGroup::ARM_1, nrt(1, -kInf)}}); },
       "Input parameter [dq_d] contains value outside the valid range", "SendJointPosition"},
      {"pose NaN", Mode::RT_CARTESIAN_MOTION_FORCE,
       [&](Robot& r) {
         RtCartesianCmd c;
         c.pose_d[3] = kNaN;
         r.StreamCartesianMotionForce({{JointGroup::ARM_1, c}});
       },
       "Input parameter [pose_d] contains value outside the valid range", "StreamCartesianMotionForce"},
      {"maximum zero", Mode::NRT_CARTESIAN_MOTION_FORCE,
       [&](Robot& r) {
         NrtCartesianCmd c;
         c.max_angular_acc = 0;
         r.SendCartesianMotionForce({{JointGroup::ARM_1, c}});
       },
       "Input parameters [max_linear_vel, max_angular_vel, max_linear_acc, max_angular_acc] must be greater than 0",
       "SendCartesianMotionForce"},
      {"max_linear_vel 1e-300", Mode::NRT_CARTESIAN_MOTION_FORCE, cartesian_maximum(0, 1e-300), kMaxima,
       "SendCartesianMotionForce"},
      {"max_angular_vel half epsilon", Mode::NRT_CARTESIAN_MOTION_FORCE, cartesian_maximum(1, kEpsilon / 2), kMaxima,
       "SendCartesianMotionForce"},
      {"max_linear_acc 1e-300", Mode::NRT_CARTESIAN_MOTION_FORCE, cartesian_maximum(2, 1e-300), kMaxima,
       "SendCartesianMotionForce"},
      {"max_angular_acc half epsilon", Mode::NRT_CARTESIAN_MOTION_FORCE, cartesian_maximum(3, kEpsilon / 2), kMaxima,
       "SendCartesianMotionForce"},
      {"maximum infinite", Mode::NRT_CARTESIAN_MOTION_FORCE,
       [&](Robot& r) {
         NrtCartesianCmd c;
         c.max_linear_vel = kInf;
         r.SendCartesianMotionForce({{JointGroup::ARM_1, c}});
       },
       "Input parameter [max_linear_vel] contains value outside the valid range", "SendCartesianMotionForce"},
  };
  // Each case switches through the Robot, so its records are cleared and its counter is reset to 0
  // before the refused call.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Switch(c.mode);
    ExpectThrow([&] { c.call(robot()); }, typeid(std::invalid_argument),
                std::string("[talvor::zmt::Robot::") + c.method + "] " + c.text);
    EXPECT_TRUE(NothingPublished());
    // A refused call must not use up a sequence number. The counter is still 0 from the switch.
    EXPECT_EQ(ImplOf(robot()).sequence_num, 0u);
  }
}

TEST_F(RobotMotion, SequenceNumbersCountSamplesSinceTheLastModeSwitch) {
  Switch(Mode::RT_JOINT_POSITION);
  robot().StreamJointPosition({});  // an empty map still publishes
  robot().StreamJointPosition({{JointGroup::ARM_1, RtJoints()}});
  // A command with an empty vector is refused by validation. The next accepted sample is numbered
  // 3, not 4, so a refusal does not advance the count.
  EXPECT_THROW(robot().StreamJointPosition({{JointGroup::ARM_1, {}}}), std::invalid_argument);
  robot().StreamJointPosition({{JointGroup::ARM_1, RtJoints()}});
  auto samples = Received(3);
  ASSERT_EQ(samples.size(), 3u);
  // The empty-map sample takes number 1 and carries no groups or commands.
  EXPECT_EQ(samples[0].commands.sequence_num, 1u);
  EXPECT_TRUE(samples[0].commands.joint_groups.empty() && samples[0].commands.joint_commands.empty());
  EXPECT_EQ(samples[1].commands.sequence_num, 2u);
  EXPECT_EQ(samples[2].commands.sequence_num, 3u);

  Switch(Mode::NRT_SUPER_PRIMITIVE);
  robot().SendCartesianMotionForce({{JointGroup::ARM_1, NrtCartesianCmd{}}});
  samples = Received(1);
  // Back to 1 after the switch, even though the previous mode had reached 3.
  EXPECT_EQ(samples[0].commands.sequence_num, 1u);
  // The switch cleared the held joint commands: a Cartesian sample carries none.
  EXPECT_TRUE(samples[0].commands.joint_commands.empty());
}

TEST_F(RobotMotion, ATargetThatCannotBePublishedIsAnErrorAStreamCycleIsNot) {
  // Reaches into the Robot's client to take out its publisher, and keeps the original so it can be
  // restored. Later tests share this robot and need a working publisher.
  auto& pub = *ImplOf(robot()).client->motion_commands_pub;
  auto publisher = pub.publisher;
  Switch(Mode::NRT_JOINT_POSITION);
  pub.publisher.reset();
  // A non-real-time target that fails to publish is reported to the caller as runtime_error.
  ExpectThrow([] { robot().SendJointPosition({{JointGroup::ARM_1, NrtJoints()}}); }, typeid(std::runtime_error),
              "[talvor::zmt::Robot::SendJointPosition] Failed to deliver the request");
  // The failed send left the counter at 0, so a target that is not delivered uses no number.
  EXPECT_EQ(ImplOf(robot()).sequence_num, 0u);
  pub.publisher = publisher;
  Switch(Mode::RT_JOINT_POSITION);
  pub.publisher.reset();
  // A real-time cycle that fails to publish is not reported, yet the counter still advances to 1:
  // a stream cycle always takes its number, whether or not it is delivered.
  EXPECT_NO_THROW(robot().StreamJointPosition({{JointGroup::ARM_1, RtJoints()}}));
  EXPECT_EQ(ImplOf(robot()).sequence_num, 1u);
  pub.publisher = publisher;
}

// The timeliness warnings logged since `log` was cleared.
std::vector<std::string> TimelinessWarnings(CapturedLog& log) {
  // Matches on the substring at warn level only, so other warnings, and other levels that mention
  // it, are ignored.
  std::vector<std::string> found;
  for (const auto& line : log.At(spdlog::level::warn)) {
    if (line.find("Timeliness failure") != std::string::npos) found.push_back(line);
  }
  return found;
}

TEST_F(RobotMotion, TimelinessWarningOnEveryStreamCallOfAVerboseRobotOnly) {
  sim().SetTimelinessGrowth(1);  // 1 per tick at 250 Hz: far above 2 % of 1000 per second
  // Waits until the Robot itself reports the limit; the warnings below depend on that flag being
  // set.
  ASSERT_TRUE(WaitUntil([] { return robot().reached_timeliness_failure_limit(); }));
  const std::string warning =
      "[talvor::zmt::Robot::StreamJointPosition] Timeliness failure: the number of commands that failed to "
      "arrive the robot in real time has reached the specified limit. Performance degradation and unexpected "
      "behavior may occur, please use with caution!";
  auto& log = CapturedLog::Get();
  Switch(Mode::RT_JOINT_POSITION);
  log.Clear();
  robot().StreamJointPosition({{JointGroup::ARM_1, RtJoints()}});
  // Not verbose, so no warning, even though the limit has been reached.
  EXPECT_EQ(TimelinessWarnings(log), std::vector<std::string>{});
  // Set directly on the implementation, and cleared again below, because the robot is shared
  // across tests.
  ImplOf(robot()).verbose = true;
  log.Clear();
  robot().StreamJointPosition({{JointGroup::ARM_1, RtJoints()}});
  robot().StreamJointPosition({{JointGroup::ARM_1, RtJoints()}});
  // Each of the two stream calls logs the full warning once, so the warning is repeated and not
  // given once only.
  EXPECT_EQ(TimelinessWarnings(log), (std::vector<std::string>{warning, warning}));
  Switch(Mode::NRT_JOINT_POSITION);
  log.Clear();
  robot().SendJointPosition({{JointGroup::ARM_1, NrtJoints()}});
  // Even when verbose, the non-real-time send logs nothing; the warning belongs to stream calls
  // only.
  EXPECT_EQ(TimelinessWarnings(log), std::vector<std::string>{});
  ImplOf(robot()).verbose = false;
  EXPECT_EQ(Received(1).size(), 1u);  // sent all the same (the switch cleared the earlier records)
  sim().SetTimelinessGrowth(0);
  // Turns the failure growth off and waits for the flag to clear, so later tests on this robot do
  // not start past the limit.
  EXPECT_TRUE(WaitUntil([] { return !robot().reached_timeliness_failure_limit(); }));
}

// ---- Motion settings

struct SettingCase {
  const char* name;
  const char* method;
  Mode mode;                          // the mode the call runs in
  std::function<void(Robot&)> call;
  // A null error marks the case as accepted. Only then are the three argument vectors compared
  // with the request the controller received.
  const char* error;                  // text after the prefix, or nullptr when accepted
  std::vector<float> float_args{};    // when accepted
  std::vector<std::int32_t> int_args{};
  std::vector<std::string> string_args{};
};

TEST_F(RobotMotion, SettingsRefuseInOrderAndSendTheirArguments) {
  const auto info = robot().info();
  const std::vector<double> k_nom = info.K_q_nom;
  std::vector<double> k_over = k_nom;
  // The smallest double above the nominal stiffness of the last joint. It shows that the bound is
  // the nominal value itself, with no tolerance above it.
  k_over[6] = std::nextafter(k_nom[6], kInf);
  const std::vector<double> longer(kDoF + 1, 0.5);
  std::vector<double> z_low(kDoF, 0.5);
  // Together with z_high and the Cartesian cases below, these show damping accepted at 0.3 and at
  // 0.8, and refused just outside, at 0.29 and 0.81.
  z_low[2] = 0.29;
  std::vector<double> z_high(kDoF, 0.5);
  z_high[4] = 0.81;
  // Nominal stiffness on the first and last axes and 0 between them. This shows 0 is accepted for
  // K_x.
  const std::array<double, 6> kx = {info.K_x_nom[0], 0, 0, 0, 0, info.K_x_nom[5]};
  const std::array<double, 6> kx_nan = {kNaN, 0, 0, 0, 0, 0};
  std::vector<double> limits_low = info.q_min;
  std::vector<double> tau = info.tau_max;
  // A maximum torque of 0 on one joint is still accepted. The range includes 0 and goes up to
  // tau_max.
  tau[0] = 0;
  std::vector<double> tau_over = info.tau_max;
  tau_over[1] += 1;
  std::vector<double> tau_negative(kDoF, 1.0);
  tau_negative[5] = -0.1;
  const auto group = JointGroup::ARM_1;
  const Mode joint = Mode::NRT_JOINT_IMPEDANCE;
  const Mode cart = Mode::NRT_CARTESIAN_MOTION_FORCE;
  const std::vector<SettingCase> cases = {
      {"joint impedance in IDLE: mode before size", "SetJointImpedance", Mode::IDLE,
       [&](Robot& r) { r.SetJointImpedance(group, longer); }, "Robot is not in an applicable control mode"},
      {"K_q size", "SetJointImpedance", joint, [&](Robot& r) { r.SetJointImpedance(group, longer); },
       "Size of input vector [K_q] does not match robot DoF"},
      {"Z_q size", "SetJointImpedance", joint, [&](Robot& r) { r.SetJointImpedance(group, k_nom, longer); },
       "Size of input vector [Z_q] does not match robot DoF"},
      {"K_q above nominal", "SetJointImpedance", joint, [&](Robot& r) { r.SetJointImpedance(group, k_over); },
       "Input parameter [K_q] contains value outside the valid range"},
      {"Z_q 0.29", "SetJointImpedance", joint, [&](Robot& r) { r.SetJointImpedance(group, k_nom, z_low); },
       "Input parameter [Z_q] contains value outside the valid range"},
      {"Z_q 0.81", "SetJointImpedance", joint, [&](Robot& r) { r.SetJointImpedance(group, k_nom, z_high); },
       "Input parameter [Z_q] contains value outside the valid range"},
      {"K_q NaN", "SetJointImpedance", joint,
       [&](Robot& r) { r.SetJointImpedance(group, std::vector<double>(kDoF, kNaN)); },
       "Input parameter [K_q] contains value outside the valid range"},
      {"K_q at nominal, default damping", "SetJointImpedance", Mode::RT_JOINT_IMPEDANCE,
       [&](Robot& r) { r.SetJointImpedance(group, k_nom); }, nullptr,
       [&] { auto f = F(k_nom); auto z = Floats(kDoF, 0.7F); f.insert(f.end(), z.begin(), z.end()); return f; }()},
      {"max torque above tau_max", "SetMaxContactTorque", joint, [&](Robot& r) { r.SetMaxContactTorque(group, tau_over); },
       "Input parameter [max_torques] contains value outside the valid range"},
      {"negative max torque", "SetMaxContactTorque", joint,
       [&](Robot& r) { r.SetMaxContactTorque(group, tau_negative); },
       "Input parameter [max_torques] contains value outside the valid range"},
      {"max torque size", "SetMaxContactTorque", joint, [&](Robot& r) { r.SetMaxContactTorque(group, longer); },
       "Size of input vector [max_torques] does not match robot DoF"},
      {"max torque from 0 to tau_max", "SetMaxContactTorque", joint, [&](Robot& r) { r.SetMaxContactTorque(group, tau); },
       nullptr, F(tau)},
      {"inertia scale 0.74", "SetJointInertiaScale", joint,
       [&](Robot& r) { r.SetJointInertiaScale(group, std::vector<double>(kDoF, 0.74)); },
       "Input parameter [inertia_scales] contains value outside the valid range"},
      {"inertia scale 1.01", "SetJointInertiaScale", joint,
       [&](Robot& r) { r.SetJointInertiaScale(group, std::vector<double>(kDoF, 1.01)); },
       "Input parameter [inertia_scales] contains value outside the valid range"},
      {"inertia scale 0.75", "SetJointInertiaScale", joint,
       [&](Robot& r) { r.SetJointInertiaScale(group, std::vector<double>(kDoF, 0.75)); }, nullptr, Floats(kDoF, 0.75F)},
      {"inertia scale in a Cartesian mode", "SetJointInertiaScale", cart,
       [&](Robot& r) { r.SetJointInertiaScale(group, std::vector<double>(kDoF, 1)); },
       "Robot is not in an applicable control mode"},
      {"Cartesian impedance in a joint mode", "SetCartesianImpedance", joint,
       [&](Robot& r) { r.SetCartesianImpedance(group, kx); }, "Robot is not in an applicable control mode"},
      {"K_x NaN", "SetCartesianImpedance", cart, [&](Robot& r) { r.SetCartesianImpedance(group, kx_nan); },
       "Input parameter [K_x] contains value outside the valid range"},
      {"Z_x 0.81", "SetCartesianImpedance", cart,
       [&](Robot& r) { r.SetCartesianImpedance(group, kx, {0.3, 0.8, 0.81, 0.5, 0.5, 0.5}); },
       "Input parameter [Z_x] contains value outside the valid range"},
      {"K_x at nominal, Z_x at both ends", "SetCartesianImpedance", Mode::NRT_SUPER_PRIMITIVE,
       [&](Robot& r) { r.SetCartesianImpedance(group, kx, {0.3, 0.8, 0.3, 0.8, 0.3, 0.8}); }, nullptr,
       [&] { auto f = F({kx[0], 0, 0, 0, 0, kx[5]}); for (double z : {0.3, 0.8, 0.3, 0.8, 0.3, 0.8}) f.push_back(static_cast<float>(z)); return f; }()},
      {"negative wrench", "SetMaxContactWrench", cart,
       [&](Robot& r) { r.SetMaxContactWrench(group, {1, 1, 1, 1, -0.1, 1}); },
       "Input parameter [max_wrench] contains negative value"},
      {"infinite wrench", "SetMaxContactWrench", cart,
       [&](Robot& r) { r.SetMaxContactWrench(group, {kInf, 1, 1, 1, 1, 1}); },
       "Input parameter [max_wrench] contains value outside the valid range"},
      {"wrench", "SetMaxContactWrench", Mode::RT_CARTESIAN_MOTION_FORCE,
       [&](Robot& r) { r.SetMaxContactWrench(group, {0, 1, 2, 3, 4, 5}); }, nullptr, F({0, 1, 2, 3, 4, 5})},
      {"posture below q_min", "SetNullSpacePosture", cart,
       [&](Robot& r) { auto q = limits_low; q[4] = std::nextafter(q[4], -kInf); r.SetNullSpacePosture(group, q); },
       "Input parameter [ref_positions] contains value outside the valid range"},
      {"posture size", "SetNullSpacePosture", cart, [&](Robot& r) { r.SetNullSpacePosture(group, longer); },
       "Size of input vector [ref_positions] does not match robot DoF"},
      {"posture at q_min", "SetNullSpacePosture", cart, [&](Robot& r) { r.SetNullSpacePosture(group, limits_low); },
       nullptr, F(limits_low)},
      {"objectives 1, 1, 0.1", "SetNullSpaceObjectives", cart,
       [&](Robot& r) { r.SetNullSpaceObjectives(group, 1, 1, 0.1); }, nullptr, F({1, 1, 0.1})},
      {"tracking 0.05", "SetNullSpaceObjectives", cart,
       [&](Robot& r) { r.SetNullSpaceObjectives(group, 1, 1, 0.05); },
       "Input parameter [ref_positions_tracking] is outside the valid range"},
      {"linear 1.01", "SetNullSpaceObjectives", cart,
       [&](Robot& r) { r.SetNullSpaceObjectives(group, 1.01, 0, 0.5); },
       "Input parameter [linear_manipulability] is outside the valid range"},
      {"linear -0.01", "SetNullSpaceObjectives", cart,
       [&](Robot& r) { r.SetNullSpaceObjectives(group, -0.01, 0, 0.5); },
       "Input parameter [linear_manipulability] is outside the valid range"},
      {"angular NaN", "SetNullSpaceObjectives", cart,
       [&](Robot& r) { r.SetNullSpaceObjectives(group, 0, kNaN, 0.5); },
       "Input parameter [angular_manipulability] is outside the valid range"},
      {"force axis velocity 0.004", "SetForceControlAxis", cart,
       [&](Robot& r) { r.SetForceControlAxis(group, {true, false, true, false, false, true}, {0.005, 0.004, 2}); },
       "Input parameter [max_linear_vel] contains value outside the valid range"},
      {"force axes", "SetForceControlAxis", cart,
       [&](Robot& r) { r.SetForceControlAxis(group, {true, false, true, false, false, true}, {0.005, 1, 2}); },
       nullptr, F({0.005, 1, 2}), {1, 0, 1, 0, 0, 1}},
      {"frame of an unknown coordinate type", "SetForceControlFrame", cart,
       [&](Robot& r) { r.SetForceControlFrame(group, static_cast<CoordType>(2)); },
       "Input parameter [root_coord] is invalid"},
      {"frame pose NaN", "SetForceControlFrame", cart,
       [&](Robot& r) { r.SetForceControlFrame(group, CoordType::TCP, {0, 0, kNaN, 1, 0, 0, 0}); },
       "Input parameter [T_in_root] contains value outside the valid range"},
      {"frame in TCP", "SetForceControlFrame", cart,
       [&](Robot& r) { r.SetForceControlFrame(group, CoordType::TCP); }, nullptr, F({0, 0, 0, 1, 0, 0, 0}), {},
       {"TCP"}},
      {"frame in WORLD", "SetForceControlFrame", cart,
       [&](Robot& r) { r.SetForceControlFrame(group, CoordType::WORLD, {1, 2, 3, 1, 0, 0, 0}); }, nullptr,
       F({1, 2, 3, 1, 0, 0, 0}), {}, {"WORLD"}},
      {"passive force control outside IDLE", "SetPassiveForceControl", joint,
       [&](Robot& r) { r.SetPassiveForceControl(group, true); }, "Robot is not in IDLE mode"},
      {"passive force control", "SetPassiveForceControl", Mode::IDLE,
       [&](Robot& r) { r.SetPassiveForceControl(group, true); }, nullptr, {}, {1}},
  };
  // The procedure id that each accepted setting must send. The loop checks that exactly that one
  // procedure reached the controller.
  const std::map<std::string, int> procedures = {
      {"SetJointImpedance", id::SET_JOINT_IMPEDANCE},         {"SetMaxContactTorque", id::SET_MAX_CONTACT_TORQUE},
      {"SetJointInertiaScale", id::SET_JOINT_INERTIA_SCALE},  {"SetCartesianImpedance", id::SET_CARTESIAN_IMPEDANCE},
      {"SetMaxContactWrench", id::SET_MAX_CONTACT_WRENCH},    {"SetNullSpacePosture", id::SET_NULL_SPACE_POSTURE},
      {"SetNullSpaceObjectives", id::SET_NULL_SPACE_OBJECTIVES}, {"SetForceControlAxis", id::SET_FORCE_CONTROL_AXIS},
      {"SetForceControlFrame", id::SET_FORCE_CONTROL_FRAME},  {"SetPassiveForceControl", id::SET_PASSIVE_FORCE_CONTROL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string prefix = std::string("[talvor::zmt::Robot::") + c.method + "] ";
    // Sets the mode through the station, not Switch, so the Robot's counter and records are not
    // touched. Settings are requests, not motion samples.
    full_->SetMode(c.mode);
    if (c.error != nullptr) {
      // Mode refusals start with "Robot is not" and are logic_error; every other refusal here is
      // invalid_argument.
      const bool mode_error = std::string(c.error).rfind("Robot is not", 0) == 0;
      ExpectThrow([&] { c.call(robot()); }, mode_error ? typeid(std::logic_error) : typeid(std::invalid_argument),
                  prefix + c.error);
      EXPECT_TRUE(sim().Requests().empty());
      continue;
    }
    c.call(robot());
    const auto sent = sim().Requests();
    ASSERT_EQ(ProceduresOf(sent), std::vector<int>{procedures.at(c.method)});
    const auto& r = sent[0].request;
    // The only group used, ARM_1, is expected on the wire as 3.
    EXPECT_EQ(r.joint_groups, std::vector<std::uint16_t>{3});
    EXPECT_EQ(r.float_args, c.float_args);
    EXPECT_EQ(r.int_args, c.int_args);
    EXPECT_EQ(r.string_args, c.string_args);
    // Makes the controller refuse this procedure, so the same valid call must now fail with a
    // delivery error. ClearScripts then lifts the refusal before the next case.
    full_->Refuse(static_cast<std::uint16_t>(procedures.at(c.method)));
    ExpectThrow([&] { c.call(robot()); }, typeid(std::runtime_error), prefix + "Failed to deliver the request");
    sim().ClearScripts();
  }
}

TEST_F(RobotMotion, StiffnessBoundsFollowTheRobotModel) {
  // A Skyloom's rotational nominal Cartesian stiffness is 0; an external
  // axis's nominal joint stiffness is unbounded. One robot of each, started here.
  Station skyloom("Skyloom-1103", 3, false);
  skyloom.SetMode(Mode::NRT_CARTESIAN_MOTION_FORCE);
  const auto k_x = skyloom.robot->info().K_x_nom;
  ASSERT_EQ(k_x[3], 0.0);
  // Nominal translational stiffness with zero rotation is accepted. Any positive rotational value,
  // even 1e-9, exceeds a nominal of 0.
  skyloom.robot->SetCartesianImpedance(JointGroup::ARM_1, {k_x[0], k_x[1], k_x[2], 0, 0, 0});
  ExpectThrow([&] { skyloom.robot->SetCartesianImpedance(JointGroup::ARM_1, {0, 0, 0, 0, 1e-9, 0}); },
              typeid(std::invalid_argument),
              "[talvor::zmt::Robot::SetCartesianImpedance] Input parameter [K_x] contains value outside the valid range");
  // Only the accepted call produced a request; the refused one sent nothing.
  EXPECT_EQ(skyloom.sim->Requests(id::SET_CARTESIAN_IMPEDANCE).size(), 1u);

  // The model callback adds one external axis, so every limit vector is given kDoF + 1 values. The
  // reported DoF becomes 8, with the axis at index 0.
  Station positioner("Arvel4-1104", kDoF, false, [](talvor::sim::ControllerModel& m) {
    m.dof_e = 1;
    m.q_max.assign(kDoF + 1, 2.8F);
    m.q_min.assign(kDoF + 1, -2.8F);
    m.dq_max.assign(kDoF + 1, 2.0F);
    m.tau_max.assign(kDoF + 1, 100.0F);
  });
  positioner.SetMode(Mode::NRT_JOINT_IMPEDANCE);
  const auto info = positioner.robot->info();
  ASSERT_EQ(info.DoF, kDoF + 1);
  // An unbounded nominal means the upper limit cannot refuse, so only the lower bound and the
  // float range remain to check.
  ASSERT_TRUE(std::isinf(info.K_q_nom[0]));
  std::vector<double> k_q = info.K_q_nom;
  k_q[0] = 1e30;
  // Accepted: 1e30 is below infinity and still fits in a float.
  positioner.robot->SetJointImpedance(JointGroup::ARM_1, k_q);
  k_q[0] = -1;
  ExpectThrow([&] { positioner.robot->SetJointImpedance(JointGroup::ARM_1, k_q); }, typeid(std::invalid_argument),
              "[talvor::zmt::Robot::SetJointImpedance] Input parameter [K_q] contains value outside the valid range");
  // Both -1 and 1e39 are refused: the first is below 0, and the second is beyond the largest float
  // (about 3.4e38).
  k_q[0] = 1e39;  // within the bound, beyond what a float carries
  ExpectThrow([&] { positioner.robot->SetJointImpedance(JointGroup::ARM_1, k_q); }, typeid(std::invalid_argument),
              "[talvor::zmt::Robot::SetJointImpedance] Input parameter [K_q] contains value outside the valid range");
  const auto sent = positioner.sim->Requests(id::SET_JOINT_IMPEDANCE);
  ASSERT_EQ(sent.size(), 1u);
  // The single accepted request carries 1e30 narrowed to float at index 0, the external axis.
  EXPECT_EQ(sent[0].request.float_args.at(0), 1e30F);
}

// ---- Digital outputs

TEST_F(RobotMotion, DigitalOutputsSendTwentyFourLevels) {
  // Every request carries all 24 ports. Ports named in the map go out as 1 for true and 0 for
  // false, and every other port is -1.
  std::vector<std::int32_t> expected(24, -1);
  expected[0] = 1;
  expected[23] = 0;
  // Runs in the IDLE mode left by SetUp. The map's order does not matter: port 23 is listed first
  // but lands at the last index.
  robot().SetDigitalOutputs({{23, false}, {0, true}});
  // An empty map still sends a request, with all 24 ports at -1.
  robot().SetDigitalOutputs({});
  const auto sent = sim().Requests(id::SET_DIGITAL_OUTPUTS);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].request.int_args, expected);
  // Digital outputs are not tied to a joint group, so the request carries none.
  EXPECT_TRUE(sent[0].request.joint_groups.empty());
  EXPECT_EQ(sent[1].request.int_args, std::vector<std::int32_t>(24, -1));
  sim().ClearRecords();
  // Port 24 lies just past the last valid index, 23. The whole map is refused, including the valid
  // port 0, and nothing is sent.
  ExpectThrow([] { robot().SetDigitalOutputs({{0, true}, {24, true}}); }, typeid(std::invalid_argument),
              "[talvor::zmt::Robot::SetDigitalOutputs] Input map contains port index outside the valid range");
  EXPECT_TRUE(sim().Requests().empty());
  // The refusal stays in effect until the next SetUp clears the scripts.
  full_->Refuse(id::SET_DIGITAL_OUTPUTS);
  ExpectThrow([] { robot().SetDigitalOutputs({{1, true}}); }, typeid(std::runtime_error),
              "[talvor::zmt::Robot::SetDigitalOutputs] Failed to deliver the request");
}

}  // namespace
