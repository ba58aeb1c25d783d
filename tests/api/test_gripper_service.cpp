// The gripper service against the simulated controller: the enabled state
// and its refusals, the ranges read on Enable (and the refusal of unusable
// ones, which leaves the device off), values kept inside the ranges at both
// ends, the commands on the wire, and the simulated gripper driven end to end.

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "client/procedure_id.hpp"
#include "tests/api/service_fixture.hpp"
#include "zmt/device.hpp"
#include "zmt/gripper.hpp"

namespace {

using talvor::sim::ControllerModel;
using talvor::sim::SimDevice;
using talvor::test_support::ExpectThrow;
using talvor::test_support::Station;
using talvor::test_support::WaitUntil;
using talvor::zmt::Gripper;
using talvor::zmt::GripperParams;
namespace id = talvor::zmt_impl;

// Non-finite inputs for the refusal cases below.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The six ranges as read by Enable: width 0 to 0.1, velocity 0.01 to 0.2,
// force 1 to 40 (sent as floats), with the gripper's name.
void ExpectRanges(const GripperParams& p, const std::string& name) {
  EXPECT_EQ(p.name, name);
  EXPECT_EQ(p.min_width, 0.0);
  // The device reports floats, so the value read is 0.1F widened to double, not 0.1.
  EXPECT_EQ(p.max_width, static_cast<double>(0.1F));
  EXPECT_EQ(p.min_vel, static_cast<double>(0.01F));
  EXPECT_EQ(p.max_vel, static_cast<double>(0.2F));
  EXPECT_EQ(p.min_force, 1.0);
  EXPECT_EQ(p.max_force, 40.0);
}

// A gripper device with those six ranges (as the simulated controller's own
// "Gripper-Sim" has them), but jaws that no command moves.
SimDevice GripperDevice() {
  // Six parameter keys with one float each. The fixture derives its faulty devices from this by
  // changing a single entry.
  SimDevice d;
  d.float_params = {{"minWidth", {0.0F}}, {"maxWidth", {0.1F}}, {"minVel", {0.01F}},
                    {"maxVel", {0.2F}},   {"minForce", {1.0F}}, {"maxForce", {40.0F}}};
  return d;
}

// One station and one Gripper are shared by all tests. The devices are added to the controller
// model before the Gripper is built on the station's robot.
class GripperService : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    station_ = new Station("Arvel4-7112");
    station_->sim->WithModel([](ControllerModel& m) {
      m.devices["GripperA"] = GripperDevice();
      m.devices["GripperB"] = GripperDevice();
      SimDevice int_force = GripperDevice();
      // maxForce is moved to the integer parameters, so it is missing among the floats.
      int_force.float_params.erase("maxForce");
      int_force.int_params["maxForce"] = {40};
      m.devices["IntForce"] = int_force;
      SimDevice missing = GripperDevice();
      // minVel is absent altogether.
      missing.float_params.erase("minVel");
      m.devices["Missing"] = missing;
      SimDevice flat = GripperDevice();
      // minWidth equals maxWidth, leaving an empty range.
      flat.float_params["minWidth"] = {0.1F};
      m.devices["Flat"] = flat;
      SimDevice inverted = GripperDevice();
      // minForce lies above maxForce.
      inverted.float_params["minForce"] = {50.0F};
      m.devices["Inverted"] = inverted;
      SimDevice nan = GripperDevice();
      nan.float_params["maxVel"] = {std::numeric_limits<float>::quiet_NaN()};
      m.devices["NaN"] = nan;
      SimDevice wide = GripperDevice();
      // An infinite upper width bound.
      wide.float_params["maxWidth"] = {std::numeric_limits<float>::infinity()};
      m.devices["Infinite"] = wide;
      SimDevice unbounded = GripperDevice();
      // A negative infinite lower force bound.
      unbounded.float_params["minForce"] = {-std::numeric_limits<float>::infinity()};
      m.devices["NegInfinite"] = unbounded;
    });
    gripper_ = new Gripper(*station_->robot);
  }
  static void TearDownTestSuite() {
    delete gripper_;
    delete station_;
  }
  void SetUp() override {
    // Reset runs first. Then a gripper still held from the previous test is disabled (an empty
    // name means none is held), and records are cleared last so that request is not counted.
    station_->Reset();
    if (!gripper_->params().name.empty()) gripper_->Disable();
    station_->sim->ClearRecords();
  }

  static bool DeviceEnabled(const std::string& name) {
    bool enabled = false;
    // Reads the device's enabled flag from the controller model, not from the Gripper.
    station_->sim->WithModel([&](ControllerModel& m) { enabled = m.devices[name].enabled; });
    return enabled;
  }

  // The float values of the last COMMAND_DEVICE, by key without its suffix.
  static std::map<std::string, float> LastCommandFloats() {
    const auto sent = station_->sim->Requests(id::COMMAND_DEVICE);
    std::map<std::string, float> values;
    // An empty map when no COMMAND_DEVICE was sent.
    if (sent.empty()) return values;
    const auto& r = sent.back().request;
    // Keys pair with floats by index, up to the shorter list.
    for (std::size_t i = 0; i < r.string_args.size() && i < r.float_args.size(); ++i) {
      // Cuts the type suffix, so "targetWidth<double>" becomes "targetWidth".
      values[r.string_args[i].substr(0, r.string_args[i].find('<'))] = r.float_args[i];
    }
    return values;
  }

  static Station* station_;
  static Gripper* gripper_;
};

Station* GripperService::station_ = nullptr;
Gripper* GripperService::gripper_ = nullptr;

TEST_F(GripperService, CommandsNeedAnEnabledGripper) {
  // Every command that needs a held gripper, Disable included.
  const std::pair<std::string, std::function<void()>> cases[] = {
      {"Disable", [] { gripper_->Disable(); }},
      {"Init", [] { gripper_->Init(); }},
      {"Grasp", [] { gripper_->Grasp(10); }},
      {"Move", [] { gripper_->Move(0.05, 0.1, 10); }},
      {"Stop", [] { gripper_->Stop(); }},
  };
  for (const auto& [method, call] : cases) {
    ExpectThrow(call, typeid(std::logic_error), "[talvor::zmt::Gripper::" + method + "] No gripper enabled");
  }
  // None of the refusals sent a request.
  EXPECT_TRUE(station_->sim->Requests().empty());
  EXPECT_EQ(gripper_->params().name, "");
}

TEST_F(GripperService, EnableReadsTheRangesAndHoldsOneGripper) {
  gripper_->Enable("GripperA");
  ExpectRanges(gripper_->params(), "GripperA");
  EXPECT_TRUE(DeviceEnabled("GripperA"));
  // Enabling the held gripper again is refused just like enabling another one.
  for (const std::string other : {"GripperA", "GripperB"}) {
    ExpectThrow([&] { gripper_->Enable(other); }, typeid(std::logic_error),
                "[talvor::zmt::Gripper::Enable] Gripper [GripperA] is currently enabled and needs to be disabled "
                "before another gripper can be enabled");
  }
  gripper_->Disable();
  EXPECT_FALSE(DeviceEnabled("GripperA"));
  EXPECT_EQ(gripper_->params().name, "");
  // Disable resets the ranges to zero as well as the name.
  EXPECT_EQ(gripper_->params().max_force, 0.0);
  const auto enables = station_->sim->Requests(id::SET_DEVICE_ENABLED);
  // Two requests: the enable and the disable. The refused Enables sent none.
  ASSERT_EQ(enables.size(), 2u);
  // A disable carries 0 and the device name.
  EXPECT_EQ(enables[1].request.int_args, std::vector<std::int32_t>{0});
  EXPECT_EQ(enables[1].request.string_args, std::vector<std::string>{"GripperA"});
}

TEST_F(GripperService, EnableRefusals) {
  ExpectThrow([] { gripper_->Enable("Nowhere"); }, typeid(std::invalid_argument),
              "[talvor::zmt::Gripper::Enable] The specified gripper [Nowhere] does not exist");
  // A refused enable request reports a delivery failure.
  station_->Refuse(id::SET_DEVICE_ENABLED);
  ExpectThrow([] { gripper_->Enable("GripperA"); }, typeid(std::runtime_error),
              "[talvor::zmt::Gripper::Enable] Failed to deliver the request");
  // The enable refusal is dropped, and the parameter-name request is refused instead.
  station_->sim->ClearScripts();
  station_->Refuse(id::GET_DEVICE_PARAM_NAMES);
  ExpectThrow([] { gripper_->Enable("GripperA"); }, typeid(std::runtime_error),
              "[talvor::zmt::Gripper::Enable] Failed to fetch gripper parameters");
  // After the failed fetch, the device is off and the Gripper holds nothing.
  EXPECT_FALSE(DeviceEnabled("GripperA"));
  EXPECT_EQ(gripper_->params().name, "");
}

TEST_F(GripperService, UnusableRangesLeaveNothingEnabled) {
  // Every fixture device with one faulty range.
  const std::vector<std::string> unusable = {"IntForce", "Missing", "Flat", "Inverted", "NaN", "Infinite", "NegInfinite"};
  for (const std::string& device : unusable) {
    SCOPED_TRACE(device);
    ExpectThrow([&] { gripper_->Enable(device); }, typeid(std::runtime_error),
                "[talvor::zmt::Gripper::Enable] Failed to parse gripper parameters");
    EXPECT_EQ(gripper_->params().name, "");
    EXPECT_EQ(gripper_->params().max_width, 0.0);
    EXPECT_FALSE(DeviceEnabled(device));
    // A failed Enable leaves no gripper for commands either.
    ExpectThrow([] { gripper_->Init(); }, typeid(std::logic_error), "[talvor::zmt::Gripper::Init] No gripper enabled");
  }
  // The switch-off is best effort: when it is refused too, the caller still
  // learns why the gripper could not be enabled.
  station_->sim->Script(id::SET_DEVICE_ENABLED, talvor::sim::ProductAction{});
  talvor::sim::ProductAction refuse;
  refuse.success = false;
  station_->sim->Script(id::SET_DEVICE_ENABLED, refuse);
  ExpectThrow([] { gripper_->Enable("IntForce"); }, typeid(std::runtime_error),
              "[talvor::zmt::Gripper::Enable] Failed to parse gripper parameters");
  EXPECT_EQ(gripper_->params().name, "");
  // Each Enable sent two SET_DEVICE_ENABLED requests, on and then off: two for each of the seven
  // devices plus two for the final attempt.
  EXPECT_EQ(station_->sim->Requests(id::SET_DEVICE_ENABLED).size(), 2u * unusable.size() + 2);
  station_->sim->ClearScripts();
  // The refused switch-off left IntForce on in the model, so it is switched off directly.
  station_->sim->WithModel([](ControllerModel& m) { m.devices["IntForce"].enabled = false; });

  gripper_->Enable("GripperB");  // a failed Enable blocks no later one
  EXPECT_EQ(gripper_->params().name, "GripperB");
}

TEST_F(GripperService, DisableThatFailsKeepsTheGripperEnabled) {
  gripper_->Enable("GripperA");
  // When the controller does not confirm the switch-off, the Gripper keeps its device.
  station_->Refuse(id::SET_DEVICE_ENABLED);
  ExpectThrow([] { gripper_->Disable(); }, typeid(std::runtime_error),
              "[talvor::zmt::Gripper::Disable] Failed to deliver the request");
  EXPECT_EQ(gripper_->params().name, "GripperA");
}

TEST_F(GripperService, CommandsOnTheWire) {
  gripper_->Enable("GripperA");
  station_->sim->ClearRecords();
  gripper_->Init();
  gripper_->Grasp(20);
  gripper_->Move(0.05, 0.1, 10);
  const auto sent = station_->sim->Requests(id::COMMAND_DEVICE);
  ASSERT_EQ(sent.size(), 3u);
  // Init sends one bool key, with 1 in int_args.
  EXPECT_EQ(sent[0].request.string_args, std::vector<std::string>{"isInit<bool>"});
  EXPECT_EQ(sent[0].request.int_args, std::vector<std::int32_t>{1});
  EXPECT_EQ(sent[1].request.string_args, std::vector<std::string>{"targetForce<double>"});
  EXPECT_EQ(sent[1].request.float_args, std::vector<float>{20.0F});
  // Move sends force, velocity and width in that order, with a zero integer for each key.
  EXPECT_EQ(sent[2].request.string_args,
            (std::vector<std::string>{"targetForce<double>", "targetVel<double>", "targetWidth<double>"}));
  EXPECT_EQ(sent[2].request.float_args, (std::vector<float>{10.0F, 0.1F, 0.05F}));
  EXPECT_EQ(sent[2].request.int_args, (std::vector<std::int32_t>{0, 0, 0}));
  for (const auto& r : sent) {
    // Every command carries the device name as its only long string argument.
    ASSERT_EQ(r.request.long_string_args.size(), 1u);
    EXPECT_EQ(std::string(r.request.long_string_args[0].c_str()), "GripperA");
  }
  // With commands refused, each method reports a delivery failure.
  station_->Refuse(id::COMMAND_DEVICE);
  for (const auto& [method, call] : std::vector<std::pair<std::string, std::function<void()>>>{
           {"Init", [] { gripper_->Init(); }},
           {"Grasp", [] { gripper_->Grasp(20); }},
           {"Move", [] { gripper_->Move(0.05, 0.1, 10); }}}) {
    ExpectThrow(call, typeid(std::runtime_error),
                "[talvor::zmt::Gripper::" + method + "] Failed to deliver the request");
  }
}

// Expected sent values apply only when nothing is refused. The refused name is the one in the
// error text, so force appears as force_limit.
struct MoveCase {
  double width, velocity, force;
  std::string refused;                 // the parameter refused, or empty
  float sent_width, sent_vel, sent_force;
};

TEST_F(GripperService, ValuesAreKeptInsideTheRangesAtBothEnds) {
  gripper_->Enable("GripperA");
  const GripperParams p = gripper_->params();
  // Values at a bound are sent 1e-4 inside it: width 0 becomes 0.0001 and force 1 becomes 1.0001.
  // They are computed in double and then narrowed like the sent floats.
  const float lo_w = static_cast<float>(p.min_width + 1e-4), hi_w = static_cast<float>(p.max_width - 1e-4);
  const float lo_v = static_cast<float>(p.min_vel + 1e-4), hi_v = static_cast<float>(p.max_vel - 1e-4);
  const float lo_f = static_cast<float>(p.min_force + 1e-4), hi_f = static_cast<float>(p.max_force - 1e-4);
  // Widths 1e-7 above the maximum or 1e-9 below zero are refused, not clamped. Velocity 0 lies
  // below its minimum of 0.01. With all three values NaN only width is named, so width is checked
  // first.
  const MoveCase cases[] = {
      {0.0, p.min_vel, p.min_force, "", lo_w, lo_v, lo_f},
      {p.max_width, p.max_vel, p.max_force, "", hi_w, hi_v, hi_f},
      {0.05, 0.1, 10, "", 0.05F, 0.1F, 10.0F},
      {p.max_width + 1e-7, 0.1, 10, "width", 0, 0, 0},
      {-1e-9, 0.1, 10, "width", 0, 0, 0},
      {kNaN, 0.1, 10, "width", 0, 0, 0},
      {0.05, kInf, 10, "velocity", 0, 0, 0},
      {0.05, 0.0, 10, "velocity", 0, 0, 0},
      {0.05, 0.1, 40.5, "force_limit", 0, 0, 0},
      {0.05, 0.1, -kInf, "force_limit", 0, 0, 0},
      {kNaN, kNaN, kNaN, "width", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    station_->sim->ClearRecords();
    if (!c.refused.empty()) {
      ExpectThrow([&] { gripper_->Move(c.width, c.velocity, c.force); }, typeid(std::invalid_argument),
                  "[talvor::zmt::Gripper::Move] Input parameter [" + c.refused + "] is outside the valid range");
      // A refused value sends nothing.
      EXPECT_TRUE(station_->sim->Requests().empty());
      continue;
    }
    gripper_->Move(c.width, c.velocity, c.force);
    const auto sent = LastCommandFloats();
    EXPECT_EQ(sent.at("targetWidth"), c.sent_width);
    EXPECT_EQ(sent.at("targetVel"), c.sent_vel);
    EXPECT_EQ(sent.at("targetForce"), c.sent_force);
  }
  // Grasp keeps forces 1 and 40 inside the range the same way Move does, and refuses 0.5, 40.01,
  // NaN and infinity.
  const std::tuple<double, bool, float> grasps[] = {
      {1.0, true, lo_f}, {40.0, true, hi_f}, {0.5, false, 0}, {40.01, false, 0}, {kNaN, false, 0}, {kInf, false, 0}};
  for (const auto& [force, accepted, sent] : grasps) {
    SCOPED_TRACE(force);
    station_->sim->ClearRecords();
    if (!accepted) {
      // A lambda cannot capture a structured binding before C++20, so force is copied into f.
      ExpectThrow([f = force] { gripper_->Grasp(f); }, typeid(std::invalid_argument),
                  "[talvor::zmt::Gripper::Grasp] Input parameter [force] is outside the valid range");
      EXPECT_TRUE(station_->sim->Requests().empty());
      continue;
    }
    gripper_->Grasp(force);
    EXPECT_EQ(LastCommandFloats().at("targetForce"), sent);
  }
}

TEST_F(GripperService, StopMovesToTheMeasuredWidthAtTheLowestVelocity) {
  gripper_->Enable("GripperA");
  const GripperParams p = gripper_->params();
  // Measured widths inside, above and below the range: 0.04 is sent as is, 0.5 becomes max_width -
  // 1e-4, and -0.1 becomes min_width + 1e-4.
  for (const auto& [measured, sent] : std::vector<std::pair<float, float>>{
           {0.04F, 0.04F}, {0.5F, static_cast<float>(p.max_width - 1e-4)}, {-0.1F, static_cast<float>(1e-4)}}) {
    // Sets the width the controller publishes. The wait makes the robot's state show it before
    // Stop reads it.
    station_->sim->EditRealtime([m = measured](zmt_msgs::msg::RealtimeStates& s) { s.gripper_states.width = m; });
    ASSERT_TRUE(WaitUntil([m = measured] { return gripper_->states().width == static_cast<double>(m); }));
    station_->sim->ClearRecords();
    gripper_->Stop();
    const auto sent_values = LastCommandFloats();
    // Stop sends only width and velocity, no force.
    EXPECT_EQ(sent_values.size(), 2u);
    EXPECT_EQ(sent_values.at("targetWidth"), sent);
    // The velocity is the lowest allowed, min_vel + 1e-4.
    EXPECT_EQ(sent_values.at("targetVel"), static_cast<float>(p.min_vel + 1e-4));
  }
  station_->Refuse(id::COMMAND_DEVICE);
  ExpectThrow([] { gripper_->Stop(); }, typeid(std::runtime_error),
              "[talvor::zmt::Gripper::Stop] Failed to deliver the request");
}

// The simulated controller's own gripper, driven as a user would: its jaws
// follow the commands in the published real-time state.
TEST_F(GripperService, TheSimulatedGripperFollowsItsCommands) {
  // The controller's built-in gripper, whose ranges match those given to the fixture's devices.
  gripper_->Enable("Gripper-Sim");
  const GripperParams p = gripper_->params();
  ExpectRanges(p, "Gripper-Sim");
  // Reads a fresh state on each call.
  const auto states = [] { return gripper_->states(); };

  // Init opens the jaws fully.
  gripper_->Init();
  ASSERT_TRUE(WaitUntil([&] { return !states().is_moving && states().width == p.max_width; }));
  EXPECT_EQ(states().force, 0.0);

  // A move at the lowest velocity (about 10 s to its end) is seen moving, and
  // Stop ends it on the way.
  gripper_->Move(p.min_width, p.min_vel, 10);
  ASSERT_TRUE(WaitUntil([&] { return states().is_moving && states().width < p.max_width; }));
  gripper_->Stop();
  ASSERT_TRUE(WaitUntil([&] { return !states().is_moving; }));
  const double stopped = states().width;
  // Stop ended the move short of its target, min_width + 1e-4, which the full move would have
  // reached.
  EXPECT_GT(stopped, p.min_width + 1e-4);  // short of the move's target
  EXPECT_LT(stopped, p.max_width);
  EXPECT_EQ(states().force, 0.0);

  // A move reaches its width exactly and feels no force.
  gripper_->Move(0.03, p.max_vel, 10);
  // 0.03 travels as a float, so the width reached is 0.03F widened.
  ASSERT_TRUE(WaitUntil([&] { return !states().is_moving && states().width == static_cast<double>(0.03F); }));
  EXPECT_EQ(states().force, 0.0);

  // A grasp closes the jaws and holds its force once they stand; a stop lets go.
  gripper_->Grasp(20);
  ASSERT_TRUE(WaitUntil([&] { return !states().is_moving && states().force == 20.0; }));
  // With nothing between the jaws, the grasp closes them fully.
  EXPECT_EQ(states().width, p.min_width);
  gripper_->Stop();
  ASSERT_TRUE(WaitUntil([&] { return !states().is_moving && states().force == 0.0; }));

  // A value outside the gripper's ranges is refused by the controller too.
  station_->sim->ClearRecords();
  // Device sends values without the Gripper's range checks. The out-of-range width therefore
  // reaches the controller, which refuses it, and an unknown key is refused as well.
  talvor::zmt::Device device(*station_->robot);
  ExpectThrow([&] { device.Command("Gripper-Sim", {{"targetWidth", 0.5}, {"targetVel", 0.1}}); },
              typeid(std::runtime_error), "[talvor::zmt::Device::Command] Failed to deliver the request");
  ExpectThrow([&] { device.Command("Gripper-Sim", {{"colour", 1}}); }, typeid(std::runtime_error),
              "[talvor::zmt::Device::Command] Failed to deliver the request");
  gripper_->Disable();
}

TEST_F(GripperService, StopNeedsAConnectedRobotWithAStateSample) {
  // Stop moves to the measured width, which only a received state tells: a
  // robot that is not connected, or has not received its first state sample
  // (whose width reads 0), sends nothing.
  talvor::zmt::Robot lite("Arvel4-7112", talvor::test_support::kLoopback, false, true);
  // A controller that publishes no state, and a robot that counts as
  // connected all the same (the flag that the connection monitor sets).
  auto silent = talvor::test_support::StartSim("Arvel4-7115");
  // The second controller publishes no state. GripperB is added so Enable can work against it.
  silent->PauseStreams();
  silent->WithModel([](ControllerModel& m) { m.devices["GripperB"] = GripperDevice(); });
  talvor::zmt::Robot unheard("Arvel4-7115", talvor::test_support::kLoopback, false, true);
  // Forcing the connected flag leaves the missing state sample as the only reason for refusal.
  talvor::test_support::ImplOf(unheard).client->connected.store(true);
  // No sample has arrived, so the measured width would read 0.
  ASSERT_EQ(talvor::test_support::ImplOf(unheard).client->rt_states_sub->sample_counter.load(), 0u);
  const std::pair<talvor::zmt::Robot*, talvor::sim::SimController*> cases[] = {{&lite, station_->sim.get()},
                                                                              {&unheard, silent.get()}};
  for (const auto& [robot, sim] : cases) {
    SCOPED_TRACE(robot->info().serial_num);
    Gripper gripper(*robot);
    // Enable succeeds on both robots, so the refusal comes from Stop's own check.
    gripper.Enable("GripperB");
    sim->ClearRecords();
    ExpectThrow([&] { gripper.Stop(); }, typeid(std::logic_error), "[talvor::zmt::Gripper::Stop] Robot is not connected");
    // The refused Stop sent no command.
    EXPECT_TRUE(sim->Requests(id::COMMAND_DEVICE).empty());
    gripper.Disable();
  }
}

}  // namespace
