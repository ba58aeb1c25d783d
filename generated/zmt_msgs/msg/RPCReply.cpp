/*
 * Registers RPCReply's type object, after its nested ToolParams structure and its sequences,
 * including the raw-bytes sequence bounded to kRawBytesCount.
 */
#include "generated/zmt_msgs/msg/RPCReply.hpp"

namespace zmt_msgs {
namespace msg {

void register_RPCReply_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids) {
  talvor::typesupport::register_structure<RPCReply>(
      type_ids, {"build/generated/zmt_msgs/msg/RPCReplyTypeObjectSupport", __func__, __LINE__});
}

}  // namespace msg
}  // namespace zmt_msgs
