// The safety service against the simulated controller: the password setting
// (absent, wrong, right), models without default limits or with another
// joint count, the limits reported, and each setter's refusals in order
// and its values as the controller received them.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "client/procedure_id.hpp"
#include "tests/api/sim_robot.hpp"
#include "zmt/robot.hpp"
#include "zmt/safety.hpp"

namespace {

namespace id = talvor::zmt_impl;
using talvor::sim::ProductAction;
using talvor::sim::SimController;
using talvor::test_support::EditStreamAndWait;
using talvor::test_support::ExpectThrow;
using talvor::zmt::Robot;
using talvor::zmt::Safety;
using Stream = talvor_qbx_msgs::msg::AllBasicStreamData;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.141592653589793;
// The Safety constructor compares its password argument against this environment variable. Tests
// set, change or unset the variable around each construction.
const char* const kVariable = "TALVOR_ZMT_SAFETY_PASSWORD";
const std::string kPassword = "Zq7#pX";

// Members are destroyed in reverse order, so the Robot goes before the simulated controller it is
// connected to.
struct Station {
  std::unique_ptr<SimController> sim;
  std::unique_ptr<Robot> robot;
};

// The simulator for the serial is started before the Robot connects to that same serial.
Station Start(const std::string& serial, std::size_t dof) {
  Station s;
  s.sim = talvor::test_support::StartSim(serial, dof);
  s.robot = talvor::test_support::ConnectRobot(serial);
  return s;
}

// Converts degrees to radians. For example, Deg(180) gives kPi and Deg(75) gives about 1.309.
double Deg(double d) { return d / 180.0 * kPi; }

class SafetyService : public ::testing::Test {
 protected:
  // The three stations start concurrently. Each get() waits for its own station and rethrows a
  // startup failure. Arvel4 and BrisenL get seven joints and Skyloom three. The shared Safety is
  // built on Arvel4 only after the variable holds kPassword, because construction checks it.
  static void SetUpTestSuite() {
    auto arvel = std::async(std::launch::async, Start, "Arvel4-901", 7);
    auto skyloom = std::async(std::launch::async, Start, "Skyloom-902", 3);
    auto brisen = std::async(std::launch::async, Start, "BrisenL-903", 7);
    arvel_ = new Station(arvel.get());
    skyloom_ = new Station(skyloom.get());
    brisen_ = new Station(brisen.get());
    ::setenv(kVariable, kPassword.c_str(), 1);
    safety_ = new Safety(*arvel_->robot, kPassword);
  }
  // safety_ is deleted before the stations because it was built on arvel_'s Robot.
  static void TearDownTestSuite() {
    delete safety_;
    for (Station* s : {arvel_, skyloom_, brisen_}) delete s;
  }
  // The variable is restored because the password test changes or removes it. Each test then
  // starts with Arvel4 in IDLE, with no scripted replies and no recorded requests, so Requests()
  // shows only what that test sent.
  void SetUp() override {
    ::setenv(kVariable, kPassword.c_str(), 1);
    arvel_->sim->SetMode(tal::ExtCtrlMode::IDLE);
    ASSERT_TRUE(talvor::test_support::WaitUntil(
        [] { return arvel_->robot->mode() == talvor::zmt::Mode::IDLE; }));
    arvel_->sim->ClearScripts();
    arvel_->sim->ClearRecords();
  }

  // These are static, so the stations and the Safety are built once and shared by every test in
  // the suite.
  static Station* arvel_;
  static Station* skyloom_;
  static Station* brisen_;
  static Safety* safety_;
};

Station* SafetyService::arvel_ = nullptr;
Station* SafetyService::skyloom_ = nullptr;
Station* SafetyService::brisen_ = nullptr;
Safety* SafetyService::safety_ = nullptr;

const std::string kCtor = "[talvor::zmt::Safety] ";

TEST_F(SafetyService, OpensOnlyWithTheConfiguredPassword) {
  // Each case sets or removes the variable and then constructs a throwaway Safety. Only an exact
  // match opens the service. A different letter case, a trailing space, a missing last character
  // and an empty password are all refused, and an empty setting opens nothing, even with an empty
  // password.
  struct Case {
    const char* configured;  // nullptr: the setting is absent
    std::string given;
    bool opens;
  };
  const std::vector<Case> cases = {
      // Without the setting no password opens the service, an empty or a
      // short numeric one included.
      {nullptr, kPassword, false}, {nullptr, "", false},      {nullptr, "0", false},
      {nullptr, "1234", false},    {nullptr, "123456", false}, {nullptr, "000000", false},
      {"", "", false},             {"", "123456", false},      {kPassword.c_str(), "zq7#px", false},
      {kPassword.c_str(), kPassword + " ", false},           {kPassword.c_str(), "Zq7#p", false},
      {kPassword.c_str(), "", false},                        {kPassword.c_str(), kPassword, true},
      {"another", "another", true},
  };
  for (const Case& c : cases) {
    // On failure, the trace shows the configured value, or "(absent)", next to the given password.
    SCOPED_TRACE(std::string(c.configured ? c.configured : "(absent)") + " / " + c.given);
    if (c.configured == nullptr) {
      ::unsetenv(kVariable);
    } else {
      ::setenv(kVariable, c.configured, 1);
    }
    if (c.opens) {
      // The temporary Safety is destroyed at once; only its construction is under test.
      EXPECT_NO_THROW(Safety(*arvel_->robot, c.given));
    } else {
      // Every refusal, whatever its cause, has the same exception type and message.
      ExpectThrow([&] { Safety(*arvel_->robot, c.given); }, typeid(std::invalid_argument),
                  kCtor + "The provided password is incorrect");
    }
  }
}

TEST_F(SafetyService, ModelsWithoutMatchingDefaultsAreRefused) {
  // BrisenL has no finalized default table, so it is refused with logic_error even with the right
  // password.
  ExpectThrow([] { Safety(*brisen_->robot, kPassword); }, typeid(std::logic_error),
              kCtor + "Default safety limits of robot model [BrisenL] is not finalized");
  // A joint count other than the model's table would index past it. The
  // Robot itself refuses such a controller, so the count is changed here.
  auto& info = talvor::test_support::ImplOf(*arvel_->robot).info;
  // This changes the count inside the Robot's own info. It is set back to 7 right after, so later
  // tests see the real count.
  info.DoF_m = 6;
  ExpectThrow([] { Safety(*arvel_->robot, kPassword); }, typeid(std::logic_error),
              kCtor + "Robot DoF does not match the default safety limits of robot model [Arvel4]");
  info.DoF_m = 7;
  // The password is checked first.
  ExpectThrow([] { Safety(*brisen_->robot, "wrong!"); }, typeid(std::invalid_argument),
              kCtor + "The provided password is incorrect");
  // The Skyloom three-joint table matches its controller, so construction succeeds and every q_max
  // entry equals Deg(68.5).
  const Safety skyloom(*skyloom_->robot, kPassword);
  EXPECT_EQ(skyloom.default_limits().q_max, std::vector<double>(3, Deg(68.5)));
}

TEST_F(SafetyService, DefaultAndCurrentLimits) {
  // Default limits come from the model table. Entry 5 of q_max, entry 0 of q_min and every reduced
  // velocity entry, Deg(75), are checked.
  const auto d = safety_->default_limits();
  EXPECT_NEAR(d.q_max.at(5), 4.58149, 1e-5);
  EXPECT_EQ(d.q_min.at(0), Deg(-162.5));
  EXPECT_EQ(d.dq_max_reduced, std::vector<double>(7, Deg(75)));

  // This copy of the Robot's info is the base from which the expected current limits are derived.
  const auto info = arvel_->robot->info();
  Stream healthy;
  // A snapshot of the unedited stream. It is written back later so that later tests see the
  // healthy status.
  arvel_->sim->EditStream([&](Stream& s) { healthy = s; });
  // current_limits fills only one velocity vector, chosen by safety_state: with 10 the reduced
  // one, with 12 the normal one, and the other stays empty. Position limits are the info limits
  // with min lowered and max raised by 0.0436332. Velocities are raised by 0.174533.
  for (const std::int16_t state : {std::int16_t{12}, std::int16_t{10}}) {
    SCOPED_TRACE(state);
    // ASSERT makes an edit that never reaches the Robot stop the test, instead of letting
    // current_limits read the old state.
    ASSERT_TRUE(EditStreamAndWait(*arvel_->sim, *arvel_->robot, [&](Stream& s) { s.system_status.safety_state = state; }));
    const auto c = safety_->current_limits();
    ASSERT_EQ(c.q_min.size(), 7u);
    // The exact comparison expects the same double arithmetic, so q_min[2] must equal
    // info.q_min[2] - 0.0436332 bit for bit.
    EXPECT_EQ(c.q_min[2], info.q_min[2] - 0.0436332);
    EXPECT_EQ(c.q_max[2], info.q_max[2] + 0.0436332);
    const auto& filled = state == 10 ? c.dq_max_reduced : c.dq_max_normal;
    const auto& empty = state == 10 ? c.dq_max_normal : c.dq_max_reduced;
    ASSERT_EQ(filled.size(), 7u);
    EXPECT_EQ(filled[6], info.dq_max[6] + 0.174533);
    EXPECT_TRUE(empty.empty());
  }
  // With external axes (listed first), only the manipulator's joints are reported.
  auto& held = talvor::test_support::ImplOf(*arvel_->robot).info;
  // held refers into the Robot's implementation. The saved copy is put back right after the single
  // call, before any expectation can end the test early.
  const auto saved = held;
  // Two external axes are added: DoF 9 is 2 plus 7, and each limit vector gets -9.0 and 9.0 in
  // front. The result must keep seven entries, with its first q_max taken from the original first
  // manipulator joint, so the two added entries are skipped.
  held.DoF_e = 2;
  held.DoF = 9;
  for (auto* v : {&held.q_min, &held.q_max, &held.dq_max}) v->insert(v->begin(), {-9.0, 9.0});
  const auto manipulator = safety_->current_limits();
  held = saved;
  EXPECT_EQ(manipulator.q_min.size(), 7u);
  EXPECT_EQ(manipulator.q_max.front(), info.q_max.front() + 0.0436332);
  // The sum is checked because which velocity vector is filled depends on the safety_state the
  // loop left behind (10).
  EXPECT_EQ(manipulator.dq_max_normal.size() + manipulator.dq_max_reduced.size(), 7u);

  // The irregular pattern makes a shifted or reversed copy of the inputs compare unequal.
  std::array<bool, 8> inputs{true, false, true, false, false, true, false, false};
  ASSERT_TRUE(EditStreamAndWait(*arvel_->sim, *arvel_->robot, [&](Stream& s) {
    // Starting from healthy also resets the safety_state left by the loop.
    s = healthy;
    for (std::size_t i = 0; i < 8; ++i) s.system_status.safety_inputs[i] = inputs[i];
  }));
  EXPECT_EQ(safety_->safety_inputs(), inputs);
  // This puts the healthy stream back so later tests do not see the edited inputs.
  ASSERT_TRUE(EditStreamAndWait(*arvel_->sim, *arvel_->robot, [&](Stream& s) { s = healthy; }));
}

TEST_F(SafetyService, PositionLimitsRefusalsInOrderThenTheWireValues) {
  const auto d = safety_->default_limits();
  const std::string p = "[talvor::zmt::Safety::SetJointPositionLimits] ";
  const std::vector<double> lo = d.q_min, hi = d.q_max;
  // Copies v and replaces entry i, so lo and hi stay untouched for the next case.
  auto with = [](std::vector<double> v, std::size_t i, double x) {
    v[i] = x;
    return v;
  };
  struct Case {
    std::vector<double> min, max;
    const std::type_info& type;
    std::string text;
  };
  // The cases follow the check order: min size, max size, min range, max range, then min above
  // max. The third case breaks both vectors, with min 1e-9 below its default and max NaN, yet only
  // the min message is expected. This shows min is checked first and the default q_min is itself
  // the lower bound.
  const std::vector<Case> cases = {
      {{}, {}, typeid(std::invalid_argument), p + "Size of input vector [min_positions] does not match robot DoF"},
      {lo, {1.0}, typeid(std::invalid_argument), p + "Size of input vector [max_positions] does not match robot DoF"},
      {with(lo, 3, lo[3] - 1e-9), with(hi, 0, kNaN), typeid(std::invalid_argument),
       p + "Input parameter [min_positions] contains value outside the valid range"},
      {with(lo, 3, kNaN), hi, typeid(std::invalid_argument),
       p + "Input parameter [min_positions] contains value outside the valid range"},
      {lo, with(hi, 6, kInf), typeid(std::invalid_argument),
       p + "Input parameter [max_positions] contains value outside the valid range"},
      {with(lo, 1, 0.5), with(hi, 1, 0.4), typeid(std::invalid_argument),
       p + "Input parameter [min_positions] contains value above the same joint's entry of [max_positions]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ExpectThrow([&] { safety_->SetJointPositionLimits(c.min, c.max); }, c.type, c.text);
  }
  // No refused call reached the controller; Requests() without an id lists every request.
  EXPECT_TRUE(arvel_->sim->Requests().empty());

  safety_->SetJointPositionLimits(lo, hi);  // the limits themselves are accepted
  const auto sent = arvel_->sim->Requests(id::SET_JOINT_POSITION_LIMITS);
  ASSERT_EQ(sent.size(), 1u);
  // The wire carries 14 floats, the seven minimums followed by the seven maximums, each narrowed
  // from double, and no integer arguments.
  std::vector<float> expected(lo.begin(), lo.end());
  expected.insert(expected.end(), hi.begin(), hi.end());
  EXPECT_EQ(sent[0].request.float_args, expected);
  EXPECT_TRUE(sent[0].request.int_args.empty());
}

TEST_F(SafetyService, VelocityLimitsRefusalsInOrderThenTheWireValues) {
  const auto d = safety_->default_limits();
  using Setter = void (Safety::*)(const std::vector<double>&);
  struct Method {
    std::string name;
    Setter set;
    std::uint16_t procedure;
  };
  const std::vector<Method> methods = {
      {"SetJointVelocityNormalLimits", &Safety::SetJointVelocityNormalLimits, id::SET_JOINT_VELOCITY_NORMAL_LIMITS},
      {"SetJointVelocityReducedLimits", &Safety::SetJointVelocityReducedLimits,
       id::SET_JOINT_VELOCITY_REDUCED_LIMITS},
  };
  for (const Method& m : methods) {
    SCOPED_TRACE(m.name);
    // Records are cleared per method, so the second pass's emptiness check does not see the
    // request the first pass accepted.
    arvel_->sim->ClearRecords();
    const std::string p = "[talvor::zmt::Safety::" + m.name + "] ";
    const std::string range = p + "Input parameter [max_velocities] contains value outside the valid range";
    std::vector<double> ok(7, Deg(100));  // above the default reduced limit, below the normal one
    struct Case {
      std::vector<double> v;
      std::string text;
    };
    auto with = [&](std::size_t i, double x) {
      auto v = ok;
      v[i] = x;
      return v;
    };
    // Size is checked before range. 0.87 is refused while 0.872665 is accepted below, so the lower
    // bound lies between them. Both setters use the normal default as their upper bound: 1e-9 over
    // entry 4 is refused, yet ok's Deg(100) values also pass the reduced setter.
    const std::vector<Case> cases = {
        {std::vector<double>(6, 1.0), p + "Size of input vector [max_velocities] does not match robot DoF"},
        {with(0, 0.87), range},
        {with(4, d.dq_max_normal[4] + 1e-9), range},
        {with(2, kNaN), range},
        {with(2, kInf), range},
    };
    // ->* calls the setter chosen by the member pointer.
    for (const Case& c : cases) ExpectThrow([&] { (safety_->*m.set)(c.v); }, typeid(std::invalid_argument), c.text);
    EXPECT_TRUE(arvel_->sim->Requests().empty());
    (safety_->*m.set)(with(0, 0.872665));
    const auto sent = arvel_->sim->Requests(m.procedure);
    ASSERT_EQ(sent.size(), 1u);
    const auto v = with(0, 0.872665);
    // Each entry is narrowed to float, and the comparison is exact.
    EXPECT_EQ(sent[0].request.float_args, std::vector<float>(v.begin(), v.end()));
  }
}

TEST_F(SafetyService, TorqueRegulatorRefusalsThenTheWireValues) {
  const std::string p = "[talvor::zmt::Safety::SetJointOutputTorqueRegulator] ";
  struct Case {
    double factor;
    unsigned int threshold;
    std::string text;
  };
  // The factor is checked before the threshold: the second case breaks both but expects the factor
  // message. NaN counts as not positive, while infinity and 1e39, beyond float range, count as
  // outside it. A threshold of 0 is not positive, and 2147483648, one above the int32 maximum, is
  // outside the range.
  const std::vector<Case> cases = {
      {0.0, 50, p + "Input parameter [limiting_factor] is not positive"},
      {-1.0, 0, p + "Input parameter [limiting_factor] is not positive"},
      {kNaN, 50, p + "Input parameter [limiting_factor] is not positive"},
      {kInf, 50, p + "Input parameter [limiting_factor] is outside the valid range"},
      {1e39, 50, p + "Input parameter [limiting_factor] is outside the valid range"},
      {1.3, 0, p + "Input parameter [error_threshold] is not positive"},
      {1.3, 2147483648U, p + "Input parameter [error_threshold] is outside the valid range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ExpectThrow([&] { safety_->SetJointOutputTorqueRegulator(c.factor, c.threshold); },
                typeid(std::invalid_argument), c.text);
  }
  EXPECT_TRUE(arvel_->sim->Requests().empty());
  // The largest accepted threshold, the int32 maximum, travels as the only int argument, with the
  // factor as the only float.
  safety_->SetJointOutputTorqueRegulator(1.3, 2147483647U);
  const auto sent = arvel_->sim->Requests(id::SET_JOINT_OUTPUT_TORQUE_REGULATOR);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].request.int_args, std::vector<std::int32_t>{2147483647});
  // 1.3F equals the value 1.3 narrowed to float, so the comparison is exact.
  EXPECT_EQ(sent[0].request.float_args, std::vector<float>{1.3F});
}

TEST_F(SafetyService, EverySetterNeedsIdleFirstAndReportsARefusedRequest) {
  const std::vector<double> seven(7, 1.0);
  struct Case {
    std::string name;
    std::uint16_t procedure;
    std::function<void()> call;
  };
  // The arguments pass every input check, including equal min and max positions, so each call
  // reaches the controller and meets the scripted refusal.
  const std::vector<Case> cases = {
      {"SetJointPositionLimits", id::SET_JOINT_POSITION_LIMITS,
       [&] { safety_->SetJointPositionLimits(std::vector<double>(7, 0.0), std::vector<double>(7, 0.0)); }},
      {"SetJointVelocityNormalLimits", id::SET_JOINT_VELOCITY_NORMAL_LIMITS,
       [&] { safety_->SetJointVelocityNormalLimits(seven); }},
      {"SetJointVelocityReducedLimits", id::SET_JOINT_VELOCITY_REDUCED_LIMITS,
       [&] { safety_->SetJointVelocityReducedLimits(seven); }},
      {"SetJointOutputTorqueRegulator", id::SET_JOINT_OUTPUT_TORQUE_REGULATOR,
       [&] { safety_->SetJointOutputTorqueRegulator(1.0, 1); }},
  };
  // A reply with success false, scripted in turn for each case's procedure.
  ProductAction refuse;
  refuse.success = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    arvel_->sim->Script(c.procedure, refuse, 1);
    ExpectThrow(c.call, typeid(std::runtime_error),
                "[talvor::zmt::Safety::" + c.name + "] Failed to deliver the request");
  }
  // Outside IDLE, every setter must report the mode first. The empty vector below would otherwise
  // fail the size check.
  arvel_->sim->SetMode(tal::ExtCtrlMode::NRT_JOINT_POSITION);
  ASSERT_TRUE(talvor::test_support::WaitUntil(
      [] { return arvel_->robot->mode() == talvor::zmt::Mode::NRT_JOINT_POSITION; }));
  // Records are cleared so the final check covers only the calls made outside IDLE.
  arvel_->sim->ClearRecords();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectThrow(c.call, typeid(std::logic_error), "[talvor::zmt::Safety::" + c.name + "] Robot is not in IDLE mode");
  }
  ExpectThrow([&] { safety_->SetJointVelocityNormalLimits({}); }, typeid(std::logic_error),
              "[talvor::zmt::Safety::SetJointVelocityNormalLimits] Robot is not in IDLE mode");
  EXPECT_TRUE(arvel_->sim->Requests().empty());
}

}  // namespace
