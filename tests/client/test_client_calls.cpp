// The product and data-service channels against the simulated controller:
// the arguments each operation sends, the attempt and acceptance rule, stale
// replies, and every typed reading with its failure paths. One controller
// and one client serve the whole program.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/crc32.hpp"
#include "tests/client/client_test_support.hpp"

namespace talvor::client_test {
namespace {

using sim::DataAction;
using sim::ProductAction;
using zmt_impl::GeneralCallArgs;
using zmt_msgs::msg::RPCReply;
using zmt_msgs::msg::RPCRequest;
namespace id = zmt_impl;

// Each fixture class derived from this one below inherits these suite hooks and static members, so
// its tests use the controller and client made here.
class ClientCalls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Get is called before anything else, so the captured log exists before the controller and the
    // client are created.
    CapturedLog::Get();
    // The serial is "Test-Calls" followed by the pid, for example "Test-Calls4242" for pid 4242,
    // so two test programs running at once do not reach each other's controller.
    serial_ = new std::string(UniqueSerial("Calls"));
    // Both objects are released from their unique_ptr into raw statics so that their lifetime is
    // bounded by the suite hooks.
    sim_ = MakeSim(*serial_).release();
    client_ = MakeClient(*serial_).release();
  }
  static void TearDownTestSuite() {
    // The client is deleted before the controller it is connected to, and the serial, which both
    // were made from, goes last.
    delete client_;
    delete sim_;
    delete serial_;
  }
  // Scripts, recorded requests and log lines are cleared before each test, so counts such as
  // Requests().size() or Count(...) == 1U see only the current test, and a script left unused by
  // one test cannot answer a call in the next.
  void SetUp() override {
    sim_->ClearScripts();
    sim_->ClearRecords();
    CapturedLog::Get().Clear();
  }

  // The product channel (OperationsRPC) and the data-service channel (QBXDataRpc) are separate
  // members of the one client.
  static zmt_impl::OperationsRPC& ops() { return *client_->operations_rpc; }
  static zmt_impl::QBXDataRpc& data() { return *client_->data_rpc; }

  static std::string* serial_;
  static sim::SimController* sim_;
  static zmt_impl::ZMTClient* client_;
};

std::string* ClientCalls::serial_ = nullptr;
sim::SimController* ClientCalls::sim_ = nullptr;
zmt_impl::ZMTClient* ClientCalls::client_ = nullptr;

// Builds an expected request: only procedure_id is set here, so every vector the filler does not
// touch stays empty, which is what an operation without that argument must send.
RPCRequest Request(std::uint16_t procedure, const std::function<void(RPCRequest&)>& fill = nullptr) {
  RPCRequest r;
  r.procedure_id = procedure;
  if (fill) {
    fill(r);
  }
  return r;
}

// ---------------------------------------------------------------------------
// What each operation sends: one row per operation (and argument shape).

struct SendCase {
  const char* name;
  std::function<void(zmt_impl::OperationsRPC&)> call;
  RPCRequest expected;
};

// Lets gtest print the case name instead of the bytes of the struct in parameterised test names
// and failure messages.
void PrintTo(const SendCase& c, std::ostream* out) { *out << c.name; }

// Holds NUL bytes on purpose: raw bytes must arrive whole, unlike long texts, which the case below
// cuts at the first NUL.
const std::vector<std::uint8_t> kFile{'t', 'r', 'a', 'j', 0, 1, 2};

// Tool values are doubles here while the expected request holds floats, so the "narrowed" case
// checks the conversion the client makes.
std::vector<SendCase> SendCases() {
  zmt::ToolParams tool;
  tool.mass = 1.25;
  tool.CoM = {0.1, 0.2, 0.3};
  tool.inertia = {1, 2, 3, 4, 5, 6};
  tool.tcp_location = {0, 0, 0.1, 1, 0, 0, 0};
  // One character over the limit: 10001 'x' must arrive as 10000.
  const std::string long_text(10001, 'x');
  // The explicit length keeps the embedded NUL, so the text is five characters and only "ab" must
  // arrive.
  const std::string with_nul("ab\0cd", 5);
  return {
      {"empty procedure", [](auto& o) { o.GeneralCall(id::ENABLE, {}); }, Request(id::ENABLE)},
      {"mode switch", [](auto& o) { o.SwitchCtrlMode(tal::ExtCtrlMode::NRT_PLAN_EXECUTION); },
       Request(id::SWITCH_CTRL_MODE, [](auto& r) { r.int_args = {7}; })},
      {"string list", [](auto& o) { std::vector<std::string> v; o.RequestStringList(id::GET_PLAN_LIST, v); },
       Request(id::GET_PLAN_LIST)},
      {"server version", [](auto& o) { std::string v; o.RequestServerVersion(v); }, Request(id::GET_SERVER_VERSION)},
      {"robot info", [](auto& o) { zmt::RobotInfo i; o.RequestRobotInfo(i); }, Request(id::GET_ROBOT_INFO)},
      {"joint groups keep their low 16 bits",
       [](auto& o) {
         GeneralCallArgs a;
         // Each group keeps its low 16 bits: 65539 = 65536 + 3 arrives as 3, and -1 arrives as
         // 65535.
         a.joint_groups = {2, 65539, -1};
         a.int_args = {1};
         o.GeneralCall(id::BRAKE, a);
       },
       Request(id::BRAKE, [](auto& r) {
         r.joint_groups = {2, 3, 65535};
         r.int_args = {1};
       })},
      {"long texts cut at 10000 characters and at NUL",
       [long_text, with_nul](auto& o) {
         GeneralCallArgs a;
         a.long_string_args = {long_text, with_nul};
         o.GeneralCall(id::SET_GLOBAL_VARIABLES, a);
       },
       Request(id::SET_GLOBAL_VARIABLES, [](auto& r) {
         // Building from c_str() gives a plain 10000-character string with no embedded NUL.
         r.long_string_args.emplace_back(std::string(10000, 'x').c_str());
         r.long_string_args.emplace_back("ab");
       })},
      {"every vector of a device command",
       [](auto& o) {
         GeneralCallArgs a;
         a.long_string_args = {"Gripper-Sim"};
         a.int_args = {1, 2};
         a.float_args = {0.5F};
         a.string_args = {"Move"};
         o.GeneralCall(id::COMMAND_DEVICE, a);
       },
       Request(id::COMMAND_DEVICE, [](auto& r) {
         r.long_string_args.emplace_back("Gripper-Sim");
         r.int_args = {1, 2};
         r.float_args = {0.5F};
         r.string_args = {"Move"};
       })},
      {"tool values narrowed", [tool](auto& o) { o.UpdateTool(id::ADD_TOOL, "T1", tool); },
       Request(id::ADD_TOOL, [](auto& r) {
         r.tool_params.name = "T1";
         r.tool_params.mass = 1.25F;
         r.tool_params.CoM = {0.1F, 0.2F, 0.3F};
         r.tool_params.inertia = {1, 2, 3, 4, 5, 6};
         r.tool_params.tcp_location = {0, 0, 0.1F, 1, 0, 0, 0};
       })},
      {"current tool: no name",
       [](auto& o) {
         std::string n;
         zmt::ToolParams p;
         o.RequestToolParams("", n, p);
       },
       Request(id::GET_CURRENT_TOOL_PARAMS)},
      {"named tool",
       [](auto& o) {
         std::string n;
         zmt::ToolParams p;
         o.RequestToolParams("Flange", n, p);
       },
       Request(id::GET_TOOL_PARAMS, [](auto& r) { r.tool_params.name = "Flange"; })},
      {"payload calibration", [](auto& o) { zmt::ToolParams p; o.RequestToolPayloadCaliResult(p); },
       Request(id::GET_TOOL_PAYLOAD_CALI_RESULT)},
      {"device status", [](auto& o) { std::pair<bool, bool> s; o.RequestDeviceStatus("Gripper-Sim", s); },
       Request(id::GET_DEVICE_STATUS, [](auto& r) { r.string_args = {"Gripper-Sim"}; })},
      {"reachability",
       [](auto& o) {
         std::pair<bool, std::vector<double>> out;
         o.RequestReachability({1, 2, 3, 1, 0, 0, 0}, {0.5, -0.5}, true, out);
       },
       Request(id::GET_REACHABILITY, [](auto& r) {
         r.int_args = {1};
         // The true flag arrives as int_args {1}, and the float arguments are the seven pose
         // values followed by the two extra values, in that order.
         r.float_args = {1, 2, 3, 1, 0, 0, 0, 0.5F, -0.5F};
       })},
      {"work coordinate pose", [](auto& o) { std::array<double, 7> p; o.RequestWorkCoordPose("WorldOrigin", p); },
       Request(id::GET_WORK_COORD_POSE, [](auto& r) { r.string_args = {"WorldOrigin"}; })},
      {"download", [](auto& o) { std::vector<std::uint8_t> b; o.RequestFile(id::DOWNLOAD_URDF, "robot.urdf", b); },
       Request(id::DOWNLOAD_URDF, [](auto& r) { r.string_args = {"robot.urdf"}; })},
      {"upload", [](auto& o) { o.SendFile(id::UPLOAD_TRAJ_FILE, "a.traj", 0xCAFEBABEU, kFile); },
       Request(id::UPLOAD_TRAJ_FILE, [](auto& r) {
         r.string_args = {"a.traj"};
         // The checksum travels in a signed 32-bit slot, so 0xCAFEBABE keeps its bit pattern and
         // arrives as a negative int32.
         r.int_args = {static_cast<std::int32_t>(0xCAFEBABEU)};
         r.raw_bytes_arg = kFile;
       })},
  };
}

class SendsArguments : public ClientCalls, public ::testing::WithParamInterface<SendCase> {};

// After the call, the simulator must hold exactly one request, so no retry or extra procedure was
// sent, and it must equal the whole expected request.
TEST_P(SendsArguments, ControllerReceivesExactlyTheRequest) {
  GetParam().call(ops());
  // WaitUntil polls until the simulator has recorded something; the size check that follows then
  // fails if more than one request came in.
  ASSERT_TRUE(WaitUntil([] { return !sim_->Requests().empty(); }));
  const auto received = sim_->Requests();
  ASSERT_EQ(received.size(), 1U);
  EXPECT_TRUE(received[0].request == GetParam().expected);
  // If the whole-request comparison above fails, these field checks print the values that differ,
  // which EXPECT_TRUE cannot do.
  EXPECT_EQ(received[0].request.procedure_id, GetParam().expected.procedure_id);
  EXPECT_EQ(received[0].request.int_args, GetParam().expected.int_args);
  EXPECT_EQ(received[0].request.joint_groups, GetParam().expected.joint_groups);
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, SendsArguments, ::testing::ValuesIn(SendCases()));

// The count check happens in the client: with five long texts the call returns FAULT, logs one
// refusal, and nothing reaches the simulator.
TEST_F(ClientCalls, MoreThanFourLongTextsAreRefusedBeforeSending) {
  GeneralCallArgs args;
  args.long_string_args = {"a", "b", "c", "d", "e"};
  EXPECT_EQ(ops().GeneralCall(id::SET_GLOBAL_VARIABLES, args).code, FAULT);
  // Refused once, before any attempt: no write was tried (let alone three).
  EXPECT_EQ(CapturedLog::Get().Count(spdlog::level::err,
                                     "[talvor::zmt::Robot] Remote procedure [12] refused: 5 long text arguments, at most 4"),
            1U);
  // No send attempt was logged, so the refusal came before the retry loop.
  EXPECT_EQ(CapturedLog::Get().Count(spdlog::level::debug, "Failed to send remote call or server reply timeout"), 0U);
  EXPECT_TRUE(sim_->Requests().empty());
  // Four texts go through on the same procedure, so the limit of four is inclusive.
  args.long_string_args.pop_back();
  EXPECT_EQ(ops().GeneralCall(id::SET_GLOBAL_VARIABLES, args).code, OK);
  const auto received = sim_->Requests();
  ASSERT_EQ(received.size(), 1U);
  EXPECT_EQ(received[0].request.long_string_args.size(), 4U);
}

// ---------------------------------------------------------------------------
// Acceptance.

TEST_F(ClientCalls, ReplyMarkedFailedIsNotRetried) {
  // A reply with success false ends the call at once with FAULT and one request, unlike a missing
  // reply, which the slow test at the end shows costing three attempts.
  ProductAction refuse;
  refuse.success = false;
  sim_->Script(id::CLEAR_FAULT, refuse);
  EXPECT_EQ(ops().GeneralCall(id::CLEAR_FAULT, {}).code, FAULT);
  // The pause leaves time for any retry to reach the simulator before the requests are counted.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(sim_->Requests(id::CLEAR_FAULT).size(), 1U);
  EXPECT_EQ(CapturedLog::Get().Count(spdlog::level::debug, "Remote procedure failed"), 1U);
}

// The simulator first sends a reply for GET_TOOL_LIST and, 50 ms later, the reply for ENABLE; the
// client must drop the first, count it in dropped_replies, and still finish with OK after a single
// request.
TEST_F(ClientCalls, ReplyToAnotherProcedureIsDroppedWhileTheCallWaitsForItsOwn) {
  ProductAction stale_first;
  RPCReply other;
  other.procedure_id = id::GET_TOOL_LIST;
  other.success = true;
  stale_first.send_first = {other};
  stale_first.delay = std::chrono::milliseconds(50);
  sim_->Script(id::ENABLE, stale_first);
  EXPECT_EQ(ops().GeneralCall(id::ENABLE, {}).code, OK);
  EXPECT_EQ(sim_->Requests(id::ENABLE).size(), 1U);
  EXPECT_GE(client_->operations_rpc->rpc_client->dropped_replies.load(), 1U);
}

// Two copies of the ENABLE reply go out 150 ms apart, and the second arrives while GET_PLAN_LIST
// waits; the plan list is only ["PLAN-Home"] if that copy was dropped and the list's own reply was
// used.
TEST_F(ClientCalls, SpareCopyOfAReplyDoesNotAnswerTheNextProcedure) {
  ProductAction twice;
  twice.copies = 2;
  twice.copy_gap = std::chrono::milliseconds(150);
  sim_->Script(id::ENABLE, twice);
  EXPECT_EQ(ops().GeneralCall(id::ENABLE, {}).code, OK);
  // The spare ENABLE reply arrives while this call waits: it is dropped.
  std::vector<std::string> plans;
  EXPECT_EQ(ops().RequestStringList(id::GET_PLAN_LIST, plans).code, OK);
  EXPECT_EQ(plans, std::vector<std::string>{"PLAN-Home"});
}

// A 300 ms delay is well inside the 2 s attempt window, so the call ends with OK after one request
// and no retry.
TEST_F(ClientCalls, ReplyWithTheRequestsProcedureButLateCompletesTheCall) {
  ProductAction late;
  late.delay = std::chrono::milliseconds(300);
  sim_->Script(id::PAUSE_PLAN, late);
  EXPECT_EQ(ops().GeneralCall(id::PAUSE_PLAN, {}).code, OK);
  EXPECT_EQ(sim_->Requests(id::PAUSE_PLAN).size(), 1U);
}

// The two scripts are used in order: the first request is answered after 2.2 s and the second is
// never answered; the first attempt times out at 2 s and sends the second, and the late reply,
// carrying the same procedure, completes the second attempt at about 2.2 s instead of its own
// timeout at about 4 s.
TEST_F(ClientCalls, ReplyToTheTimedOutAttemptCompletesTheNextAttempt) {
  ProductAction late;
  late.delay = std::chrono::milliseconds(2200);  // beyond the first attempt's 2 s
  sim_->Script(id::RESUME_PLAN, late);
  ProductAction silent;
  silent.reply = false;  // the second request goes unanswered: no spare reply
  sim_->Script(id::RESUME_PLAN, silent);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ops().GeneralCall(id::RESUME_PLAN, {}).code, OK);
  const double took = SecondsSince(start);
  EXPECT_GE(took, 2.2);  // the late reply ended it,
  EXPECT_LT(took, 4.0);  // before the second attempt's own 2 s were over
  EXPECT_EQ(sim_->Requests(id::RESUME_PLAN).size(), 2U);
}

// ---------------------------------------------------------------------------
// Typed readings.

TEST_F(ClientCalls, ServerVersionAndRobotInformationOfTheDefaultController) {
  std::string version;
  ASSERT_EQ(ops().RequestServerVersion(version).code, OK);
  EXPECT_EQ(version, "v2.0");
  zmt::RobotInfo info;
  ASSERT_EQ(ops().RequestRobotInfo(info).code, OK);
  EXPECT_EQ(info.software_ver, "v2.0");
  // DoF is the sum of the arm joints DoF_m and the external axes DoF_e: 7 = 7 + 0.
  EXPECT_EQ(info.DoF, 7U);
  EXPECT_EQ(info.DoF_m, 7U);
  EXPECT_EQ(info.DoF_e, 0U);
  ASSERT_EQ(info.q_max.size(), 7U);
  EXPECT_FLOAT_EQ(info.q_max[0], 2.8F);
  EXPECT_FLOAT_EQ(info.q_min[6], -2.8F);
  EXPECT_FLOAT_EQ(info.tau_max[6], 100.0F);
}

struct InfoCase {
  const char* name;
  std::vector<std::int32_t> ints;
  std::size_t floats;
  TalGeneralState result;
  std::size_t dof_after;  // DoF written by the reading (unchanged: 99)
};

void PrintTo(const InfoCase& c, std::ostream* out) { *out << c.name; }

class RobotInfoReply : public ClientCalls, public ::testing::WithParamInterface<InfoCase> {};

// The four integers are external axes, arm joints, total DoF and one more value; the floats are
// filled with 0, 1, 2 and so on, so the checks below show which slice of the float container each
// limit array takes.
TEST_P(RobotInfoReply, CountsAreCheckedBeforeAnythingIsSized) {
  const InfoCase c = GetParam();
  ProductAction edit;
  edit.edit = [c](RPCReply& r) {
    r.int_container = c.ints;
    r.float_container.resize(c.floats);
    for (std::size_t i = 0; i < c.floats; ++i) {
      r.float_container[i] = static_cast<float>(i);
    }
  };
  sim_->Script(id::GET_ROBOT_INFO, edit);
  zmt::RobotInfo info;
  // 99 is not a count any case sends, so a reading that fails before writing DoF leaves 99 in
  // place.
  info.DoF = 99;
  EXPECT_EQ(ops().RequestRobotInfo(info).code, c.result);
  EXPECT_EQ(info.DoF, c.dof_after);
  if (c.result == OK) {
    ASSERT_EQ(info.q_max.size(), c.dof_after);
    EXPECT_EQ(info.q_max.front(), 0.0);
    // q_max takes the first floats and tau_max the last: with DoF 7 there are 28 floats, 0 to 27,
    // so q_max[0] is 0 and tau_max[6] is 4 * 7 - 1 = 27.
    EXPECT_EQ(info.tau_max.back(), static_cast<double>(4 * c.dof_after - 1));
  }
}

// The valid cases send 4 × DoF floats (28 for 7, 36 for 9) with external axes + arm joints =
// total. Negative, wrapped, oversized and short-list cases fail with DoF still 99, while "27
// floats" and "sum differs" fail with DoF already set to the total sent (7 and 6).
INSTANTIATE_TEST_SUITE_P(
    Table, RobotInfoReply,
    ::testing::Values(InfoCase{"seven joints, 28 floats", {0, 7, 7, 1}, 28, OK, 7},
                      InfoCase{"two external axes", {2, 7, 9, 0}, 36, OK, 9},
                      InfoCase{"27 floats", {0, 7, 7, 1}, 27, FAULT, 7},
                      InfoCase{"sum differs", {0, 7, 6, 1}, 24, FAULT, 6},
                      InfoCase{"negative count", {0, -1, -1, 0}, 0, FAULT, 99},
                      InfoCase{"wrapped count", {0, 7, INT32_MIN, 0}, 0, FAULT, 99},
                      InfoCase{"too many arm joints", {0, 100000, 100000, 0}, 0, FAULT, 99},
                      InfoCase{"too many external axes", {7, 7, 14, 0}, 56, FAULT, 99},
                      InfoCase{"three integers", {0, 7, 7}, 28, FAULT, 99}));

// The upload carries Crc32(content), and the download gives back the same six bytes, including the
// 0 and the 250.
TEST_F(ClientCalls, FileRoundTripAndItsFailurePaths) {
  const std::vector<std::uint8_t> content{1, 2, 3, 250, 0, 7};
  ASSERT_EQ(ops().SendFile(id::UPLOAD_TRAJ_FILE, "pick.traj", base::Crc32(content), content).code, OK);
  std::vector<std::uint8_t> out;
  ASSERT_EQ(ops().RequestFile(id::DOWNLOAD_TRAJ_FILE, "pick.traj", out).code, OK);
  EXPECT_EQ(out, content);

  struct Case {
    const char* name;
    std::function<void(RPCReply&)> edit;
    const char* line;
  };
  // Each edit breaks one field of an otherwise good download reply; flipping the low bit of the
  // sent checksum is enough for a mismatch.
  const Case cases[] = {
      {"another file's name", [](RPCReply& r) { r.string_container = {"pick.trajX"}; }, "Wrong filename is returned"},
      {"wrong checksum", [](RPCReply& r) { r.int_container = {r.int_container[0] ^ 1}; }, "CRC32 checksum mismatch"},
      {"no checksum", [](RPCReply& r) { r.int_container.clear(); }, nullptr},
      {"no name", [](RPCReply& r) { r.string_container.clear(); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedLog::Get().Clear();
    ProductAction edit;
    edit.edit = c.edit;
    sim_->Script(id::DOWNLOAD_TRAJ_FILE, edit);
    // The output starts as {9}, and every failure must leave it unchanged rather than clear it or
    // fill it partly.
    std::vector<std::uint8_t> kept{9};
    EXPECT_EQ(ops().RequestFile(id::DOWNLOAD_TRAJ_FILE, "pick.traj", kept).code, FAULT);
    EXPECT_EQ(kept, std::vector<std::uint8_t>{9});
    // The two cases with a missing field check only the result and the untouched output, not a log
    // line.
    if (c.line != nullptr) {
      EXPECT_EQ(CapturedLog::Get().Count(spdlog::level::debug, c.line), 1U);
    }
  }
  // An empty file is accepted when its checksum field is 0.
  ASSERT_EQ(ops().SendFile(id::UPLOAD_TRAJ_FILE, "empty.traj", 0, {}).code, OK);
  // Starting from {1}, the empty result proves that a successful download overwrites the output.
  out = {1};
  EXPECT_EQ(ops().RequestFile(id::DOWNLOAD_TRAJ_FILE, "empty.traj", out).code, OK);
  EXPECT_TRUE(out.empty());
}

TEST_F(ClientCalls, WorkCoordinatePoseNeedsExactlySevenValues) {
  std::array<double, 7> pose{};
  ASSERT_EQ(ops().RequestWorkCoordPose("WorldOrigin", pose).code, OK);
  EXPECT_EQ(pose[3], 1.0);
  // Six or seven floats are refused alike, and the array keeps its -1 values.
  for (const std::size_t n : {6U, 8U}) {
    ProductAction edit;
    edit.edit = [n](RPCReply& r) { r.float_container.assign(n, 5.0F); };
    sim_->Script(id::GET_WORK_COORD_POSE, edit);
    std::array<double, 7> kept{};
    kept.fill(-1);
    EXPECT_EQ(ops().RequestWorkCoordPose("WorldOrigin", kept).code, FAULT);
    EXPECT_EQ(kept[0], -1.0);
  }
}

TEST_F(ClientCalls, ToolParametersAndPayloadResult) {
  zmt::ToolParams params;
  params.mass = 2.0;
  params.tcp_location = {0, 0, 0.2, 1, 0, 0, 0};
  ASSERT_EQ(ops().UpdateTool(id::ADD_TOOL, "Tool-A", params).code, OK);
  std::string name;
  zmt::ToolParams read;
  ASSERT_EQ(ops().RequestToolParams("Tool-A", name, read).code, OK);
  EXPECT_EQ(name, "Tool-A");
  // The mass 2.0 is exact in a float, so it compares equal after narrowing; 0.2 is not, so it is
  // compared as a float.
  EXPECT_EQ(read.mass, 2.0);
  EXPECT_FLOAT_EQ(static_cast<float>(read.tcp_location[2]), 0.2F);

  sim_->WithModel([](sim::ControllerModel& m) { m.payload_cali_result.mass = 3.5F; });
  zmt::ToolParams cali;
  cali.tcp_location = {9, 9, 9, 9, 9, 9, 9};
  ASSERT_EQ(ops().RequestToolPayloadCaliResult(cali).code, OK);
  EXPECT_EQ(cali.mass, 3.5);
  // The tcp_location filled with 9 stays unchanged, so the payload-calibration reading writes the
  // mass but not tcp_location.
  EXPECT_EQ(cali.tcp_location[0], 9.0);
  EXPECT_EQ(ops().UpdateTool(id::REMOVE_TOOL, "Tool-A", params).code, OK);
}

// Each device parameter comes back as a variant chosen by the container that holds it and its
// length: one int gives int, one float gives double, several floats give vector<double>, one
// string gives string, and several strings give vector<string>.
TEST_F(ClientCalls, DeviceParametersByTheirFilledContainer) {
  sim_->WithModel([](sim::ControllerModel& m) {
    sim::SimDevice d;
    d.int_params["count"] = {3};
    d.float_params["gain"] = {0.5F};
    d.float_params["limits"] = {1, 2, 3};
    d.string_params["label"] = {"x"};
    d.string_params["modes"] = {"a", "b"};
    m.devices["Dev-P"] = d;
  });
  // The "stale" entry is gone after the read (size 5 for five parameters), so the map is replaced,
  // not merged into.
  std::map<std::string, zmt_impl::DeviceParamValue> params{{"stale", 1}};
  ASSERT_EQ(ops().RequestDeviceParams("Dev-P", params).code, OK);
  EXPECT_EQ(params.size(), 5U);
  EXPECT_EQ(std::get<int>(params.at("count")), 3);
  EXPECT_EQ(std::get<double>(params.at("gain")), 0.5);
  EXPECT_EQ(std::get<std::vector<double>>(params.at("limits")), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(std::get<std::string>(params.at("label")), "x");
  EXPECT_EQ(std::get<std::vector<std::string>>(params.at("modes")), (std::vector<std::string>{"a", "b"}));

  // A refused parameter is skipped; two integers end the call, keeping what was read.
  ProductAction refuse;
  refuse.success = false;
  sim_->Script(id::GET_DEVICE_PARAM, refuse);
  // The single scripted refusal answers only the first parameter request, so one of the five is
  // skipped and four are kept.
  params.clear();
  ASSERT_EQ(ops().RequestDeviceParams("Dev-P", params).code, OK);
  EXPECT_EQ(params.size(), 4U);
  // Two integers for one parameter fit none of the variants, so the whole call returns FAULT and
  // logs why.
  sim_->WithModel([](sim::ControllerModel& m) { m.devices["Dev-P"].int_params["count"] = {1, 2}; });
  params.clear();
  EXPECT_EQ(ops().RequestDeviceParams("Dev-P", params).code, FAULT);
  EXPECT_EQ(CapturedLog::Get().Count(spdlog::level::debug, "int vector is not a supported variant"), 1U);

  // Starting from {true, false}, the result {false, true} shows that both flags were written.
  std::pair<bool, bool> status{true, false};
  ASSERT_EQ(ops().RequestDeviceStatus("Gripper-Sim", status).code, OK);
  EXPECT_EQ(status, std::make_pair(false, true));
  ProductAction one_int;
  one_int.edit = [](RPCReply& r) { r.int_container = {1}; };
  sim_->Script(id::GET_DEVICE_STATUS, one_int);
  // A status reply with a single integer is refused.
  EXPECT_EQ(ops().RequestDeviceStatus("Gripper-Sim", status).code, FAULT);
}

// Valid replies give the reachable flag and the values sent back as given; an extra float or a
// second integer makes the call FAULT.
TEST_F(ClientCalls, ReachabilityCountsMustMatch) {
  std::pair<bool, std::vector<double>> out;
  ASSERT_EQ(ops().RequestReachability({0, 0, 0, 1, 0, 0, 0}, {0.25, 0.5}, false, out).code, OK);
  EXPECT_TRUE(out.first);
  EXPECT_EQ(out.second, (std::vector<double>{0.25, 0.5}));
  ProductAction extra_float;
  extra_float.edit = [](RPCReply& r) { r.float_container.push_back(1); };
  sim_->Script(id::GET_REACHABILITY, extra_float);
  EXPECT_EQ(ops().RequestReachability({0, 0, 0, 1, 0, 0, 0}, {0.25, 0.5}, false, out).code, FAULT);
  ProductAction two_ints;
  two_ints.edit = [](RPCReply& r) { r.int_container = {1, 1}; };
  sim_->Script(id::GET_REACHABILITY, two_ints);
  EXPECT_EQ(ops().RequestReachability({0, 0, 0, 1, 0, 0, 0}, {0.25, 0.5}, false, out).code, FAULT);
}

// ---------------------------------------------------------------------------
// Data service.

struct PlanCase {
  const char* name;
  std::vector<std::string> texts;
  TalGeneralState result;  // FAULT with `malformed`: MalformedReply instead
  bool malformed;
  double velocity_scale;
  bool waiting;
};

void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.name; }

// Plan info is eight texts: index 6 is the velocity scale and index 7 the waiting flag, and any
// non-zero flag such as "+7" reads as true.
class PlanInfoReply : public ClientCalls, public ::testing::WithParamInterface<PlanCase> {};

// Leading spaces, a "+" sign and trailing text after the number are accepted ("  0.25x" reads
// 0.25, "+1e-1" reads 0.1). Text without a number, or a flag that overflows, throws
// MalformedReply; a wrong count of texts returns FAULT.
TEST_P(PlanInfoReply, NumbersAreReadWithoutTheLocale) {
  const PlanCase c = GetParam();
  sim_->WithModel([&c](sim::ControllerModel& m) { m.plan_info = c.texts; });
  zmt::PlanInfo info;
  // -1 is never a parsed scale here, so a failed reading that leaves the info alone stays visible.
  info.velocity_scale = -1;
  // A malformed number throws instead of returning a code, so the two kinds of failure are checked
  // in different ways.
  if (c.malformed) {
    EXPECT_THROW(data().RequestPlanInfo(info), zmt_impl::MalformedReply);
  } else {
    EXPECT_EQ(data().RequestPlanInfo(info).code, c.result);
  }
  EXPECT_EQ(info.velocity_scale, c.velocity_scale);
  EXPECT_EQ(info.waiting_for_step, c.waiting);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlanInfoReply,
    ::testing::Values(PlanCase{"scale and flag", {"p", "n", "a/b", "1.0", "3", "Plan", "0.5", "1"}, OK, false, 0.5, true},
                      PlanCase{"flag 0, spaces and trailing text", {"", "", "", "", "", "", "  0.25x", " 0 "}, OK, false, 0.25, false},
                      PlanCase{"explicit plus sign", {"", "", "", "", "", "", "+1e-1", "+7"}, OK, false, 0.1, true},
                      PlanCase{"no number", {"", "", "", "", "", "", "fast", "1"}, FAULT, true, -1, false},
                      PlanCase{"flag out of range", {"", "", "", "", "", "", "1", "99999999999999999999"}, FAULT, true, -1, false},
                      PlanCase{"7 texts", {"", "", "", "", "", "", "1"}, FAULT, false, -1, false},
                      PlanCase{"9 texts", {"", "", "", "", "", "", "1", "1", ""}, FAULT, false, -1, false}));

TEST_F(ClientCalls, ManipulabilityAndPrimitiveStates) {
  std::array<double, 3> first{};
  std::array<double, 3> second{};
  ASSERT_EQ(data().RequestManipulability(first, second).code, OK);
  EXPECT_FLOAT_EQ(static_cast<float>(first[0]), 0.1F);
  EXPECT_FLOAT_EQ(static_cast<float>(second[2]), 0.6F);
  DataAction seven;
  // A reply with seven floats fills neither array, and first keeps its -1 values.
  seven.edit = [](auto& r) { r.float_container.resize(7); };
  sim_->ScriptData(id::GET_MANIPULABILITY, seven);
  first.fill(-1);
  EXPECT_EQ(data().RequestManipulability(first, second).code, FAULT);
  EXPECT_EQ(first[0], -1.0);

  std::vector<std::string> states;
  ASSERT_EQ(data().RequestPtStates(states).code, OK);
  EXPECT_EQ(states, std::vector<std::string>{"reachedTarget=0"});
  DataAction refuse;
  refuse.success = false;
  // A refused primitive-states reply returns FAULT and leaves the list read earlier in place.
  sim_->ScriptData(id::GET_PRIMITIVE_STATES, refuse);
  EXPECT_EQ(data().RequestPtStates(states).code, FAULT);
  EXPECT_EQ(states, std::vector<std::string>{"reachedTarget=0"});
}

// ---------------------------------------------------------------------------
// The slow failure paths, run side by side once: a silent product call takes
// three attempts (about 6 s); meanwhile the data channel, independent of it,
// fails a silent call and a call answered only under another request id
// after one attempt each (about 2 s each).

TEST_F(ClientCalls, SilentControllerCostsThreeProductAttemptsAndOneDataAttempt) {
  ProductAction silent;
  silent.reply = false;
  // Only the STOP_PLAN script takes a third argument; the data-service scripts are queued in
  // order, so the first plan-info call meets silence and the second meets the wrong request id.
  sim_->Script(id::STOP_PLAN, silent, 0);
  DataAction data_silent;
  data_silent.reply = false;
  sim_->ScriptData(id::GET_PLAN_INFO, data_silent);
  DataAction wrong_id;
  // The reply comes back under GET_PRIMITIVE_STATES, so the plan-info call cannot take it as its
  // answer and waits out its one attempt.
  wrong_id.request_id = id::GET_PRIMITIVE_STATES;
  sim_->ScriptData(id::GET_PLAN_INFO, wrong_id);

  double data_silent_s = 0;
  double data_wrong_id_s = 0;
  TalGeneralState data_silent_result = OK;
  TalGeneralState data_wrong_id_result = OK;
  // The data calls run on their own thread while the product call retries on this one, so the test
  // takes about 6 s instead of about 10 s and shows that one channel's waiting does not hold up
  // the other.
  std::thread data_thread([&] {
    zmt::PlanInfo info;
    auto start = std::chrono::steady_clock::now();
    data_silent_result = static_cast<TalGeneralState>(data().RequestPlanInfo(info).code);
    data_silent_s = SecondsSince(start);
    start = std::chrono::steady_clock::now();
    data_wrong_id_result = static_cast<TalGeneralState>(data().RequestPlanInfo(info).code);
    data_wrong_id_s = SecondsSince(start);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ops().GeneralCall(id::STOP_PLAN, {}).code, FAULT);
  const double product_s = SecondsSince(start);
  data_thread.join();

  EXPECT_EQ(sim_->Requests(id::STOP_PLAN).size(), 3U);
  // Three attempts of 2 s each; the ±0.8 s margin allows for a loaded machine.
  EXPECT_NEAR(product_s, 6.0, 0.8);
  EXPECT_EQ(CapturedLog::Get().Count(spdlog::level::debug, "Failed to send remote call or server reply timeout"), 3U);
  EXPECT_EQ(data_silent_result, FAULT);
  EXPECT_EQ(data_wrong_id_result, FAULT);
  EXPECT_NEAR(data_silent_s, 2.0, 0.6);
  EXPECT_NEAR(data_wrong_id_s, 2.0, 0.6);
  // One request for each data call: unlike the product channel, the data channel does not retry.
  EXPECT_EQ(sim_->DataRequests().size(), 2U);
}

}  // namespace
}  // namespace talvor::client_test
