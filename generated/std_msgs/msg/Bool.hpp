#pragma once
// std_msgs Bool: the standard one-boolean message, used as the heartbeat.

#include "generated/typesupport/message_type_support.hpp"

namespace std_msgs {
namespace msg {

using talvor::typesupport::operator==;
using talvor::typesupport::operator!=;

/// One boolean.
struct Bool {
  bool data{false};  ///< the value
};

/// Registers the type object of Bool and fills `type_ids`.
void register_Bool_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids);

}  // namespace msg
}  // namespace std_msgs

namespace talvor {
namespace typesupport {

template <>
struct MessageTraits<std_msgs::msg::Bool> {
  static constexpr const char* type_name = "std_msgs::msg::dds_::Bool_";
  static void register_type(TypeIdentifierPair& ids) { std_msgs::msg::register_Bool_type_identifier(ids); }
  template <class Visitor, class... Sample>
  static void for_each_member(Visitor&& visit, Sample&... sample) {
    visit("data", sample.data...);
  }
};

}  // namespace typesupport
}  // namespace talvor

namespace std_msgs {
namespace msg {

/// Type support of Bool, "std_msgs::msg::dds_::Bool_".
class BoolPubSubType : public talvor::typesupport::MessageTypeSupport<Bool> {};

}  // namespace msg
}  // namespace std_msgs
