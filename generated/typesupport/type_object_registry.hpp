#pragma once
// The process-wide registry of type objects: what each message type, and each
// anonymous string, sequence and array its members use, declares about itself
// (names, member ids and flags, bounds, element types). Entries are kept by
// name in the order of registration and never removed. The registry stays off
// the wire; discovery matches peers by type name.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fastrtps/types/TypesBase.h>

namespace talvor {
namespace typesupport {

/// Result codes of the registry (RETCODE_OK 0, RETCODE_BAD_PARAMETER 3, RETCODE_NO_DATA 11).
using ReturnCode = eprosima::fastrtps::types::ReturnCode_t;

/// Equivalence kinds of collection headers.
enum class EquivalenceKind : std::uint8_t { NONE = 0x00, COMPLETE = 0xF2, BOTH = 0xF3 };

/// One identifier of a type in the registry.
struct TypeIdentifier {
  /// FULLY_DESCRIPTIVE: primitives, strings and collections of them, described
  /// by the identifier alone; COMPLETE and MINIMAL: the two identifiers of a
  /// type that has a type object of its own; NONE: no identifier.
  enum class Kind : std::uint8_t { NONE, FULLY_DESCRIPTIVE, COMPLETE, MINIMAL };

  Kind kind{Kind::NONE};  ///< what the identifier designates
  std::string name;       ///< registry name of the designated type

  friend bool operator==(const TypeIdentifier& a, const TypeIdentifier& b) {
    return a.kind == b.kind && a.name == b.name;
  }
  friend bool operator!=(const TypeIdentifier& a, const TypeIdentifier& b) { return !(a == b); }
};

/// The identifiers of one type: the complete (or fully descriptive) one first,
/// the minimal one second, empty when the first describes the type fully.
struct TypeIdentifierPair {
  TypeIdentifier type_identifier1;  ///< complete or fully descriptive identifier
  TypeIdentifier type_identifier2;  ///< minimal identifier, if any

  friend bool operator==(const TypeIdentifierPair& a, const TypeIdentifierPair& b) {
    return a.type_identifier1 == b.type_identifier1 && a.type_identifier2 == b.type_identifier2;
  }
  friend bool operator!=(const TypeIdentifierPair& a, const TypeIdentifierPair& b) { return !(a == b); }
};

/// The complete identifier held by `pair`; `consistent` tells whether it has one.
TypeIdentifier retrieve_complete_type_identifier(const TypeIdentifierPair& pair, bool& consistent);

/// Flag bits of structure types (every message structure is FINAL).
namespace struct_flag {
inline constexpr std::uint16_t IS_FINAL = 1U << 0;
}  // namespace struct_flag

/// Flag bits of structure members (every member is plain: try-construct DISCARD).
namespace member_flag {
inline constexpr std::uint16_t TRY_CONSTRUCT1 = 1U << 0;  ///< alone: try-construct DISCARD
}  // namespace member_flag

/// One member of a structure's type object.
struct MemberObject {
  std::uint32_t member_id{0};  ///< declaration index
  std::string name;            ///< IDL member name
  std::uint16_t flags{0};      ///< member_flag bits
  TypeIdentifier type;         ///< complete identifier of the member's type

  friend bool operator==(const MemberObject& a, const MemberObject& b) {
    return a.member_id == b.member_id && a.name == b.name && a.flags == b.flags && a.type == b.type;
  }
};

/// What a type declares about itself.
struct TypeObject {
  enum class Kind : std::uint8_t { STRING, SEQUENCE, ARRAY, STRUCTURE, ALIAS };

  Kind kind{Kind::STRUCTURE};        ///< kind of type
  std::string name;                  ///< registry name: DDS type name, typedef's scoped name or anonymous name
  std::uint16_t flags{0};            ///< structure: struct_flag bits; alias: 0
  std::vector<MemberObject> members;  ///< structure: members in declaration order
  std::uint32_t bound{0};            ///< string, sequence: bound (0 unbounded); array: its dimension
  bool large{false};                 ///< string, sequence: 32-bit bound form (bound above 255)
  EquivalenceKind element_equivalence{EquivalenceKind::NONE};  ///< collection header's equivalence kind
  std::uint16_t element_flags{0};    ///< collection element flags
  TypeIdentifier element;            ///< collection: element type; alias: the related (aliased) type

  friend bool operator==(const TypeObject& a, const TypeObject& b) {
    return a.kind == b.kind && a.name == b.name && a.flags == b.flags && a.members == b.members &&
           a.bound == b.bound && a.large == b.large && a.element_equivalence == b.element_equivalence &&
           a.element_flags == b.element_flags && a.element == b.element;
  }
  friend bool operator!=(const TypeObject& a, const TypeObject& b) { return !(a == b); }
};

/// Registry of type objects by name. Thread-safe.
class TypeObjectRegistry {
 public:
  /// A registry that knows the primitives the messages use ("_bool", "_float",
  /// "_uint8_t", ...) and nothing else.
  TypeObjectRegistry();
  virtual ~TypeObjectRegistry();

  TypeObjectRegistry(const TypeObjectRegistry&) = delete;
  TypeObjectRegistry& operator=(const TypeObjectRegistry&) = delete;

  /// Fills `ids` with the identifiers registered under `name`: RETCODE_OK, or
  /// RETCODE_NO_DATA (and `ids` untouched) when the name is unknown.
  virtual ReturnCode get_type_identifiers(const std::string& name, TypeIdentifierPair& ids) const;

  /// Registers `object` under its name and fills `ids` with its identifiers:
  /// RETCODE_OK when the name was free or already held an identical object;
  /// RETCODE_BAD_PARAMETER (and `ids` untouched) when it holds a different type.
  virtual ReturnCode register_type_object(const TypeObject& object, TypeIdentifierPair& ids);

  /// Copies the type object registered under `name` into `object`; false when there is none.
  bool get_type_object(const std::string& name, TypeObject& object) const;

  /// Names registered so far, in registration order (primitives are not registered).
  std::vector<std::string> registered_names() const;

  /// The process-wide registry that the register_{Type}_type_identifier functions use.
  static TypeObjectRegistry& instance();

  /// Makes another registry the process-wide one for its own lifetime (for
  /// tests and tools that need a registry of their own); not to be used while
  /// other threads register types.
  class ScopedInstance {
   public:
    explicit ScopedInstance(TypeObjectRegistry& registry);
    ~ScopedInstance();
    ScopedInstance(const ScopedInstance&) = delete;
    ScopedInstance& operator=(const ScopedInstance&) = delete;

   private:
    TypeObjectRegistry* previous_;
  };

 private:
  struct Entry {
    TypeObject object;
    TypeIdentifierPair ids;
  };

  mutable std::mutex mutex_;
  std::map<std::string, TypeIdentifierPair> primitives_;
  std::map<std::string, Entry> entries_;
  std::vector<std::string> order_;
};

}  // namespace typesupport
}  // namespace talvor
