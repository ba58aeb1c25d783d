// Robot commands that change its basic state: enabling, brakes, control
// modes, fault clearing, automatic recovery and the timeliness limit.

#include <chrono>
#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <stdexcept>
#include <thread>

#include <spdlog/spdlog.h>

#include "api/robot_impl.hpp"
#include "client/zmt_client.hpp"
#include "zmt/internal/controller_states.hpp"

namespace talvor::zmt {

namespace {

using std::chrono::milliseconds;

constexpr int kMedicalModelId = 5;   // Arvel4M, the only model with brake control
constexpr int kSkyloomModelId = 8;   // Skyloom: no joint-level control modes

// The stop wait of a mode switch: checks every 10 ms, gives up after 700 ms.
constexpr int kStopPollMs = 10;
constexpr int kStopWaitMs = 700;

// Automatic recovery: margin inside a violated limit [rad], speed [rad/s],
// acceleration [rad/s^2], and the poll period of its wait.
constexpr double kRecoveryMargin = 0.18;
constexpr float kRecoveryMaxVel = 0.18F;
constexpr float kRecoveryMaxAcc = 0.5F;
constexpr milliseconds kRecoveryPoll{500};

// Longest wait for the controller to report the mode it switched to, and
// the pause between two looks.
constexpr milliseconds kModeShowTimeout{1000};
constexpr milliseconds kModePoll{1};

std::string GroupName(JointGroup group) {
  const auto it = kJointGroupNames.find(group);
  return it != kJointGroupNames.end() ? it->second : std::to_string(static_cast<int>(group));
}

const std::string& CtrlModeName(int mode) { return tal::ExtCtrlModeName(static_cast<tal::ExtCtrlMode>(mode)); }

}  // namespace

void Robot::Impl::Enable() {
  const zmt_impl::MethodChecks check("Robot", "Enable");
  check.Connected(connected());
  if (!estop_released(check)) check.Fail<std::logic_error>("E-stop is not released");
  check.Delivered(client->operations_rpc->GeneralCall(zmt_impl::ProcedureId::ENABLE, {}));
}

void Robot::Impl::Brake(bool engage, const std::vector<JointGroup>& groups) {
  const zmt_impl::MethodChecks check("Robot", "Brake");
  if (model_id != kMedicalModelId) check.Fail<std::logic_error>("This function is only available to medical robots");
  for (const JointGroup group : groups) {
    if (!stopped(check).at(group)) {
      check.Fail<std::logic_error>("The specified joint group(s) are not fully stopped");
    }
  }
  zmt_impl::GeneralCallArgs args;
  args.int_args = {engage ? 1 : 0};
  for (const JointGroup group : groups) args.joint_groups.push_back(static_cast<int>(group));
  check.Delivered(client->operations_rpc->GeneralCall(zmt_impl::ProcedureId::BRAKE, args),
                  engage ? "Failed to engage the robot brakes" : "Failed to release the robot brakes");
}

void Robot::Impl::SwitchMode(Mode target) {
  const zmt_impl::MethodChecks check("Robot", "SwitchMode");
  const int m = static_cast<int>(target);
  if (m < static_cast<int>(Mode::IDLE) || m > static_cast<int>(Mode::NRT_SUPER_PRIMITIVE)) {
    check.Fail<std::invalid_argument>("Invalid control mode input");
  }
  if (model_id == kSkyloomModelId && m >= static_cast<int>(Mode::RT_JOINT_TORQUE) &&
      m <= static_cast<int>(Mode::NRT_JOINT_POSITION)) {
    check.Fail<std::invalid_argument>("Control mode [" + CtrlModeName(m) + "] is not yet supported on Skyloom");
  }
  if (!lite) check.Operational<std::logic_error>(operational_status(check));

  // The controller accepts a switch before its state samples show it, and the
  // commands of a mode test the reported mode: each switch waits until it
  // shows (bounded), so the stop wait and the next switch start from IDLE.
  const Mode current = mode();
  if (current != Mode::IDLE) {
    if (current == Mode::UNKNOWN) check.Fail<std::logic_error>("Robot is in an unknown control mode");
    check.Delivered(client->operations_rpc->SwitchCtrlMode(tal::ExtCtrlMode::IDLE),
                    "Failed to switch control mode to IDLE");
    AwaitSwitchedMode(Mode::IDLE, check);
    // A lite instance has no stream to watch the robot stop.
    if (!lite) {
      std::this_thread::sleep_for(milliseconds(kStopPollMs));
      int waited = kStopPollMs;
      while (waited < kStopWaitMs && !all_stopped(check)) {
        std::this_thread::sleep_for(milliseconds(kStopPollMs));
        waited += kStopPollMs;
      }
      spdlog::debug("[talvor::zmt::Robot] Time taken to decelerate and stop the robot: {} ms", waited);
    }
  }
  if (target != Mode::IDLE) {
    check.Delivered(client->operations_rpc->SwitchCtrlMode(static_cast<tal::ExtCtrlMode>(m)),
                    "Failed to switch control mode to [" + CtrlModeName(m) + "]");
    AwaitSwitchedMode(target, check);
  }

  sequence_num = 0;
  if (!lite) MotionCommands(check).Clear();
  if (verbose) spdlog::info("[talvor::zmt::Robot] Control mode switched to [{}]", CtrlModeName(m));
}

void Robot::Impl::AwaitSwitchedMode(Mode target, const zmt_impl::MethodChecks& check) const {
  const std::string name = CtrlModeName(static_cast<int>(target));
  const auto end = std::chrono::steady_clock::now() + kModeShowTimeout;
  for (;;) {
    // A lite instance has no connection monitor: it waits for the mode alone.
    if (!lite && !connected()) {
      check.Fail<std::runtime_error>("Connection to the robot was lost while waiting for control mode [" + name +
                                     "]");
    }
    if (mode() == target) return;
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(kModePoll);
  }
  spdlog::warn("{}Robot did not report control mode [{}] within {} ms of the switch", check.prefix(), name,
               kModeShowTimeout.count());
}

bool Robot::Impl::ClearFault(unsigned int timeout_sec) {
  const zmt_impl::MethodChecks check("Robot", "ClearFault");
  Stream(check);  // the fault is watched on the stream: refuse before sending anything
  check.Delivered(client->operations_rpc->GeneralCall(zmt_impl::ProcedureId::CLEAR_FAULT, {}));
  for (unsigned int n = 1; n <= timeout_sec; ++n) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (!fault(check)) return true;
  }
  return false;
}

void Robot::Impl::RunAutoRecovery() {
  const zmt_impl::MethodChecks check("Robot", "RunAutoRecovery");
  auto& commands = MotionCommands(check);
  if (!recovery(check)) {
    spdlog::debug("{}Robot system is not in recovery state, nothing to be done", check.prefix());
    return;
  }
  // Refused before the switch when the robot's data cannot drive the command.
  CheckRecoveryStates(states(check), true, check);
  check.Delivered(client->operations_rpc->SwitchCtrlMode(tal::ExtCtrlMode::AUTO_RECOVERY),
                  "Failed to enter automatic recovery mode");

  std::vector<zmt_msgs::msg::JointCommands> joint_commands;
  std::vector<std::uint16_t> joint_groups;
  const std::size_t dof = info.DoF;
  const auto measured = states(check);
  CheckRecoveryStates(measured, true, check);
  for (const auto& [group, s] : measured) {
    std::vector<float> target(dof);
    for (std::size_t i = 0; i < dof; ++i) {
      double q = s.q[i];
      if (q > info.q_max[i]) {
        q = info.q_max[i] - kRecoveryMargin;
      } else if (q < info.q_min[i]) {
        q = info.q_min[i] + kRecoveryMargin;
      }
      target[i] = static_cast<float>(q);
    }
    zmt_msgs::msg::JointCommands cmd;
    cmd.q_d = target;
    cmd.dq_d = std::vector<float>(dof, 0.0F);
    cmd.ddq_d = std::vector<float>(dof, 0.0F);
    cmd.max_vel = std::vector<float>(dof, kRecoveryMaxVel);
    cmd.max_acc = std::vector<float>(dof, kRecoveryMaxAcc);
    joint_commands.push_back(std::move(cmd));
    joint_groups.push_back(static_cast<std::uint16_t>(group));
  }

  // Start from an empty message so that no earlier Cartesian command rides along.
  commands.Clear();
  ++sequence_num;
  commands.SetJointCommands(joint_commands, joint_groups, sequence_num);
  check.Delivered(commands.Publish(), "Failed to send the recovery motion command");
  if (verbose) spdlog::info("{}Automatic recovery in progress ...", check.prefix());

  // Complete only when every group reports velocities that show it at rest.
  for (;;) {
    std::this_thread::sleep_for(kRecoveryPoll);
    const auto now = states(check);
    CheckRecoveryStates(now, false, check);
    if (AllStopped(now)) break;
    if (!connected()) check.Fail<std::runtime_error>("Connection to the robot was lost during automatic recovery");
  }
  if (verbose) spdlog::info("{}Automatic recovery complete, please reboot the robot", check.prefix());
}

void Robot::Impl::CheckRecoveryStates(const std::map<JointGroup, RobotStates>& measured, bool command,
                                      const zmt_impl::MethodChecks& check) const {
  if (measured.empty()) check.Fail<std::runtime_error>("The robot reports no joint group to recover");
  const std::size_t dof = info.DoF;
  for (const auto& [group, s] : measured) {
    const std::pair<const char*, std::size_t> vectors[] = {{"q", s.q.size()}, {"dtheta", s.dtheta.size()}};
    for (const auto& [name, size] : vectors) {
      if (size != dof) {
        check.Fail<std::runtime_error>(fmt::format(
            "Joint vector [{}] of group [{}] holds {} values, the recovery command needs {}", name,
            GroupName(group), size, dof));
      }
    }
    // The command holds each measured position that is within its limits
    // as it is: one that is not a number would be sent as the target.
    for (std::size_t i = 0; command && i < s.q.size(); ++i) {
      if (!std::isfinite(s.q[i])) {
        check.Fail<std::runtime_error>(fmt::format(
            "Joint vector [q] of group [{}] holds {} at joint index [{}], the recovery command needs finite "
            "positions",
            GroupName(group), s.q[i], i));
      }
    }
  }
}

void Robot::Impl::SetTimelinessFailureLimit(double percentage) {
  const zmt_impl::MethodChecks check("Robot", "SetTimelinessFailureLimit");
  check.InRange(percentage, 0.0, 100.0, "percentage");
  client->timeliness_failure_limit.store(percentage);
}

}  // namespace talvor::zmt
