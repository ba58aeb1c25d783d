#pragma once
// talvor_qbx_msgs RPCReply: the data service's answer to one call.

#include <cstdint>
#include <string>
#include <vector>

#include "generated/typesupport/message_type_support.hpp"

namespace talvor_qbx_msgs {
namespace msg {

using talvor::typesupport::operator==;
using talvor::typesupport::operator!=;

/// A data-service answer: the call's number, success and the item as texts and numbers.
struct RPCReply {
  std::uint16_t request_id{0};                ///< number of the answered call
  bool success{false};                        ///< the data service carried the call out
  std::vector<std::string> string_container;  ///< the item's texts
  std::vector<float> float_container;         ///< the item's numbers
};

/// Registers the type object of RPCReply (and the types it needs) and fills `type_ids`.
void register_RPCReply_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids);

}  // namespace msg
}  // namespace talvor_qbx_msgs

namespace talvor {
namespace typesupport {

template <>
struct MessageTraits<talvor_qbx_msgs::msg::RPCReply> {
  static constexpr const char* type_name = "talvor_qbx_msgs::msg::dds_::RPCReply_";
  static void register_type(TypeIdentifierPair& ids) { talvor_qbx_msgs::msg::register_RPCReply_type_identifier(ids); }
  template <class Visitor, class... Sample>
  static void for_each_member(Visitor&& visit, Sample&... sample) {
    visit("request_id", sample.request_id...);
    visit("success", sample.success...);
    visit("string_container", sample.string_container...);
    visit("float_container", sample.float_container...);
  }
};

}  // namespace typesupport
}  // namespace talvor

namespace talvor_qbx_msgs {
namespace msg {

/// Type support of RPCReply, "talvor_qbx_msgs::msg::dds_::RPCReply_".
class RPCReplyPubSubType : public talvor::typesupport::MessageTypeSupport<RPCReply> {};

}  // namespace msg
}  // namespace talvor_qbx_msgs
