#pragma once
// The one header a message type includes: its type-support base
// MessageTypeSupport<T>, built from the type's MessageTraits, and everything
// the message headers use (stream, size calculator, registration).
//
//   class MotionCommandsPubSubType : public MessageTypeSupport<MotionCommands> {};

#include <cstddef>
#include <new>

#include "generated/typesupport/cdr_size_calculator.hpp"
#include "generated/typesupport/cdr_stream.hpp"
#include "generated/typesupport/message_traits.hpp"
#include "generated/typesupport/topic_type_support.hpp"
#include "generated/typesupport/type_properties.hpp"
#include "generated/typesupport/type_registration.hpp"

namespace talvor {
namespace typesupport {

/// Type support of message structure T; every constant follows from its MessageTraits.
template <class T>
class MessageTypeSupport : public TopicTypeSupport {
 protected:
  MessageTypeSupport()
      : TopicTypeSupport({MessageTraits<T>::type_name, typesupport::max_serialized_type_size<T>(), is_bounded_type<T>(),
                          is_plain_type<T>(CdrVersion::XCDR1), is_plain_type<T>(CdrVersion::XCDR2)}) {}

 private:
  void write_sample(CdrStream& cdr, const void* data) const final {
    eprosima::fastcdr::serialize(cdr, *static_cast<const T*>(data));
  }
  void read_sample(CdrStream& cdr, void* data) const final {
    eprosima::fastcdr::deserialize(cdr, *static_cast<T*>(data));
  }
  std::size_t sample_size(CdrSizeCalculator& calculator, const void* data) const final {
    std::size_t current_alignment = 0;
    return eprosima::fastcdr::calculate_serialized_size(calculator, *static_cast<const T*>(data), current_alignment);
  }
  void* new_sample() const final { return new T(); }
  void free_sample(void* data) const final { delete static_cast<T*>(data); }
  void construct_default(void* memory) const final { new (memory) T(); }
  void register_identifiers(TypeIdentifierPair& ids) const final { MessageTraits<T>::register_type(ids); }
};

}  // namespace typesupport
}  // namespace talvor
