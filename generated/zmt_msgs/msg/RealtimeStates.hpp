#pragma once
// zmt_msgs real-time states: the controller's small real-time state message
// (RealtimeStates) and the two records it nests.

#include <cstdint>

#include "generated/typesupport/message_type_support.hpp"

namespace zmt_msgs {
namespace msg {

using talvor::typesupport::operator==;
using talvor::typesupport::operator!=;

/// The controller's program, timeliness and control-mode status.
struct SystemStatus {
  bool program_running{false};           ///< a program runs on the controller
  std::uint64_t timeliness_failures{0};  ///< running count of real-time timeliness failures
  std::uint16_t ctrl_mode{0};            ///< current control mode (a tal::ExtCtrlMode number)
};

/// The gripper's measured state.
struct GripperStates {
  float width{0.0F};      ///< current width
  float force{0.0F};      ///< current force
  bool is_moving{false};  ///< the gripper moves
};

/// The controller's real-time state.
struct RealtimeStates {
  SystemStatus system_status;    ///< program, timeliness and mode status
  GripperStates gripper_states;  ///< gripper state
};

/// Registers the type object of SystemStatus and fills `type_ids`.
void register_SystemStatus_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids);
/// Registers the type object of GripperStates and fills `type_ids`.
void register_GripperStates_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids);
/// Registers the type object of RealtimeStates (and the types it needs) and fills `type_ids`.
void register_RealtimeStates_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids);

}  // namespace msg
}  // namespace zmt_msgs

namespace talvor {
namespace typesupport {

template <>
struct MessageTraits<zmt_msgs::msg::SystemStatus> {
  static constexpr const char* type_name = "zmt_msgs::msg::dds_::SystemStatus_";
  static void register_type(TypeIdentifierPair& ids) { zmt_msgs::msg::register_SystemStatus_type_identifier(ids); }
  template <class Visitor, class... Sample>
  static void for_each_member(Visitor&& visit, Sample&... sample) {
    visit("program_running", sample.program_running...);
    visit("timeliness_failures", sample.timeliness_failures...);
    visit("ctrl_mode", sample.ctrl_mode...);
  }
};

template <>
struct MessageTraits<zmt_msgs::msg::GripperStates> {
  static constexpr const char* type_name = "zmt_msgs::msg::dds_::GripperStates_";
  static void register_type(TypeIdentifierPair& ids) { zmt_msgs::msg::register_GripperStates_type_identifier(ids); }
  template <class Visitor, class... Sample>
  static void for_each_member(Visitor&& visit, Sample&... sample) {
    visit("width", sample.width...);
    visit("force", sample.force...);
    visit("is_moving", sample.is_moving...);
  }
};

template <>
struct MessageTraits<zmt_msgs::msg::RealtimeStates> {
  static constexpr const char* type_name = "zmt_msgs::msg::dds_::RealtimeStates_";
  static void register_type(TypeIdentifierPair& ids) { zmt_msgs::msg::register_RealtimeStates_type_identifier(ids); }
  template <class Visitor, class... Sample>
  static void for_each_member(Visitor&& visit, Sample&... sample) {
    visit("system_status", sample.system_status...);
    visit("gripper_states", sample.gripper_states...);
  }
};

}  // namespace typesupport
}  // namespace talvor

namespace zmt_msgs {
namespace msg {

/// Type support of SystemStatus.
class SystemStatusPubSubType : public talvor::typesupport::MessageTypeSupport<SystemStatus> {};
/// Type support of GripperStates.
class GripperStatesPubSubType : public talvor::typesupport::MessageTypeSupport<GripperStates> {};
/// Type support of RealtimeStates, "zmt_msgs::msg::dds_::RealtimeStates_".
class RealtimeStatesPubSubType : public talvor::typesupport::MessageTypeSupport<RealtimeStates> {};

}  // namespace msg
}  // namespace zmt_msgs
