#pragma once
// Figures of a message type that follow from its member list alone: the
// maximum serialized size, whether it is bounded or plain, and the fewest
// bytes one value can take on the wire.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "generated/typesupport/cdr_encoding.hpp"
#include "generated/typesupport/message_traits.hpp"

namespace talvor {
namespace typesupport {

namespace detail {

template <class M>
using MemberValue = std::remove_cv_t<std::remove_reference_t<M>>;

/// Calls `f(member)` for every member of a default sample of message T (for the member types).
template <class T, class F>
void for_each_member_type(F&& f) {
  T sample{};
  MessageTraits<T>::for_each_member([&f](const char*, auto&& member) { f(member); }, sample);
}

/// Fewest bytes a value of M takes in either version, gaps not counted.
template <class M>
std::size_t min_size_of() {
  using V = MemberValue<M>;
  if constexpr (kIsPrimitive<V>) {
    return sizeof(V);
  } else if constexpr (kIsString<V> || IsVector<V>::value || IsBounded<V>::value) {
    return 4;  // a length or count
  } else if constexpr (IsStdArray<V>::value) {
    return sizeof(typename V::value_type) * std::tuple_size<V>::value;
  } else if constexpr (IsAliased<V>::value) {
    return min_size_of<decltype(std::declval<V>().value)>();
  } else {
    static_assert(kIsMessage<V>, "no CDR encoding for this type");
    std::size_t size = 0;
    for_each_member_type<V>([&size](auto&& member) { size += min_size_of<decltype(member)>(); });
    return size;
  }
}

template <class M>
void add_max_size(std::size_t& position, CdrVersion version);

/// Adds a sequence of `count` elements of E (its largest form) at `position`.
template <class E>
void add_max_sequence(std::size_t& position, CdrVersion version, std::size_t count) {
  if (kNeedsDheader<E> && version == CdrVersion::XCDR2) {
    position += padding(position, 4) + 4;
  }
  position += padding(position, 4) + 4;
  if (count == 0) {
    return;
  }
  if constexpr (kIsPrimitive<E>) {
    position += padding(position, alignment_of(version, sizeof(E))) + count * sizeof(E);
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      add_max_size<E>(position, version);
    }
  }
}

/// Adds the largest counted encoding of M at `position`: unbounded sequences
/// empty, unbounded strings at 255 characters, bounded members at their bounds.
template <class M>
void add_max_size(std::size_t& position, CdrVersion version) {
  using V = MemberValue<M>;
  if constexpr (kIsPrimitive<V>) {
    position += padding(position, alignment_of(version, sizeof(V))) + sizeof(V);
  } else if constexpr (std::is_same_v<V, std::string>) {
    position += padding(position, 4) + 4 + 255 + 1;
  } else if constexpr (IsFixedString<V>::value) {
    position += padding(position, 4) + 4 + V::max_size + 1;
  } else if constexpr (IsStdArray<V>::value) {
    using E = typename V::value_type;
    position += padding(position, alignment_of(version, sizeof(E))) + sizeof(E) * std::tuple_size<V>::value;
  } else if constexpr (IsVector<V>::value) {
    add_max_sequence<typename V::value_type>(position, version, 0);
  } else if constexpr (IsBounded<V>::value) {
    using S = MemberValue<decltype(std::declval<V>().value)>;
    add_max_sequence<typename S::value_type>(position, version, IsBounded<V>::bound);
  } else if constexpr (IsAliased<V>::value) {
    add_max_size<decltype(std::declval<V>().value)>(position, version);
  } else {
    static_assert(kIsMessage<V>, "no CDR encoding for this type");
    for_each_member_type<V>([&](auto&& member) { add_max_size<decltype(member)>(position, version); });
  }
}

/// True when every value of M encodes to the same number of bytes.
template <class M>
bool has_fixed_size() {
  using V = MemberValue<M>;
  if constexpr (kIsPrimitive<V> || IsStdArray<V>::value) {
    return true;
  } else if constexpr (kIsString<V> || IsVector<V>::value || IsBounded<V>::value) {
    return false;
  } else if constexpr (IsAliased<V>::value) {
    return has_fixed_size<decltype(std::declval<V>().value)>();
  } else {
    static_assert(kIsMessage<V>, "no CDR encoding for this type");
    bool fixed = true;
    for_each_member_type<V>([&fixed](auto&& member) { fixed = fixed && has_fixed_size<decltype(member)>(); });
    return fixed;
  }
}

/// Walks a fixed-size value: clears `plain` when a primitive does not lie at
/// the offset from `base` that the encoding gives it.
template <class M>
void match_layout(const M& member, const char* base, std::size_t& position, CdrVersion version, bool& plain) {
  using V = MemberValue<M>;
  const auto offset = static_cast<std::size_t>(reinterpret_cast<const char*>(&member) - base);
  if constexpr (kIsPrimitive<V>) {
    position += padding(position, alignment_of(version, sizeof(V)));
    plain = plain && offset == position;
    position += sizeof(V);
  } else if constexpr (IsStdArray<V>::value) {
    using E = typename V::value_type;
    position += padding(position, alignment_of(version, sizeof(E)));
    plain = plain && offset == position;
    position += sizeof(E) * std::tuple_size<V>::value;
  } else if constexpr (IsAliased<V>::value) {
    match_layout(member.value, base, position, version, plain);
  } else if constexpr (kIsMessage<V>) {
    MessageTraits<V>::for_each_member(
        [&](const char*, const auto& nested) { match_layout(nested, base, position, version, plain); }, member);
  } else {
    plain = false;
  }
}

}  // namespace detail

/// Fewest bytes one value of T takes on the wire (at least 1).
template <class T>
std::size_t min_encoded_size() {
  static const std::size_t size = std::max<std::size_t>(1, detail::min_size_of<T>());
  return size;
}

/// The type's maximum serialized size: the larger of its largest counted
/// XCDR1 and XCDR2 bodies, raised to a multiple of 4, plus the 4-byte
/// encapsulation header.
template <class T>
std::uint32_t max_serialized_type_size() {
  std::size_t xcdr1 = 0;
  std::size_t xcdr2 = 0;
  detail::add_max_size<T>(xcdr1, CdrVersion::XCDR1);
  detail::add_max_size<T>(xcdr2, CdrVersion::XCDR2);
  const std::size_t body = std::max(xcdr1, xcdr2);
  return static_cast<std::uint32_t>(body + padding(body, 4) + kEncapsulationSize);
}

/// True when every member, nested ones included, has a fixed encoded size.
template <class T>
bool is_bounded_type() {
  return detail::has_fixed_size<T>();
}

/// True when a sample's memory image is its encoded body under `version`.
template <class T>
bool is_plain_type(CdrVersion version) {
  if (!is_bounded_type<T>()) {
    return false;
  }
  const T sample{};
  std::size_t position = 0;
  bool plain = true;
  detail::match_layout(sample, reinterpret_cast<const char*>(&sample), position, version, plain);
  return plain;
}

}  // namespace typesupport
}  // namespace talvor
