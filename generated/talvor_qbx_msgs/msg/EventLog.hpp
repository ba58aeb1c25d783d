#pragma once
// talvor_qbx_msgs EventLog: one entry of the controller's event log.

#include <cstdint>
#include <string>

#include "generated/typesupport/message_type_support.hpp"

namespace talvor_qbx_msgs {
namespace msg {

using talvor::typesupport::operator==;
using talvor::typesupport::operator!=;

/// One event: its severity, the controller's event number and four texts for the user.
struct EventLog {
  std::uint16_t level{0};           ///< severity (talvor::zmt::RobotEvent::Level number)
  std::int32_t id{0};               ///< the controller's number of the event
  std::string description;          ///< what happened
  std::string consequences;         ///< what it means for the robot
  std::string probable_causes;      ///< why it probably happened
  std::string recommended_actions;  ///< what the user should do
};

/// Registers the type object of EventLog and fills `type_ids`.
void register_EventLog_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids);

}  // namespace msg
}  // namespace talvor_qbx_msgs

namespace talvor {
namespace typesupport {

template <>
struct MessageTraits<talvor_qbx_msgs::msg::EventLog> {
  static constexpr const char* type_name = "talvor_qbx_msgs::msg::dds_::EventLog_";
  static void register_type(TypeIdentifierPair& ids) { talvor_qbx_msgs::msg::register_EventLog_type_identifier(ids); }
  template <class Visitor, class... Sample>
  static void for_each_member(Visitor&& visit, Sample&... sample) {
    visit("level", sample.level...);
    visit("id", sample.id...);
    visit("description", sample.description...);
    visit("consequences", sample.consequences...);
    visit("probable_causes", sample.probable_causes...);
    visit("recommended_actions", sample.recommended_actions...);
  }
};

}  // namespace typesupport
}  // namespace talvor

namespace talvor_qbx_msgs {
namespace msg {

/// Type support of EventLog, "talvor_qbx_msgs::msg::dds_::EventLog_".
class EventLogPubSubType : public talvor::typesupport::MessageTypeSupport<EventLog> {};

}  // namespace msg
}  // namespace talvor_qbx_msgs
