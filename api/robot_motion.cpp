// Robot motion commands: three real-time streams and two non-real-time
// targets, each one published sample for all the given joint groups.
//
// A command builds its entries in the Robot's own buffers and hands them to
// the held message only once every group has passed its checks. The
// buffers keep their capacity, so a control loop that sends commands of one
// shape allocates nothing after its first cycle.

#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "api/robot_impl.hpp"
#include "client/zmt_client.hpp"

namespace talvor::zmt {

namespace {

using zmt_impl::MethodChecks;
using zmt_msgs::msg::CartesianCommands;
using zmt_msgs::msg::JointCommands;

// Lower bound for the limits in the two Send commands: the test `!(v >= kEpsilon)` rejects zero,
// negatives, values below machine epsilon and NaN alike, since every comparison with NaN is false.
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// Resizes `out` to the input's length and narrows each value to float. When a control loop repeats
// one shape, the resize keeps the size and capacity, so nothing is allocated; for example, a
// 7-value q_d yields seven floats each cycle.
template <class Values>
void Narrow(const Values& values, std::vector<float>& out) {
  out.resize(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) out[i] = static_cast<float>(values[i]);
}

// Fixed-size overload for std::array pairs of one N, preferred by partial ordering over the
// generic one. Nothing is resized; the N values are narrowed in place.
template <std::size_t N>
void Narrow(const std::array<double, N>& values, std::array<float, N>& out) {
  for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<float>(values[i]);
}

// Sizes the Robot's entry buffers for `count` groups and clears what a
// previous command left in them.
void ResetJointEntries(std::vector<JointCommands>& entries, std::vector<std::uint16_t>& groups, std::size_t count) {
  // resize keeps the first `count` entries together with their vectors' capacity, so each vector
  // is cleared instead of replaced. Without the clear, a torque command followed by a position
  // command would still carry the old tau_d. The flags go back to false for the same reason.
  entries.resize(count);
  for (auto& e : entries) {
    for (auto* v : {&e.tau_d, &e.q_d, &e.dq_d, &e.ddq_d, &e.max_vel, &e.max_acc}) v->clear();
    e.disable_gravity_comp = false;
    e.disable_soft_limit = false;
  }
  groups.clear();
}

void ResetCartesianEntries(std::vector<CartesianCommands>& entries, std::vector<std::uint16_t>& groups,
                           std::size_t count) {
  // Every Cartesian entry is replaced by a default one, so fields that a command does not set,
  // such as acc_d in SendCartesianMotionForce, hold defaults rather than the previous command's
  // values.
  entries.assign(count, CartesianCommands{});
  groups.clear();
}

// A command's joint vectors by name, checked in the shared order: all sizes
// against the DoF first, then (after any checks of the command's own) all
// values against the float range.
using NamedVectors = std::initializer_list<std::pair<const std::vector<double>*, std::string_view>>;

void SizesMatchDoF(const MethodChecks& check, std::size_t dof, NamedVectors vectors) {
  // Vectors are checked in the listed order, so the name in a failure is the first listed vector
  // that fails.
  for (const auto& [values, name] : vectors) check.SizeMatchesDoF(values->size(), dof, name);
}

void FitFloats(const MethodChecks& check, NamedVectors vectors) {
  for (const auto& [values, name] : vectors) check.FitFloat(*values, name);
}

// The steps that every motion command shares: operational, then mode, then
// (streams only) the timeliness warning.
void Preconditions(const Robot::Impl& robot, const MethodChecks& check, std::initializer_list<Mode> modes,
                   bool realtime) {
  // operational_status is a stream-based query, so a lite instance is refused here with this
  // command's prefix, before the mode is even read.
  check.Operational<std::runtime_error>(robot.operational_status(check));
  check.ApplicableMode(robot.mode(), modes);
  // Short-circuit: the timeliness flag is only queried for streams on a verbose instance, and it
  // only produces a warning, never a refusal.
  if (realtime && robot.verbose && robot.reached_timeliness_failure_limit()) {
    spdlog::warn(
        "{}Timeliness failure: the number of commands that failed to arrive the robot in real time has reached the "
        "specified limit. Performance degradation and unexpected behavior may occur, please use with caution!",
        check.prefix());
  }
}

}  // namespace

void Robot::Impl::StreamJointTorque(const std::map<JointGroup, RtJointTorqueCmd>& cmds) {
  // Built once, on the first call, and reused on every cycle of a control loop; function-local
  // static initialisation is thread-safe in C++11.
  static const MethodChecks check("Robot", "StreamJointTorque");
  Preconditions(*this, check, {Mode::RT_JOINT_TORQUE}, true);
  auto& commands = MotionCommands(check);
  // Buffers are reset before the checks. A group that fails leaves partly filled buffers behind,
  // but the held message is untouched because SetJointCommands runs only after the loop.
  ResetJointEntries(joint_entries, entry_groups, cmds.size());
  std::size_t n = 0;
  // std::map walks groups in ascending key order, so joint_entries[n] and entry_groups[n] always
  // describe the same group.
  for (const auto& [group, cmd] : cmds) {
    SizesMatchDoF(check, info.DoF, {{&cmd.tau_d, "tau_d"}});
    FitFloats(check, {{&cmd.tau_d, "tau_d"}});
    auto& e = joint_entries[n++];
    Narrow(cmd.tau_d, e.tau_d);
    // The message carries disable flags, so each enable flag of the command is inverted.
    e.disable_gravity_comp = !cmd.enable_gravity_comp;
    e.disable_soft_limit = !cmd.enable_soft_limits;
    entry_groups.push_back(static_cast<std::uint16_t>(group));
  }
  // Streams advance the counter before setting the message and ignore Publish's result, so a lost
  // sample still uses up its number. After a mode switch (counter 0), the first sample carries 1.
  commands.SetJointCommands(joint_entries, entry_groups, ++sequence_num);
  commands.Publish();
}

void Robot::Impl::StreamJointPosition(const std::map<JointGroup, RtJointPositionCmd>& cmds) {
  static const MethodChecks check("Robot", "StreamJointPosition");
  Preconditions(*this, check, {Mode::RT_JOINT_IMPEDANCE, Mode::RT_JOINT_POSITION}, true);
  auto& commands = MotionCommands(check);
  ResetJointEntries(joint_entries, entry_groups, cmds.size());
  std::size_t n = 0;
  for (const auto& [group, cmd] : cmds) {
    const NamedVectors vectors{{&cmd.q_d, "q_d"}, {&cmd.dq_d, "dq_d"}, {&cmd.ddq_d, "ddq_d"}};
    SizesMatchDoF(check, info.DoF, vectors);
    FitFloats(check, vectors);
    auto& e = joint_entries[n++];
    // A position stream carries no torque of its own; tau_d is DoF zeros, for example seven 0.0F
    // for a 7-DoF arm.
    e.tau_d.assign(info.DoF, 0.0F);
    Narrow(cmd.q_d, e.q_d);
    Narrow(cmd.dq_d, e.dq_d);
    Narrow(cmd.ddq_d, e.ddq_d);
    entry_groups.push_back(static_cast<std::uint16_t>(group));
  }
  commands.SetJointCommands(joint_entries, entry_groups, ++sequence_num);
  commands.Publish();
}

void Robot::Impl::SendJointPosition(const std::map<JointGroup, NrtJointPositionCmd>& cmds) {
  static const MethodChecks check("Robot", "SendJointPosition");
  Preconditions(*this, check, {Mode::NRT_JOINT_IMPEDANCE, Mode::NRT_JOINT_POSITION}, false);
  auto& commands = MotionCommands(check);
  ResetJointEntries(joint_entries, entry_groups, cmds.size());
  std::size_t n = 0;
  for (const auto& [group, cmd] : cmds) {
    const NamedVectors vectors{{&cmd.q_d, "q_d"}, {&cmd.dq_d, "dq_d"}, {&cmd.dq_max, "dq_max"}, {&cmd.ddq_max, "ddq_max"}};
    SizesMatchDoF(check, info.DoF, vectors);
    // Runs after the size checks and before FitFloats. Any single value of either limit vector
    // that is below epsilon or NaN rejects the whole command, e.g. dq_max {1, 0, 1}.
    for (const auto* limits : {&cmd.dq_max, &cmd.ddq_max}) {
      for (const double v : *limits) {
        if (!(v >= kEpsilon)) {
          check.Fail<std::invalid_argument>("Input parameters [dq_max] and [ddq_max] must be greater than 0");
        }
      }
    }
    FitFloats(check, vectors);
    auto& e = joint_entries[n++];
    Narrow(cmd.q_d, e.q_d);
    Narrow(cmd.dq_d, e.dq_d);
    Narrow(cmd.dq_max, e.max_vel);
    Narrow(cmd.ddq_max, e.max_acc);
    entry_groups.push_back(static_cast<std::uint16_t>(group));
  }
  // The number is sent as the counter plus one, and the counter only advances once Delivered
  // returns. If delivery throws, the next attempt reuses the number: with a counter of 5, the
  // message carries 6 and the counter stays 5.
  commands.SetJointCommands(joint_entries, entry_groups, sequence_num + 1);
  // A one-shot target that did not leave is an error, not a lost cycle.
  check.Delivered(commands.Publish());
  ++sequence_num;
}

void Robot::Impl::StreamCartesianMotionForce(const std::map<JointGroup, RtCartesianCmd>& cmds) {
  static const MethodChecks check("Robot", "StreamCartesianMotionForce");
  Preconditions(*this, check, {Mode::RT_CARTESIAN_MOTION_FORCE}, true);
  auto& commands = MotionCommands(check);
  ResetCartesianEntries(cartesian_entries, entry_groups, cmds.size());
  std::size_t n = 0;
  for (const auto& [group, cmd] : cmds) {
    // The Cartesian fields are fixed-size arrays, so there is no DoF size check, only the
    // float-range check.
    check.FitFloat(cmd.pose_d, "pose_d");
    check.FitFloat(cmd.wrench_d, "wrench_d");
    check.FitFloat(cmd.twist_d, "twist_d");
    check.FitFloat(cmd.acc_d, "acc_d");
    auto& e = cartesian_entries[n++];
    Narrow(cmd.pose_d, e.pose_d);
    Narrow(cmd.wrench_d, e.wrench_d);
    Narrow(cmd.twist_d, e.twist_d);
    Narrow(cmd.acc_d, e.acc_d);
    entry_groups.push_back(static_cast<std::uint16_t>(group));
  }
  commands.SetCartesianCommands(cartesian_entries, entry_groups, ++sequence_num);
  commands.Publish();
}

void Robot::Impl::SendCartesianMotionForce(const std::map<JointGroup, NrtCartesianCmd>& cmds) {
  static const MethodChecks check("Robot", "SendCartesianMotionForce");
  Preconditions(*this, check, {Mode::NRT_CARTESIAN_MOTION_FORCE, Mode::NRT_SUPER_PRIMITIVE}, false);
  auto& commands = MotionCommands(check);
  ResetCartesianEntries(cartesian_entries, entry_groups, cmds.size());
  std::size_t n = 0;
  for (const auto& [group, cmd] : cmds) {
    // The four scalar limits are gathered so that one loop applies the same greater-than-epsilon
    // rule to all of them.
    const std::array<double, 4> maxima{cmd.max_linear_vel, cmd.max_angular_vel, cmd.max_linear_acc,
                                       cmd.max_angular_acc};
    for (const double v : maxima) {
      if (!(v >= kEpsilon)) {
        check.Fail<std::invalid_argument>(
            "Input parameters [max_linear_vel, max_angular_vel, max_linear_acc, max_angular_acc] must be greater "
            "than 0");
      }
    }
    check.FitFloat(cmd.pose_d, "pose_d");
    check.FitFloat(cmd.wrench_d, "wrench_d");
    check.FitFloat(cmd.twist_d, "twist_d");
    // Each scalar is wrapped in a one-element array so that FitFloat can check it under its own
    // name.
    check.FitFloat(std::array<double, 1>{cmd.max_linear_vel}, "max_linear_vel");
    check.FitFloat(std::array<double, 1>{cmd.max_angular_vel}, "max_angular_vel");
    check.FitFloat(std::array<double, 1>{cmd.max_linear_acc}, "max_linear_acc");
    check.FitFloat(std::array<double, 1>{cmd.max_angular_acc}, "max_angular_acc");
    auto& e = cartesian_entries[n++];
    Narrow(cmd.pose_d, e.pose_d);
    Narrow(cmd.wrench_d, e.wrench_d);
    Narrow(cmd.twist_d, e.twist_d);
    e.max_linear_vel = static_cast<float>(cmd.max_linear_vel);
    e.max_angular_vel = static_cast<float>(cmd.max_angular_vel);
    e.max_linear_acc = static_cast<float>(cmd.max_linear_acc);
    e.max_angular_acc = static_cast<float>(cmd.max_angular_acc);
    entry_groups.push_back(static_cast<std::uint16_t>(group));
  }
  // Same numbering as SendJointPosition: the counter advances only after a successful delivery.
  commands.SetCartesianCommands(cartesian_entries, entry_groups, sequence_num + 1);
  check.Delivered(commands.Publish());
  ++sequence_num;
}

// ---- Public shell

void Robot::StreamJointTorque(const std::map<JointGroup, RtJointTorqueCmd>& cmds) { pimpl->StreamJointTorque(cmds); }
void Robot::StreamJointPosition(const std::map<JointGroup, RtJointPositionCmd>& cmds) {
  pimpl->StreamJointPosition(cmds);
}
void Robot::SendJointPosition(const std::map<JointGroup, NrtJointPositionCmd>& cmds) { pimpl->SendJointPosition(cmds); }
void Robot::StreamCartesianMotionForce(const std::map<JointGroup, RtCartesianCmd>& cmds) {
  pimpl->StreamCartesianMotionForce(cmds);
}
void Robot::SendCartesianMotionForce(const std::map<JointGroup, NrtCartesianCmd>& cmds) {
  pimpl->SendCartesianMotionForce(cmds);
}

}  // namespace talvor::zmt
