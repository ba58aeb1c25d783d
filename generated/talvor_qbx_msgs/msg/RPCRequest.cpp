/*
 * Registers RPCRequest's type object via the shared register_structure template; the tag names the
 * source path, this function and line.
 */
#include "generated/talvor_qbx_msgs/msg/RPCRequest.hpp"

namespace talvor_qbx_msgs {
namespace msg {

void register_RPCRequest_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids) {
  talvor::typesupport::register_structure<RPCRequest>(
      type_ids, {"build/generated/talvor_qbx_msgs/msg/RPCRequestTypeObjectSupport", __func__, __LINE__});
}

}  // namespace msg
}  // namespace talvor_qbx_msgs
