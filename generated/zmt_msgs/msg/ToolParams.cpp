/*
 * Registers ToolParams' type object, first registering the anonymous string and float arrays (3, 6
 * and 7 elements) its members use.
 */
#include "generated/zmt_msgs/msg/ToolParams.hpp"

namespace zmt_msgs {
namespace msg {

void register_ToolParams_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids) {
  talvor::typesupport::register_structure<ToolParams>(
      type_ids, {"build/generated/zmt_msgs/msg/ToolParamsTypeObjectSupport", __func__, __LINE__});
}

}  // namespace msg
}  // namespace zmt_msgs
