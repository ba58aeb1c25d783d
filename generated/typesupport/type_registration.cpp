/*
 * Builds type objects for message structures and typedefs from their TypeSpec and MemberSpec
 * descriptions and registers them in TypeObjectRegistry::instance(). Each member type is resolved
 * through obtain_type: primitives must already be known, strings, sequences and arrays are built
 * under anonymous names, and nested structures and typedefs are registered through their own
 * register_type. obtain_type and obtain_collection call each other for collections of collections.
 * Every step first looks its name up, so repeated registration returns the existing identifiers.
 * Failures are written to the Fast DDS log under one category and return without filling the
 * caller's `ids`.
 */
#include "generated/typesupport/type_registration.hpp"

#include <fastdds/dds/log/Log.hpp>

namespace talvor {
namespace typesupport {

namespace {

using eprosima::fastdds::dds::Log;

constexpr const char* kLogCategory = "XTYPES_TYPE_REPRESENTATION";

void log_error(const LogSource& log, const std::string& message) {
  Log::QueueLog(message, Log::Context{log.file, log.line, log.function, kLogCategory}, Log::Kind::Error);
}

bool known(const std::string& name, TypeIdentifierPair& ids) {
  return TypeObjectRegistry::instance().get_type_identifiers(name, ids) == ReturnCode::RETCODE_OK;
}

std::string bound_text(std::uint32_t bound) { return bound == 0 ? "unbounded" : std::to_string(bound); }

/// How a collection names its element: primitives without their underscore,
/// strings by their anonymous name, structures by their scoped name with "::"
/// turned into "_".
std::string element_name(const TypeSpec& element) {
  switch (element.kind) {
    case TypeSpec::Kind::PRIMITIVE:
      // The first character is dropped, so "_float" becomes "float"; a primitive name must not be
      // empty, or substr throws.
      return std::string(element.name).substr(1);
    case TypeSpec::Kind::STRUCTURE:
    case TypeSpec::Kind::ALIAS: {
      // Structures use their scoped name, aliases the name as given; "pkg::msg::Pose" then becomes
      // "pkg_msg_Pose".
      std::string name = element.kind == TypeSpec::Kind::STRUCTURE ? scoped_name_of(element.name) : element.name;
      // Searching resumes at the replacement, and "_" cannot form a new "::", so the loop ends.
      for (std::size_t at = name.find("::"); at != std::string::npos; at = name.find("::", at)) {
        name.replace(at, 2, "_");
      }
      return name;
    }
    default:
      return anonymous_name(element);
  }
}

/// Registers an anonymous collection; a name held by a different type is
/// logged and the registry's entry taken instead.
void register_collection(const TypeObject& object, TypeIdentifierPair& ids, const LogSource& log) {
  TypeObjectRegistry& registry = TypeObjectRegistry::instance();
  // On a name clash the entry already registered is used, so the caller still receives
  // identifiers.
  if (registry.register_type_object(object, ids) == ReturnCode::RETCODE_BAD_PARAMETER) {
    log_error(log, object.name + " already registered in TypeObjectRegistry for a different type.");
    registry.get_type_identifiers(object.name, ids);
  }
}

void obtain_string(const TypeSpec& spec, TypeIdentifierPair& ids, const LogSource& log) {
  TypeObject object;
  object.kind = TypeObject::Kind::STRING;
  object.name = anonymous_name(spec);
  // The lookup uses only the name, which already encodes the bound.
  if (known(object.name, ids)) {
    return;
  }
  object.bound = spec.bound;
  // Bounds above 255 need the 32-bit form: 256 is large, while 255 and 0 (unbounded) are not.
  object.large = spec.bound > 255;
  register_collection(object, ids, log);
}

/// Identifiers of a nested structure or typedef, registering it when unknown.
void obtain_named(const TypeSpec& spec, TypeIdentifierPair& ids) {
  if (!known(spec.name, ids)) {
    spec.register_type(ids);
  }
}

// Declared ahead because obtain_type and obtain_collection each call the other for nested
// collections.
bool obtain_collection(const TypeSpec& spec, TypeIdentifierPair& ids, const LogSource& log);

/// Identifiers of the type a member or a collection element needs, registering
/// it when unknown; false when there are none: an unknown primitive (logged as
/// `unknown_primitive`) or a collection that could not be built.
bool obtain_type(const TypeSpec& spec, const std::string& unknown_primitive, TypeIdentifierPair& ids,
                 const LogSource& log) {
  switch (spec.kind) {
    case TypeSpec::Kind::PRIMITIVE:
      if (!known(spec.name, ids)) {
        log_error(log, unknown_primitive);
        return false;
      }
      return true;
    case TypeSpec::Kind::STRING:
      obtain_string(spec, ids, log);
      return true;
    case TypeSpec::Kind::STRUCTURE:
    case TypeSpec::Kind::ALIAS:
      obtain_named(spec, ids);
      return true;
    default:
      // The remaining kinds are sequences and arrays.
      return obtain_collection(spec, ids, log);
  }
}

/// Identifiers of an anonymous sequence or array, building it when unknown;
/// false (logged) when its element has none.
bool obtain_collection(const TypeSpec& spec, TypeIdentifierPair& ids, const LogSource& log) {
  TypeObject object;
  object.kind = spec.kind == TypeSpec::Kind::SEQUENCE ? TypeObject::Kind::SEQUENCE : TypeObject::Kind::ARRAY;
  object.name = anonymous_name(spec);
  if (known(object.name, ids)) {
    return true;
  }
  const std::string what = object.kind == TypeObject::Kind::SEQUENCE ? "Sequence" : "Array";
  TypeIdentifierPair element_ids;
  // The element is resolved recursively, and the log message names the collection kind.
  if (!obtain_type(*spec.element, what + " element TypeIdentifier unknown to TypeObjectRegistry.", element_ids,
                   log)) {
    return false;
  }
  bool consistent = false;
  object.element = retrieve_complete_type_identifier(element_ids, consistent);
  if (!consistent) {
    log_error(log, what + " element TypeIdentifier inconsistent.");
    return false;
  }
  object.bound = spec.bound;
  object.large = spec.bound > 255;
  // An element without a minimal identifier is fully descriptive, so the collection gets BOTH and,
  // through the registry, becomes fully descriptive too.
  object.element_equivalence = element_ids.type_identifier2.kind == TypeIdentifier::Kind::NONE
                                   ? EquivalenceKind::BOTH
                                   : EquivalenceKind::COMPLETE;
  register_collection(object, ids, log);
  return true;
}

/// Registers the structure or typedef `object` under its name and fills `ids`;
/// a name held by a different type is logged, naming it `scoped_name`.
void register_named(const TypeObject& object, const std::string& scoped_name, TypeIdentifierPair& ids,
                    const LogSource& log) {
  TypeIdentifierPair registered;
  // Registration fills a local pair, so the caller's `ids` stays untouched when the name belongs
  // to a different type.
  if (TypeObjectRegistry::instance().register_type_object(object, registered) == ReturnCode::RETCODE_BAD_PARAMETER) {
    log_error(log, scoped_name + " already registered in TypeObjectRegistry for a different type.");
    return;
  }
  ids = registered;
}

}  // namespace

std::string anonymous_name(const TypeSpec& spec) {
  switch (spec.kind) {
    case TypeSpec::Kind::STRING:
      // Bound 0 gives "anonymous_string_unbounded" and bound 32 gives "anonymous_string_32".
      return "anonymous_string_" + bound_text(spec.bound);
    case TypeSpec::Kind::SEQUENCE:
      // A sequence of _int32_t bounded at 10 is named "anonymous_sequence_int32_t_10".
      return "anonymous_sequence_" + element_name(*spec.element) + "_" + bound_text(spec.bound);
    case TypeSpec::Kind::ARRAY:
      // Arrays always print their dimension, never "unbounded".
      return "anonymous_array_" + element_name(*spec.element) + "_" + std::to_string(spec.bound);
    default:
      return spec.name;
  }
}

std::string scoped_name_of(const std::string& type_name) {
  std::string name = type_name;
  // Only the first "dds_::" is removed, and then one trailing underscore, so "a::msg::dds_::Pose_"
  // becomes "a::msg::Pose".
  if (const std::size_t at = name.find("dds_::"); at != std::string::npos) {
    name.erase(at, 6);
  }
  if (!name.empty() && name.back() == '_') {
    name.pop_back();
  }
  return name;
}

void register_structure(TypeIdentifierPair& ids, const char* type_name, const std::vector<MemberSpec>& members,
                        const LogSource& log) {
  TypeObjectRegistry& registry = TypeObjectRegistry::instance();
  // An already registered structure returns its identifiers without rebuilding its members.
  if (registry.get_type_identifiers(type_name, ids) == ReturnCode::RETCODE_OK) {
    return;
  }
  TypeObject object;
  object.kind = TypeObject::Kind::STRUCTURE;
  object.name = type_name;
  object.flags = struct_flag::IS_FINAL;
  for (std::size_t index = 0; index < members.size(); ++index) {
    const MemberSpec& member = members[index];
    TypeIdentifierPair member_ids;
    if (!obtain_type(*member.type,
                     std::string(member.name) + " Structure member TypeIdentifier unknown to TypeObjectRegistry.",
                     member_ids, log)) {
      // One unresolved member abandons the whole structure; types already registered for earlier
      // members stay in the registry.
      return;
    }
    bool consistent = false;
    TypeIdentifier type = retrieve_complete_type_identifier(member_ids, consistent);
    if (!consistent) {
      log_error(log, "Structure " + std::string(member.name) + " member TypeIdentifier inconsistent.");
      return;
    }
    // Member ids are declaration indices, so reordering members changes the type object and
    // clashes with an earlier registration under the same name.
    object.members.push_back(
        {static_cast<std::uint32_t>(index), member.name, member_flag::TRY_CONSTRUCT1, std::move(type)});
  }
  // A clash is logged under the scoped name, although the registry holds the object under the full
  // type name.
  register_named(object, scoped_name_of(type_name), ids, log);
}

void register_alias(TypeIdentifierPair& ids, const char* scoped_name, const TypeSpec& aliased, const LogSource& log) {
  TypeObjectRegistry& registry = TypeObjectRegistry::instance();
  if (registry.get_type_identifiers(scoped_name, ids) == ReturnCode::RETCODE_OK) {
    return;
  }
  TypeIdentifierPair related_ids;
  // A typedef is built only for a sequence or array, and the collection's identifier becomes the
  // aliased type.
  if (!obtain_collection(aliased, related_ids, log)) {
    return;
  }
  TypeObject object;
  object.kind = TypeObject::Kind::ALIAS;
  object.name = scoped_name;
  bool consistent = false;
  object.element = retrieve_complete_type_identifier(related_ids, consistent);
  if (!consistent) {
    log_error(log, std::string(scoped_name) + " related TypeIdentifier inconsistent.");
    return;
  }
  register_named(object, scoped_name, ids, log);
}

}  // namespace typesupport
}  // namespace talvor
