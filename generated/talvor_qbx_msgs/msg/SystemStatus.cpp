/*
 * Registers SystemStatus and its two boolean array typedefs, the 8 safety and 24 digital inputs,
 * through shared templates with one source path.
 */
#include "generated/talvor_qbx_msgs/msg/SystemStatus.hpp"

namespace talvor_qbx_msgs {
namespace msg {

namespace {
// Shared source path of all three tags, internal to this file.
constexpr const char* kTypeObjectSource = "build/generated/talvor_qbx_msgs/msg/SystemStatusTypeObjectSupport";
}  // namespace

// Pairs the naming struct with std::array<bool, 8>.
void register_boolean_SystemStatus__8_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids) {
  talvor::typesupport::register_alias<typedefs::boolean_SystemStatus__8, boolean_SystemStatus__8>(
      type_ids, {kTypeObjectSource, __func__, __LINE__});
}

void register_boolean_SystemStatus__24_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids) {
  talvor::typesupport::register_alias<typedefs::boolean_SystemStatus__24, boolean_SystemStatus__24>(
      type_ids, {kTypeObjectSource, __func__, __LINE__});
}

// Same tag source as the aliases.
void register_SystemStatus_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids) {
  talvor::typesupport::register_structure<SystemStatus>(type_ids, {kTypeObjectSource, __func__, __LINE__});
}

}  // namespace msg
}  // namespace talvor_qbx_msgs
