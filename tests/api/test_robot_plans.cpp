// Plans, primitives, global variables and external axes against the
// simulated controller: each refusal in its order (exception type, exact
// text, nothing sent), each request as the controller received it, and the
// controller's replies read back. One full and one lite robot serve the
// whole program, each on its own controller.

#include <chrono>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/data_value_text.hpp"
#include "client/procedure_id.hpp"
#include "tests/api/robot_station.hpp"
#include "zmt/robot.hpp"

namespace {

using talvor::sim::DataAction;
using talvor::sim::ProductAction;
using talvor::test_support::ExpectThrow;
using talvor::test_support::ProceduresOf;
using talvor::test_support::Station;
using talvor::test_support::Stream;
using talvor::zmt::Coord;
using talvor::zmt::DataValue;
using talvor::zmt::JointGroup;
using talvor::zmt::JPos;
using talvor::zmt::Mode;
using talvor::zmt::PrimitiveArgs;
using talvor::zmt::Robot;
namespace id = talvor::zmt_impl;

constexpr std::uint16_t kArm1 = 3;
constexpr std::uint16_t kArm2 = 4;

class RobotPlans : public ::testing::Test {
 protected:
  // Builds the full station before the lite one, and both live until TearDownTestSuite, so every
  // test shares the same two controllers and robots.
  static void SetUpTestSuite() {
    // One after the other: the middleware's first participants of a process
    // read its profile files, which is not safe from two threads at once.
    full_ = new Station("Arvel4-1001", 7, false);
    // The last argument true makes this the lite station. The tests expect it to refuse on control
    // mode like the full robot, while only the full robot is checked for the operational-status
    // refusal.
    lite_ = new Station("Arvel4-1002", 7, true);
  }
  // The stations are owned through raw pointers, so the suite deletes them here; they stay null
  // until SetUpTestSuite has run.
  static void TearDownTestSuite() {
    delete full_;
    delete lite_;
  }
  // Resets both stations before each test, so no refusal, scripted reply, model entry, stream edit
  // or mode leaks from an earlier test.
  void SetUp() override {
    for (Station* s : {full_, lite_}) {
      // Drops every Refuse or ScriptData left by the previous test; otherwise a procedure refused
      // there would fail here.
      s->sim->ClearScripts();
      s->sim->WithModel([](talvor::sim::ControllerModel& m) {
        // The tests rely on this exact list: index 2 selects "PLAN-Place", and the index test
        // shrinks it to two entries so that index 2 falls outside it.
        m.plans = {"PLAN-Home", "PLAN-Pick", "PLAN-Place"};
        m.global_variables.clear();
        m.primitive_calls.clear();
        m.primitive_states.clear();
      });
      // Publishing with no change restores the normal sample, which clears the critical-fault
      // state that some tests publish.
      s->Publish(nullptr);
      // Every test starts in IDLE, so plan and primitive commands are refused until a test chooses
      // a mode.
      s->SetMode(Mode::IDLE);
    }
  }
  // Shorthands for the full station only; lite tests go through lite_ directly.
  static Robot& robot() { return *full_->robot; }
  static talvor::sim::SimController& sim() { return *full_->sim; }

  static Station* full_;
  static Station* lite_;
};

Station* RobotPlans::full_ = nullptr;
Station* RobotPlans::lite_ = nullptr;

// Typed values compared by alternative and exact text (the value types have no ==).
using Typed = std::map<std::string, std::pair<std::size_t, std::string>>;
// The key is the variant index plus its text, so an int 3 and a double 3 compare unequal even if
// both print as "3". For example, {"count", 3} becomes {index of int, "3"}.
Typed AsTyped(const std::map<std::string, DataValue>& values) {
  Typed typed;
  for (const auto& [name, value] : values) typed[name] = {value.index(), talvor::zmt_impl::DataValueToString(value)};
  return typed;
}

// The primitive call texts that the controller received, per request.
std::vector<std::vector<std::string>> CallTexts(const std::vector<talvor::sim::RecordedRequest>& requests) {
  // Keeps one inner vector per request, even when a request carries no text, so that the outer
  // index matches the request index.
  std::vector<std::vector<std::string>> texts;
  for (const auto& r : requests) {
    texts.emplace_back();
    // Each text is built from c_str(), so it ends at the first null byte that it contains.
    for (const auto& t : r.request.long_string_args) texts.back().emplace_back(t.c_str());
  }
  return texts;
}

// ---- Plans

TEST_F(RobotPlans, ExecutePlanRefusesNotOperationalBeforeModeAndLiteSkipsOnlyTheStatus) {
  full_->Publish([](Stream& s) { s.system_status.safety_state = 40; });  // critical fault
  // The full robot checks operational status before control mode: in IDLE with a fault, the error
  // is the runtime_error about status, not the logic_error about mode.
  ExpectThrow([] { robot().ExecutePlan("PLAN-Home"); }, typeid(std::runtime_error),
              "[talvor::zmt::Robot::ExecutePlan] Robot is not operational: Critical fault occurred");
  // With the fault cleared, the same call now fails on the IDLE mode that SetUp left.
  full_->Publish(nullptr);
  ExpectThrow([] { robot().ExecutePlan("PLAN-Home"); }, typeid(std::logic_error),
              "[talvor::zmt::Robot::ExecutePlan] Robot is not in an applicable control mode");
  ExpectThrow([] { lite_->robot->ExecutePlan("PLAN-Home"); }, typeid(std::logic_error),
              "[talvor::zmt::Robot::ExecutePlan] Robot is not in an applicable control mode");
  // None of the refusals above reached either controller.
  EXPECT_TRUE(sim().Requests().empty());
  EXPECT_TRUE(lite_->sim->Requests().empty());

  lite_->SetMode(Mode::NRT_PLAN_EXECUTION);
  // Only the first flag is sent: true travels as the single int argument {1}, and false in the
  // index test travels as {0}.
  lite_->robot->ExecutePlan("PLAN-Pick", true, false);
  const auto sent = lite_->sim->Requests(id::EXECUTE_PLAN);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].request.int_args, std::vector<std::int32_t>{1});
  EXPECT_EQ(sent[0].request.string_args, std::vector<std::string>{"PLAN-Pick"});
}

// The index overload first asks the controller for its plan list, then sends the plan's name, not
// its number.
TEST_F(RobotPlans, ExecutePlanByIndexRunsTheListedPlanOrRefusesAfterOneListRequest) {
  full_->SetMode(Mode::NRT_PLAN_EXECUTION);
  // The 2U argument selects the index overload. Index 2 of {"PLAN-Home", "PLAN-Pick",
  // "PLAN-Place"} is "PLAN-Place".
  robot().ExecutePlan(2U, false, false);
  EXPECT_EQ(ProceduresOf(sim().Requests()), (std::vector<int>{id::GET_PLAN_LIST, id::EXECUTE_PLAN}));
  EXPECT_EQ(sim().Requests(id::EXECUTE_PLAN)[0].request.string_args, std::vector<std::string>{"PLAN-Place"});
  EXPECT_EQ(sim().Requests(id::EXECUTE_PLAN)[0].request.int_args, std::vector<std::int32_t>{0});
  EXPECT_EQ(robot().plan_info().assigned_plan_name, "PLAN-Place");

  // With two plans, index 2 is one past the end.
  sim().WithModel([](talvor::sim::ControllerModel& m) { m.plans = {"PLAN-Home", "PLAN-Pick"}; });
  // Records are cleared so that the check below sees only the refused call's requests: one list
  // request and no EXECUTE_PLAN.
  sim().ClearRecords();
  ExpectThrow([] { robot().ExecutePlan(2U); }, typeid(std::invalid_argument),
              "[talvor::zmt::Robot::ExecutePlan] Input parameter [index] is outside the valid range");
  EXPECT_EQ(ProceduresOf(sim().Requests()), std::vector<int>{id::GET_PLAN_LIST});
}

TEST_F(RobotPlans, BlockingPlanStartWaitsBeforeReturning) {
  full_->SetMode(Mode::NRT_PLAN_EXECUTION);
  const auto start = std::chrono::steady_clock::now();
  // A third argument of true makes the call wait before it returns. A return after 300 ms or more
  // is taken as proof that it waited.
  robot().ExecutePlan("PLAN-Home", false, true);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

// One row per command. It holds the name used in the error prefix, the call, the procedure
// expected on the wire, its int arguments, and the text expected when the controller refuses.
struct PlanCommand {
  // The prefix names the public method, so PausePlan(false) reports as PausePlan even though it
  // sends RESUME_PLAN.
  const char* method;
  std::function<void(Robot&)> call;
  int procedure;
  std::vector<std::int32_t> int_args;
  const char* failure;  // text after the prefix when the controller refuses
};

// Built once on first use; only the two pause rows have failure texts of their own.
const std::vector<PlanCommand>& PlanCommands() {
  static const std::vector<PlanCommand> commands = {
      {"PausePlan", [](Robot& r) { r.PausePlan(true); }, id::PAUSE_PLAN, {}, "Failed to execute pause request"},
      {"PausePlan", [](Robot& r) { r.PausePlan(false); }, id::RESUME_PLAN, {}, "Failed to execute resume request"},
      {"StopPlan", [](Robot& r) { r.StopPlan(); }, id::STOP_PLAN, {}, "Failed to deliver the request"},
      {"SetBreakpointMode", [](Robot& r) { r.SetBreakpointMode(true); }, id::SET_BREAKPOINT_MODE, {1},
       "Failed to deliver the request"},
      {"SetBreakpointMode", [](Robot& r) { r.SetBreakpointMode(false); }, id::SET_BREAKPOINT_MODE, {0},
       "Failed to deliver the request"},
      {"StepBreakpoint", [](Robot& r) { r.StepBreakpoint(); }, id::STEP_BREAKPOINT, {}, "Failed to deliver the request"},
      {"SetVelocityScale", [](Robot& r) { r.SetVelocityScale(0); }, id::SET_VELOCITY_SCALE, {0},
       "Failed to deliver the request"},
      {"SetVelocityScale", [](Robot& r) { r.SetVelocityScale(100); }, id::SET_VELOCITY_SCALE, {100},
       "Failed to deliver the request"},
  };
  return commands;
}

// For each row, the call is refused in IDLE, then sends exactly its one procedure in plan mode,
// then surfaces the controller's refusal as a runtime_error.
TEST_F(RobotPlans, PlanCommandsNeedPlanModeThenSendTheirProcedure) {
  for (const auto& c : PlanCommands()) {
    SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.procedure));
    const std::string prefix = std::string("[talvor::zmt::Robot::") + c.method + "] ";
    // The previous iteration left plan mode set, so IDLE is restored before the mode refusal is
    // checked.
    full_->SetMode(Mode::IDLE);
    ExpectThrow([&] { c.call(robot()); }, typeid(std::logic_error),
                prefix + "Robot is not in an applicable control mode");
    EXPECT_TRUE(sim().Requests().empty());

    full_->SetMode(Mode::NRT_PLAN_EXECUTION);
    c.call(robot());
    const auto sent = sim().Requests();
    ASSERT_EQ(ProceduresOf(sent), std::vector<int>{c.procedure});
    EXPECT_EQ(sent[0].request.int_args, c.int_args);

    // The controller now rejects this procedure, so the call must report the row's failure text.
    full_->Refuse(static_cast<std::uint16_t>(c.procedure));
    ExpectThrow([&] { c.call(robot()); }, typeid(std::runtime_error), prefix + c.failure);
    // Removes the refusal before the next row, which may send the same procedure;
    // SetBreakpointMode and SetVelocityScale each appear twice.
    sim().ClearScripts();
  }
}

TEST_F(RobotPlans, VelocityScaleTestsTheModeBeforeTheRangeAndAcceptsPrimitiveMode) {
  // 101 is out of range, but in IDLE the mode error comes first, so mode is tested before range.
  ExpectThrow([] { robot().SetVelocityScale(101); }, typeid(std::logic_error),
              "[talvor::zmt::Robot::SetVelocityScale] Robot is not in an applicable control mode");
  // Primitive mode is also accepted for the velocity scale. From here on, the range check decides:
  // 100 is the largest value allowed, as the command table's 100 row shows.
  full_->SetMode(Mode::NRT_PRIMITIVE_EXECUTION);
  ExpectThrow([] { robot().SetVelocityScale(101); }, typeid(std::invalid_argument),
              "[talvor::zmt::Robot::SetVelocityScale] Input parameter [velocity_scale] cannot exceed 100%");
  EXPECT_TRUE(sim().Requests().empty());
  // An in-range value in primitive mode is sent as one SET_VELOCITY_SCALE request.
  robot().SetVelocityScale(40);
  EXPECT_EQ(ProceduresOf(sim().Requests()), std::vector<int>{id::SET_VELOCITY_SCALE});
}

TEST_F(RobotPlans, PlanStateAsTheControllerKeepsIt) {
  // The plan list is readable in IDLE, while plan_info below is not.
  EXPECT_EQ(robot().plan_list(), (std::vector<std::string>{"PLAN-Home", "PLAN-Pick", "PLAN-Place"}));
  ExpectThrow([] { robot().plan_info(); }, typeid(std::logic_error),
              "[talvor::zmt::Robot::plan_info] Robot is not in an applicable control mode");
  full_->SetMode(Mode::NRT_PLAN_EXECUTION);
  // The three settings are made through the controller, and plan_info must report each of them
  // back: name, scale 35 as a double, and waiting for a step because breakpoint mode is on.
  robot().SetBreakpointMode(true);
  robot().ExecutePlan("PLAN-Pick", false, false);
  robot().SetVelocityScale(35);
  const auto info = robot().plan_info();
  EXPECT_EQ(info.assigned_plan_name, "PLAN-Pick");
  EXPECT_EQ(info.velocity_scale, 35.0);
  EXPECT_TRUE(info.waiting_for_step);
}

TEST_F(RobotPlans, PlanQueriesWithoutAReply) {
  full_->SetMode(Mode::NRT_PLAN_EXECUTION);
  // The refused list request is reported as "No reply from the robot", not as a delivery failure.
  full_->Refuse(id::GET_PLAN_LIST);
  ExpectThrow([] { robot().plan_list(); }, typeid(std::runtime_error),
              "[talvor::zmt::Robot::plan_list] No reply from the robot");
  // The index overload fails with plan_list's own prefix, because it reads the list through
  // plan_list and lets that error pass unchanged.
  ExpectThrow([] { robot().ExecutePlan(0U); }, typeid(std::runtime_error),
              "[talvor::zmt::Robot::plan_list] No reply from the robot");
  // A plan information whose velocity scale is no number is refused, not half read.
  sim().WithModel([](talvor::sim::ControllerModel& m) { m.plan_info = {"", "", "", "", "", "P", "fast", "0"}; });
  // The field that holds "fast" is where the velocity scale is read. Because it is not a number,
  // the whole plan_info call fails.
  ExpectThrow([] { robot().plan_info(); }, typeid(std::runtime_error),
              "[talvor::zmt::Robot::plan_info] Plan info velocity scale [fast] is not a number");
}

// ---- Primitives

TEST_F(RobotPlans, ExecutePrimitiveRefusalOrder) {
  // A single-group primitive with no parameters is enough for every refusal step.
  const std::map<JointGroup, PrimitiveArgs> home{{JointGroup::ARM_1, {"Home", {}}}};
  // The refusal order is operational status first, then control mode, then the controller's
  // delivery refusal.
  full_->Publish([](Stream& s) { s.system_status.safety_state = 40; });
  ExpectThrow([&] { robot().ExecutePrimitive(home, false); }, typeid(std::runtime_error),
              "[talvor::zmt::Robot::ExecutePrimitive] Robot is not operational: Critical fault occurred");
  full_->Publish(nullptr);
  ExpectThrow([&] { robot().ExecutePrimitive(home, false); }, typeid(std::logic_error),
              "[talvor::zmt::Robot::ExecutePrimitive] Robot is not in an applicable control mode");
  ExpectThrow([&] { lite_->robot->ExecutePrimitive(home, false); }, typeid(std::logic_error),
              "[talvor::zmt::Robot::ExecutePrimitive] Robot is not in an applicable control mode");
  // Once the mode is applicable, only the controller's refusal remains to be checked.
  full_->SetMode(Mode::NRT_PRIMITIVE_EXECUTION);
  full_->Refuse(id::EXECUTE_PRIMITIVE);
  ExpectThrow([&] { robot().ExecutePrimitive(home, false); }, typeid(std::runtime_error),
              "[talvor::zmt::Robot::ExecutePrimitive] Failed to deliver the request");
}

TEST_F(RobotPlans, PrimitiveCallTextsPerGroupInAscendingOrder) {
  full_->SetMode(Mode::NRT_PRIMITIVE_EXECUTION);
  JPos target;
  // Seven joint values. In the sent text they are followed by six zeros, 13 numbers in all, and
  // 1e-7 prints as 1e-07.
  target.q_m = {10, 20.5, -30, 0, 0.125, 90, 1e-7};
  std::map<JointGroup, PrimitiveArgs> args;
  // ARM_2 is inserted first, yet the map orders by group, so ARM_1's text is sent first and the
  // group numbers go out as {3, 4} in the same order.
  args[JointGroup::ARM_2] = {"Home", {}};
  // Parameters appear in the call text sorted by name: count, mode, target, vel. Each one is
  // written as "name = value" and joined by ", ".
  args[JointGroup::ARM_1] = {"MoveJ", {{"vel", 0.5}, {"target", target}, {"count", 3}, {"mode", std::string("fast lane")}}};
  robot().ExecutePrimitive(args, false);
  // An empty map still sends a request, with no groups and no texts.
  robot().ExecutePrimitive({}, false);
  const auto sent = sim().Requests(id::EXECUTE_PRIMITIVE);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].request.joint_groups, (std::vector<std::uint16_t>{kArm1, kArm2}));
  EXPECT_EQ(CallTexts(sent)[0],
            (std::vector<std::string>{"MoveJ(count = 3, mode = fast lane, target = 10 20.5 -30 0 0.125 90 1e-07 0 0 0 "
                                      "0 0 0, vel = 0.5)",
                                      "Home()"}));
  EXPECT_TRUE(sent[1].request.joint_groups.empty());
  EXPECT_TRUE(sent[1].request.long_string_args.empty());
}

// The bound applies to each call text: exactly 10000 bytes goes through whole, and 10001 is
// refused before anything is sent.
TEST_F(RobotPlans, PrimitiveCallTextBoundIsTenThousandBytes) {
  full_->SetMode(Mode::NRT_PRIMITIVE_EXECUTION);
  // "P(t = " + text + ")" is 7 bytes around the text.
  const auto call = [](std::size_t bytes) {
    // For example, call(10000) builds a text of 9993 'x' characters, whose call text "P(t = ...)"
    // is 10000 bytes long.
    return std::map<JointGroup, PrimitiveArgs>{
        {JointGroup::ARM_1, {"P", {{"t", std::string(bytes - 7, 'x')}}}}};
  };
  robot().ExecutePrimitive(call(10000), false);
  const auto sent = sim().Requests(id::EXECUTE_PRIMITIVE);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::string(sent[0].request.long_string_args.at(0).c_str()).size(), 10000u);
  sim().ClearRecords();
  // One byte over the bound gives a length_error that names input_params and reports the needed
  // size.
  ExpectThrow([&] { robot().ExecutePrimitive(call(10001), false); }, typeid(std::length_error),
              "[talvor::zmt::Robot::ExecutePrimitive] Input map [input_params] is too long to transmit (requires "
              "10001/10000 bytes of bandwidth)");
  EXPECT_TRUE(sim().Requests().empty());
}

struct BadPrimitive {
  PrimitiveArgs primitive;
  const char* text;  // after the prefix
};

// Names must be identifiers. Text values, including string vectors and Coord frame names, may not
// contain , = ( ) : a line break or a null byte. Any such character could add parameters or end
// the call early.
TEST_F(RobotPlans, PrimitiveNamesAndTextValuesCannotChangeTheCallsStructure) {
  full_->SetMode(Mode::NRT_PRIMITIVE_EXECUTION);
  Coord framed;
  // A comma inside a frame name is refused just like one in a plain text value.
  framed.ref_frame = {"WORLD,x", "TCP"};
  // A name such as "vel=1, x" or a text such as "a, b = 1" would read as extra parameters if it
  // were sent.
  const BadPrimitive cases[] = {
      {{"Move J", {}}, "Name [Move J] is not a valid identifier"},
      {{"Home()", {}}, "Name [Home()] is not a valid identifier"},
      {{"", {}}, "Name [] is not a valid identifier"},
      {{"MoveJ", {{"vel=1, x", 0.5}}}, "Name [vel=1, x] is not a valid identifier"},
      {{"MoveJ", {{"2vel", 0.5}}}, "Name [2vel] is not a valid identifier"},
      {{"MoveJ", {{"label", std::string("a, b = 1")}}},
       "Text value of [label] contains a character that is not allowed: , = ( ) : or a line break"},
      {{"MoveJ", {{"label", std::string("a)")}}},
       "Text value of [label] contains a character that is not allowed: , = ( ) : or a line break"},
      {{"MoveJ", {{"label", std::string("line\nbreak")}}},
       "Text value of [label] contains a character that is not allowed: , = ( ) : or a line break"},
      {{"MoveJ", {{"label", std::string("cut\0here", 8)}}},
       "Text value of [label] contains a character that is not allowed: , = ( ) : or a line break"},
      {{"MoveJ", {{"names", std::vector<std::string>{"a", "b:c"}}}},
       "Text value of [names] contains a character that is not allowed: , = ( ) : or a line break"},
      {{"MoveJ", {{"pose", framed}}},
       "Text value of [pose] contains a character that is not allowed: , = ( ) : or a line break"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The refused group comes second: nothing at all is sent.
    const std::map<JointGroup, PrimitiveArgs> args{{JointGroup::ARM_1, {"Home", {}}}, {JointGroup::ARM_2, c.primitive}};
    ExpectThrow([&] { robot().ExecutePrimitive(args, false); }, typeid(std::invalid_argument),
                std::string("[talvor::zmt::Robot::ExecutePrimitive] ") + c.text);
  }
  // A NaN number is refused as well; only the exception type is checked.
  EXPECT_THROW(robot().ExecutePrimitive({{JointGroup::ARM_1, {"MoveJ", {{"vel", std::numeric_limits<double>::quiet_NaN()}}}}}, false),
               std::invalid_argument);
  // No case sent a request, including the valid ARM_1 group that came before the refused ARM_2
  // group.
  EXPECT_TRUE(sim().Requests().empty());
}

struct StatesCase {
  const char* name;
  std::vector<std::string> reply;
  std::vector<std::uint16_t> groups;                       // groups the stream reports
  std::map<JointGroup, std::string> names;                 // expected primitive names
  std::map<JointGroup, std::map<std::string, DataValue>> values;
  const char* error;                                       // or the failure text after the prefix
};

// The reply is split into blocks, with a new block starting at each "primitiveName" item. The
// number of blocks must equal the number of groups the stream reports, and the blocks go to the
// groups in reported order.
TEST_F(RobotPlans, PrimitiveStatesSplitIntoOneBlockPerReportedGroup) {
  const std::vector<StatesCase> cases = {
      {"two blocks for two groups",
       {"primitiveName = MoveL", "reachedTarget = 0", "primitiveName = Home", "reachedTarget = 1"},
       {kArm1, kArm2},
       {{JointGroup::ARM_1, "MoveL"}, {JointGroup::ARM_2, "Home"}},
       {{JointGroup::ARM_1, {{"reachedTarget", 0}}}, {JointGroup::ARM_2, {{"reachedTarget", 1}}}},
       nullptr},
      {"items before the first name form a block; the first item of a name wins",
       {"primitiveName = Home", "tcp = 1.5 2", "tcp = 9"},
       {kArm1},
       {{JointGroup::ARM_1, "Home"}},
       {{JointGroup::ARM_1, {{"tcp", std::vector<double>{1.5, 2}}}}},
       nullptr},
      {"two blocks, one group", {"primitiveName = MoveL", "primitiveName = Home"}, {kArm1}, {}, {},
       "Size of received primitive states doesn't match number of joint groups"},
      {"an empty reply with one group", {}, {kArm1}, {}, {},
       "Size of received primitive states doesn't match number of joint groups"},
      {"a leading block without a name", {"reachedTarget = 1", "primitiveName = Home"}, {kArm1, kArm2}, {}, {},
       "Received primitive states without a primitive name"},
      {"a name that reads as a number", {"primitiveName = 42"}, {kArm1}, {}, {},
       "Received a primitive name that is not a text"},
      {"a value in no typed shape", {"primitiveName = Home", "target = 1 a"}, {kArm1}, {}, {},
       "Received a malformed value for [target]: [talvor::zmt::Robot::ValuesToCoord] Number of elements is not a "
       "mutiple of kElementsPerCoord"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The stream reports exactly the case's groups, each with a copy of the normal sample's first
    // joint and cartesian entries.
    full_->Publish([&](Stream& s) {
      s.joint_groups = c.groups;
      s.joint_data.assign(c.groups.size(), s.joint_data.at(0));
      s.cartesian_data.assign(c.groups.size(), s.cartesian_data.at(0));
    });
    sim().WithModel([&](talvor::sim::ControllerModel& m) { m.primitive_states = c.reply; });
    // Error cases end after their check; the remaining cases compare names and typed values per
    // group.
    if (c.error != nullptr) {
      ExpectThrow([] { robot().primitive_states(); }, typeid(std::runtime_error),
                  std::string("[talvor::zmt::Robot::primitive_states] ") + c.error);
      continue;
    }
    const auto states = robot().primitive_states();
    ASSERT_EQ(states.size(), c.names.size());
    for (const auto& [group, name] : c.names) {
      EXPECT_EQ(states.at(group).pt_name, name);
      EXPECT_EQ(AsTyped(states.at(group).names_and_values), AsTyped(c.values.at(group)));
    }
  }
}

TEST_F(RobotPlans, PrimitiveStatesRepeatTheRequestWhileAnItemIsEmpty) {
  sim().WithModel([](talvor::sim::ControllerModel& m) { m.primitive_states = {"primitiveName = Home"}; });
  DataAction corrupted;
  // Appends an empty item to the reply, which the client treats as corrupted data and asks again.
  corrupted.edit = [](talvor_qbx_msgs::msg::RPCReply& reply) { reply.string_container.emplace_back(); };
  const auto requests = [] { return sim().DataRequests().size(); };

  // Two corrupted replies followed by a clean one make three requests in total.
  sim().ScriptData(id::GET_PRIMITIVE_STATES, corrupted, 2);
  EXPECT_EQ(robot().primitive_states().at(JointGroup::ARM_1).pt_name, "Home");
  EXPECT_EQ(requests(), 3u);

  sim().ClearRecords();
  // With six corrupted replies, the client gives up after its sixth request, so six is the most
  // attempts it makes.
  sim().ScriptData(id::GET_PRIMITIVE_STATES, corrupted, 6);
  ExpectThrow([] { robot().primitive_states(); }, typeid(std::runtime_error),
              "[talvor::zmt::Robot::primitive_states] Still received corrupted data after several attempts");
  EXPECT_EQ(requests(), 6u);

  DataAction refused;
  refused.success = false;
  // A failed reply ends the call with "No reply from the robot" instead of the corrupted-data
  // error.
  sim().ScriptData(id::GET_PRIMITIVE_STATES, refused, 1);
  ExpectThrow([] { robot().primitive_states(); }, typeid(std::runtime_error),
              "[talvor::zmt::Robot::primitive_states] No reply from the robot");
}

TEST_F(RobotPlans, APrimitiveRunReadsBackAsItsGroupsState) {
  full_->SetMode(Mode::NRT_PRIMITIVE_EXECUTION);
  // The read-back state holds the name and the simulator's reachedTarget 0, not the vel parameter
  // that was sent.
  robot().ExecutePrimitive({{JointGroup::ARM_1, {"MoveL", {{"vel", 0.2}}}}}, false);
  const auto states = robot().primitive_states();
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states.at(JointGroup::ARM_1).pt_name, "MoveL");
  EXPECT_EQ(AsTyped(states.at(JointGroup::ARM_1).names_and_values),
            AsTyped(std::map<std::string, DataValue>{{"reachedTarget", 0}}));
}

// ---- Global variables

TEST_F(RobotPlans, GlobalVariablesReadEveryValueKind) {
  sim().WithModel([](talvor::sim::ControllerModel& m) {
    // The first "count" wins, so it reads 3 and not 99, and "no separator" and "= 5" are left out.
    // Types follow the text: "3" is an int, "0.5" a double, and thirteen whole numbers an int
    // vector.
    m.global_variables = {"count = 3",         "speed = 0.5",
                          "label = abc",       "home = 1 2 3 4 5 6 7 0 0 0 0 0 0",
                          "weights = 1 2.5",   "names = a b",
                          "pose = 0.1 0.2 0.3 0 0 0 WORLD WORLD_ORIGIN 1 2 3 4 5 6 7 0 0 0 0 0 0",
                          "count = 99",        "no separator",
                          "= 5"};
  });
  // The pose text gives position 0.1 0.2 0.3, three zeros, two frame names and thirteen numbers.
  // Its first seven numbers land in ref_q_m, and every field not set here stays at its default.
  Coord pose;
  pose.position = {0.1, 0.2, 0.3};
  pose.ref_frame = {"WORLD", "WORLD_ORIGIN"};
  pose.ref_q_m = {1, 2, 3, 4, 5, 6, 7};
  const std::map<std::string, DataValue> expected = {
      {"count", 3},
      {"speed", 0.5},
      {"label", std::string("abc")},
      {"home", std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0}},
      {"weights", std::vector<double>{1, 2.5}},
      {"names", std::vector<std::string>{"a", "b"}},
      {"pose", pose},
  };
  EXPECT_EQ(AsTyped(robot().global_variables()), AsTyped(expected));

  // One number and one word fit no shape, so the whole read fails.
  sim().WithModel([](talvor::sim::ControllerModel& m) { m.global_variables = {"pose = 1 WORLD"}; });
  EXPECT_THROW(robot().global_variables(), std::runtime_error);
  // A refused query reports "No reply from the robot".
  full_->Refuse(id::GET_GLOBAL_VARIABLES);
  ExpectThrow([] { robot().global_variables(); }, typeid(std::runtime_error),
              "[talvor::zmt::Robot::global_variables] No reply from the robot");
}

TEST_F(RobotPlans, SetGlobalVariablesAssignsListedNamesInAscendingOrder) {
  sim().WithModel([](talvor::sim::ControllerModel& m) {
    m.global_variables = {"speed = 0.5", "count = 3", "target = 0 0 0 0 0 0 0 0 0 0 0 0 0"};
  });
  JPos target;
  target.q_m = {1, 2, 3, 4, 5, 6, 7.25};
  // All three names already exist on the controller, so they are sent as one text in ascending
  // name order.
  robot().SetGlobalVariables({{"speed", 0.1}, {"count", 4}, {"target", target}});
  const auto sent = sim().Requests(id::SET_GLOBAL_VARIABLES);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(CallTexts(sent)[0],
            std::vector<std::string>{"count = 4, speed = 0.1, target = 1 2 3 4 5 6 7.25 0 0 0 0 0 0"});
  // The target was sent as a JPos, but its thirteen numbers read back as a double vector because
  // 7.25 is not a whole number.
  EXPECT_EQ(AsTyped(robot().global_variables()),
            AsTyped({{"count", 4}, {"speed", 0.1}, {"target", std::vector<double>{1, 2, 3, 4, 5, 6, 7.25, 0, 0, 0, 0, 0, 0}}}));
}

TEST_F(RobotPlans, SetGlobalVariablesRefusals) {
  sim().WithModel([](talvor::sim::ControllerModel& m) { m.global_variables = {"a = 1", "b = 2", "text = x"}; });
  // An empty map is refused as a length_error.
  ExpectThrow([] { robot().SetGlobalVariables({}); }, typeid(std::length_error),
              "[talvor::zmt::Robot::SetGlobalVariables] Input map [global_vars] is empty");
  // The unknown name is reported even though "a", which sorts first, exists.
  ExpectThrow([] { robot().SetGlobalVariables({{"a", 5}, {"ghost", 1}, {"b", 3}}); }, typeid(std::invalid_argument),
              "[talvor::zmt::Robot::SetGlobalVariables] The specified global variable [ghost] does not exist");
  // The comma and "=" could add an assignment, so the text is refused before it is sent.
  ExpectThrow([] { robot().SetGlobalVariables({{"text", std::string("y, a = 7")}}); }, typeid(std::invalid_argument),
              "[talvor::zmt::Robot::SetGlobalVariables] Text value of [text] contains a character that is not "
              "allowed: , = ( ) : or a line break");
  // An infinite number is refused as well; only the exception type is checked.
  EXPECT_THROW(robot().SetGlobalVariables({{"a", std::numeric_limits<double>::infinity()}}), std::invalid_argument);
  // None of the refusals above sent a SET_GLOBAL_VARIABLES request.
  EXPECT_TRUE(sim().Requests(id::SET_GLOBAL_VARIABLES).empty());
  full_->Refuse(id::SET_GLOBAL_VARIABLES);
  ExpectThrow([] { robot().SetGlobalVariables({{"a", 5}}); }, typeid(std::runtime_error),
              "[talvor::zmt::Robot::SetGlobalVariables] Failed to deliver the request");
}

TEST_F(RobotPlans, AssignmentTextBoundIsTenThousandBytes) {
  sim().WithModel([](talvor::sim::ControllerModel& m) { m.global_variables = {"t = x"}; });
  // "t = " + text is 4 bytes around the text.
  robot().SetGlobalVariables({{"t", std::string(9996, 'y')}});
  EXPECT_EQ(std::string(sim().Requests(id::SET_GLOBAL_VARIABLES).at(0).request.long_string_args.at(0).c_str()).size(),
            10000u);
  sim().ClearRecords();
  // 9997 bytes of text make 10001 bytes, one over the bound, so nothing is sent.
  ExpectThrow([] { robot().SetGlobalVariables({{"t", std::string(9997, 'y')}}); }, typeid(std::length_error),
              "[talvor::zmt::Robot::SetGlobalVariables] Input map [global_vars] is too long to transmit (requires "
              "10001/10000 bytes of bandwidth)");
  EXPECT_TRUE(sim().Requests(id::SET_GLOBAL_VARIABLES).empty());
}

// ---- External axes

TEST_F(RobotPlans, ExternalAxes) {
  // Both calls are accepted in IDLE. Their flags travel as the first int argument: true becomes 1
  // and false becomes 0.
  robot().LockExternalAxes(true);
  robot().SyncWithPositioner(false);
  EXPECT_EQ(talvor::test_support::FirstIntArgs(sim().Requests()), (std::vector<int>{1, 0}));
  EXPECT_EQ(ProceduresOf(sim().Requests()), (std::vector<int>{id::LOCK_EXTERNAL_AXES, id::SYNC_WITH_POSITIONER}));
  full_->SetMode(Mode::NRT_PLAN_EXECUTION);
  // Locking needs IDLE, while syncing with the positioner is still accepted in plan mode.
  ExpectThrow([] { robot().LockExternalAxes(false); }, typeid(std::logic_error),
              "[talvor::zmt::Robot::LockExternalAxes] Robot is not in IDLE mode");
  robot().SyncWithPositioner(true);
  full_->Refuse(id::SYNC_WITH_POSITIONER);
  ExpectThrow([] { robot().SyncWithPositioner(true); }, typeid(std::runtime_error),
              "[talvor::zmt::Robot::SyncWithPositioner] Failed to deliver the request");
  // Back in IDLE, the lock gets past the mode check and reaches the controller's refusal.
  full_->SetMode(Mode::IDLE);
  full_->Refuse(id::LOCK_EXTERNAL_AXES);
  ExpectThrow([] { robot().LockExternalAxes(true); }, typeid(std::runtime_error),
              "[talvor::zmt::Robot::LockExternalAxes] Failed to deliver the request");
}

}  // namespace
