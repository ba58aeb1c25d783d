#pragma once
// builtin_interfaces Time: the standard time stamp, whole seconds and the
// nanoseconds within the second. Carried as the server time of the stream data.

#include <cstdint>

#include "generated/typesupport/message_type_support.hpp"

namespace builtin_interfaces {
namespace msg {

using talvor::typesupport::operator==;
using talvor::typesupport::operator!=;

/// A point in time.
struct Time {
  std::int32_t sec{0};       ///< seconds
  std::uint32_t nanosec{0};  ///< nanoseconds within the second
};

/// Registers the type object of Time and fills `type_ids`.
void register_Time_type_identifier(talvor::typesupport::TypeIdentifierPair& type_ids);

}  // namespace msg
}  // namespace builtin_interfaces

namespace talvor {
namespace typesupport {

template <>
struct MessageTraits<builtin_interfaces::msg::Time> {
  static constexpr const char* type_name = "builtin_interfaces::msg::dds_::Time_";
  static void register_type(TypeIdentifierPair& ids) { builtin_interfaces::msg::register_Time_type_identifier(ids); }
  template <class Visitor, class... Sample>
  static void for_each_member(Visitor&& visit, Sample&... sample) {
    visit("sec", sample.sec...);
    visit("nanosec", sample.nanosec...);
  }
};

}  // namespace typesupport
}  // namespace talvor

namespace builtin_interfaces {
namespace msg {

/// Type support of Time, "builtin_interfaces::msg::dds_::Time_".
class TimePubSubType : public talvor::typesupport::MessageTypeSupport<Time> {};

}  // namespace msg
}  // namespace builtin_interfaces
