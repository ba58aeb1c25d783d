#pragma once
// Representative samples of every message type, named for test output.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/generated/wire_test_support.hpp"

namespace wire {

template <class T>
struct Named {
  const char* name;
  T sample;
};

inline zmt_msgs::msg::JointCommands SevenJointCommand(float base) {
  zmt_msgs::msg::JointCommands c;
  for (int j = 0; j < 7; ++j) {
    c.tau_d.push_back(base + static_cast<float>(j));
    c.q_d.push_back(-base * static_cast<float>(j));
    c.dq_d.push_back(0.25F * static_cast<float>(j));
    c.ddq_d.push_back(-0.125F);
    c.max_vel.push_back(1.5F);
    c.max_acc.push_back(3.0F);
  }
  c.disable_gravity_comp = true;
  return c;
}

inline zmt_msgs::msg::CartesianCommands CartesianCommand(float base) {
  zmt_msgs::msg::CartesianCommands c;
  c.pose_d = {0.5F, -0.25F, 0.75F, 1.0F, 0.0F, 0.0F, 0.0F};
  for (std::size_t i = 0; i < 6; ++i) {
    c.wrench_d[i] = base * static_cast<float>(i);
    c.twist_d[i] = -base;
    c.acc_d[i] = std::numeric_limits<float>::denorm_min();
  }
  c.max_linear_vel = 0.5F;
  c.max_angular_vel = 1.0F;
  c.max_linear_acc = 2.0F;
  c.max_angular_acc = std::numeric_limits<float>::infinity();
  return c;
}

/// The one-group command of the encoding table: sequence 1, group 0, tau_d [0.5].
inline zmt_msgs::msg::MotionCommands OneGroupExample() {
  zmt_msgs::msg::MotionCommands m;
  m.sequence_num = 1;
  m.joint_groups = {0};
  zmt_msgs::msg::JointCommands c;
  c.tau_d = {0.5F};
  c.disable_soft_limit = true;
  m.joint_commands = {c};
  return m;
}

inline zmt_msgs::msg::MotionCommands TwoArmJointCommands() {
  zmt_msgs::msg::MotionCommands m;
  m.sequence_num = 123456789012345ULL;
  m.joint_groups = {3, 4};
  m.joint_commands = {SevenJointCommand(1.0F), SevenJointCommand(-2.0F)};
  return m;
}

inline zmt_msgs::msg::MotionCommands TwoArmCartesianCommands() {
  zmt_msgs::msg::MotionCommands m;
  m.sequence_num = std::numeric_limits<std::uint64_t>::max();
  m.joint_groups = {3, 4};
  m.cartesian_commands = {CartesianCommand(1.0F), CartesianCommand(3.5F)};
  return m;
}

inline zmt_msgs::msg::ToolParams Tool(const std::string& name) {
  zmt_msgs::msg::ToolParams t;
  t.name = name;
  t.mass = 0.1F;
  t.CoM = {0.0F, 0.01F, 0.05F};
  t.inertia = {1e-3F, 2e-3F, 3e-3F, 0.0F, -1e-5F, 0.0F};
  t.tcp_location = {0.0F, 0.0F, 0.15F, 1.0F, 0.0F, 0.0F, 0.0F};
  return t;
}

inline zmt_msgs::msg::RPCRequest FullRequest(std::size_t raw_bytes, std::size_t long_text_length) {
  zmt_msgs::msg::RPCRequest r;
  r.procedure_id = 65535;
  r.joint_groups = {2, 3, 4};
  r.int_args = {-1, 0, 2147483647, -2147483647 - 1};
  r.float_args = {0.1F, -0.0F, 1e30F};
  r.string_args = {"flange", "", "work coordinate \xc3\xa9"};
  for (std::size_t i = 0; i < 4; ++i) {
    r.long_string_args.emplace_back(std::string(long_text_length, static_cast<char>('a' + i)));
  }
  r.raw_bytes_arg.resize(raw_bytes);
  for (std::size_t i = 0; i < raw_bytes; ++i) {
    r.raw_bytes_arg[i] = static_cast<std::uint8_t>(i * 7 + 3);
  }
  r.tool_params = Tool("gripper");
  return r;
}

inline zmt_msgs::msg::RPCReply FullReply(std::size_t raw_bytes) {
  zmt_msgs::msg::RPCReply r;
  r.procedure_id = 70000;
  r.success = true;
  r.int_container = {7, -7};
  r.float_container = {1.5F, 2.5F};
  r.string_container = {"v2.0", "", "plan_a"};
  r.raw_bytes_container.assign(raw_bytes, 0xAB);
  r.tool_params = Tool(std::string(300, 't'));
  return r;
}

inline zmt_msgs::msg::RealtimeStates Realtime(bool running, std::uint64_t failures, std::uint16_t mode) {
  zmt_msgs::msg::RealtimeStates s;
  s.system_status = {running, failures, mode};
  s.gripper_states = {0.085F, -12.5F, true};
  return s;
}

inline std::vector<Named<std_msgs::msg::Bool>> BoolSamples() { return {{"false", {false}}, {"true", {true}}}; }

inline std::vector<Named<zmt_msgs::msg::JointCommands>> JointCommandsSamples() {
  return {{"default", {}}, {"seven joints", SevenJointCommand(0.5F)}};
}

inline std::vector<Named<zmt_msgs::msg::CartesianCommands>> CartesianCommandsSamples() {
  return {{"default", {}}, {"limits and extremes", CartesianCommand(2.0F)}};
}

inline std::vector<Named<zmt_msgs::msg::MotionCommands>> MotionCommandsSamples() {
  return {{"default", {}},
          {"one group", OneGroupExample()},
          {"two arms, joint", TwoArmJointCommands()},
          {"two arms, Cartesian", TwoArmCartesianCommands()}};
}

inline std::vector<Named<zmt_msgs::msg::ToolParams>> ToolParamsSamples() {
  return {{"default", {}},
          {"named", Tool("gripper_A")},
          {"255 characters", Tool(std::string(255, 'n'))},
          {"300 characters", Tool(std::string(300, 'x'))}};
}

inline std::vector<Named<zmt_msgs::msg::RPCRequest>> RPCRequestSamples() {
  zmt_msgs::msg::RPCRequest example;
  example.procedure_id = 7;
  example.int_args = {3};
  return {{"default", {}},
          {"procedure 7, int 3", example},
          {"full, short texts", FullRequest(1001, 3)},
          {"full, longest texts", FullRequest(1000000, 10000)}};
}

inline std::vector<Named<zmt_msgs::msg::RPCReply>> RPCReplySamples() {
  zmt_msgs::msg::RPCReply example;
  example.procedure_id = 7;
  example.success = true;
  return {{"default", {}}, {"procedure 7, success", example}, {"full", FullReply(4099)},
          {"largest file", FullReply(1000000)}};
}

inline std::vector<Named<zmt_msgs::msg::SystemStatus>> SystemStatusSamples() {
  return {{"default", {}}, {"extremes", {true, std::numeric_limits<std::uint64_t>::max(), 65535}}};
}

inline std::vector<Named<zmt_msgs::msg::GripperStates>> GripperStatesSamples() {
  return {{"default", {}}, {"moving", {0.04F, 20.0F, true}}};
}

inline std::vector<Named<zmt_msgs::msg::RealtimeStates>> RealtimeStatesSamples() {
  return {{"default", {}},
          {"extremes", Realtime(true, std::numeric_limits<std::uint64_t>::max(), 65535)},
          {"mode 13", Realtime(false, 42, 13)}};
}

/// Calls `f(named)` for every sample of every type.
template <class F>
void ForEverySample(F&& f) {
  for (const auto& s : BoolSamples()) f(s);
  for (const auto& s : JointCommandsSamples()) f(s);
  for (const auto& s : CartesianCommandsSamples()) f(s);
  for (const auto& s : MotionCommandsSamples()) f(s);
  for (const auto& s : ToolParamsSamples()) f(s);
  for (const auto& s : RPCRequestSamples()) f(s);
  for (const auto& s : RPCReplySamples()) f(s);
  for (const auto& s : SystemStatusSamples()) f(s);
  for (const auto& s : GripperStatesSamples()) f(s);
  for (const auto& s : RealtimeStatesSamples()) f(s);
}

}  // namespace wire
