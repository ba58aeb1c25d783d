/*
 * Registers BasicJointData's type object through register_structure, tagged with its source path,
 * this function's name and line.
 */
#include "generated/talvor_qbx_msgs/msg/BasicJointData.hpp"

namespace talvor_qbx_msgs {
namespace msg {

void register_BasicJointData_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids) {
  talvor::typesupport::register_structure<BasicJointData>(
      type_ids, {"build/generated/talvor_qbx_msgs/msg/BasicJointDataTypeObjectSupport", __func__, __LINE__});
}

}  // namespace msg
}  // namespace talvor_qbx_msgs
