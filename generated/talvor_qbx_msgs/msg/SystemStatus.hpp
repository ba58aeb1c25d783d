#pragma once
// talvor_qbx_msgs SystemStatus: the status record at the head of every stream
// data sample (system state, safety board state, safety and digital inputs),
// and the two array typedefs of its input members.

#include <array>
#include <cstdint>

#include "generated/typesupport/message_type_support.hpp"

namespace talvor_qbx_msgs {
namespace msg {

using talvor::typesupport::operator==;
using talvor::typesupport::operator!=;

/// IDL typedef: the 8 safety inputs.
using boolean_SystemStatus__8 = std::array<bool, 8>;
/// IDL typedef: the 24 digital inputs.
using boolean_SystemStatus__24 = std::array<bool, 24>;

/// The controller's system state, its safety board's state and its inputs.
struct SystemStatus {
  std::uint16_t system_state{0};            ///< the controller's system state number
  std::int16_t safety_state{0};             ///< the safety board's state number
  boolean_SystemStatus__8 safety_inputs{};  ///< safety inputs; 7: e-stop not released, 5: enabling button pressed
  boolean_SystemStatus__24 digital_inputs{};  ///< the controller's digital inputs
};

/// Registers the alias type boolean_SystemStatus__8 and fills `type_ids`.
void register_boolean_SystemStatus__8_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids);
/// Registers the alias type boolean_SystemStatus__24 and fills `type_ids`.
void register_boolean_SystemStatus__24_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids);
/// Registers the type object of SystemStatus (and its alias types) and fills `type_ids`.
void register_SystemStatus_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids);

/// How the typedefs name and register themselves (see talvor::typesupport::Aliased).
namespace typedefs {
struct boolean_SystemStatus__8 {
  static constexpr const char* scoped_name = "talvor_qbx_msgs::msg::boolean_SystemStatus__8";
  static void register_type(talvor::typesupport::TypeIdentifierPair& ids) {
    register_boolean_SystemStatus__8_type_identifier(ids);
  }
};
struct boolean_SystemStatus__24 {
  static constexpr const char* scoped_name = "talvor_qbx_msgs::msg::boolean_SystemStatus__24";
  static void register_type(talvor::typesupport::TypeIdentifierPair& ids) {
    register_boolean_SystemStatus__24_type_identifier(ids);
  }
};
}  // namespace typedefs

}  // namespace msg
}  // namespace talvor_qbx_msgs

namespace talvor {
namespace typesupport {

template <>
struct MessageTraits<talvor_qbx_msgs::msg::SystemStatus> {
  static constexpr const char* type_name = "talvor_qbx_msgs::msg::dds_::SystemStatus_";
  static void register_type(TypeIdentifierPair& ids) {
    talvor_qbx_msgs::msg::register_SystemStatus_type_identifier(ids);
  }
  template <class Visitor, class... Sample>
  static void for_each_member(Visitor&& visit, Sample&... sample) {
    namespace typedefs = talvor_qbx_msgs::msg::typedefs;
    visit("system_state", sample.system_state...);
    visit("safety_state", sample.safety_state...);
    visit("safety_inputs", aliased<typedefs::boolean_SystemStatus__8>(sample.safety_inputs)...);
    visit("digital_inputs", aliased<typedefs::boolean_SystemStatus__24>(sample.digital_inputs)...);
  }
};

}  // namespace typesupport
}  // namespace talvor

namespace talvor_qbx_msgs {
namespace msg {

/// Type support of SystemStatus, "talvor_qbx_msgs::msg::dds_::SystemStatus_".
class SystemStatusPubSubType : public talvor::typesupport::MessageTypeSupport<SystemStatus> {};

}  // namespace msg
}  // namespace talvor_qbx_msgs
