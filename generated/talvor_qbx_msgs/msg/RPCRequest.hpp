#pragma once
// talvor_qbx_msgs RPCRequest: one call of the data service.

#include <cstdint>

#include "generated/typesupport/message_type_support.hpp"

namespace talvor_qbx_msgs {
namespace msg {

using talvor::typesupport::operator==;
using talvor::typesupport::operator!=;

/// A data-service call: only the number of the wanted item.
struct RPCRequest {
  std::uint16_t request_id{0};  ///< data-service procedure number
};

/// Registers the type object of RPCRequest and fills `type_ids`.
void register_RPCRequest_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids);

}  // namespace msg
}  // namespace talvor_qbx_msgs

namespace talvor {
namespace typesupport {

template <>
struct MessageTraits<talvor_qbx_msgs::msg::RPCRequest> {
  static constexpr const char* type_name = "talvor_qbx_msgs::msg::dds_::RPCRequest_";
  static void register_type(TypeIdentifierPair& ids) {
    talvor_qbx_msgs::msg::register_RPCRequest_type_identifier(ids);
  }
  template <class Visitor, class... Sample>
  static void for_each_member(Visitor&& visit, Sample&... sample) {
    visit("request_id", sample.request_id...);
  }
};

}  // namespace typesupport
}  // namespace talvor

namespace talvor_qbx_msgs {
namespace msg {

/// Type support of RPCRequest, "talvor_qbx_msgs::msg::dds_::RPCRequest_".
class RPCRequestPubSubType : public talvor::typesupport::MessageTypeSupport<RPCRequest> {};

}  // namespace msg
}  // namespace talvor_qbx_msgs
