#pragma once
// talvor_qbx_msgs AllBasicStreamData: the controller's real-time state
// stream, one sample per controller cycle.

#include <cstdint>
#include <vector>

#include "generated/builtin_interfaces/msg/Time.hpp"
#include "generated/talvor_qbx_msgs/msg/BasicCartesianData.hpp"
#include "generated/talvor_qbx_msgs/msg/BasicJointData.hpp"
#include "generated/talvor_qbx_msgs/msg/SystemStatus.hpp"
#include "generated/typesupport/message_type_support.hpp"

namespace talvor_qbx_msgs {
namespace msg {

using talvor::typesupport::operator==;
using talvor::typesupport::operator!=;

/// One stream sample: the system status, the joint groups it describes, one
/// joint and one Cartesian record per group (entry i describes group i), and
/// the controller's time of the sample. The type does not enforce that the
/// three sequences have the same length; readers check it.
struct AllBasicStreamData {
  SystemStatus system_status;                     ///< controller and safety status, inputs
  std::vector<std::uint16_t> joint_groups;        ///< joint-group numbers (talvor::zmt::JointGroup)
  std::vector<BasicJointData> joint_data;         ///< joint records, parallel to joint_groups
  std::vector<BasicCartesianData> cartesian_data;  ///< Cartesian records, parallel to joint_groups
  builtin_interfaces::msg::Time server_time;      ///< the controller's time of the sample
};

/// Registers the type object of AllBasicStreamData (and the types it needs) and fills `type_ids`.
void register_AllBasicStreamData_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids);

}  // namespace msg
}  // namespace talvor_qbx_msgs

namespace talvor {
namespace typesupport {

template <>
struct MessageTraits<talvor_qbx_msgs::msg::AllBasicStreamData> {
  static constexpr const char* type_name = "talvor_qbx_msgs::msg::dds_::AllBasicStreamData_";
  static void register_type(TypeIdentifierPair& ids) {
    talvor_qbx_msgs::msg::register_AllBasicStreamData_type_identifier(ids);
  }
  template <class Visitor, class... Sample>
  static void for_each_member(Visitor&& visit, Sample&... sample) {
    visit("system_status", sample.system_status...);
    visit("joint_groups", sample.joint_groups...);
    visit("joint_data", sample.joint_data...);
    visit("cartesian_data", sample.cartesian_data...);
    visit("server_time", sample.server_time...);
  }
};

}  // namespace typesupport
}  // namespace talvor

namespace talvor_qbx_msgs {
namespace msg {

/// Type support of AllBasicStreamData, "talvor_qbx_msgs::msg::dds_::AllBasicStreamData_".
class AllBasicStreamDataPubSubType : public talvor::typesupport::MessageTypeSupport<AllBasicStreamData> {};

}  // namespace msg
}  // namespace talvor_qbx_msgs
