#pragma once
// Registration of the type objects of message structures and IDL typedefs in
// the process-wide TypeObjectRegistry.
//
// A structure is registered once, under its DDS type name, after the types its
// members need (nested structures, typedefs, anonymous strings, sequences and
// arrays), depth first in member order; a later call only looks its name up.
// Problems are not thrown: they are logged as errors of the Fast DDS log under
// the category "XTYPES_TYPE_REPRESENTATION", and the caller's identifier pair
// stays unfilled.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "generated/typesupport/message_traits.hpp"
#include "generated/typesupport/type_object_registry.hpp"

namespace talvor {
namespace typesupport {

/// Where a registration function logs from: its source, line and name.
struct LogSource {
  const char* file;      ///< static text, e.g. "build/generated/pkg/msg/TypeTypeObjectSupport"
  const char* function;  ///< static text, e.g. "register_Type_type_identifier"
  int line;              ///< line number
};

/// The type of a member as the registration sees it.
struct TypeSpec {
  enum class Kind : std::uint8_t { PRIMITIVE, STRING, SEQUENCE, ARRAY, STRUCTURE, ALIAS };

  Kind kind;
  const char* name;          ///< PRIMITIVE: its registry name; STRUCTURE: DDS type name; ALIAS: scoped name
  std::uint32_t bound;       ///< STRING, SEQUENCE: bound, 0 when unbounded; ARRAY: dimension
  const TypeSpec* element;   ///< SEQUENCE, ARRAY: element type; ALIAS: the aliased array
  void (*register_type)(TypeIdentifierPair&);  ///< STRUCTURE, ALIAS: its registration function
};

/// TypeSpec of a member-list entry of type M (`value`).
template <class M, class = void>
struct SpecOf;

#define TALVOR_PRIMITIVE_SPEC(type, registry_name)                                              \
  template <>                                                                                   \
  struct SpecOf<type> {                                                                         \
    static constexpr TypeSpec value{TypeSpec::Kind::PRIMITIVE, registry_name, 0, nullptr, nullptr}; \
  }
// The primitives that message members use.
TALVOR_PRIMITIVE_SPEC(bool, "_bool");
TALVOR_PRIMITIVE_SPEC(std::uint8_t, "_uint8_t");
TALVOR_PRIMITIVE_SPEC(std::int16_t, "_int16_t");
TALVOR_PRIMITIVE_SPEC(std::uint16_t, "_uint16_t");
TALVOR_PRIMITIVE_SPEC(std::int32_t, "_int32_t");
TALVOR_PRIMITIVE_SPEC(std::uint32_t, "_uint32_t");
TALVOR_PRIMITIVE_SPEC(std::uint64_t, "_uint64_t");
TALVOR_PRIMITIVE_SPEC(float, "_float");
#undef TALVOR_PRIMITIVE_SPEC

template <>
struct SpecOf<std::string> {
  static constexpr TypeSpec value{TypeSpec::Kind::STRING, nullptr, 0, nullptr, nullptr};
};
template <std::size_t N>
struct SpecOf<eprosima::fastrtps::fixed_string<N>> {
  static constexpr TypeSpec value{TypeSpec::Kind::STRING, nullptr, static_cast<std::uint32_t>(N), nullptr, nullptr};
};
template <class E, std::size_t N>
struct SpecOf<std::array<E, N>> {
  static constexpr TypeSpec value{TypeSpec::Kind::ARRAY, nullptr, static_cast<std::uint32_t>(N),
                                  &SpecOf<E>::value, nullptr};
};
template <class E, class A>
struct SpecOf<std::vector<E, A>> {
  static constexpr TypeSpec value{TypeSpec::Kind::SEQUENCE, nullptr, 0, &SpecOf<E>::value, nullptr};
};
template <class S, std::size_t B>
struct SpecOf<Bounded<S, B>> {
  static constexpr TypeSpec value{TypeSpec::Kind::SEQUENCE, nullptr, static_cast<std::uint32_t>(B),
                                  &SpecOf<typename std::remove_cv_t<S>::value_type>::value, nullptr};
};
template <class D, class A>
struct SpecOf<Aliased<D, A>> {
  static constexpr TypeSpec value{TypeSpec::Kind::ALIAS, D::scoped_name, 0, &SpecOf<std::remove_cv_t<A>>::value,
                                  &D::register_type};
};
template <class T>
struct SpecOf<T, std::enable_if_t<kIsMessage<T>>> {
  static constexpr TypeSpec value{TypeSpec::Kind::STRUCTURE, MessageTraits<T>::type_name, 0, nullptr,
                                  &MessageTraits<T>::register_type};
};

/// One member of a structure: its IDL name and type.
struct MemberSpec {
  const char* name;
  const TypeSpec* type;
};

/// Registers the structure `type_name` with `members` (declaration order) and
/// fills `ids` with its identifiers; see the top of this file.
void register_structure(TypeIdentifierPair& ids, const char* type_name, const std::vector<MemberSpec>& members,
                        const LogSource& log);

/// Registers message structure T (its MessageTraits) and fills `ids`.
template <class T>
void register_structure(TypeIdentifierPair& ids, const LogSource& log) {
  std::vector<MemberSpec> members;
  T sample{};
  MessageTraits<T>::for_each_member(
      [&members](const char* name, auto&& member) {
        using M = std::remove_cv_t<std::remove_reference_t<decltype(member)>>;
        members.push_back({name, &SpecOf<std::remove_cv_t<M>>::value});
      },
      sample);
  register_structure(ids, MessageTraits<T>::type_name, members, log);
}

/// Registers the typedef `scoped_name` of the array `aliased` and fills `ids`.
void register_alias(TypeIdentifierPair& ids, const char* scoped_name, const TypeSpec& aliased, const LogSource& log);

/// Registers the typedef `Typedef` (see Aliased) of the array type `Array` and fills `ids`.
template <class Typedef, class Array>
void register_alias(TypeIdentifierPair& ids, const LogSource& log) {
  register_alias(ids, Typedef::scoped_name, SpecOf<Array>::value, log);
}

/// Registry name of an anonymous string, sequence or array: "anonymous_string_10000",
/// "anonymous_sequence_float_unbounded", "anonymous_array_bool_24", ...
std::string anonymous_name(const TypeSpec& spec);

/// Scoped IDL name of a DDS type name: "pkg::msg::dds_::Type_" gives "pkg::msg::Type".
std::string scoped_name_of(const std::string& type_name);

}  // namespace typesupport
}  // namespace talvor
