/*
 * Registers EventLog's type object through register_structure, with a tag of source path, function
 * name and current line.
 */
#include "generated/talvor_qbx_msgs/msg/EventLog.hpp"

namespace talvor_qbx_msgs {
namespace msg {

void register_EventLog_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids) {
  talvor::typesupport::register_structure<EventLog>(
      type_ids, {"build/generated/talvor_qbx_msgs/msg/EventLogTypeObjectSupport", __func__, __LINE__});
}

}  // namespace msg
}  // namespace talvor_qbx_msgs
