#pragma once
// zmt_msgs ToolParams: one tool's name and dynamic parameters, carried by the
// product RPC request and reply.

#include <array>
#include <string>

#include "generated/typesupport/message_type_support.hpp"

namespace zmt_msgs {
namespace msg {

using talvor::typesupport::operator==;
using talvor::typesupport::operator!=;

/// A tool's name and parameters.
struct ToolParams {
  std::string name;                     ///< tool name
  float mass{0.0F};                     ///< mass
  std::array<float, 3> CoM{};           ///< centre of mass
  std::array<float, 6> inertia{};       ///< Ixx, Iyy, Izz, Ixy, Ixz, Iyz
  std::array<float, 7> tcp_location{};  ///< TCP pose [x, y, z, qw, qx, qy, qz]
};

/// Registers the type object of ToolParams and fills `type_ids`.
void register_ToolParams_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids);

}  // namespace msg
}  // namespace zmt_msgs

namespace talvor {
namespace typesupport {

template <>
struct MessageTraits<zmt_msgs::msg::ToolParams> {
  static constexpr const char* type_name = "zmt_msgs::msg::dds_::ToolParams_";
  static void register_type(TypeIdentifierPair& ids) { zmt_msgs::msg::register_ToolParams_type_identifier(ids); }
  template <class Visitor, class... Sample>
  static void for_each_member(Visitor&& visit, Sample&... sample) {
    visit("name", sample.name...);
    visit("mass", sample.mass...);
    visit("CoM", sample.CoM...);
    visit("inertia", sample.inertia...);
    visit("tcp_location", sample.tcp_location...);
  }
};

}  // namespace typesupport
}  // namespace talvor

namespace zmt_msgs {
namespace msg {

/// Type support of ToolParams, "zmt_msgs::msg::dds_::ToolParams_".
class ToolParamsPubSubType : public talvor::typesupport::MessageTypeSupport<ToolParams> {};

}  // namespace msg
}  // namespace zmt_msgs
