/*
 * Registers BasicCartesianData and its two float array typedefs, each through a shared template,
 * tagged with one source path.
 */
#include "generated/talvor_qbx_msgs/msg/BasicCartesianData.hpp"

namespace talvor_qbx_msgs {
namespace msg {

namespace {
// One path for all three tags; internal to this file.
constexpr const char* kTypeObjectSource = "build/generated/talvor_qbx_msgs/msg/BasicCartesianDataTypeObjectSupport";
}  // namespace

// register_alias pairs the typedef's naming struct with the array type it names.
void register_float_BasicCartesianData__7_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids) {
  talvor::typesupport::register_alias<typedefs::float_BasicCartesianData__7, float_BasicCartesianData__7>(
      type_ids, {kTypeObjectSource, __func__, __LINE__});
}

void register_float_BasicCartesianData__6_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids) {
  talvor::typesupport::register_alias<typedefs::float_BasicCartesianData__6, float_BasicCartesianData__6>(
      type_ids, {kTypeObjectSource, __func__, __LINE__});
}

// The structure registration carries the same source path as its aliases.
void register_BasicCartesianData_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids) {
  talvor::typesupport::register_structure<BasicCartesianData>(type_ids, {kTypeObjectSource, __func__, __LINE__});
}

}  // namespace msg
}  // namespace talvor_qbx_msgs
