// The tool service against the simulated controller: refusals in their order
// (IDLE first, then the inputs, "Flange", then the list), the seventeen
// values on the wire, the pause after a change, and the payload calibration
// with a plan that runs, one that never starts, a fault and a lost connection.

#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "client/procedure_id.hpp"
#include "sim/tool_calibration.hpp"
#include "tests/api/service_fixture.hpp"
#include "zmt/tool.hpp"

namespace {

using talvor::sim::ControllerModel;
using talvor::test_support::BoundedCall;
using talvor::test_support::ExpectThrow;
using talvor::test_support::ProceduresOf;
using talvor::test_support::Station;
using talvor::test_support::WaitUntil;
using talvor::zmt::Mode;
using talvor::zmt::Tool;
using talvor::zmt::ToolParams;
namespace id = talvor::zmt_impl;
using std::chrono::milliseconds;

// NaN and infinity feed the finiteness checks on ToolParams.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A valid tool: positive mass and a unit quaternion (1, 0, 0, 0) in tcp_location entries 3 to 6.
// Its 1 + 3 + 6 + 7 values make the seventeen sent.
ToolParams Gripper() {
  ToolParams p;
  p.mass = 1.1;
  p.CoM = {0.01, 0.02, 0.03};
  p.inertia = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
  p.tcp_location = {0.0, 0.0, 0.15, 1.0, 0.0, 0.0, 0.0};
  return p;
}

// The seventeen values as they travel.
std::vector<float> Floats(const zmt_msgs::msg::ToolParams& t) {
  // The message fields are already floats; they are copied in the order mass, CoM, inertia,
  // tcp_location.
  std::vector<float> v{t.mass};
  v.insert(v.end(), t.CoM.begin(), t.CoM.end());
  v.insert(v.end(), t.inertia.begin(), t.inertia.end());
  v.insert(v.end(), t.tcp_location.begin(), t.tcp_location.end());
  return v;
}
// The same order is built from doubles, each narrowed with static_cast. The overloads therefore
// compare equal when the message carries exactly the narrowed values.
std::vector<float> Floats(const ToolParams& p) {
  std::vector<float> v{static_cast<float>(p.mass)};
  for (double x : p.CoM) v.push_back(static_cast<float>(x));
  for (double x : p.inertia) v.push_back(static_cast<float>(x));
  for (double x : p.tcp_location) v.push_back(static_cast<float>(x));
  return v;
}

class ToolService : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    station_ = new Station("Arvel4-7113");
    tool_ = new Tool(*station_->robot);
  }
  static void TearDownTestSuite() {
    delete tool_;
    delete station_;
  }
  // Each test starts with Flange as the only and current tool, no running plan, calibration plans
  // that start, and no program running. Flange is copied out before the clear so its values
  // survive.
  void SetUp() override {
    station_->sim->WithModel([](ControllerModel& m) {
      zmt_msgs::msg::ToolParams flange = m.tools["Flange"];
      m.tools.clear();
      m.tools["Flange"] = flange;
      m.current_tool = "Flange";
      m.running_plan.clear();
      m.calibration_starts = true;
    });
    station_->sim->EditRealtime([](zmt_msgs::msg::RealtimeStates& s) { s.system_status.program_running = false; });
    station_->Reset();
  }

  static Station* station_;
  static Tool* tool_;
};

Station* ToolService::station_ = nullptr;
Tool* ToolService::tool_ = nullptr;

TEST_F(ToolService, ChangesNeedIdleBeforeAnyOtherTest) {
  // Each case would otherwise fail a different check, such as Flange removal, an empty name or a
  // missing tool. The IDLE message for all of them shows that the mode check runs first.
  station_->SetMode(tal::ExtCtrlMode::NRT_JOINT_POSITION);
  const std::pair<std::string, std::function<void()>> cases[] = {
      {"Add", [] { tool_->Add("Flange", Gripper()); }},
      {"Add", [] { tool_->Add("", ToolParams{}); }},
      {"Switch", [] { tool_->Switch("Nowhere"); }},
      {"Update", [] { tool_->Update("Nowhere", Gripper()); }},
      {"Remove", [] { tool_->Remove("Flange"); }},
      {"CalibratePayloadParams", [] { tool_->CalibratePayloadParams(true); }},
  };
  for (const auto& [method, call] : cases) {
    ExpectThrow(call, typeid(std::logic_error), "[talvor::zmt::Tool::" + method + "] Robot is not in IDLE mode");
  }
  // Not even a list lookup reached the controller.
  EXPECT_TRUE(station_->sim->Requests().empty());
}

TEST_F(ToolService, RefusalsInIdle) {
  struct Case {
    std::function<void()> call;
    const std::type_info& type;
    std::string text;
    // Procedure ids in the order the controller received them.
    std::vector<int> sent;  // what reached the controller
  };
  ToolParams nan_mass = Gripper();
  nan_mass.mass = kNaN;
  ToolParams inf_com = Gripper();
  inf_com.CoM[1] = kInf;
  ToolParams nan_tcp = Gripper();
  nan_tcp.tcp_location[5] = kNaN;
  ToolParams negative = Gripper();
  negative.mass = -0.1;
  ToolParams no_rotation = Gripper();
  no_rotation.tcp_location[3] = 0.0;
  // Finite as doubles, not as the floats that travel.
  ToolParams huge_mass = Gripper();
  // 1e300, -1e39, 3.5e38 and 1e40 all exceed the largest float, about 3.4e38.
  huge_mass.mass = 1e300;
  ToolParams far_com = Gripper();
  far_com.CoM[2] = -1e39;
  ToolParams huge_inertia = Gripper();
  huge_inertia.inertia[5] = 3.5e38;
  ToolParams far_tcp = Gripper();
  far_tcp.tcp_location[0] = 1e40;
  // A norm of 1e-50 is nonzero as a double but narrows to zero as a float, so it is refused as
  // zero norm.
  ToolParams vanishing_rotation = Gripper();
  vanishing_rotation.tcp_location = {0.0, 0.0, 0.15, 1e-50, 0.0, 0.0, 0.0};
  const std::string params_not_finite = "Input parameter [params] contains a value that is not finite";
  const std::string params_beyond_float = "Input parameter [params] contains value outside the valid range";
  // Removing Flange is refused before any lookup, and empty names are refused without a request.
  // Existence needs one GET_TOOL_LIST, and "flange" differs in case, so it does not exist.
  // Parameter checks send nothing, even for the unknown "T", so they run before the list query.
  const Case cases[] = {
      {[] { tool_->Remove("Flange"); }, typeid(std::logic_error),
       "[talvor::zmt::Tool::Remove] Removing [Flange] is not allowed", {}},
      {[] { tool_->Remove("flange"); }, typeid(std::invalid_argument),
       "[talvor::zmt::Tool::Remove] The specified tool [flange] does not exist", {id::GET_TOOL_LIST}},
      {[] { tool_->Add("Flange", Gripper()); }, typeid(std::invalid_argument),
       "[talvor::zmt::Tool::Add] The specified tool [Flange] already exists", {id::GET_TOOL_LIST}},
      {[] { tool_->Switch("Nowhere"); }, typeid(std::invalid_argument),
       "[talvor::zmt::Tool::Switch] The specified tool [Nowhere] does not exist", {id::GET_TOOL_LIST}},
      {[] { tool_->Update("Nowhere", Gripper()); }, typeid(std::invalid_argument),
       "[talvor::zmt::Tool::Update] The specified tool [Nowhere] does not exist", {id::GET_TOOL_LIST}},
      {[] { tool_->params("Nowhere"); }, typeid(std::invalid_argument),
       "[talvor::zmt::Tool::params] The specified tool [Nowhere] does not exist", {id::GET_TOOL_LIST}},
      {[] { tool_->Add("", Gripper()); }, typeid(std::invalid_argument),
       "[talvor::zmt::Tool::Add] Input parameter [name] is empty", {}},
      {[] { tool_->Switch(""); }, typeid(std::invalid_argument),
       "[talvor::zmt::Tool::Switch] Input parameter [name] is empty", {}},
      {[&] { tool_->Add("T", nan_mass); }, typeid(std::invalid_argument),
       "[talvor::zmt::Tool::Add] " + params_not_finite, {}},
      {[&] { tool_->Add("T", inf_com); }, typeid(std::invalid_argument),
       "[talvor::zmt::Tool::Add] " + params_not_finite, {}},
      {[&] { tool_->Update("Flange", nan_tcp); }, typeid(std::invalid_argument),
       "[talvor::zmt::Tool::Update] " + params_not_finite, {}},
      {[&] { tool_->Add("T", negative); }, typeid(std::invalid_argument),
       "[talvor::zmt::Tool::Add] Input parameter [params.mass] is negative", {}},
      {[&] { tool_->Update("Flange", no_rotation); }, typeid(std::invalid_argument),
       "[talvor::zmt::Tool::Update] Input parameter [params.tcp_location] has a quaternion of zero norm", {}},
      {[&] { tool_->Add("T", huge_mass); }, typeid(std::invalid_argument),
       "[talvor::zmt::Tool::Add] " + params_beyond_float, {}},
      {[&] { tool_->Add("T", far_com); }, typeid(std::invalid_argument),
       "[talvor::zmt::Tool::Add] " + params_beyond_float, {}},
      {[&] { tool_->Update("Flange", huge_inertia); }, typeid(std::invalid_argument),
       "[talvor::zmt::Tool::Update] " + params_beyond_float, {}},
      {[&] { tool_->Update("Flange", far_tcp); }, typeid(std::invalid_argument),
       "[talvor::zmt::Tool::Update] " + params_beyond_float, {}},
      {[&] { tool_->Add("T", vanishing_rotation); }, typeid(std::invalid_argument),
       "[talvor::zmt::Tool::Add] Input parameter [params.tcp_location] has a quaternion of zero norm", {}},
  };
  // Records are cleared per case so sent lists only that call's requests.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    station_->sim->ClearRecords();
    ExpectThrow(c.call, c.type, c.text);
    EXPECT_EQ(ProceduresOf(station_->sim->Requests()), c.sent);
  }
}

TEST_F(ToolService, FailedRequestsNameTheirMethod) {
  // With the list query refused, params by name and Add fail under exist's name, since they reach
  // the list through exist.
  station_->Refuse(id::GET_TOOL_LIST);
  station_->Refuse(id::GET_CURRENT_TOOL_PARAMS);
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[] { tool_->list(); }, "[talvor::zmt::Tool::list] No reply from the robot"},
      {[] { tool_->exist("Flange"); }, "[talvor::zmt::Tool::exist] No reply from the robot"},
      {[] { tool_->name(); }, "[talvor::zmt::Tool::name] No reply from the robot"},
      {[] { tool_->params(); }, "[talvor::zmt::Tool::params] No reply from the robot"},
      {[] { tool_->params("Flange"); }, "[talvor::zmt::Tool::exist] No reply from the robot"},
      {[] { tool_->Add("T", Gripper()); }, "[talvor::zmt::Tool::exist] No reply from the robot"},
  };
  for (const auto& [call, text] : cases) ExpectThrow(call, typeid(std::runtime_error), text);
  // Scripts are cleared so "T" can be added. The change procedures and the by-name params query
  // are then refused.
  station_->sim->ClearScripts();
  tool_->Add("T", Gripper());
  for (const std::uint16_t p : {id::ADD_TOOL, id::SWITCH_TOOL, id::UPDATE_TOOL, id::REMOVE_TOOL, id::GET_TOOL_PARAMS}) {
    station_->Refuse(p);
  }
  // Changes report a failed delivery. params by name now passes its list query and fails on its
  // own request, under its own name.
  const std::pair<std::function<void()>, std::string> changes[] = {
      {[] { tool_->Add("U", Gripper()); }, "[talvor::zmt::Tool::Add] Failed to deliver the request"},
      {[] { tool_->Switch("T"); }, "[talvor::zmt::Tool::Switch] Failed to deliver the request"},
      {[] { tool_->Update("T", Gripper()); }, "[talvor::zmt::Tool::Update] Failed to deliver the request"},
      {[] { tool_->Remove("T"); }, "[talvor::zmt::Tool::Remove] Failed to deliver the request"},
      {[] { tool_->params("T"); }, "[talvor::zmt::Tool::params] No reply from the robot"},
  };
  for (const auto& [call, text] : changes) ExpectThrow(call, typeid(std::runtime_error), text);
}

TEST_F(ToolService, ChangesCarryTheNameAndSeventeenValues) {
  const ToolParams gripper = Gripper();
  tool_->Add("Gripper", gripper);
  ToolParams heavier = gripper;
  heavier.mass = 2.5;
  heavier.tcp_location = {0.1, 0.2, 0.3, 0.5, 0.5, 0.5, 0.5};
  tool_->Update("Gripper", heavier);
  tool_->Switch("Gripper");
  EXPECT_EQ(tool_->name(), "Gripper");
  EXPECT_EQ(Floats(tool_->params()), Floats(heavier));
  EXPECT_EQ(Floats(tool_->params("Gripper")), Floats(heavier));
  // The list holds Flange and then Gripper.
  EXPECT_EQ(tool_->list(), (std::vector<std::string>{"Flange", "Gripper"}));
  EXPECT_TRUE(tool_->exist("Gripper"));
  // Names are case-sensitive.
  EXPECT_FALSE(tool_->exist("gripper"));
  tool_->Switch("Flange");
  tool_->Remove("Gripper");
  EXPECT_FALSE(tool_->exist("Gripper"));

  // Only change procedures are kept below; queries are skipped.
  const auto requests = station_->sim->Requests();
  std::vector<int> changes;
  for (const auto& r : requests) {
    const int p = r.request.procedure_id;
    if (p != id::ADD_TOOL && p != id::UPDATE_TOOL && p != id::SWITCH_TOOL && p != id::REMOVE_TOOL) continue;
    changes.push_back(p);
    const auto& t = r.request.tool_params;
    if (p == id::ADD_TOOL) {
      EXPECT_EQ(Floats(t), Floats(gripper));
    }
    if (p == id::UPDATE_TOOL) {
      EXPECT_EQ(Floats(t), Floats(heavier));
    }
    // Switch and Remove carry only the name; all seventeen values are zero.
    if (p == id::SWITCH_TOOL || p == id::REMOVE_TOOL) {
      EXPECT_EQ(Floats(t), std::vector<float>(17, 0.0F));
    }
    // Every change names Gripper, except the switch back to Flange.
    EXPECT_TRUE(t.name == "Gripper" || (p == id::SWITCH_TOOL && t.name == "Flange")) << t.name;
  }
  // Two switches are expected: to Gripper and back to Flange.
  EXPECT_EQ(changes, (std::vector<int>{id::ADD_TOOL, id::UPDATE_TOOL, id::SWITCH_TOOL, id::SWITCH_TOOL,
                                       id::REMOVE_TOOL}));
  // params of the active tool asks for no list; by name it asks for the list first.
  station_->sim->ClearRecords();
  tool_->params();
  tool_->params("Flange");
  EXPECT_EQ(ProceduresOf(station_->sim->Requests()),
            (std::vector<int>{id::GET_CURRENT_TOOL_PARAMS, id::GET_TOOL_LIST, id::GET_TOOL_PARAMS}));
}

TEST_F(ToolService, AChangeReturnsNoSoonerThanAPauseAfterTheReply) {
  tool_->Add("T", Gripper());
  // The Add request's recorded time must lie at least 100 ms before Add returned.
  const auto returned = std::chrono::steady_clock::now();
  const auto added = station_->sim->Requests(id::ADD_TOOL);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_GE(returned - added[0].time, milliseconds(100));
}

// ---- Payload calibration (the controller's healthy system state is 4, stopped in external auto)

class ToolCalibration : public ToolService {
 protected:
  // The earlier result of mass 9.0 must never be returned as fresh. The outcome holds what the
  // running plan will produce.
  void SetUp() override {
    ToolService::SetUp();
    station_->sim->WithModel([](ControllerModel& m) {
      m.payload_cali_result = {};
      m.payload_cali_result.mass = 9.0F;  // the result of an earlier calibration
      m.calibration_outcome = {};
      m.calibration_outcome.mass = 0.75F;
      m.calibration_outcome.CoM = {0.001F, 0.002F, 0.05F};
      m.calibration_outcome.inertia = {1e-3F, 2e-3F, 3e-3F, 0, 0, 0};
      // The outcome carries tcp ones, yet the returned params are expected to have a zero
      // tcp_location.
      m.calibration_outcome.tcp_location = {1, 1, 1, 1, 1, 1, 1};
    });
  }
  // This finishes any running plan, resumes the streams, puts system state back to 4 and waits for
  // a connected Robot without a fault. The failure loop also calls it between cases.
  void TearDown() override {
    talvor::sim::FinishToolCalibration(*station_->sim);
    station_->sim->ResumeStreams();
    station_->sim->EditStream([](talvor_qbx_msgs::msg::AllBasicStreamData& s) { s.system_status.system_state = 4; });
    ASSERT_TRUE(WaitUntil([] { return station_->robot->connected() && !station_->robot->fault(); }));
  }
  // Runs the calibration on another thread; returns once the controller runs the plan.
  static std::future<ToolParams> StartCalibration(bool tool_mounted) {
    // tool_mounted is captured by copy. A std::async future blocks in its destructor until the
    // call ends, so the plan must be allowed to finish.
    auto result = std::async(std::launch::async, [=] { return tool_->CalibratePayloadParams(tool_mounted); });
    EXPECT_TRUE(WaitUntil([] { return station_->robot->busy(); }));
    return result;
  }
};

TEST_F(ToolCalibration, APlanThatRunsGivesItsFreshResultAndEndsInIdle) {
  for (const bool tool_mounted : {true, false}) {
    station_->sim->ClearRecords();
    auto result = StartCalibration(tool_mounted);
    // The 300 ms wait must time out, because the call does not return while the plan runs.
    ASSERT_EQ(result.wait_for(milliseconds(300)), std::future_status::timeout);  // waits while the plan runs
    talvor::sim::FinishToolCalibration(*station_->sim);
    const ToolParams p = result.get();
    // Values arrive as floats and widen to double exactly, hence the casts. The mass is 0.75, not
    // the earlier 9.0.
    EXPECT_EQ(p.mass, static_cast<double>(0.75F));
    EXPECT_EQ(p.CoM[2], static_cast<double>(0.05F));
    EXPECT_EQ(p.inertia[1], static_cast<double>(2e-3F));
    EXPECT_EQ(p.tcp_location, (std::array<double, 7>{}));
    EXPECT_TRUE(WaitUntil([] { return station_->robot->mode() == Mode::IDLE; }));

    const auto plans = station_->sim->Requests(id::EXECUTE_PLAN);
    ASSERT_EQ(plans.size(), 1u);
    // The plan name depends on tool_mounted, and it is sent with a single int argument, 0.
    EXPECT_EQ(plans[0].request.string_args,
              std::vector<std::string>{tool_mounted ? "PLAN-ToolDynCaliWithTool-ZMT" : "PLAN-ToolDynCaliNoTool-ZMT"});
    EXPECT_EQ(plans[0].request.int_args, std::vector<std::int32_t>{0});
    const auto switches = station_->sim->Requests(id::SWITCH_CTRL_MODE);
    // There must be at least two mode switches: the first with 7 and the last with 1.
    ASSERT_GE(switches.size(), 2u);
    EXPECT_EQ(switches.front().request.int_args, std::vector<std::int32_t>{7});
    EXPECT_EQ(switches.back().request.int_args, std::vector<std::int32_t>{1});
    // The result is fetched exactly once.
    EXPECT_EQ(station_->sim->Requests(id::GET_TOOL_PAYLOAD_CALI_RESULT).size(), 1u);
  }
}

TEST_F(ToolCalibration, FailuresAfterTheModeSwitchStopTheRobot) {
  struct Case {
    std::string what;
    std::function<void()> provoke;  // done once the plan runs (or at once when it never starts)
    bool plan_starts;
    std::string text;
    bool stops;  // whether the robot could be stopped (a faulty robot refuses the mode switch)
  };
  const Case cases[] = {
      {"never starts", [] {}, false,
       "[talvor::zmt::Tool::CalibratePayloadParams] Calibration plan [PLAN-ToolDynCaliWithTool-ZMT] did not start",
       true},
      {"connection lost", [] { station_->sim->PauseStreams(); }, true,
       "[talvor::zmt::Tool::CalibratePayloadParams] Lost connection to the robot during the calibration", true},
      {"fault", [] {
         // System state 13 in the stream provokes the fault case.
         station_->sim->EditStream(
             [](talvor_qbx_msgs::msg::AllBasicStreamData& s) { s.system_status.system_state = 13; });
       }, true, "[talvor::zmt::Tool::CalibratePayloadParams] Fault occurred during the calibration", false},
      {"no result", [] {
         // The result query is refused and the plan finishes after 200 ms, so only reading the
         // result fails.
         station_->Refuse(id::GET_TOOL_PAYLOAD_CALI_RESULT);
         std::this_thread::sleep_for(milliseconds(200));  // the plan runs a while
         talvor::sim::FinishToolCalibration(*station_->sim);
       }, true, "[talvor::zmt::Tool::CalibratePayloadParams] Failed to get the calibration result", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the "never starts" case keeps the plan from starting.
    station_->sim->WithModel([&](ControllerModel& m) { m.calibration_starts = c.plan_starts; });
    station_->sim->ClearRecords();
    // A wait that missed what ends it would never end.
    BoundedCall result(std::chrono::seconds(30), "the calibration did not end: " + c.what,
                       [] { tool_->CalibratePayloadParams(true); });
    // A plan that never starts never makes the Robot busy, so there is nothing to wait for.
    if (c.plan_starts) {
      ASSERT_TRUE(WaitUntil([] { return station_->robot->busy(); }));
    }
    c.provoke();
    ExpectThrow([&] { result.Get(); }, typeid(std::runtime_error), c.text);
    // The earlier result was never read as if it were fresh.
    if (!c.plan_starts) {
      EXPECT_TRUE(station_->sim->Requests(id::GET_TOOL_PAYLOAD_CALI_RESULT).empty());
    }
    // A mode switch is sent even when the plan never starts. The first one carries 7, and the last
    // one carries 1 only when the robot could be stopped; the fault case expects no trailing 1.
    const auto switches = station_->sim->Requests(id::SWITCH_CTRL_MODE);
    ASSERT_FALSE(switches.empty());
    EXPECT_EQ(switches.front().request.int_args, std::vector<std::int32_t>{7});
    EXPECT_EQ(switches.back().request.int_args == std::vector<std::int32_t>{1}, c.stops);
    // Restores the stream and state, and removes the refusal before the next case.
    TearDown();
    station_->sim->ClearScripts();
    // A case that could not stop the robot leaves it outside IDLE; Stop returns it before the next
    // case.
    if (station_->robot->mode() != Mode::IDLE) station_->robot->Stop();
    EXPECT_TRUE(WaitUntil([] { return station_->robot->mode() == Mode::IDLE; }));
  }
}

}  // namespace
