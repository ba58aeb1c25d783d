/*
 * Registers the type objects of the motion-command structures through register_structure, which
 * reads each member list from MessageTraits. Registering MotionCommands first registers
 * JointCommands and CartesianCommands, its sequence element types, through these same functions.
 */
#include "generated/zmt_msgs/msg/MotionCommands.hpp"

namespace zmt_msgs {
namespace msg {

namespace {
// Log source file shared by all three registrations; each call adds its own function name and
// line.
constexpr const char* kTypeObjectSource = "build/generated/zmt_msgs/msg/MotionCommandsTypeObjectSupport";
}  // namespace

void register_JointCommands_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids) {
  talvor::typesupport::register_structure<JointCommands>(type_ids, {kTypeObjectSource, __func__, __LINE__});
}

void register_CartesianCommands_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids) {
  talvor::typesupport::register_structure<CartesianCommands>(type_ids, {kTypeObjectSource, __func__, __LINE__});
}

void register_MotionCommands_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids) {
  talvor::typesupport::register_structure<MotionCommands>(type_ids, {kTypeObjectSource, __func__, __LINE__});
}

}  // namespace msg
}  // namespace zmt_msgs
