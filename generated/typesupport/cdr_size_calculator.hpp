#pragma once
// Serialized size of message samples without writing them: the exact number
// of bytes that CdrStream writes for the same sample and version. It refuses
// what the stream refuses (a string member with an embedded NUL, a container
// over its bound) with the same exceptions.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "generated/typesupport/cdr_encoding.hpp"
#include "generated/typesupport/cdr_stream.hpp"
#include "generated/typesupport/message_traits.hpp"

namespace talvor {
namespace typesupport {

/// Size calculator for one CDR version.
class CdrSizeCalculator {
 public:
  /// Calculator for `version`.
  explicit CdrSizeCalculator(CdrVersion version) noexcept : version_(version) {}

  /// Bytes written for `value` (gap included) at position `current_alignment`,
  /// counted from the body's start; advances `current_alignment` past them.
  /// Takes the member kinds of CdrStream::serialize.
  template <class T>
  std::size_t calculate_serialized_size(const T& value, std::size_t& current_alignment) {
    const std::size_t start = current_alignment;
    add(value, current_alignment);
    return current_alignment - start;
  }

 private:
  template <class T>
  void add(const T& value, std::size_t& position) {
    if constexpr (kIsPrimitive<T>) {
      add_primitive(sizeof(T), 1, position);
    } else if constexpr (kIsString<T>) {
      const std::size_t length = detail::checked_length(value);
      detail::check_count(length + 1, kUnbounded);
      position += padding(position, 4) + 4 + length + 1;
    } else if constexpr (IsStdArray<T>::value) {
      add_primitive(sizeof(typename T::value_type), value.size(), position);
    } else if constexpr (IsVector<T>::value) {
      add_sequence(value, kUnbounded, position);
    } else if constexpr (IsBounded<T>::value) {
      add_sequence(value.value, IsBounded<T>::bound, position);
    } else if constexpr (IsAliased<T>::value) {
      add(value.value, position);
    } else {
      static_assert(kIsMessage<T>, "no CDR encoding for this type");
      eprosima::fastcdr::calculate_serialized_size(*this, value, position);
    }
  }

  /// `count` primitives of `size` bytes, the first aligned (nothing for none).
  void add_primitive(std::size_t size, std::size_t count, std::size_t& position) const noexcept {
    if (count != 0) {
      position += padding(position, alignment_of(version_, size)) + size * count;
    }
  }

  template <class Sequence>
  void add_sequence(const Sequence& sequence, std::size_t bound, std::size_t& position) {
    using Element = typename Sequence::value_type;
    detail::check_count(sequence.size(), bound);
    if (kNeedsDheader<Element> && version_ == CdrVersion::XCDR2) {
      add_primitive(4, 1, position);
    }
    add_primitive(4, 1, position);
    if constexpr (kIsPrimitive<Element>) {
      add_primitive(sizeof(Element), sequence.size(), position);
    } else {
      for (const Element& element : sequence) {
        add(element, position);
      }
    }
  }

  CdrVersion version_;
};

}  // namespace typesupport
}  // namespace talvor

namespace eprosima {
namespace fastcdr {

template <class T>
std::size_t calculate_serialized_size(talvor::typesupport::CdrSizeCalculator& calculator, const T& sample,
                                      std::size_t& current_alignment) {
  static_assert(talvor::typesupport::kIsMessage<T>, "not a message structure");
  const std::size_t start = current_alignment;
  talvor::typesupport::MessageTraits<T>::for_each_member(
      [&](const char*, const auto& member) { calculator.calculate_serialized_size(member, current_alignment); },
      sample);
  return current_alignment - start;
}

}  // namespace fastcdr
}  // namespace eprosima
