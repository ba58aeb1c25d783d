// The torque-sensor calibration traced against the simulated controller:
// refusals before anything is sent, the requests and primitives of a whole
// run (with a busy controller and with the default postures), and a fault
// and a lost connection part-way, each ending with the robot stopped.

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "api/call_text.hpp"
#include "client/procedure_id.hpp"
#include "tests/api/sim_robot.hpp"
#include "zmt/maintenance.hpp"
#include "zmt/robot.hpp"

namespace {

namespace id = talvor::zmt_impl;
using namespace std::chrono_literals;
using talvor::sim::ControllerModel;
using talvor::sim::ProductAction;
using talvor::sim::SimController;
using talvor::test_support::BoundedCall;
using talvor::test_support::ImplOf;
using talvor::test_support::ExpectThrow;
using talvor::test_support::ProceduresOf;
using talvor::test_support::WaitUntil;
using talvor::zmt::JointGroup;
using talvor::zmt::JPos;
using talvor::zmt::Maintenance;
using talvor::zmt::Mode;
using talvor::zmt::PrimitiveArgs;
using talvor::zmt::Robot;
using Stream = talvor_qbx_msgs::msg::AllBasicStreamData;

// Every message that the calibration throws starts with this prefix, and ExpectThrow is given the
// whole text, so each expected message is built as kPrefix plus its sentence.
const std::string kPrefix = "[talvor::zmt::Maintenance::CalibrateJointTorqueSensors] ";
// Postures are given in radians but the MoveJ target is written in degrees, so the expected values
// are converted as x / kPi * 180; for example, 0.5 becomes about 28.648.
constexpr double kPi = 3.141592653589793;
// Far beyond what a calibration that ends takes (a few seconds).
constexpr std::chrono::seconds kEndBound{30};

// Members are destroyed in reverse order of declaration, so the Maintenance goes first, then the
// Robot, and the simulator last.
struct Station {
  std::unique_ptr<SimController> sim;
  std::unique_ptr<Robot> robot;
  std::unique_ptr<Maintenance> maintenance;
};

// The simulator is started before the robot connects to it under the same serial, and the
// Maintenance is built from that robot.
Station Start(const std::string& serial, std::size_t dof) {
  Station s;
  s.sim = talvor::test_support::StartSim(serial, dof);
  s.robot = talvor::test_support::ConnectRobot(serial);
  s.maintenance = std::make_unique<Maintenance>(*s.robot);
  return s;
}

// The call text that the robot sends for a MoveJ to `target`.
std::string MoveJText(const JPos& target) {
  // The expected text is built with the same PrimitiveCallText and MethodChecks that the robot
  // uses, so the check compares targets rather than hand-written formatting.
  return id::PrimitiveCallText(PrimitiveArgs{"MoveJ", {{"target", target}}}, id::MethodChecks("Test", "MoveJ"));
}

// The procedures received, without the mode switches.
std::vector<int> WithoutSwitches(const std::vector<talvor::sim::RecordedRequest>& requests) {
  // The number of mode switches is not fixed by these tests, so they are dropped before the
  // remaining order is compared.
  std::vector<int> ids;
  for (const int p : ProceduresOf(requests)) {
    if (p != id::SWITCH_CTRL_MODE) ids.push_back(p);
  }
  return ids;
}

// Both stations are shared by every test in the suite, so SetUp and TearDown must undo whatever a
// test changes in them.
class Calibration : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The two simulators start concurrently, and get() rethrows any failure from Start.
    auto arvel = std::async(std::launch::async, Start, "Arvel4-951", 7);
    auto skyloom = std::async(std::launch::async, Start, "Skyloom-952", 3);
    arvel_ = new Station(arvel.get());
    skyloom_ = new Station(skyloom.get());
    // The stream as it is at start is copied into healthy_, so that TearDown can undo a fault a
    // test writes into it.
    arvel_->sim->EditStream([](Stream& s) { healthy_ = s; });
  }
  static void TearDownTestSuite() {
    delete arvel_;
    delete skyloom_;
  }
  // A previous test may have left a station in another mode or with paused streams, so each test
  // waits until the robot sees IDLE and is connected. Clearing scripts and records makes
  // Requests() show only this test's traffic.
  void SetUp() override {
    for (Station* s : {arvel_, skyloom_}) {
      s->sim->SetMode(tal::ExtCtrlMode::IDLE);
      ASSERT_TRUE(WaitUntil([s] { return s->robot->mode() == Mode::IDLE && s->robot->connected(); }));
      s->sim->ClearScripts();
      s->sim->ClearRecords();
    }
  }
  // Only the arvel station has its streams paused, its fault set or program_running set by tests,
  // so only it is restored here.
  void TearDown() override {
    arvel_->sim->ResumeStreams();
    arvel_->sim->EditStream([](Stream& s) { s = healthy_; });
    arvel_->sim->EditRealtime([](zmt_msgs::msg::RealtimeStates& r) { r.system_status.program_running = false; });
  }

  static Station* arvel_;
  static Station* skyloom_;
  static Stream healthy_;
};

Station* Calibration::arvel_ = nullptr;
Station* Calibration::skyloom_ = nullptr;
Stream Calibration::healthy_;

TEST_F(Calibration, RefusalsComeBeforeAnyRequest) {
  const auto info = arvel_->robot->info();
  // Returns q_max with element i replaced by x, so a single joint can be pushed out of range.
  auto with = [&](std::size_t i, double x) {
    auto v = info.q_max;
    v[i] = x;
    return v;
  };
  struct Case {
    std::vector<double> posture;
    const std::type_info& type;
    std::string text;
  };
  // The cases are six values for the seven-joint arvel, one joint just 1e-9 above its maximum, and
  // a NaN, which is expected to be reported as out of range too.
  const std::vector<Case> cases = {
      {std::vector<double>(6, 0.0), typeid(std::invalid_argument),
       kPrefix + "Size of input vector [cali_posture] does not match robot DoF"},
      {with(2, info.q_max[2] + 1e-9), typeid(std::invalid_argument),
       kPrefix + "Input parameter [cali_posture] contains value outside the valid range"},
      {with(0, std::nan("")), typeid(std::invalid_argument),
       kPrefix + "Input parameter [cali_posture] contains value outside the valid range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ExpectThrow([&] { arvel_->maintenance->CalibrateJointTorqueSensors(JointGroup::ARM_1, c.posture); }, c.type,
                c.text);
  }
  // The posture {1.0} also has the wrong size, so expecting the mode message shows that the mode
  // check comes before the size check.
  arvel_->sim->SetMode(tal::ExtCtrlMode::NRT_JOINT_POSITION);
  ASSERT_TRUE(WaitUntil([] { return arvel_->robot->mode() == Mode::NRT_JOINT_POSITION; }));
  ExpectThrow([&] { arvel_->maintenance->CalibrateJointTorqueSensors(JointGroup::ARM_1, {1.0}); },
              typeid(std::logic_error), kPrefix + "Robot is not in IDLE mode");
  // The mode was switched on the simulator side, so no refused call may have reached the
  // controller.
  EXPECT_TRUE(arvel_->sim->Requests().empty());
}

TEST_F(Calibration, AWholeRunWaitsForTheBusyControllerThenSavesAndStops) {
  SimController& sim = *arvel_->sim;
  // Posture with one external axis first: it must land in q_e, not in q_m.
  auto& info = ImplOf(*arvel_->robot).info;
  const auto saved = info;
  info.DoF_e = 1;
  info.DoF = 8;
  info.q_min.insert(info.q_min.begin(), -1.0);
  info.q_max.insert(info.q_max.begin(), 1.0);
  // posture[0] should land in q_e[0] (0.5 becomes about 28.65 degrees), and posture[1..7] in
  // q_m[0..6].
  const std::vector<double> posture = {0.5, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7};
  JPos expected;
  expected.q_e[0] = 0.5 / kPi * 180;
  for (std::size_t i = 0; i < 7; ++i) expected.q_m[i] = posture[i + 1] / kPi * 180;

  // The controller is busy for 1.8 s after the calibration primitive starts.
  ProductAction busy;
  // The reply to the calibration primitive marks the program as running, which keeps the
  // calibration waiting.
  busy.edit = [&sim](zmt_msgs::msg::RPCReply&) {
    sim.EditRealtime([](zmt_msgs::msg::RealtimeStates& r) { r.system_status.program_running = true; });
  };
  // The first scripted action covers the MoveJ and the second covers the calibration primitive.
  sim.Script(id::EXECUTE_PRIMITIVE, ProductAction{}, 1);
  sim.Script(id::EXECUTE_PRIMITIVE, busy, 1);
  std::chrono::steady_clock::time_point idle_again;
  // Starts counting once both primitives have been recorded, then ends the busy period 1.8 s later
  // and notes when.
  auto worker = std::async(std::launch::async, [&] {
    WaitUntil([&] { return sim.Requests(id::EXECUTE_PRIMITIVE).size() == 2; }, 10s);
    std::this_thread::sleep_for(1800ms);
    idle_again = std::chrono::steady_clock::now();
    sim.EditRealtime([](zmt_msgs::msg::RealtimeStates& r) { r.system_status.program_running = false; });
  });
  int saves_before = 0;
  // The model counts saves, so a single new save can be checked against this baseline.
  sim.WithModel([&](ControllerModel& m) { saves_before = m.torque_cali_saves; });

  const auto start = std::chrono::steady_clock::now();
  arvel_->maintenance->CalibrateJointTorqueSensors(JointGroup::ARM_1, posture);
  worker.get();
  info = saved;

  const auto requests = sim.Requests();
  EXPECT_EQ(WithoutSwitches(requests),
            (std::vector<int>{id::EXECUTE_PRIMITIVE, id::EXECUTE_PRIMITIVE, id::SAVE_TORQUE_SENSOR_CALIBRATION}));
  const auto primitives = sim.Requests(id::EXECUTE_PRIMITIVE);
  ASSERT_EQ(primitives.size(), 2u);
  EXPECT_EQ(primitives[0].request.joint_groups, std::vector<std::uint16_t>{3});
  EXPECT_EQ(std::string(primitives[0].request.long_string_args.at(0).c_str()), MoveJText(expected));
  EXPECT_EQ(std::string(primitives[1].request.long_string_args.at(0).c_str()),
            "caliJointStaticTorqueChannelOffset(waitTime = 5)");
  const auto switches = talvor::test_support::FirstIntArgs(sim.Requests(id::SWITCH_CTRL_MODE));
  ASSERT_FALSE(switches.empty());
  EXPECT_EQ(switches.back(), 1);  // back to IDLE
  EXPECT_NE(std::find(switches.begin(), switches.end(), 8), switches.end());
  // The save waits for the controller to finish, then one more second.
  const auto save = sim.Requests(id::SAVE_TORQUE_SENSOR_CALIBRATION);
  ASSERT_EQ(save.size(), 1u);
  // The one-second wait after the controller goes idle is checked with 100 ms of slack for
  // scheduling.
  EXPECT_GE(save[0].time - idle_again, 900ms);
  // The call spans the 1.8 s busy period and the one-second wait after it, besides the move.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_FALSE(sim.DataRequests().empty());  // primitive states polled
  sim.WithModel([&](ControllerModel& m) { EXPECT_EQ(m.torque_cali_saves, saves_before + 1); });
}

TEST_F(Calibration, TheDefaultPostureOfEachModel) {
  struct Case {
    Station* station;
    JointGroup group;
    JPos target;
  };
  JPos arvel;
  // Arvel's default posture moves only q_m[5], while skyloom's is all zeros.
  arvel.q_m[5] = 0.34777 / kPi * 180;  // about 19.9258 degrees
  const std::vector<Case> cases = {{arvel_, JointGroup::ARM_1, arvel}, {skyloom_, JointGroup::ARM_1, JPos{}}};
  std::vector<std::future<void>> runs;
  for (const Case& c : cases) {
    // Each run uses its own station, so both calibrations go on at once. c refers into cases,
    // which outlives every future.
    runs.push_back(std::async(std::launch::async, [&c] {
      c.station->maintenance->CalibrateJointTorqueSensors(c.group);
    }));
  }
  for (auto& r : runs) r.get();
  for (const Case& c : cases) {
    const auto primitives = c.station->sim->Requests(id::EXECUTE_PRIMITIVE);
    ASSERT_EQ(primitives.size(), 2u);
    EXPECT_EQ(std::string(primitives[0].request.long_string_args.at(0).c_str()), MoveJText(c.target));
    EXPECT_EQ(c.station->sim->Requests(id::SAVE_TORQUE_SENSOR_CALIBRATION).size(), 1u);
  }
}

TEST_F(Calibration, AFaultOrALostConnectionEndsTheWaitAndStopsTheRobot) {
  SimController& sim = *arvel_->sim;
  struct Case {
    std::string name;
    int primitive;  // the EXECUTE_PRIMITIVE request (1 or 2) after which it happens
    std::function<void()> happen;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"fault during the calibration", 2,
       [&sim] { sim.EditStream([](Stream& s) { s.system_status.system_state = 13; }); },
       kPrefix + "Fault occurred during the calibration"},
      {"connection lost on the way to the posture", 1,
       [&sim] {
         // The target is never reached, and the states stop arriving.
         sim.WithModel([](ControllerModel& m) { m.primitive_states = {"primitiveName = MoveJ", "reachedTarget = 0"}; });
         // With reachedTarget kept at 0 and no more states arriving, the wait for the posture can
         // end only by noticing the lost connection.
         sim.PauseStreams();
       },
       kPrefix + "Lost connection to the robot during the calibration"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh station, so SetUp is called here and TearDown at the end of the loop
    // body.
    SetUp();
    ProductAction trigger;
    trigger.edit = [&c](zmt_msgs::msg::RPCReply&) { c.happen(); };
    // For a trigger on the second primitive, the MoveJ first gets a plain action.
    if (c.primitive == 2) sim.Script(id::EXECUTE_PRIMITIVE, ProductAction{}, 1);
    sim.Script(id::EXECUTE_PRIMITIVE, trigger, 1);
    // A wait that missed the fault or the lost connection would never end.
    BoundedCall run(kEndBound, "the calibration did not end after the " + c.name,
                    [] { arvel_->maintenance->CalibrateJointTorqueSensors(JointGroup::ARM_1); });
    ExpectThrow([&] { run.Get(); }, typeid(std::runtime_error), c.text);
    EXPECT_TRUE(sim.Requests(id::SAVE_TORQUE_SENSOR_CALIBRATION).empty());
    // The number of primitives equal to c.primitive shows that nothing more was executed after the
    // event.
    EXPECT_EQ(sim.Requests(id::EXECUTE_PRIMITIVE).size(), static_cast<std::size_t>(c.primitive));
    TearDown();
  }
}

TEST_F(Calibration, AFailedSaveIsReportedAndTheRobotStopped) {
  // The reply to the save request reports failure.
  ProductAction refuse;
  refuse.success = false;
  arvel_->sim->Script(id::SAVE_TORQUE_SENSOR_CALIBRATION, refuse, 1);
  ExpectThrow([&] { arvel_->maintenance->CalibrateJointTorqueSensors(JointGroup::ARM_1); },
              typeid(std::runtime_error), kPrefix + "Failed to save the calibration result");
  const auto switches = talvor::test_support::FirstIntArgs(arvel_->sim->Requests(id::SWITCH_CTRL_MODE));
  ASSERT_FALSE(switches.empty());
  // Even after a failed save, the last mode switch returns the robot to IDLE.
  EXPECT_EQ(switches.back(), 1);  // stopped: back to IDLE
}

}  // namespace
