#pragma once
// zmt_msgs RPCRequest: one remote procedure call of the product channel.

#include <cstdint>
#include <string>
#include <vector>

#include <fastrtps/utils/fixed_size_string.hpp>

#include "generated/typesupport/message_type_support.hpp"
#include "generated/zmt_msgs/msg/RPCBounds.hpp"
#include "generated/zmt_msgs/msg/ToolParams.hpp"

namespace zmt_msgs {
namespace msg {

using talvor::typesupport::operator==;
using talvor::typesupport::operator!=;

/// A long text argument: at most 10000 characters, held in place; assigning a
/// text keeps it up to its first NUL and its first 10000 characters.
using LongStringArg = eprosima::fastrtps::fixed_string<kLongStringArgLength>;

/// A remote procedure call: the procedure number and its typed arguments.
struct RPCRequest {
  std::uint16_t procedure_id{0};              ///< number of the called procedure
  std::vector<std::uint16_t> joint_groups;    ///< addressed joint groups
  std::vector<std::int32_t> int_args;         ///< integer arguments
  std::vector<float> float_args;              ///< real arguments
  std::vector<std::string> string_args;       ///< names and keys
  std::vector<LongStringArg> long_string_args;  ///< long texts, at most kLongStringArgCount
  std::vector<std::uint8_t> raw_bytes_arg;    ///< file content, at most kRawBytesCount bytes
  ToolParams tool_params;                     ///< a tool's name and parameters
};

/// Registers the type object of RPCRequest (and the types it needs) and fills `type_ids`.
void register_RPCRequest_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids);

}  // namespace msg
}  // namespace zmt_msgs

namespace talvor {
namespace typesupport {

template <>
struct MessageTraits<zmt_msgs::msg::RPCRequest> {
  static constexpr const char* type_name = "zmt_msgs::msg::dds_::RPCRequest_";
  static void register_type(TypeIdentifierPair& ids) { zmt_msgs::msg::register_RPCRequest_type_identifier(ids); }
  template <class Visitor, class... Sample>
  static void for_each_member(Visitor&& visit, Sample&... sample) {
    visit("procedure_id", sample.procedure_id...);
    visit("joint_groups", sample.joint_groups...);
    visit("int_args", sample.int_args...);
    visit("float_args", sample.float_args...);
    visit("string_args", sample.string_args...);
    visit("long_string_args", bounded<zmt_msgs::msg::kLongStringArgCount>(sample.long_string_args)...);
    visit("raw_bytes_arg", bounded<zmt_msgs::msg::kRawBytesCount>(sample.raw_bytes_arg)...);
    visit("tool_params", sample.tool_params...);
  }
};

}  // namespace typesupport
}  // namespace talvor

namespace zmt_msgs {
namespace msg {

/// Type support of RPCRequest, "zmt_msgs::msg::dds_::RPCRequest_".
class RPCRequestPubSubType : public talvor::typesupport::MessageTypeSupport<RPCRequest> {};

}  // namespace msg
}  // namespace zmt_msgs
