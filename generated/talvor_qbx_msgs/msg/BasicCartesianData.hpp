#pragma once
// talvor_qbx_msgs BasicCartesianData: the Cartesian record of one joint group
// in the controller's state stream, and the two array typedefs of its members.

#include <array>

#include "generated/typesupport/message_type_support.hpp"

namespace talvor_qbx_msgs {
namespace msg {

using talvor::typesupport::operator==;
using talvor::typesupport::operator!=;

/// IDL typedef: a pose [x, y, z, qw, qx, qy, qz].
using float_BasicCartesianData__7 = std::array<float, 7>;
/// IDL typedef: a twist or wrench (linear part, then angular part).
using float_BasicCartesianData__6 = std::array<float, 6>;

/// One joint group's measured Cartesian state; 38 floats without gaps.
struct BasicCartesianData {
  float_BasicCartesianData__7 flange_pose{};           ///< flange pose in the world frame
  float_BasicCartesianData__7 tcp_pose{};              ///< TCP pose in the world frame
  float_BasicCartesianData__6 tcp_twist{};             ///< TCP twist
  float_BasicCartesianData__6 tcp_wrench_local{};      ///< estimated TCP wrench in the TCP frame
  float_BasicCartesianData__6 raw_tcp_wrench_local{};  ///< raw TCP wrench in the TCP frame
  float_BasicCartesianData__6 raw_ft_sensor{};         ///< raw force-torque sensor reading
};

/// Registers the alias type float_BasicCartesianData__7 and fills `type_ids`.
void register_float_BasicCartesianData__7_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids);
/// Registers the alias type float_BasicCartesianData__6 and fills `type_ids`.
void register_float_BasicCartesianData__6_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids);
/// Registers the type object of BasicCartesianData (and its alias types) and fills `type_ids`.
void register_BasicCartesianData_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids);

/// How the typedefs name and register themselves (see talvor::typesupport::Aliased).
namespace typedefs {
struct float_BasicCartesianData__7 {
  static constexpr const char* scoped_name = "talvor_qbx_msgs::msg::float_BasicCartesianData__7";
  static void register_type(talvor::typesupport::TypeIdentifierPair& ids) {
    register_float_BasicCartesianData__7_type_identifier(ids);
  }
};
struct float_BasicCartesianData__6 {
  static constexpr const char* scoped_name = "talvor_qbx_msgs::msg::float_BasicCartesianData__6";
  static void register_type(talvor::typesupport::TypeIdentifierPair& ids) {
    register_float_BasicCartesianData__6_type_identifier(ids);
  }
};
}  // namespace typedefs

}  // namespace msg
}  // namespace talvor_qbx_msgs

namespace talvor {
namespace typesupport {

template <>
struct MessageTraits<talvor_qbx_msgs::msg::BasicCartesianData> {
  static constexpr const char* type_name = "talvor_qbx_msgs::msg::dds_::BasicCartesianData_";
  static void register_type(TypeIdentifierPair& ids) {
    talvor_qbx_msgs::msg::register_BasicCartesianData_type_identifier(ids);
  }
  template <class Visitor, class... Sample>
  static void for_each_member(Visitor&& visit, Sample&... sample) {
    using Pose = talvor_qbx_msgs::msg::typedefs::float_BasicCartesianData__7;
    using Vector6 = talvor_qbx_msgs::msg::typedefs::float_BasicCartesianData__6;
    visit("flange_pose", aliased<Pose>(sample.flange_pose)...);
    visit("tcp_pose", aliased<Pose>(sample.tcp_pose)...);
    visit("tcp_twist", aliased<Vector6>(sample.tcp_twist)...);
    visit("tcp_wrench_local", aliased<Vector6>(sample.tcp_wrench_local)...);
    visit("raw_tcp_wrench_local", aliased<Vector6>(sample.raw_tcp_wrench_local)...);
    visit("raw_ft_sensor", aliased<Vector6>(sample.raw_ft_sensor)...);
  }
};

}  // namespace typesupport
}  // namespace talvor

namespace talvor_qbx_msgs {
namespace msg {

/// Type support of BasicCartesianData, "talvor_qbx_msgs::msg::dds_::BasicCartesianData_".
class BasicCartesianDataPubSubType : public talvor::typesupport::MessageTypeSupport<BasicCartesianData> {};

}  // namespace msg
}  // namespace talvor_qbx_msgs
