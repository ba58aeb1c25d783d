/*
 * Registers AllBasicStreamData's type object through register_structure; the tag carries the
 * source path, this function's name and the current line.
 */
#include "generated/talvor_qbx_msgs/msg/AllBasicStreamData.hpp"

namespace talvor_qbx_msgs {
namespace msg {

void register_AllBasicStreamData_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids) {
  talvor::typesupport::register_structure<AllBasicStreamData>(
      type_ids, {"build/generated/talvor_qbx_msgs/msg/AllBasicStreamDataTypeObjectSupport", __func__, __LINE__});
}

}  // namespace msg
}  // namespace talvor_qbx_msgs
