// Construction of a Robot: every failure in the order the start-up meets it,
// each with its exception type and exact text, and what a successful start
// fills in. Failures before the connection need no controller; the others
// run against the in-process simulated controller, each with a fresh Robot.

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "client/procedure_id.hpp"
#include "tests/api/sim_robot.hpp"
#include "zmt/robot.hpp"

namespace {

using talvor::sim::ControllerModel;
using talvor::sim::ProductAction;
using talvor::sim::SimController;
using talvor::test_support::CallsOf;
using talvor::test_support::kLoopback;
using talvor::test_support::ProceduresOf;
using talvor::test_support::StartSim;
using talvor::zmt::Robot;
namespace id = talvor::zmt_impl;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Threads of this process (the sim's included). A thread is started and
// joined before the first count, so that a thread a runtime starts along with
// the process's first one (ThreadSanitizer's own) is in every count.
std::size_t ThreadCount() {
  static const bool first_thread_made = [] {
    std::thread([] {}).join();
    return true;
  }();
  static_cast<void>(first_thread_made);
  std::size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) n += entry.exists();
  return n;
}

struct RefusedSerial {
  const char* serial;
  const std::type_info* type;
  const char* text;
};

// Refused before any participant exists, so these take no time.
TEST(RobotConstruction, RefusesMalformedSerialNumbersAndUnsupportedModels) {
  const std::string format = "[talvor::zmt::Robot] Format of the provided robot serial number [";
  const std::string model = "[talvor::zmt::Robot] Robot model [";
  const RefusedSerial cases[] = {
      {"Arvel4-12-3", &typeid(std::invalid_argument), "Arvel4-12-3] is invalid"},
      {"Arvel4_12_3", &typeid(std::invalid_argument), "Arvel4_12_3] is invalid"},
      {"Arvel4-12_3", &typeid(std::invalid_argument), "Arvel4-12_3] is invalid"},
      {"Arvel4123", &typeid(std::invalid_argument), "Arvel4123] is invalid"},
      {"", &typeid(std::invalid_argument), "] is invalid"},
      {" Arvel4 - 1 2 -", &typeid(std::invalid_argument), " Arvel4 - 1 2 -] is invalid"},
      {"arvel4-1", &typeid(std::logic_error), "arvel4] is not supported"},
      {"Unknown-1", &typeid(std::logic_error), "Unknown] is not supported"},
      {"Arvel5_7", &typeid(std::logic_error), "Arvel5] is not supported"},
      {" Arvel 5 -1", &typeid(std::logic_error), "Arvel5] is not supported"},
      {"-1", &typeid(std::logic_error), "] is not supported"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.serial);
    try {
      Robot robot(c.serial, kLoopback, false);
      ADD_FAILURE() << "constructed";
    } catch (const std::exception& e) {
      EXPECT_EQ(typeid(e), *c.type);
      const std::string prefix = *c.type == typeid(std::invalid_argument) ? format : model;
      EXPECT_EQ(std::string(e.what()), prefix + c.text);
    }
  }
}

struct RefusedStart {
  const char* name;
  std::size_t dof;                                     // the sim's manipulator joints
  const char* model;                                   // model part of the serial number
  std::function<void(SimController&)> script;          // makes the controller answer wrongly
  const std::type_info* type;
  std::string text;                                    // after "[talvor::zmt::Robot] "
  std::vector<int> requests;                           // calls the controller received
};

// Each case connects a fresh Robot to its own controller; after the throw no
// thread of the Robot may be left running.
void ExpectRefusedStarts(const std::vector<RefusedStart>& cases, int first_number) {
  int number = first_number;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string serial = std::string(c.model) + "-" + std::to_string(++number);
    auto sim = StartSim(serial, c.dof);
    if (c.script) c.script(*sim);
    const std::size_t threads_before = ThreadCount();
    try {
      Robot robot(serial, kLoopback, false);
      ADD_FAILURE() << "constructed";
    } catch (const std::exception& e) {
      EXPECT_EQ(typeid(e), *c.type) << e.what();
      const std::string text = "[talvor::zmt::Robot] " + c.text;
      const bool names_serial = c.text.back() == '-';
      EXPECT_EQ(std::string(e.what()), names_serial ? text + std::to_string(number) + "]" : text);
    }
    EXPECT_EQ(CallsOf(sim->Requests()), c.requests) << testing::PrintToString(ProceduresOf(sim->Requests()));
    EXPECT_LE(ThreadCount(), threads_before);
  }
}

auto Model(std::function<void(ControllerModel&)> change) {
  return [change](SimController& sim) { sim.WithModel(change); };
}

auto Refuse(std::uint16_t procedure) {
  return [procedure](SimController& sim) {
    ProductAction action;
    action.success = false;
    sim.Script(procedure, action, 0);
  };
}

const int kVersion = id::GET_SERVER_VERSION;
const int kInfo = id::GET_ROBOT_INFO;

TEST(RobotConstruction, RefusesAWrongVersionOrAFailedRequest) {
  ExpectRefusedStarts(
      {
          {"version with a trailing blank", 7, "Arvel4", Model([](auto& m) { m.server_version = "v2.0 "; }),
           &typeid(std::logic_error), "Version of this client is incompatible with robot [Arvel4-", {kVersion}},
          {"other version", 7, "Arvel4", Model([](auto& m) { m.server_version = "v1.9"; }),
           &typeid(std::logic_error), "Version of this client is incompatible with robot [Arvel4-", {kVersion}},
          {"version refused", 7, "Arvel4", Refuse(id::GET_SERVER_VERSION), &typeid(std::runtime_error),
           "Failed to sync server version", {kVersion}},
          {"robot information refused", 7, "Arvel4", Refuse(id::GET_ROBOT_INFO), &typeid(std::runtime_error),
           "Failed to obtain robot information", {kVersion, kInfo}},
      },
      100);
}

TEST(RobotConstruction, RefusesRobotInformationItCannotUse) {
  const std::string limits = "One or more robot joint limits received from server are invalid";
  ExpectRefusedStarts(
      {
          {"zero torque limit", 7, "Arvel4", Model([](auto& m) { m.tau_max[3] = 0.0F; }),
           &typeid(std::logic_error), limits, {kVersion, kInfo}},
          {"NaN position limit", 7, "Arvel4", Model([](auto& m) { m.q_min[0] = std::nanf(""); }),
           &typeid(std::logic_error), limits, {kVersion, kInfo}},
          {"infinite velocity limit", 7, "Arvel4",
           Model([](auto& m) { m.dq_max[6] = static_cast<float>(kInf); }), &typeid(std::logic_error), limits,
           {kVersion, kInfo}},
          {"lower limit above upper", 7, "Arvel4", Model([](auto& m) { std::swap(m.q_min[2], m.q_max[2]); }),
           &typeid(std::logic_error), limits, {kVersion, kInfo}},
          {"more external axes than any robot has", 7, "Arvel4",
           Model([](auto& m) {
             m.dof_e = 7;
             for (auto* v : {&m.q_min, &m.q_max, &m.dq_max, &m.tau_max}) v->insert(v->begin(), 7, v->front());
           }),
           &typeid(std::runtime_error), "Failed to obtain robot information", {kVersion, kInfo}},
          {"joints unlike the model's stiffness row", 7, "Skyloom", nullptr, &typeid(std::logic_error),
           "Unsupported robot model", {kVersion, kInfo}},
      },
      200);
}

TEST(RobotConstruction, FailsToConnectWithoutAController) {
  const std::size_t threads_before = ThreadCount();
  try {
    Robot robot("Arvel4-300", kLoopback, false);
    ADD_FAILURE() << "constructed";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("[talvor::zmt::Robot] Failed to connect to [Arvel4-300]. Please check", 0),
              0u)
        << e.what();
  }
  EXPECT_LE(ThreadCount(), threads_before);
}

// A full start: blanks and '_' normalised, identity and nominal stiffness
// filled, a limit just above machine epsilon accepted, heartbeats flowing.
TEST(RobotConstruction, FullStartFillsTheRobotInformation) {
  auto sim = StartSim("Arvel10-301");
  sim->WithModel([](ControllerModel& m) {
    m.dof_e = 2;
    for (auto* v : {&m.q_min, &m.q_max, &m.dq_max, &m.tau_max}) v->insert(v->begin(), 2, v->back());
    m.tau_max[4] = 1e-15F;
  });
  Robot robot(" Arvel10 _ 301 ", kLoopback, false);
  const auto info = robot.info();
  EXPECT_EQ(info.serial_num, "Arvel10-301");
  EXPECT_EQ(info.model_name, "Arvel10");
  EXPECT_EQ(info.software_ver, "v2.0");
  EXPECT_EQ(info.DoF_e, 2u);
  EXPECT_EQ(info.DoF_m, 7u);
  EXPECT_EQ(info.DoF, 9u);
  EXPECT_EQ(info.K_q_nom, (std::vector<double>{kInf, kInf, 12000, 12000, 10000, 10000, 5000, 5000, 5000}));
  EXPECT_EQ(info.K_x_nom, (std::array<double, 6>{20000, 20000, 20000, 3000, 3000, 3000}));
  EXPECT_EQ(info.tau_max[4], static_cast<double>(1e-15F));
  EXPECT_FALSE(robot.lite());
  EXPECT_TRUE(robot.connected());
  EXPECT_EQ(CallsOf(sim->Requests()), (std::vector<int>{id::GET_SERVER_VERSION, id::GET_ROBOT_INFO}));
  EXPECT_TRUE(talvor::test_support::WaitUntil([&] { return sim->Heartbeats().size() >= 2; }));
}

// A lite start asks for version and information but opens no heartbeat and
// never reports a connection.
TEST(RobotConstruction, LiteStartSkipsTheConnection) {
  auto sim = StartSim("Skyloom_302", 3);
  Robot robot("Skyloom_302", kLoopback, false, true);
  EXPECT_TRUE(robot.lite());
  EXPECT_FALSE(robot.connected());
  EXPECT_EQ(robot.info().serial_num, "Skyloom-302");
  EXPECT_EQ(robot.info().K_q_nom, (std::vector<double>{6000, 6000, 6000}));
  EXPECT_EQ(CallsOf(sim->Requests()), (std::vector<int>{id::GET_SERVER_VERSION, id::GET_ROBOT_INFO}));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(sim->Heartbeats().empty());
}

}  // namespace
