/*
 * Registers Bool's type object through the shared register_structure template, tagged with source
 * path, function and line.
 */
#include "generated/std_msgs/msg/Bool.hpp"

namespace std_msgs {
namespace msg {

void register_Bool_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids) {
  talvor::typesupport::register_structure<Bool>(
      type_ids, {"build/generated/std_msgs/msg/BoolTypeObjectSupport", __func__, __LINE__});
}

}  // namespace msg
}  // namespace std_msgs
