// Robot commands against the simulated controller: each refusal (exception
// type, exact text, nothing sent) and each request as the controller
// received it. Four robots serve the whole program: a healthy Arvel4, a
// medical Arvel4M, a Skyloom and a lite Arvel4, each on its own controller.

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "client/procedure_id.hpp"
#include "tests/api/sim_robot.hpp"
#include "tests/support/captured_log.hpp"
#include "zmt/constants.hpp"
#include "zmt/robot.hpp"

namespace {

using talvor::sim::ProductAction;
using talvor::sim::SimController;
using talvor::test_support::BoundedCall;
using talvor::test_support::CapturedLog;
using talvor::test_support::EditStreamAndWait;
using talvor::test_support::ExpectThrow;
using talvor::test_support::FirstIntArgs;
using talvor::test_support::ImplOf;
using talvor::test_support::ProceduresOf;
using talvor::test_support::WaitUntil;
using talvor::zmt::JointGroup;
using talvor::zmt::Mode;
using talvor::zmt::Robot;
using Stream = talvor_qbx_msgs::msg::AllBasicStreamData;
namespace id = talvor::zmt_impl;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Station {
  std::unique_ptr<SimController> sim;
  std::unique_ptr<Robot> robot;
  Stream healthy;
};

Station Start(const std::string& serial, std::size_t dof, bool lite) {
  Station s;
  s.sim = talvor::test_support::StartSim(serial, dof);
  s.robot = talvor::test_support::ConnectRobot(serial, lite);
  s.sim->EditStream([&s](Stream& sample) { s.healthy = sample; });
  return s;
}

class RobotCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CapturedLog::Get();  // the logger is set up before any robot's threads log
    // Four start-ups at once: each mostly waits.
    auto arvel = std::async(std::launch::async, Start, "Arvel4-401", 7, false);
    auto medical = std::async(std::launch::async, Start, "Arvel4M-402", 7, false);
    auto skyloom = std::async(std::launch::async, Start, "Skyloom-403", 3, false);
    auto lite = std::async(std::launch::async, Start, "Arvel4-404", 7, true);
    arvel_ = new Station(arvel.get());
    medical_ = new Station(medical.get());
    skyloom_ = new Station(skyloom.get());
    lite_ = new Station(lite.get());
  }
  static void TearDownTestSuite() {
    for (Station* s : {arvel_, medical_, skyloom_, lite_}) delete s;
  }
  void SetUp() override {
    for (Station* s : {arvel_, medical_, skyloom_, lite_}) {
      s->sim->ClearScripts();
      s->sim->SetModeLag(std::chrono::milliseconds(0));
      s->sim->SetMode(tal::ExtCtrlMode::IDLE);
      Publish(*s, nullptr);
      ASSERT_TRUE(WaitUntil([s] { return s->robot->mode() == Mode::IDLE; }));
      s->sim->ClearRecords();
    }
  }
  // The station's healthy sample with `change` applied; waits until its robot has it.
  static void Publish(Station& s, const std::function<void(Stream&)>& change) {
    if (s.robot->lite()) {  // a lite robot receives no stream: nothing to wait for
      s.sim->EditStream([&](Stream& sample) {
        sample = s.healthy;
        if (change) change(sample);
      });
      return;
    }
    ASSERT_TRUE(EditStreamAndWait(*s.sim, *s.robot, [&](Stream& sample) {
      sample = s.healthy;
      if (change) change(sample);
    }));
  }
  static void SetMode(Station& s, int mode) {
    s.sim->SetMode(static_cast<tal::ExtCtrlMode>(mode));
    ASSERT_TRUE(WaitUntil([&] { return s.robot->mode() == (mode < 13 ? static_cast<Mode>(mode) : Mode::UNKNOWN); }));
    s.sim->ClearRecords();
  }
  static void Refuse(Station& s, std::uint16_t procedure) {
    ProductAction action;
    action.success = false;
    s.sim->Script(procedure, action, 0);
  }

  static Station* arvel_;
  static Station* medical_;
  static Station* skyloom_;
  static Station* lite_;
};

Station* RobotCommands::arvel_ = nullptr;
Station* RobotCommands::medical_ = nullptr;
Station* RobotCommands::skyloom_ = nullptr;
Station* RobotCommands::lite_ = nullptr;

// ---- Enable

TEST_F(RobotCommands, EnableSendsOneRequestWhenConnectedAndReleased) {
  arvel_->robot->Enable();
  const auto requests = arvel_->sim->Requests();
  ASSERT_EQ(ProceduresOf(requests), std::vector<int>{id::ENABLE});
  const auto& r = requests[0].request;
  EXPECT_TRUE(r.joint_groups.empty() && r.int_args.empty() && r.float_args.empty() && r.string_args.empty() &&
              r.long_string_args.empty());
}

TEST_F(RobotCommands, EnableRefusals) {
  Publish(*arvel_, [](Stream& s) { s.system_status.safety_inputs[7] = true; });
  ExpectThrow([] { arvel_->robot->Enable(); }, typeid(std::logic_error),
              "[talvor::zmt::Robot::Enable] E-stop is not released");
  ExpectThrow([] { lite_->robot->Enable(); }, typeid(std::logic_error),
              "[talvor::zmt::Robot::Enable] Robot is not connected");
  Publish(*arvel_, nullptr);
  Refuse(*arvel_, id::ENABLE);
  ExpectThrow([] { arvel_->robot->Enable(); }, typeid(std::runtime_error),
              "[talvor::zmt::Robot::Enable] Failed to deliver the request");
  EXPECT_EQ(ProceduresOf(arvel_->sim->Requests()), std::vector<int>{id::ENABLE});
  EXPECT_EQ(ProceduresOf(lite_->sim->Requests()), std::vector<int>{});
}

// ---- Brake

TEST_F(RobotCommands, BrakeRefusals) {
  ExpectThrow([] { arvel_->robot->Brake(true, {JointGroup::ARM_1}); }, typeid(std::logic_error),
              "[talvor::zmt::Robot::Brake] This function is only available to medical robots");
  // The medical robot's stream reports ARM_1 only.
  EXPECT_THROW(medical_->robot->Brake(true, {JointGroup::ARMS}), std::out_of_range);
  Publish(*medical_, [](Stream& s) { s.joint_data[0].motor_velocity[3] = 0.5F; });
  ExpectThrow([] { medical_->robot->Brake(true, {JointGroup::ARM_1}); }, typeid(std::logic_error),
              "[talvor::zmt::Robot::Brake] The specified joint group(s) are not fully stopped");
  EXPECT_TRUE(medical_->sim->Requests().empty());
  Publish(*medical_, nullptr);
  Refuse(*medical_, id::BRAKE);
  ExpectThrow([] { medical_->robot->Brake(false, {JointGroup::ARM_1}); }, typeid(std::runtime_error),
              "[talvor::zmt::Robot::Brake] Failed to release the robot brakes");
  ExpectThrow([] { medical_->robot->Brake(true, {}); }, typeid(std::runtime_error),
              "[talvor::zmt::Robot::Brake] Failed to engage the robot brakes");
}

TEST_F(RobotCommands, BrakeSendsTheFlagAndTheGroupsInTheCallersOrder) {
  medical_->robot->Brake(true, {JointGroup::ARM_1, JointGroup::ARM_1});
  medical_->robot->Brake(false, {});
  const auto requests = medical_->sim->Requests(id::BRAKE);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].request.int_args, std::vector<std::int32_t>{1});
  EXPECT_EQ(requests[0].request.joint_groups, (std::vector<std::uint16_t>{3, 3}));
  EXPECT_EQ(requests[1].request.int_args, std::vector<std::int32_t>{0});
  EXPECT_TRUE(requests[1].request.joint_groups.empty());
}

// ---- SwitchMode and Stop

struct SwitchCase {
  int from;                 // the controller's mode before
  Mode to;
  std::vector<int> switches;  // SWITCH_CTRL_MODE arguments the controller received
};

TEST_F(RobotCommands, SwitchModePassesThroughIdle) {
  const SwitchCase cases[] = {
      {1, Mode::NRT_PRIMITIVE_EXECUTION, {8}},
      {7, Mode::NRT_PRIMITIVE_EXECUTION, {1, 8}},
      {1, Mode::IDLE, {}},
      {6, Mode::IDLE, {1}},
      {6, Mode::NRT_JOINT_POSITION, {1, 6}},
      {12, Mode::RT_CARTESIAN_MOTION_FORCE, {1, 9}},
      {11, Mode::NRT_SUPER_PRIMITIVE, {1, 11}},
  };
  auto& impl = ImplOf(*arvel_->robot);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + talvor::zmt::kModeNames.at(c.to));
    SetMode(*arvel_, c.from);
    impl.sequence_num = 5;
    impl.client->motion_commands_pub->SetCartesianCommands({zmt_msgs::msg::CartesianCommands{}}, {3}, 5);
    arvel_->robot->SwitchMode(c.to);
    EXPECT_EQ(FirstIntArgs(arvel_->sim->Requests(id::SWITCH_CTRL_MODE)), c.switches);
    EXPECT_EQ(ProceduresOf(arvel_->sim->Requests()).size(), c.switches.size());
    EXPECT_EQ(impl.sequence_num, 0u);
    EXPECT_EQ(impl.client->motion_commands_pub->message, zmt_msgs::msg::MotionCommands{});
  }
}

TEST_F(RobotCommands, StopIsASwitchToIdle) {
  SetMode(*arvel_, 10);
  arvel_->robot->Stop();
  EXPECT_EQ(FirstIntArgs(arvel_->sim->Requests()), std::vector<int>{1});
  EXPECT_TRUE(WaitUntil([] { return arvel_->robot->mode() == Mode::IDLE; }));
}

struct SwitchRefusal {
  const char* name;
  Station** station;
  int from;                                  // controller mode
  std::function<void(Stream&)> stream;       // controller state
  std::function<void()> call;
  const std::type_info* type;
  std::string text;
};

TEST_F(RobotCommands, SwitchModeRefusalsSendNothing) {
  const std::string p = "[talvor::zmt::Robot::SwitchMode] ";
  auto to = [](Station** s, Mode m) { return [s, m] { (*s)->robot->SwitchMode(m); }; };
  auto board = [](int board_state, int system_state) {
    return [=](Stream& s) {
      s.system_status.safety_state = static_cast<std::int16_t>(board_state);
      s.system_status.system_state = static_cast<std::uint16_t>(system_state);
    };
  };
  const SwitchRefusal cases[] = {
      {"UNKNOWN", &arvel_, 1, nullptr, to(&arvel_, Mode::UNKNOWN), &typeid(std::invalid_argument),
       p + "Invalid control mode input"},
      {"mode 12", &arvel_, 1, nullptr, to(&arvel_, static_cast<Mode>(12)), &typeid(std::invalid_argument),
       p + "Invalid control mode input"},
      {"Skyloom joint position", &skyloom_, 1, board(72, 4), to(&skyloom_, Mode::NRT_JOINT_POSITION),
       &typeid(std::invalid_argument), p + "Control mode [NRT_JOINT_POSITION] is not yet supported on Skyloom"},
      {"Skyloom Cartesian reaches the status check", &skyloom_, 1, board(72, 4),
       to(&skyloom_, Mode::NRT_CARTESIAN_MOTION_FORCE), &typeid(std::logic_error),
       p + "Robot is not operational: Not enabled"},
      {"regular auto mode", &arvel_, 1, board(12, 3), to(&arvel_, Mode::NRT_PLAN_EXECUTION),
       &typeid(std::logic_error), p + "Robot is not operational: In regular Auto mode"},
      {"Stop with a minor fault", &arvel_, 7, board(12, 13), [] { arvel_->robot->Stop(); },
       &typeid(std::logic_error), p + "Robot is not operational: Minor fault occurred"},
      {"unknown current mode", &arvel_, 0, nullptr, to(&arvel_, Mode::IDLE), &typeid(std::logic_error),
       p + "Robot is in an unknown control mode"},
      {"current mode beyond the table", &arvel_, 13, nullptr, to(&arvel_, Mode::NRT_JOINT_POSITION),
       &typeid(std::logic_error), p + "Robot is in an unknown control mode"},
      {"lite with no stream: status unchecked, unknown mode", &lite_, 0, nullptr, to(&lite_, Mode::IDLE),
       &typeid(std::logic_error), p + "Robot is in an unknown control mode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Station& s = **c.station;
    Publish(s, c.stream);
    SetMode(s, c.from);
    ExpectThrow(c.call, *c.type, c.text);
    EXPECT_TRUE(s.sim->Requests().empty());
  }
}

TEST_F(RobotCommands, SwitchModeFailuresNameTheStep) {
  ProductAction refuse;
  refuse.success = false;
  arvel_->sim->Script(id::SWITCH_CTRL_MODE, refuse, 1);
  SetMode(*arvel_, 7);
  ExpectThrow([] { arvel_->robot->SwitchMode(Mode::NRT_JOINT_POSITION); }, typeid(std::runtime_error),
              "[talvor::zmt::Robot::SwitchMode] Failed to switch control mode to IDLE");

  // The switch to IDLE succeeds, the one to the target fails: the robot
  // stays in IDLE with its sequence number and held commands untouched.
  SetMode(*arvel_, 7);
  auto& impl = ImplOf(*arvel_->robot);
  impl.sequence_num = 9;
  ProductAction accept;
  arvel_->sim->Script(id::SWITCH_CTRL_MODE, accept, 1);
  arvel_->sim->Script(id::SWITCH_CTRL_MODE, refuse, 1);
  ExpectThrow([] { arvel_->robot->SwitchMode(Mode::NRT_JOINT_POSITION); }, typeid(std::runtime_error),
              "[talvor::zmt::Robot::SwitchMode] Failed to switch control mode to [NRT_JOINT_POSITION]");
  EXPECT_EQ(FirstIntArgs(arvel_->sim->Requests()), (std::vector<int>{1, 6}));
  EXPECT_EQ(impl.sequence_num, 9u);
}

// ---- Stand-still and the commands that rely on it, over joint vectors of
// ---- any length: the robot's data is used as it arrives, never dropped.

// The healthy sample with every joint vector of ARM_1 `length` long, the
// motor velocities all `velocity` and the safety board in `board`.
std::function<void(Stream&)> JointVectors(std::size_t length, float velocity, std::int16_t board = 12) {
  return [=](Stream& s) {
    auto& j = s.joint_data[0];
    for (auto* v : {&j.link_position, &j.motor_position, &j.link_velocity, &j.torque, &j.torque_dot, &j.torque_ext,
                    &j.torque_interact, &j.torque_des, &j.temperature}) {
      v->resize(length, 0.1F);
    }
    j.motor_velocity.assign(length, velocity);
    s.system_status.safety_state = board;
  };
}

// The stop wait that a switch from NRT_JOINT_POSITION to NRT_PLAN_EXECUTION
// reported in its debug line, and the time between the controller's receipt
// of the switch to IDLE and of the switch to the target.
struct StopWait {
  std::vector<std::string> lines;
  std::chrono::steady_clock::duration span{};
};

StopWait SwitchThroughIdle(Station& s) {
  s.sim->SetMode(tal::ExtCtrlMode::NRT_JOINT_POSITION);
  EXPECT_TRUE(WaitUntil([&] { return s.robot->mode() == Mode::NRT_JOINT_POSITION; }));
  s.sim->ClearRecords();
  CapturedLog::Get().Clear();
  s.robot->SwitchMode(Mode::NRT_PLAN_EXECUTION);
  StopWait result;
  for (const auto& line : CapturedLog::Get().At(spdlog::level::debug)) {
    if (line.find("decelerate") != std::string::npos) result.lines.push_back(line);
  }
  const auto switches = s.sim->Requests(id::SWITCH_CTRL_MODE);
  EXPECT_EQ(FirstIntArgs(switches), (std::vector<int>{1, 7}));
  if (switches.size() == 2) result.span = switches[1].time - switches[0].time;
  return result;
}

std::string StopLine(int ms) {
  return "[talvor::zmt::Robot] Time taken to decelerate and stop the robot: " + std::to_string(ms) + " ms";
}

TEST_F(RobotCommands, StandStillFollowsTheVelocitiesWhateverTheVectorLength) {
  Station& s = *medical_;  // brakes are a medical robot's; its DoF is 7
  const std::size_t dof = s.robot->info().DoF;
  for (const std::size_t length : {std::size_t{0}, std::size_t{1}, dof - 1, dof, dof + 2}) {
    for (const bool moving : {false, true}) {
      SCOPED_TRACE(std::to_string(length) + (moving ? " values, moving" : " values, standing"));
      // Without a velocity nothing shows motion: an empty vector stands.
      const bool still = !moving || length == 0;
      Publish(s, JointVectors(length, moving ? 0.5F : 0.0F));
      CapturedLog::Get().Clear();
      for (int i = 0; i < 20; ++i) {  // repeated queries of one sample
        const auto states = s.robot->states();
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(states.at(JointGroup::ARM_1).q.size(), length);
        EXPECT_EQ(states.at(JointGroup::ARM_1).dtheta.size(), length);
        EXPECT_EQ(s.robot->stopped(), (std::map<JointGroup, bool>{{JointGroup::ARM_1, still}}));
        EXPECT_EQ(s.robot->all_stopped(), still);
      }
      EXPECT_EQ(CapturedLog::Get().At(spdlog::level::err), std::vector<std::string>{});

      // Brakes engage only on a group at rest.
      if (still) {
        s.robot->Brake(true, {JointGroup::ARM_1});
        const auto brakes = s.sim->Requests(id::BRAKE);
        ASSERT_EQ(brakes.size(), 1u);
        EXPECT_EQ(brakes[0].request.joint_groups, std::vector<std::uint16_t>{3});
      } else {
        ExpectThrow([&] { s.robot->Brake(true, {JointGroup::ARM_1}); }, typeid(std::logic_error),
                    "[talvor::zmt::Robot::Brake] The specified joint group(s) are not fully stopped");
        EXPECT_TRUE(s.sim->Requests().empty());
      }

      // A switch out of a moving mode waits for the robot to stand, at most
      // 700 ms (the margin above it absorbs a busy machine).
      const StopWait wait = SwitchThroughIdle(s);
      EXPECT_EQ(wait.lines, std::vector<std::string>{StopLine(still ? 10 : 700)});
      if (still) {
        EXPECT_LT(wait.span, std::chrono::milliseconds(700));
      } else {
        EXPECT_GE(wait.span, std::chrono::milliseconds(700));
        EXPECT_LT(wait.span, std::chrono::milliseconds(1300));
      }

      // Recovery drives every joint: it refuses data of another length
      // before anything reaches the controller.
      if (length != dof) {
        Publish(s, JointVectors(length, moving ? 0.5F : 0.0F, 9));
        s.sim->ClearRecords();
        ExpectThrow([&] { s.robot->RunAutoRecovery(); }, typeid(std::runtime_error),
                    "[talvor::zmt::Robot::RunAutoRecovery] Joint vector [q] of group [ARM_1] holds " +
                        std::to_string(length) + " values, the recovery command needs " + std::to_string(dof));
        EXPECT_TRUE(s.sim->Requests().empty());
        EXPECT_TRUE(s.sim->MotionSamples().empty());
      }
      s.sim->SetMode(tal::ExtCtrlMode::IDLE);
      ASSERT_TRUE(WaitUntil([&] { return s.robot->mode() == Mode::IDLE; }));
      s.sim->ClearRecords();
    }
  }
}

TEST_F(RobotCommands, SwitchModeWaitEndsWhenTheRobotComesToRest) {
  Station& s = *arvel_;
  Publish(s, JointVectors(7, 0.5F));
  s.sim->SetMode(tal::ExtCtrlMode::NRT_JOINT_POSITION);
  ASSERT_TRUE(WaitUntil([&] { return s.robot->mode() == Mode::NRT_JOINT_POSITION; }));
  // The controller brings the robot to rest as it switches to IDLE.
  const auto idle = s.sim->Handler(id::SWITCH_CTRL_MODE);
  s.sim->SetHandler(id::SWITCH_CTRL_MODE, [idle](SimController& sim, const auto& request, auto& reply) {
    idle(sim, request, reply);
    sim.EditStream([](Stream& sample) { sample.joint_data[0].motor_velocity.assign(7, 0.0F); });
  });
  s.sim->ClearRecords();
  CapturedLog::Get().Clear();
  s.robot->SwitchMode(Mode::NRT_PLAN_EXECUTION);
  s.sim->SetHandler(id::SWITCH_CTRL_MODE, idle);
  const auto switches = s.sim->Requests(id::SWITCH_CTRL_MODE);
  ASSERT_EQ(FirstIntArgs(switches), (std::vector<int>{1, 7}));
  EXPECT_LT(switches[1].time - switches[0].time, std::chrono::milliseconds(700));
  EXPECT_EQ(CapturedLog::Get().Count(spdlog::level::debug, StopLine(700)), 0u);
}

// Recovery data that cannot drive the command (wrong lengths: see the table
// above) is refused before anything reaches the controller.
TEST_F(RobotCommands, RunAutoRecoveryRefusesDataItCannotDrive) {
  const std::string p = "[talvor::zmt::Robot::RunAutoRecovery] ";
  auto position = [](std::size_t joint, double value) {
    return [=](Stream& s) { s.joint_data[0].link_position[joint] = static_cast<float>(value); };
  };
  const struct {
    const char* name;
    std::function<void(Stream&)> change;
    std::string text;
  } cases[] = {
      {"no joint group",
       [](Stream& s) {
         s.joint_groups.clear();
         s.joint_data.clear();
         s.cartesian_data.clear();
       },
       p + "The robot reports no joint group to recover"},
      {"NaN position", position(2, kNaN),
       p + "Joint vector [q] of group [ARM_1] holds nan at joint index [2], the recovery command needs finite "
           "positions"},
      {"+inf position", position(0, kInf),
       p + "Joint vector [q] of group [ARM_1] holds inf at joint index [0], the recovery command needs finite "
           "positions"},
      {"-inf position", position(6, -kInf),
       p + "Joint vector [q] of group [ARM_1] holds -inf at joint index [6], the recovery command needs finite "
           "positions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Publish(*arvel_, [&](Stream& s) {
      s.system_status.safety_state = 9;  // recovery state
      c.change(s);
    });
    ExpectThrow([] { arvel_->robot->RunAutoRecovery(); }, typeid(std::runtime_error), c.text);
    EXPECT_TRUE(arvel_->sim->Requests().empty());
    EXPECT_TRUE(arvel_->sim->MotionSamples().empty());
  }
}

// ---- SwitchMode returns once the controller reports the new mode

// Each switch (X to X and X to Y, both through IDLE) is followed at once by a
// command of the new mode, and from the return on the robot reports that
// mode at every look: the call waited for IDLE to show before it switched on,
// and for the target after. Also with a controller whose state shows each
// accepted switch 50 ms later.
TEST_F(RobotCommands, ACommandOfTheNewModeFollowsTheSwitchAtOnce) {
  Station& s = *arvel_;
  talvor::zmt::RtJointPositionCmd stream_cmd;
  stream_cmd.q_d = stream_cmd.dq_d = stream_cmd.ddq_d = std::vector<double>(7, 0.0);
  talvor::zmt::NrtJointPositionCmd target_cmd;
  target_cmd.q_d = target_cmd.dq_d = std::vector<double>(7, 0.0);
  target_cmd.dq_max = target_cmd.ddq_max = std::vector<double>(7, 1.0);
  const std::function<void()> commands[] = {
      [&] { s.robot->StreamJointPosition({{JointGroup::ARM_1, stream_cmd}}); },
      [&] { s.robot->SendJointPosition({{JointGroup::ARM_1, target_cmd}}); },
  };
  const Mode modes[] = {Mode::RT_JOINT_POSITION, Mode::NRT_JOINT_POSITION};
  const struct {
    double rate;                    // state samples per second
    std::chrono::milliseconds lag;  // from an accepted switch to its showing
    int times;
  } rows[] = {{250.0, std::chrono::milliseconds(0), 25},
              {1000.0, std::chrono::milliseconds(0), 25},
              {250.0, std::chrono::milliseconds(50), 20}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.rate) + " Hz, lag " + std::to_string(row.lag.count()) + " ms");
    s.sim->SetRate(row.rate);
    s.sim->SetModeLag(row.lag);
    for (int i = 0; i < row.times; ++i) {
      SCOPED_TRACE(i);
      for (const int k : {0, 0, 1, 1}) {  // RT to RT, RT to NRT, NRT to NRT, NRT to RT
        SCOPED_TRACE(talvor::zmt::kModeNames.at(modes[k]));
        s.robot->SwitchMode(modes[k]);
        ASSERT_NO_THROW(commands[k]());
        // Longer than anything the controller still had to show.
        const auto end = std::chrono::steady_clock::now() + row.lag + std::chrono::milliseconds(20);
        do {
          ASSERT_EQ(s.robot->mode(), modes[k]);
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < end);
      }
    }
  }
  s.sim->SetModeLag(std::chrono::milliseconds(0));
  s.sim->SetRate(250.0);
}

TEST_F(RobotCommands, SwitchModeGivesUpWaitingForAModeThatNeverShows) {
  Station& s = *arvel_;
  // A controller that accepts every switch and keeps reporting IDLE.
  const auto handler = s.sim->Handler(id::SWITCH_CTRL_MODE);
  s.sim->SetHandler(id::SWITCH_CTRL_MODE, [](SimController&, const auto&, auto&) {});
  auto warning = [](const char* mode) {
    return "[talvor::zmt::Robot::SwitchMode] Robot did not report control mode [" + std::string(mode) +
           "] within 1000 ms of the switch";
  };
  // Each switch waits at most 1 s for its mode; one warning names each mode
  // that never showed.
  const struct {
    Mode from;
    Mode to;
    std::vector<std::string> warnings;
  } cases[] = {
      {Mode::IDLE, Mode::NRT_PLAN_EXECUTION, {warning("NRT_PLAN_EXECUTION")}},
      {Mode::NRT_JOINT_POSITION, Mode::IDLE, {warning("IDLE")}},
      {Mode::NRT_JOINT_POSITION, Mode::NRT_PLAN_EXECUTION, {warning("IDLE"), warning("NRT_PLAN_EXECUTION")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(talvor::zmt::kModeNames.at(c.from) + " -> " + talvor::zmt::kModeNames.at(c.to));
    SetMode(s, static_cast<int>(c.from));
    ImplOf(*s.robot).sequence_num = 5;
    CapturedLog::Get().Clear();
    const auto start = std::chrono::steady_clock::now();
    s.robot->SwitchMode(c.to);
    const auto took = std::chrono::steady_clock::now() - start;
    const auto bound = std::chrono::milliseconds(1000) * c.warnings.size();
    EXPECT_GE(took, bound);
    EXPECT_LT(took, bound + std::chrono::milliseconds(2000));
    EXPECT_EQ(CapturedLog::Get().At(spdlog::level::warn), c.warnings);
    EXPECT_EQ(ImplOf(*s.robot).sequence_num, 0u);  // the switches themselves were accepted
  }
  SetMode(s, static_cast<int>(Mode::IDLE));

  // Without a connection there is nothing to wait for.
  s.sim->PauseStreams();
  ASSERT_TRUE(WaitUntil([&] { return !s.robot->connected(); }));
  ExpectThrow([&] { s.robot->SwitchMode(Mode::NRT_PLAN_EXECUTION); }, typeid(std::runtime_error),
              "[talvor::zmt::Robot::SwitchMode] Connection to the robot was lost while waiting for control mode "
              "[NRT_PLAN_EXECUTION]");
  s.sim->ResumeStreams();
  s.sim->SetHandler(id::SWITCH_CTRL_MODE, handler);
  ASSERT_TRUE(WaitUntil([&] { return s.robot->connected(); }));

  // Switching to IDLE from IDLE asks nothing and waits for nothing.
  s.sim->ClearRecords();
  s.robot->SwitchMode(Mode::IDLE);
  EXPECT_TRUE(s.sim->Requests().empty());
}

// ---- ClearFault (the one-second waits of this command run here only)

TEST_F(RobotCommands, ClearFaultWaitsForTheFaultToClear) {
  Publish(*arvel_, [](Stream& s) { s.system_status.system_state = 13; });
  EXPECT_FALSE(arvel_->robot->ClearFault(0));
  EXPECT_FALSE(arvel_->robot->ClearFault(1));
  EXPECT_EQ(ProceduresOf(arvel_->sim->Requests()), (std::vector<int>{id::CLEAR_FAULT, id::CLEAR_FAULT}));

  // A controller that clears the fault on request.
  arvel_->sim->SetHandler(id::CLEAR_FAULT, [](SimController& sim, const auto&, auto&) {
    sim.EditStream([](Stream& s) { s.system_status.system_state = 4; });
  });
  EXPECT_TRUE(arvel_->robot->ClearFault(2));
  arvel_->sim->SetHandler(id::CLEAR_FAULT, [](SimController&, const auto&, auto&) {});

  Refuse(*arvel_, id::CLEAR_FAULT);
  ExpectThrow([] { arvel_->robot->ClearFault(0); }, typeid(std::runtime_error),
              "[talvor::zmt::Robot::ClearFault] Failed to deliver the request");
}

// ---- RunAutoRecovery

TEST_F(RobotCommands, RunAutoRecoveryDoesNothingOutsideRecoveryState) {
  arvel_->robot->RunAutoRecovery();
  EXPECT_TRUE(arvel_->sim->Requests().empty());
  EXPECT_TRUE(arvel_->sim->MotionSamples().empty());
}

TEST_F(RobotCommands, RunAutoRecoveryMovesViolatingJointsInsideTheirLimits) {
  auto& impl = ImplOf(*arvel_->robot);
  const auto info = arvel_->robot->info();
  Publish(*arvel_, [&](Stream& s) {
    s.system_status.safety_state = 9;
    s.joint_data[0].link_position[0] = static_cast<float>(info.q_max[0] + 0.01);
    s.joint_data[0].link_position[1] = static_cast<float>(info.q_min[1] - 0.01);
  });
  // An earlier Cartesian command must not ride along.
  impl.client->motion_commands_pub->SetCartesianCommands({zmt_msgs::msg::CartesianCommands{}}, {3}, 3);
  impl.sequence_num = 3;
  arvel_->robot->RunAutoRecovery();
  EXPECT_EQ(FirstIntArgs(arvel_->sim->Requests()), std::vector<int>{12});
  ASSERT_TRUE(WaitUntil([] { return !arvel_->sim->MotionSamples().empty(); }));
  const auto sample = arvel_->sim->MotionSamples().front().commands;
  EXPECT_EQ(sample.sequence_num, 4u);
  EXPECT_EQ(impl.sequence_num, 4u);
  EXPECT_EQ(sample.joint_groups, std::vector<std::uint16_t>{3});
  EXPECT_TRUE(sample.cartesian_commands.empty());
  ASSERT_EQ(sample.joint_commands.size(), 1u);
  const auto& cmd = sample.joint_commands[0];
  ASSERT_EQ(cmd.q_d.size(), 7u);
  EXPECT_EQ(cmd.q_d[0], static_cast<float>(info.q_max[0] - 0.18));
  EXPECT_EQ(cmd.q_d[1], static_cast<float>(info.q_min[1] + 0.18));
  EXPECT_EQ(cmd.q_d[2], 0.2F);
  EXPECT_EQ(cmd.dq_d, std::vector<float>(7, 0.0F));
  EXPECT_EQ(cmd.ddq_d, std::vector<float>(7, 0.0F));
  EXPECT_EQ(cmd.max_vel, std::vector<float>(7, 0.18F));
  EXPECT_EQ(cmd.max_acc, std::vector<float>(7, 0.5F));
  EXPECT_TRUE(cmd.tau_d.empty());
  EXPECT_FALSE(cmd.disable_gravity_comp || cmd.disable_soft_limit);
}

TEST_F(RobotCommands, RunAutoRecoveryEndsWhenTheConnectionDrops) {
  Publish(*arvel_, [](Stream& s) {
    s.system_status.safety_state = 9;
    s.joint_data[0].motor_velocity[0] = 0.5F;  // moving, and the last sample keeps it so
  });
  arvel_->sim->PauseStreams();
  // A wait that missed the lost connection would never end: bounded here.
  BoundedCall recovery(std::chrono::seconds(30), "the recovery wait did not end on a lost connection", [] {
    ExpectThrow([] { arvel_->robot->RunAutoRecovery(); }, typeid(std::runtime_error),
                "[talvor::zmt::Robot::RunAutoRecovery] Connection to the robot was lost during automatic recovery");
  });
  recovery.Get();
  arvel_->sim->ResumeStreams();
  EXPECT_TRUE(WaitUntil([] { return arvel_->robot->connected(); }));

  Refuse(*arvel_, id::SWITCH_CTRL_MODE);
  ExpectThrow([] { arvel_->robot->RunAutoRecovery(); }, typeid(std::runtime_error),
              "[talvor::zmt::Robot::RunAutoRecovery] Failed to enter automatic recovery mode");
  arvel_->sim->ClearScripts();

  // A command that cannot be written is reported, not waited for.
  auto& commands = *ImplOf(*arvel_->robot).client->motion_commands_pub;
  auto writer = std::move(commands.publisher);
  ExpectThrow([] { arvel_->robot->RunAutoRecovery(); }, typeid(std::runtime_error),
              "[talvor::zmt::Robot::RunAutoRecovery] Failed to send the recovery motion command");
  commands.publisher = std::move(writer);
}

// ---- Timeliness limit

TEST_F(RobotCommands, TimelinessLimitIsAPercentage) {
  auto& robot = *arvel_->robot;
  for (const double ok : {0.0, 2.0, 100.0}) EXPECT_NO_THROW(robot.SetTimelinessFailureLimit(ok)) << ok;
  for (const double bad : {100.5, -0.1, kNaN, kInf, -kInf}) {
    SCOPED_TRACE(bad);
    ExpectThrow([&] { robot.SetTimelinessFailureLimit(bad); }, typeid(std::invalid_argument),
                "[talvor::zmt::Robot::SetTimelinessFailureLimit] Input parameter [percentage] is outside the "
                "valid range");
  }
  EXPECT_EQ(ImplOf(robot).client->timeliness_failure_limit.load(), 100.0);

  // 250 samples per second with one failure each: above a limit of 0 %,
  // below one of 100 % (1000 per second).
  arvel_->sim->SetTimelinessGrowth(1);
  robot.SetTimelinessFailureLimit(0.0);
  EXPECT_TRUE(WaitUntil([&] { return robot.reached_timeliness_failure_limit(); }));
  robot.SetTimelinessFailureLimit(100.0);
  EXPECT_TRUE(WaitUntil([&] { return !robot.reached_timeliness_failure_limit(); }));
  arvel_->sim->SetTimelinessGrowth(0);
  robot.SetTimelinessFailureLimit(2.0);
}

// ---- A lite instance: every public method, none may crash

struct LiteCase {
  const char* method;
  std::function<void(Robot&)> call;
  const char* refusal;  // after "[talvor::zmt::Robot::<method>] "; nullptr: answered
};

// Every public method of a lite instance, in one table: what needs the
// stream, the event log or the motion commands refuses; nothing crashes.
TEST_F(RobotCommands, LiteInstanceAnswersOrRefusesEveryMethod) {
  const char* lite = "Not available in lite instance";
  const LiteCase cases[] = {
      {"lite", [](Robot& r) { EXPECT_TRUE(r.lite()); }, nullptr},
      {"connected", [](Robot& r) { EXPECT_FALSE(r.connected()); }, nullptr},
      {"info", [](Robot& r) { EXPECT_EQ(r.info().DoF, 7u); }, nullptr},
      {"mode", [](Robot& r) { EXPECT_EQ(r.mode(), Mode::IDLE); }, nullptr},
      {"busy", [](Robot& r) { EXPECT_FALSE(r.busy()); }, nullptr},
      {"reached_timeliness_failure_limit", [](Robot& r) { EXPECT_FALSE(r.reached_timeliness_failure_limit()); },
       nullptr},
      {"states", [](Robot& r) { r.states(); }, lite},
      {"groups", [](Robot& r) { r.groups(); }, lite},
      {"stopped", [](Robot& r) { r.stopped(); }, lite},
      {"all_stopped", [](Robot& r) { r.all_stopped(); }, lite},
      {"operational_status", [](Robot& r) { r.operational_status(); }, lite},
      {"operational", [](Robot& r) { r.operational(); }, lite},
      {"fault", [](Robot& r) { r.fault(); }, lite},
      {"reduced", [](Robot& r) { r.reduced(); }, lite},
      {"recovery", [](Robot& r) { r.recovery(); }, lite},
      {"estop_released", [](Robot& r) { r.estop_released(); }, lite},
      {"enabling_button_pressed", [](Robot& r) { r.enabling_button_pressed(); }, lite},
      {"event_log", [](Robot& r) { r.event_log(); }, lite},
      {"digital_inputs", [](Robot& r) { r.digital_inputs(); }, lite},
      {"Enable", [](Robot& r) { r.Enable(); }, "Robot is not connected"},
      {"Brake", [](Robot& r) { r.Brake(true); }, "This function is only available to medical robots"},
      {"ClearFault", [](Robot& r) { r.ClearFault(0); }, lite},
      {"RunAutoRecovery", [](Robot& r) { r.RunAutoRecovery(); }, lite},
      {"SetTimelinessFailureLimit", [](Robot& r) { r.SetTimelinessFailureLimit(5.0); }, nullptr},
      // Mode switches skip the status check, the stop wait and the command clear.
      {"SwitchMode", [](Robot& r) { r.SwitchMode(Mode::NRT_PLAN_EXECUTION); }, nullptr},
      {"Stop", [](Robot& r) { r.Stop(); }, nullptr},
  };
  Robot& robot = *lite_->robot;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    lite_->sim->SetMode(tal::ExtCtrlMode::NRT_JOINT_POSITION);
    ASSERT_TRUE(WaitUntil([&] { return robot.mode() == Mode::NRT_JOINT_POSITION; }));
    lite_->sim->SetMode(tal::ExtCtrlMode::IDLE);
    ASSERT_TRUE(WaitUntil([&] { return robot.mode() == Mode::IDLE; }));
    lite_->sim->ClearRecords();
    if (c.refusal == nullptr) {
      EXPECT_NO_THROW(c.call(robot));
    } else {
      ExpectThrow([&] { c.call(robot); }, typeid(std::logic_error),
                  std::string("[talvor::zmt::Robot::") + c.method + "] " + c.refusal);
      EXPECT_TRUE(lite_->sim->Requests().empty());
    }
  }
  // The two switches above, from IDLE: one request each, no wait.
  lite_->sim->SetMode(tal::ExtCtrlMode::NRT_JOINT_POSITION);
  ASSERT_TRUE(WaitUntil([&] { return robot.mode() == Mode::NRT_JOINT_POSITION; }));
  lite_->sim->ClearRecords();
  const auto start = std::chrono::steady_clock::now();
  robot.SwitchMode(Mode::NRT_PLAN_EXECUTION);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(700));  // no stop wait
  EXPECT_EQ(FirstIntArgs(lite_->sim->Requests()), (std::vector<int>{1, 7}));
}

}  // namespace
