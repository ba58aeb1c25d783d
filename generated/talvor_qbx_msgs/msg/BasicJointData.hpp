#pragma once
// talvor_qbx_msgs BasicJointData: the joint-space record of one joint group
// in the controller's state stream.

#include <vector>

#include "generated/typesupport/message_type_support.hpp"

namespace talvor_qbx_msgs {
namespace msg {

using talvor::typesupport::operator==;
using talvor::typesupport::operator!=;

/// One joint group's measured joint state: one value per joint in the first
/// ten members, consecutive (x, y, z) triples per contact in the last two.
struct BasicJointData {
  std::vector<float> link_position;       ///< link-side joint positions
  std::vector<float> motor_position;      ///< motor-side joint positions
  std::vector<float> link_velocity;       ///< link-side joint velocities
  std::vector<float> motor_velocity;      ///< motor-side joint velocities
  std::vector<float> torque;              ///< measured joint torques
  std::vector<float> torque_dot;          ///< time derivatives of the joint torques
  std::vector<float> torque_ext;          ///< estimated external joint torques
  std::vector<float> torque_interact;     ///< interaction joint torques
  std::vector<float> torque_des;          ///< desired joint torques
  std::vector<float> temperature;         ///< joint temperatures
  std::vector<float> link_contact_force;  ///< contact forces, one triple per contact
  std::vector<float> link_contact_pos;    ///< contact positions, one triple per contact
};

/// Registers the type object of BasicJointData and fills `type_ids`.
void register_BasicJointData_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids);

}  // namespace msg
}  // namespace talvor_qbx_msgs

namespace talvor {
namespace typesupport {

template <>
struct MessageTraits<talvor_qbx_msgs::msg::BasicJointData> {
  static constexpr const char* type_name = "talvor_qbx_msgs::msg::dds_::BasicJointData_";
  static void register_type(TypeIdentifierPair& ids) {
    talvor_qbx_msgs::msg::register_BasicJointData_type_identifier(ids);
  }
  template <class Visitor, class... Sample>
  static void for_each_member(Visitor&& visit, Sample&... sample) {
    visit("link_position", sample.link_position...);
    visit("motor_position", sample.motor_position...);
    visit("link_velocity", sample.link_velocity...);
    visit("motor_velocity", sample.motor_velocity...);
    visit("torque", sample.torque...);
    visit("torque_dot", sample.torque_dot...);
    visit("torque_ext", sample.torque_ext...);
    visit("torque_interact", sample.torque_interact...);
    visit("torque_des", sample.torque_des...);
    visit("temperature", sample.temperature...);
    visit("link_contact_force", sample.link_contact_force...);
    visit("link_contact_pos", sample.link_contact_pos...);
  }
};

}  // namespace typesupport
}  // namespace talvor

namespace talvor_qbx_msgs {
namespace msg {

/// Type support of BasicJointData, "talvor_qbx_msgs::msg::dds_::BasicJointData_".
class BasicJointDataPubSubType : public talvor::typesupport::MessageTypeSupport<BasicJointData> {};

}  // namespace msg
}  // namespace talvor_qbx_msgs
