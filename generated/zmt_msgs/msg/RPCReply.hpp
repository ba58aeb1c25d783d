#pragma once
// zmt_msgs RPCReply: the controller's answer to one product remote procedure call.

#include <cstdint>
#include <string>
#include <vector>

#include "generated/typesupport/message_type_support.hpp"
#include "generated/zmt_msgs/msg/RPCBounds.hpp"
#include "generated/zmt_msgs/msg/ToolParams.hpp"

namespace zmt_msgs {
namespace msg {

using talvor::typesupport::operator==;
using talvor::typesupport::operator!=;

/// The answer to a remote procedure call: its number, success and typed results.
struct RPCReply {
  std::uint32_t procedure_id{0};               ///< number of the answered procedure
  bool success{false};                         ///< the procedure was carried out
  std::vector<std::int32_t> int_container;     ///< integer results
  std::vector<float> float_container;          ///< real results
  std::vector<std::string> string_container;   ///< text results
  std::vector<std::uint8_t> raw_bytes_container;  ///< file content, at most kRawBytesCount bytes
  ToolParams tool_params;                      ///< a tool's name and parameters
};

/// Registers the type object of RPCReply (and the types it needs) and fills `type_ids`.
void register_RPCReply_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids);

}  // namespace msg
}  // namespace zmt_msgs

namespace talvor {
namespace typesupport {

template <>
struct MessageTraits<zmt_msgs::msg::RPCReply> {
  static constexpr const char* type_name = "zmt_msgs::msg::dds_::RPCReply_";
  static void register_type(TypeIdentifierPair& ids) { zmt_msgs::msg::register_RPCReply_type_identifier(ids); }
  template <class Visitor, class... Sample>
  static void for_each_member(Visitor&& visit, Sample&... sample) {
    visit("procedure_id", sample.procedure_id...);
    visit("success", sample.success...);
    visit("int_container", sample.int_container...);
    visit("float_container", sample.float_container...);
    visit("string_container", sample.string_container...);
    visit("raw_bytes_container", bounded<zmt_msgs::msg::kRawBytesCount>(sample.raw_bytes_container)...);
    visit("tool_params", sample.tool_params...);
  }
};

}  // namespace typesupport
}  // namespace talvor

namespace zmt_msgs {
namespace msg {

/// Type support of RPCReply, "zmt_msgs::msg::dds_::RPCReply_".
class RPCReplyPubSubType : public talvor::typesupport::MessageTypeSupport<RPCReply> {};

}  // namespace msg
}  // namespace zmt_msgs
