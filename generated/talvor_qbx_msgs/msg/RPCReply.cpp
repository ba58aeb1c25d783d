/*
 * Registers RPCReply's type object through the shared register_structure template, tagged with
 * source path, function and line.
 */
#include "generated/talvor_qbx_msgs/msg/RPCReply.hpp"

namespace talvor_qbx_msgs {
namespace msg {

void register_RPCReply_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids) {
  talvor::typesupport::register_structure<RPCReply>(
      type_ids, {"build/generated/talvor_qbx_msgs/msg/RPCReplyTypeObjectSupport", __func__, __LINE__});
}

}  // namespace msg
}  // namespace talvor_qbx_msgs
