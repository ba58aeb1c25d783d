// The work-coordinate service against the simulated controller: refusals in
// their order (IDLE first, then the inputs, then the list), seven floats and
// the name on the wire, and poses read back as the controller keeps them.

#include <array>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/procedure_id.hpp"
#include "tests/api/service_fixture.hpp"
#include "zmt/work_coord.hpp"

namespace {

using talvor::sim::ControllerModel;
using talvor::test_support::ExpectThrow;
using talvor::test_support::ProceduresOf;
using talvor::test_support::Station;
using talvor::zmt::WorkCoord;
namespace id = talvor::zmt_impl;
using Pose = std::array<double, 7>;

// Non-finite inputs for the pose checks; each must be refused before anything reaches the
// controller.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// A valid pose whose last four values form a unit quaternion (four times 0.5 squared is 1). The
// quaternion is the last four, since {1, 2, 3, 0, 0, 0, 0} is refused for zero norm.
const Pose kTable{0.1, -0.2, 0.3, 0.5, 0.5, 0.5, 0.5};

// Builds the float list the wire should carry by converting each double implicitly, so comparisons
// with recorded requests can be exact.
std::vector<float> Narrowed(const Pose& pose) { return std::vector<float>(pose.begin(), pose.end()); }

// One station and one WorkCoord are shared by every test in the suite, and per-test state is
// restored in SetUp instead of rebuilding them.
class WorkCoordService : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    station_ = new Station("Arvel4-7114");
    coords_ = new WorkCoord(*station_->robot);
  }
  static void TearDownTestSuite() {
    delete coords_;
    delete station_;
  }
  // Each test starts from a model holding only WorldOrigin at the identity pose, so the names,
  // lists and poses used below are predictable.
  void SetUp() override {
    station_->sim->WithModel([](ControllerModel& m) {
      m.work_coords.clear();
      m.work_coords["WorldOrigin"] = {0, 0, 0, 1, 0, 0, 0};
    });
    station_->Reset();
  }

  static Station* station_;
  static WorkCoord* coords_;
};

Station* WorkCoordService::station_ = nullptr;
WorkCoord* WorkCoordService::coords_ = nullptr;

TEST_F(WorkCoordService, ChangesNeedIdleBeforeAnyOtherTest) {
  station_->SetMode(tal::ExtCtrlMode::NRT_PLAN_EXECUTION);
  // Outside IDLE every change is refused with the same logic_error, even for an existing name or
  // an empty name and pose, which shows the mode check runs before the input and list checks.
  const std::pair<std::string, std::function<void()>> cases[] = {
      {"Add", [] { coords_->Add("WorldOrigin", kTable); }},
      {"Add", [] { coords_->Add("", Pose{}); }},
      {"Update", [] { coords_->Update("Nowhere", kTable); }},
      {"Remove", [] { coords_->Remove("Nowhere"); }},
  };
  for (const auto& [method, call] : cases) {
    ExpectThrow(call, typeid(std::logic_error), "[talvor::zmt::WorkCoord::" + method + "] Robot is not in IDLE mode");
  }
  // Nothing reached the simulator, not even the list lookup that Add or Remove would otherwise
  // make.
  EXPECT_TRUE(station_->sim->Requests().empty());
}

// In IDLE, refusals fall into two groups: existence checks cost exactly one list request, while
// input checks fail before any request is sent.
TEST_F(WorkCoordService, RefusalsInIdle) {
  struct Case {
    std::function<void()> call;
    std::string text;
    // Procedure ids expected on the wire for the refused call, in order.
    std::vector<int> sent;
  };
  const std::string not_finite = "Input parameter [pose] contains a value that is not finite";
  const std::string beyond_float = "Input parameter [pose] contains value outside the valid range";
  // The name lookup is case-sensitive, so worldorigin is reported missing. Quaternion norms are
  // judged after narrowing to float: 1e-50 and the 1e-46 / 1e-47 pair all become zero as floats,
  // although their double norms are nonzero.
  const Case cases[] = {
      {[] { coords_->Add("WorldOrigin", kTable); },
       "[talvor::zmt::WorkCoord::Add] The specified work coordinate [WorldOrigin] already exists",
       {id::GET_WORK_COORD_LIST}},
      {[] { coords_->Update("worldorigin", kTable); },
       "[talvor::zmt::WorkCoord::Update] The specified work coordinate [worldorigin] does not exist",
       {id::GET_WORK_COORD_LIST}},
      {[] { coords_->Remove("Nowhere"); },
       "[talvor::zmt::WorkCoord::Remove] The specified work coordinate [Nowhere] does not exist",
       {id::GET_WORK_COORD_LIST}},
      {[] { coords_->Add("", kTable); }, "[talvor::zmt::WorkCoord::Add] Input parameter [name] is empty", {}},
      {[] { coords_->Remove(""); }, "[talvor::zmt::WorkCoord::Remove] Input parameter [name] is empty", {}},
      {[] { coords_->Add("T", {kNaN, 0, 0, 1, 0, 0, 0}); }, "[talvor::zmt::WorkCoord::Add] " + not_finite, {}},
      {[] { coords_->Update("WorldOrigin", {0, 0, 0, 1, 0, kInf, 0}); },
       "[talvor::zmt::WorkCoord::Update] " + not_finite, {}},
      {[] { coords_->Add("T", {1, 2, 3, 0, 0, 0, 0}); },
       "[talvor::zmt::WorkCoord::Add] Input parameter [pose] has a quaternion of zero norm", {}},
      // Finite as doubles, not as the floats that travel.
      {[] { coords_->Add("T", {1e40, 0, 0, 1, 0, 0, 0}); }, "[talvor::zmt::WorkCoord::Add] " + beyond_float, {}},
      {[] { coords_->Update("WorldOrigin", {0, 0, 0, 1, 0, 0, -3.5e38}); },
       "[talvor::zmt::WorkCoord::Update] " + beyond_float, {}},
      {[] { coords_->Add("T", {1, 2, 3, 1e-50, 0, 0, 0}); },
       "[talvor::zmt::WorkCoord::Add] Input parameter [pose] has a quaternion of zero norm", {}},
      {[] { coords_->Update("WorldOrigin", {0, 0, 0, 0, -1e-46, 1e-47, 0}); },
       "[talvor::zmt::WorkCoord::Update] Input parameter [pose] has a quaternion of zero norm", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Records are cleared before each case, so each refusal is checked against only its own
    // requests.
    station_->sim->ClearRecords();
    ExpectThrow(c.call, typeid(std::invalid_argument), c.text);
    EXPECT_EQ(ProceduresOf(station_->sim->Requests()), c.sent);
  }
}

TEST_F(WorkCoordService, FailedRequestsNameTheirMethod) {
  // With list requests refused, Remove fails inside exist and reports exist's name, which shows
  // Remove checks existence before sending its change.
  station_->Refuse(id::GET_WORK_COORD_LIST);
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[] { coords_->list(); }, "[talvor::zmt::WorkCoord::list] No reply from the robot"},
      {[] { coords_->exist("WorldOrigin"); }, "[talvor::zmt::WorkCoord::exist] No reply from the robot"},
      {[] { coords_->Remove("WorldOrigin"); }, "[talvor::zmt::WorkCoord::exist] No reply from the robot"},
  };
  for (const auto& [call, text] : cases) ExpectThrow(call, typeid(std::runtime_error), text);
  // Lifting the list refusal lets each change pass its existence check, so the error comes from
  // delivering the change itself; T is new and WorldOrigin exists.
  station_->sim->ClearScripts();
  for (const std::uint16_t p : {id::ADD_WORK_COORD, id::UPDATE_WORK_COORD, id::REMOVE_WORK_COORD}) {
    station_->Refuse(p);
  }
  const std::pair<std::function<void()>, std::string> changes[] = {
      {[] { coords_->Add("T", kTable); }, "[talvor::zmt::WorkCoord::Add] Failed to deliver the request"},
      {[] { coords_->Update("WorldOrigin", kTable); },
       "[talvor::zmt::WorkCoord::Update] Failed to deliver the request"},
      {[] { coords_->Remove("WorldOrigin"); }, "[talvor::zmt::WorkCoord::Remove] Failed to deliver the request"},
  };
  for (const auto& [call, text] : changes) ExpectThrow(call, typeid(std::runtime_error), text);
}

TEST_F(WorkCoordService, ChangesCarrySevenFloatsAndTheName) {
  coords_->Add("Table", kTable);
  // Table is listed before WorldOrigin although it was added later.
  EXPECT_EQ(coords_->list(), (std::vector<std::string>{"Table", "WorldOrigin"}));
  EXPECT_TRUE(coords_->exist("Table"));
  EXPECT_FALSE(coords_->exist("table"));
  const Pose moved{1, 2, 3, 1, 0, 0, 0};
  coords_->Update("Table", moved);
  EXPECT_EQ(coords_->pose("Table"), moved);
  coords_->Remove("Table");
  EXPECT_FALSE(coords_->exist("Table"));

  // Requests are filtered by procedure id, so the list and pose lookups made above are not
  // counted.
  const auto adds = station_->sim->Requests(id::ADD_WORK_COORD);
  const auto updates = station_->sim->Requests(id::UPDATE_WORK_COORD);
  const auto removes = station_->sim->Requests(id::REMOVE_WORK_COORD);
  ASSERT_EQ(adds.size(), 1u);
  ASSERT_EQ(updates.size(), 1u);
  ASSERT_EQ(removes.size(), 1u);
  EXPECT_EQ(adds[0].request.float_args, Narrowed(kTable));
  EXPECT_EQ(updates[0].request.float_args, Narrowed(moved));
  // Remove sends no floats; Add and Update each send the seven pose values as floats.
  EXPECT_TRUE(removes[0].request.float_args.empty());
  // Every change carries the name as its only string and leaves all other argument lists empty.
  for (const auto* r : {&adds[0].request, &updates[0].request, &removes[0].request}) {
    EXPECT_EQ(r->string_args, std::vector<std::string>{"Table"});
    EXPECT_TRUE(r->int_args.empty() && r->long_string_args.empty() && r->joint_groups.empty());
  }
}

TEST_F(WorkCoordService, ValuesAtTheEdgesOfTheFloatRangeAreSent) {
  // The largest finite float is accepted with both signs, so the range check lets values equal to
  // the float limits through.
  const double largest = std::numeric_limits<float>::max();
  const Pose edge{largest, -largest, 0, 1e-30, 0, 0, 0};  // a tiny quaternion that survives narrowing
  coords_->Add("Edge", edge);
  const auto adds = station_->sim->Requests(id::ADD_WORK_COORD);
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0].request.float_args, Narrowed(edge));
}

TEST_F(WorkCoordService, PoseIsAskedForAnyNameAndNeedsSevenValues) {
  coords_->Add("Table", kTable);
  Pose widened;
  // Poses come back as floats widened to double, so each expected value is the kTable entry
  // rounded through float.
  for (std::size_t i = 0; i < 7; ++i) widened[i] = static_cast<double>(static_cast<float>(kTable[i]));
  EXPECT_EQ(coords_->pose("Table"), widened);

  station_->sim->ClearRecords();
  // pose makes no list check: an unknown name still sends GET_WORK_COORD_POSE, and the failed
  // reply surfaces as no reply.
  ExpectThrow([] { coords_->pose("Nowhere"); }, typeid(std::runtime_error),
              "[talvor::zmt::WorkCoord::pose] No reply from the robot");
  EXPECT_EQ(ProceduresOf(station_->sim->Requests()), std::vector<int>{id::GET_WORK_COORD_POSE});
  // A reply edited to hold six or eight floats instead of seven is refused with the same error as
  // a missing reply.
  for (const std::size_t count : {6u, 8u}) {
    talvor::sim::ProductAction action;
    action.edit = [count](zmt_msgs::msg::RPCReply& reply) { reply.float_container.resize(count, 0.5F); };
    station_->sim->Script(id::GET_WORK_COORD_POSE, action);
    ExpectThrow([] { coords_->pose("Table"); }, typeid(std::runtime_error),
                "[talvor::zmt::WorkCoord::pose] No reply from the robot");
  }
}

}  // namespace
