#pragma once
// What the publisher and the subscriber share: the message type behind a
// type-support class, the topic name on the wire and the registration of the
// type with a participant.

#include <stdexcept>
#include <string>
#include <utility>

#include "generated/typesupport/message_type_support.hpp"
#include "middleware/fastdds_compat.hpp"

namespace talvor {
namespace middleware {

namespace detail {
template <class Message>
Message MessageOfSupport(const typesupport::MessageTypeSupport<Message>*);
}  // namespace detail

/// The message type that type-support class `TypeSupportClass` carries.
template <class TypeSupportClass>
using MessageOf = decltype(detail::MessageOfSupport(std::declval<const TypeSupportClass*>()));

/// The topic on the wire for an endpoint name: "rt/" + `name`.
inline std::string WireTopicName(const std::string& name) { return "rt/" + name; }

/// A new instance of `TypeSupportClass`, registered with `participant` under
/// its type name (a name already registered by an equal type support is
/// accepted; the result is not checked) after its type object. Throws
/// std::invalid_argument for a null participant.
template <class TypeSupportClass>
TypeSupport RegisterTopicType(DomainParticipant* participant) {
  if (participant == nullptr) {
    throw std::invalid_argument("Input param <participant> is nullptr");
  }
  auto* instance = new TypeSupportClass();
  TypeSupport type_support(instance);
  // This middleware release does not register type objects itself.
  instance->register_type_object_representation();
  type_support.register_type(participant);
  return type_support;
}

}  // namespace middleware
}  // namespace talvor
