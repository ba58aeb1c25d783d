/*
 * Registers the type objects of the real-time state structures. Registering RealtimeStates first
 * registers SystemStatus, then GripperStates, in member order, through the two functions below;
 * later calls only look the names up.
 */
#include "generated/zmt_msgs/msg/RealtimeStates.hpp"

namespace zmt_msgs {
namespace msg {

namespace {
// Log source file shared by the three registrations, reported with any error they log.
constexpr const char* kTypeObjectSource = "build/generated/zmt_msgs/msg/RealtimeStatesTypeObjectSupport";
}  // namespace

void register_SystemStatus_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids) {
  talvor::typesupport::register_structure<SystemStatus>(type_ids, {kTypeObjectSource, __func__, __LINE__});
}

void register_GripperStates_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids) {
  talvor::typesupport::register_structure<GripperStates>(type_ids, {kTypeObjectSource, __func__, __LINE__});
}

void register_RealtimeStates_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids) {
  talvor::typesupport::register_structure<RealtimeStates>(type_ids, {kTypeObjectSource, __func__, __LINE__});
}

}  // namespace msg
}  // namespace zmt_msgs
