#pragma once
// How a message structure describes itself to the type support, and the kinds
// of members the encoding knows.
//
// Every message structure T specialises MessageTraits<T>:
//
//   template <> struct MessageTraits<pkg::msg::T> {
//     static constexpr const char* type_name = "pkg::msg::dds_::T_";   // DDS type name
//     static void register_type(TypeIdentifierPair& ids);               // its register_T_type_identifier
//     template <class Visitor, class... Sample>
//     static void for_each_member(Visitor&& visit, Sample&... sample) {
//       visit("first", sample.first...);                                // declaration order
//       visit("raw", bounded<1000000>(sample.raw)...);                  // bounded sequence
//       visit("flags", aliased<FlagsTypedef>(sample.flags)...);         // member typed by an IDL typedef
//     }
//   };
//
// That one member list drives encoding, decoding, sizes, the type-support
// answers, equality and the type-object registration.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include <fastrtps/utils/fixed_size_string.hpp>

namespace talvor {
namespace typesupport {

struct TypeIdentifierPair;

/// Description of a message structure; specialised per type (see above).
template <class T>
struct MessageTraits;

/// True for message structures (types with a MessageTraits specialisation).
template <class T, class = void>
struct IsMessage : std::false_type {};
template <class T>
struct IsMessage<T, std::void_t<decltype(MessageTraits<T>::type_name)>> : std::true_type {};
template <class T>
inline constexpr bool kIsMessage = IsMessage<std::remove_cv_t<T>>::value;

/// A sequence member whose IDL type declares at most `Bound` elements.
template <class Sequence, std::size_t Bound>
struct Bounded {
  Sequence& value;
};
/// Marks `sequence` as bounded to `Bound` elements in a member list.
template <std::size_t Bound, class Sequence>
Bounded<Sequence, Bound> bounded(Sequence& sequence) {
  return {sequence};
}

/// A member typed by an IDL typedef of an array. `Typedef` names it:
///   static constexpr const char* scoped_name;          // "pkg::msg::name"
///   static void register_type(TypeIdentifierPair& ids); // its register_name_type_identifier
template <class Typedef, class Array>
struct Aliased {
  Array& value;
};
/// Marks `array` as typed by `Typedef` in a member list.
template <class Typedef, class Array>
Aliased<Typedef, Array> aliased(Array& array) {
  return {array};
}

// ---- member kinds ----------------------------------------------------------

/// Primitives: booleans, integers and floating-point numbers.
template <class T>
inline constexpr bool kIsPrimitive = std::is_arithmetic_v<std::remove_cv_t<T>>;

template <class T>
struct IsStdArray : std::false_type {};
template <class T, std::size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsFixedString : std::false_type {};
template <std::size_t N>
struct IsFixedString<eprosima::fastrtps::fixed_string<N>> : std::true_type {};

template <class T>
struct IsBounded : std::false_type {};
template <class S, std::size_t B>
struct IsBounded<Bounded<S, B>> : std::true_type {
  static constexpr std::size_t bound = B;  ///< the declared bound
};

template <class T>
struct IsAliased : std::false_type {};
template <class D, class A>
struct IsAliased<Aliased<D, A>> : std::true_type {};

template <class T>
inline constexpr bool kIsString =
    std::is_same_v<std::remove_cv_t<T>, std::string> || IsFixedString<std::remove_cv_t<T>>::value;

/// Sequences of these elements carry a DHEADER under XCDR2 (everything but primitives).
template <class Element>
inline constexpr bool kNeedsDheader = !kIsPrimitive<Element>;

/// Largest count a sequence may hold when its type declares no bound.
inline constexpr std::size_t kUnbounded = static_cast<std::size_t>(-1);

/// The value a member-list entry stands for (wrappers removed).
template <class M>
constexpr auto& unwrap(M& member) {
  if constexpr (IsBounded<std::remove_cv_t<M>>::value || IsAliased<std::remove_cv_t<M>>::value) {
    return member.value;
  } else {
    return member;
  }
}

/// Member-wise equality of two samples of a message structure.
template <class T, std::enable_if_t<kIsMessage<T>, int> = 0>
bool operator==(const T& a, const T& b) {
  bool equal = true;
  MessageTraits<T>::for_each_member(
      [&equal](const char*, const auto& x, const auto& y) { equal = equal && unwrap(x) == unwrap(y); }, a,
      b);
  return equal;
}
template <class T, std::enable_if_t<kIsMessage<T>, int> = 0>
bool operator!=(const T& a, const T& b) {
  return !(a == b);
}

}  // namespace typesupport
}  // namespace talvor
