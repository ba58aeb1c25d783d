/*
 * Registers Time's type object by handing the structure to the shared register_structure template,
 * tagged with its source.
 */
#include "generated/builtin_interfaces/msg/Time.hpp"

namespace builtin_interfaces {
namespace msg {

void register_Time_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids) {
  talvor::typesupport::register_structure<Time>(
      type_ids, {"build/generated/builtin_interfaces/msg/TimeTypeObjectSupport", __func__, __LINE__});
}

}  // namespace msg
}  // namespace builtin_interfaces
