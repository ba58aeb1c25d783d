#pragma once
// zmt_msgs motion commands: the message the client streams to the controller
// (MotionCommands) and the per-joint-group commands it carries.

#include <array>
#include <cstdint>
#include <vector>

#include "generated/typesupport/message_type_support.hpp"

namespace zmt_msgs {
namespace msg {

using talvor::typesupport::operator==;
using talvor::typesupport::operator!=;

/// One joint group's joint-space command; each sequence holds one value per
/// joint of the group, or nothing when the command does not use it.
struct JointCommands {
  std::vector<float> tau_d;         ///< desired joint torques
  std::vector<float> q_d;           ///< desired joint positions
  std::vector<float> dq_d;          ///< desired joint velocities
  std::vector<float> ddq_d;         ///< desired joint accelerations
  std::vector<float> max_vel;       ///< per-joint velocity limits
  std::vector<float> max_acc;       ///< per-joint acceleration limits
  bool disable_gravity_comp{false};  ///< turns the controller's gravity compensation off
  bool disable_soft_limit{false};    ///< turns the controller's software joint limits off
};

/// One joint group's Cartesian command.
struct CartesianCommands {
  std::array<float, 7> pose_d{};    ///< desired pose [x, y, z, qw, qx, qy, qz]
  std::array<float, 6> wrench_d{};  ///< desired wrench (force, moment)
  std::array<float, 6> twist_d{};   ///< desired twist (linear, angular velocity)
  std::array<float, 6> acc_d{};     ///< desired acceleration
  float max_linear_vel{0.0F};       ///< linear velocity limit
  float max_angular_vel{0.0F};      ///< angular velocity limit
  float max_linear_acc{0.0F};       ///< linear acceleration limit
  float max_angular_acc{0.0F};      ///< angular acceleration limit
};

/// Motion commands for the commanded joint groups; the i-th group of
/// joint_groups is commanded by the i-th element of joint_commands or of
/// cartesian_commands (a message uses one of the two).
struct MotionCommands {
  std::uint64_t sequence_num{0};                     ///< command counter of the robot object
  std::vector<std::uint16_t> joint_groups;           ///< joint-group numbers, ascending
  std::vector<JointCommands> joint_commands;         ///< joint commands, parallel to joint_groups
  std::vector<CartesianCommands> cartesian_commands;  ///< Cartesian commands, parallel to joint_groups
};

/// Registers the type object of JointCommands and fills `type_ids`.
void register_JointCommands_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids);
/// Registers the type object of CartesianCommands and fills `type_ids`.
void register_CartesianCommands_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids);
/// Registers the type object of MotionCommands (and the types it needs) and fills `type_ids`.
void register_MotionCommands_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids);

}  // namespace msg
}  // namespace zmt_msgs

namespace talvor {
namespace typesupport {

template <>
struct MessageTraits<zmt_msgs::msg::JointCommands> {
  static constexpr const char* type_name = "zmt_msgs::msg::dds_::JointCommands_";
  static void register_type(TypeIdentifierPair& ids) { zmt_msgs::msg::register_JointCommands_type_identifier(ids); }
  template <class Visitor, class... Sample>
  static void for_each_member(Visitor&& visit, Sample&... sample) {
    visit("tau_d", sample.tau_d...);
    visit("q_d", sample.q_d...);
    visit("dq_d", sample.dq_d...);
    visit("ddq_d", sample.ddq_d...);
    visit("max_vel", sample.max_vel...);
    visit("max_acc", sample.max_acc...);
    visit("disable_gravity_comp", sample.disable_gravity_comp...);
    visit("disable_soft_limit", sample.disable_soft_limit...);
  }
};

template <>
struct MessageTraits<zmt_msgs::msg::CartesianCommands> {
  static constexpr const char* type_name = "zmt_msgs::msg::dds_::CartesianCommands_";
  static void register_type(TypeIdentifierPair& ids) {
    zmt_msgs::msg::register_CartesianCommands_type_identifier(ids);
  }
  template <class Visitor, class... Sample>
  static void for_each_member(Visitor&& visit, Sample&... sample) {
    visit("pose_d", sample.pose_d...);
    visit("wrench_d", sample.wrench_d...);
    visit("twist_d", sample.twist_d...);
    visit("acc_d", sample.acc_d...);
    visit("max_linear_vel", sample.max_linear_vel...);
    visit("max_angular_vel", sample.max_angular_vel...);
    visit("max_linear_acc", sample.max_linear_acc...);
    visit("max_angular_acc", sample.max_angular_acc...);
  }
};

template <>
struct MessageTraits<zmt_msgs::msg::MotionCommands> {
  static constexpr const char* type_name = "zmt_msgs::msg::dds_::MotionCommands_";
  static void register_type(TypeIdentifierPair& ids) { zmt_msgs::msg::register_MotionCommands_type_identifier(ids); }
  template <class Visitor, class... Sample>
  static void for_each_member(Visitor&& visit, Sample&... sample) {
    visit("sequence_num", sample.sequence_num...);
    visit("joint_groups", sample.joint_groups...);
    visit("joint_commands", sample.joint_commands...);
    visit("cartesian_commands", sample.cartesian_commands...);
  }
};

}  // namespace typesupport
}  // namespace talvor

namespace zmt_msgs {
namespace msg {

/// Type support of JointCommands.
class JointCommandsPubSubType : public talvor::typesupport::MessageTypeSupport<JointCommands> {};
/// Type support of CartesianCommands.
class CartesianCommandsPubSubType : public talvor::typesupport::MessageTypeSupport<CartesianCommands> {};
/// Type support of MotionCommands, "zmt_msgs::msg::dds_::MotionCommands_".
class MotionCommandsPubSubType : public talvor::typesupport::MessageTypeSupport<MotionCommands> {};

}  // namespace msg
}  // namespace zmt_msgs
