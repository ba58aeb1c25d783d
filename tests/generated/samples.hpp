/*
 * Builds a short named list of samples for each message type of both message families, from plain
 * defaults up to extremes: limit integers, denormal and infinite floats, negative zero, non-ASCII
 * text, long texts, megabyte byte arrays and records of uneven lengths. Builders such as JointData
 * or FullRequest fill fields from a base value, so different samples, and different fields of one
 * sample, hold different numbers. ForEverySample walks every list in a fixed order and hands each
 * Named entry to one generic callback, which is how the encoding and decoding tests reach all of
 * them.
 */
#pragma once
// Representative samples of every message type, named for test output.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/generated/wire_test_support.hpp"

namespace wire {

// Pairs a sample with the name the tests print beside a failure; every list here takes name from a
// string literal.
template <class T>
struct Named {
  const char* name;
  T sample;
};

// Each of the six per-joint sequences gets seven entries. With base 1, tau_d runs 1 to 7 and q_d
// runs 0, -1, ... -6, while dq_d, ddq_d and the two limit sequences do not depend on base.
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

// Fills the seven-value pose and the six-value arrays. acc_d holds the smallest denormal and
// max_angular_acc is infinite, so these bit patterns must pass through the encoders unchanged.
// With base 2, wrench_d runs 0, 2, ... 10 and twist_d is -2 throughout.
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

// The sequence number exceeds 2^32, so all eight of its bytes are significant. The two groups
// carry distinct seven-joint commands, built from bases 1 and -2.
inline zmt_msgs::msg::MotionCommands TwoArmJointCommands() {
  zmt_msgs::msg::MotionCommands m;
  m.sequence_num = 123456789012345ULL;
  m.joint_groups = {3, 4};
  m.joint_commands = {SevenJointCommand(1.0F), SevenJointCommand(-2.0F)};
  return m;
}

// Uses the largest 64-bit sequence number, with Cartesian commands in place of joint commands for
// the same two groups.
inline zmt_msgs::msg::MotionCommands TwoArmCartesianCommands() {
  zmt_msgs::msg::MotionCommands m;
  m.sequence_num = std::numeric_limits<std::uint64_t>::max();
  m.joint_groups = {3, 4};
  m.cartesian_commands = {CartesianCommand(1.0F), CartesianCommand(3.5F)};
  return m;
}

// Mass, centre of mass, the six inertia values and the seven-value TCP location are fixed, and
// only the name varies. The lists pass names of 255 and 300 characters to reach long strings.
inline zmt_msgs::msg::ToolParams Tool(const std::string& name) {
  zmt_msgs::msg::ToolParams t;
  t.name = name;
  t.mass = 0.1F;
  t.CoM = {0.0F, 0.01F, 0.05F};
  t.inertia = {1e-3F, 2e-3F, 3e-3F, 0.0F, -1e-5F, 0.0F};
  t.tcp_location = {0.0F, 0.0F, 0.15F, 1.0F, 0.0F, 0.0F, 0.0F};
  return t;
}

// Fills every field of a request: procedure_id 65535, a negative zero and 1e30 among the floats,
// an empty text and one with a two-byte UTF-8 character, four long texts of long_text_length
// copies of 'a' to 'd', and raw_bytes bytes. The lists call it with up to a million raw bytes and
// 10000-character long texts.
inline zmt_msgs::msg::RPCRequest FullRequest(std::size_t raw_bytes, std::size_t long_text_length) {
  zmt_msgs::msg::RPCRequest r;
  r.procedure_id = 65535;
  r.joint_groups = {2, 3, 4};
  // The lowest int32 is written as -2147483647 - 1 because the literal 2147483648 does not fit in
  // int.
  r.int_args = {-1, 0, 2147483647, -2147483647 - 1};
  r.float_args = {0.1F, -0.0F, 1e30F};
  r.string_args = {"flange", "", "work coordinate \xc3\xa9"};
  for (std::size_t i = 0; i < 4; ++i) {
    r.long_string_args.emplace_back(std::string(long_text_length, static_cast<char>('a' + i)));
  }
  // Each byte is i * 7 + 3 reduced modulo 256 by the cast. For example, index 40 gives 283, which
  // is stored as 27.
  r.raw_bytes_arg.resize(raw_bytes);
  for (std::size_t i = 0; i < raw_bytes; ++i) {
    r.raw_bytes_arg[i] = static_cast<std::uint8_t>(i * 7 + 3);
  }
  r.tool_params = Tool("gripper");
  return r;
}

// Fills every container of a reply: raw_bytes copies of 0xAB and a tool name of 300 characters.
// The lists use 4099 bytes and one million bytes.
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

// Sets system_status and gripper_states through brace lists, so the values land in their members'
// declaration order. The gripper part is the same for every call.
inline zmt_msgs::msg::RealtimeStates Realtime(bool running, std::uint64_t failures, std::uint16_t mode) {
  zmt_msgs::msg::RealtimeStates s;
  s.system_status = {running, failures, mode};
  s.gripper_states = {0.085F, -12.5F, true};
  return s;
}

// Bool has only its two values; most other lists start with a default-constructed sample.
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

// The second entry matches the request7 that the encoding tests build for their byte listings. The
// last two use FullRequest at both ends of its length range.
inline std::vector<Named<zmt_msgs::msg::RPCRequest>> RPCRequestSamples() {
  zmt_msgs::msg::RPCRequest example;
  example.procedure_id = 7;
  example.int_args = {3};
  return {{"default", {}},
          {"procedure 7, int 3", example},
          {"full, short texts", FullRequest(1001, 3)},
          {"full, longest texts", FullRequest(1000000, 10000)}};
}

// The full reply with 4099 raw bytes is not a multiple of four long, and the largest carries a
// million bytes.
inline std::vector<Named<zmt_msgs::msg::RPCReply>> RPCReplySamples() {
  zmt_msgs::msg::RPCReply example;
  example.procedure_id = 7;
  example.success = true;
  return {{"default", {}}, {"procedure 7, success", example}, {"full", FullReply(4099)},
          {"largest file", FullReply(1000000)}};
}

inline std::vector<Named<zmt_msgs::msg::SystemStatus>> SystemStatusSamples() {
  // The largest uint64 and 65535 fill the second and third members with all-ones bytes.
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

// ---- talvor_qbx_msgs and builtin_interfaces ---------------------------------

/// A joint record of `joints` joints with distinct values per member and
/// `contacts` contacts.
inline talvor_qbx_msgs::msg::BasicJointData JointData(std::size_t joints, std::size_t contacts, float base) {
  // The ten per-joint members are filled in this order from one running value that grows by 0.25
  // per entry, so no two entries share a value. With 7 joints and base 0.5, link_position holds
  // 0.5 to 2.0 and motor_position starts at 2.25: 70 floats in all.
  talvor_qbx_msgs::msg::BasicJointData d;
  std::vector<float>* members[] = {&d.link_position, &d.motor_position, &d.link_velocity, &d.motor_velocity,
                                   &d.torque,        &d.torque_dot,     &d.torque_ext,    &d.torque_interact,
                                   &d.torque_des,    &d.temperature};
  float value = base;
  for (std::vector<float>* member : members) {
    for (std::size_t j = 0; j < joints; ++j) {
      member->push_back(value);
      value += 0.25F;
    }
  }
  // Contact force and position hold three values per contact, so one contact adds six floats and
  // two add twelve. This gives the 76 and 82 floats per record used in the XCDR2 DHEADER test.
  for (std::size_t c = 0; c < 3 * contacts; ++c) {
    d.link_contact_force.push_back(-base * static_cast<float>(c));
    d.link_contact_pos.push_back(0.001F * static_cast<float>(c));
  }
  return d;
}

inline talvor_qbx_msgs::msg::BasicCartesianData CartesianData(float base) {
  talvor_qbx_msgs::msg::BasicCartesianData d;
  d.flange_pose = {0.5F, -0.25F, base, 1.0F, 0.0F, 0.0F, 0.0F};
  d.tcp_pose = {0.5F, -0.25F, base - 0.1F, 0.0F, 0.0F, 0.0F, 1.0F};
  for (std::size_t i = 0; i < 6; ++i) {
    d.tcp_twist[i] = 0.01F * static_cast<float>(i);
    d.tcp_wrench_local[i] = base + static_cast<float>(i);
    d.raw_tcp_wrench_local[i] = -base - static_cast<float>(i);
    d.raw_ft_sensor[i] = std::numeric_limits<float>::denorm_min();
  }
  // Overwrites the last value after the loop, so raw_ft_sensor ends with negative infinity after
  // five denormals.
  d.raw_ft_sensor[5] = -std::numeric_limits<float>::infinity();
  return d;
}

// Sets one flag in each boolean array, index 7 and index 23, which the byte listing shows as the
// 01 closing each array. The arrays hold eight safety inputs and twenty-four digital inputs, so 4
// header bytes + 2 + 2 + 8 + 24 make the listed 40.
inline talvor_qbx_msgs::msg::SystemStatus StreamStatus(std::uint16_t system_state, std::int16_t safety_state) {
  talvor_qbx_msgs::msg::SystemStatus s;
  s.system_state = system_state;
  s.safety_state = safety_state;
  s.safety_inputs[7] = true;
  s.digital_inputs[23] = true;
  return s;
}

/// The one-group sample of the layout table: group ARMS, an empty joint
/// record, an all-zero Cartesian record, time (0, 0).
inline talvor_qbx_msgs::msg::AllBasicStreamData OneGroupStream() {
  talvor_qbx_msgs::msg::AllBasicStreamData m;
  m.joint_groups = {2};
  m.joint_data.resize(1);
  m.cartesian_data.resize(1);
  return m;
}

/// One 7-joint arm or two of them, with contacts and a server time.
inline talvor_qbx_msgs::msg::AllBasicStreamData ArmStream(bool two_arms) {
  talvor_qbx_msgs::msg::AllBasicStreamData m;
  m.system_status = StreamStatus(4, 24);
  // One arm uses group 2, and two arms use groups 3 and 4. The second arm has two contacts where
  // the first has one, so the two joint records differ in length.
  m.joint_groups = two_arms ? std::vector<std::uint16_t>{3, 4} : std::vector<std::uint16_t>{2};
  m.joint_data.push_back(JointData(7, 1, 0.5F));
  m.cartesian_data.push_back(CartesianData(0.75F));
  if (two_arms) {
    m.joint_data.push_back(JointData(7, 2, -1.5F));
    m.cartesian_data.push_back(CartesianData(-0.5F));
  }
  m.server_time = {1700000000, 999999999};
  return m;
}

// The three generated texts differ in length by 0, 1 and 3 characters, so they end at different
// alignments. With text_length 300, each text is a 4-byte length, its characters and a NUL, padded
// to 4: 308, 308, 28 for the fixed cause and 308. With the 12 bytes before them, that makes the
// 964 of the size table.
inline talvor_qbx_msgs::msg::EventLog Event(std::uint16_t level, std::int32_t id, std::size_t text_length) {
  talvor_qbx_msgs::msg::EventLog e;
  e.level = level;
  e.id = id;
  e.description = std::string(text_length, 'd');
  e.consequences = std::string(text_length + 1, 'c');
  e.probable_causes = "collision at joint 4 \xc3\xa9";
  e.recommended_actions = std::string(text_length + 3, 'r');
  return e;
}

// Takes texts and numbers by value and moves them in, so callers can pass braced lists; success is
// always true.
inline talvor_qbx_msgs::msg::RPCReply DataReply(std::uint16_t request_id, std::vector<std::string> texts,
                                                std::vector<float> numbers) {
  talvor_qbx_msgs::msg::RPCReply r;
  r.request_id = request_id;
  r.success = true;
  r.string_container = std::move(texts);
  r.float_container = std::move(numbers);
  return r;
}

/// The data service's answer with the eight fields of the plan information.
inline talvor_qbx_msgs::msg::RPCReply PlanInfoReply() {
  return DataReply(3, {"pt_move", "node_1", "root/node_1", "0.5", "2", "plan_a", "0.8", "false"}, {});
}

// The extremes pair -1 with 4294967295, the largest unsigned 32-bit value, which the encoding
// listing shows as eight ff bytes.
inline std::vector<Named<builtin_interfaces::msg::Time>> TimeSamples() {
  return {{"default", {}}, {"extremes", {-1, 4294967295U}}, {"typical", {1700000000, 123456789}}};
}

inline std::vector<Named<talvor_qbx_msgs::msg::SystemStatus>> StreamStatusSamples() {
  return {{"default", {}}, {"extremes", StreamStatus(65535, -1)}};
}

inline std::vector<Named<talvor_qbx_msgs::msg::BasicJointData>> JointDataSamples() {
  // Cuts torque to 3 of 7 entries and gives link_contact_force two values, not a multiple of
  // three. The encoding therefore cannot rely on members sharing one length.
  talvor_qbx_msgs::msg::BasicJointData ragged = JointData(7, 0, 2.0F);
  ragged.torque.resize(3);
  ragged.link_contact_force = {1.0F, 2.0F};
  return {{"default", {}}, {"seven joints, two contacts", JointData(7, 2, 1.0F)}, {"ragged lengths", ragged}};
}

inline std::vector<Named<talvor_qbx_msgs::msg::BasicCartesianData>> CartesianDataSamples() {
  return {{"default", {}}, {"poses and wrenches", CartesianData(1.25F)}};
}

inline std::vector<Named<talvor_qbx_msgs::msg::AllBasicStreamData>> StreamDataSamples() {
  // Drops the second Cartesian record, so two joint groups come with only one Cartesian record.
  talvor_qbx_msgs::msg::AllBasicStreamData unmatched = ArmStream(true);
  unmatched.cartesian_data.pop_back();
  return {{"default", {}},
          {"one group, empty records", OneGroupStream()},
          {"one arm", ArmStream(false)},
          {"two arms", ArmStream(true)},
          {"fewer Cartesian records than groups", unmatched}};
}

inline std::vector<Named<talvor_qbx_msgs::msg::EventLog>> EventLogSamples() {
  talvor_qbx_msgs::msg::EventLog short_texts;
  short_texts.level = 2;
  short_texts.id = -7;
  short_texts.description = "x";
  return {{"default", {}}, {"one-character description", short_texts}, {"long texts", Event(4, 123456, 300)}};
}

// The data-service request is built from a single braced value, and 65535 is the largest that
// value takes in these lists.
inline std::vector<Named<talvor_qbx_msgs::msg::RPCRequest>> DataRequestSamples() {
  return {{"default", {}}, {"plan information", {3}}, {"largest number", {65535}}};
}

inline std::vector<Named<talvor_qbx_msgs::msg::RPCReply>> DataReplySamples() {
  return {{"default", {}},
          {"one text", DataReply(2, {"ab"}, {})},
          {"plan information", PlanInfoReply()},
          {"manipulability", DataReply(8, {}, {0.125F, -0.0F, std::numeric_limits<float>::max()})}};
}

/// Calls `f(named)` for every sample of every type.
template <class F>
void ForEverySample(F&& f) {
  // f is called with Named values of eighteen different types, so it must be generic, in practice
  // a lambda with an auto parameter. Each list is rebuilt on every call, including the megabyte
  // requests and replies.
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
  for (const auto& s : TimeSamples()) f(s);
  for (const auto& s : StreamStatusSamples()) f(s);
  for (const auto& s : JointDataSamples()) f(s);
  for (const auto& s : CartesianDataSamples()) f(s);
  for (const auto& s : StreamDataSamples()) f(s);
  for (const auto& s : EventLogSamples()) f(s);
  for (const auto& s : DataRequestSamples()) f(s);
  for (const auto& s : DataReplySamples()) f(s);
}

}  // namespace wire
