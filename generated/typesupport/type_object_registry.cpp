/*
 * Implements the registry. One mutex guards the fixed primitive table, the entries by name and the
 * registration order. Primitive names are set at construction, cannot be registered over and never
 * appear in registered_names. Registering an identical object again returns its stored
 * identifiers, while a different object under a taken name is refused. instance() answers the
 * registry that the latest ScopedInstance installed, or else a function-local static created on
 * first use.
 */
#include "generated/typesupport/type_object_registry.hpp"

#include <atomic>

namespace talvor {
namespace typesupport {

namespace {

using Kind = TypeIdentifier::Kind;

/// The identifiers a newly registered object receives.
TypeIdentifierPair identifiers_of(const TypeObject& object) {
  // Strings, and collections whose element equivalence is BOTH, get one fully descriptive
  // identifier. All others get a COMPLETE and MINIMAL pair under the same name: a sequence of
  // _float becomes fully descriptive, while a sequence of structures gets a pair.
  const bool fully_descriptive =
      object.kind == TypeObject::Kind::STRING ||
      ((object.kind == TypeObject::Kind::SEQUENCE || object.kind == TypeObject::Kind::ARRAY) &&
       object.element_equivalence == EquivalenceKind::BOTH);
  if (fully_descriptive) {
    return {{Kind::FULLY_DESCRIPTIVE, object.name}, {}};
  }
  return {{Kind::COMPLETE, object.name}, {Kind::MINIMAL, object.name}};
}

TypeObjectRegistry& process_registry() {
  static TypeObjectRegistry registry;
  return registry;
}

std::atomic<TypeObjectRegistry*> current_registry{nullptr};

}  // namespace

TypeIdentifier retrieve_complete_type_identifier(const TypeIdentifierPair& pair, bool& consistent) {
  // The first identifier is tried before the second; MINIMAL and NONE identifiers are skipped.
  for (const TypeIdentifier* id : {&pair.type_identifier1, &pair.type_identifier2}) {
    if (id->kind == Kind::FULLY_DESCRIPTIVE || id->kind == Kind::COMPLETE) {
      consistent = true;
      return *id;
    }
  }
  consistent = false;
  return {};
}

TypeObjectRegistry::TypeObjectRegistry() {
  for (const char* name :
       {"_bool", "_uint8_t", "_int16_t", "_uint16_t", "_int32_t", "_uint32_t", "_uint64_t", "_float"}) {
    // Each primitive holds only a fully descriptive identifier, so collections of primitives
    // derive EquivalenceKind::BOTH.
    primitives_[name] = {{Kind::FULLY_DESCRIPTIVE, name}, {}};
  }
}

TypeObjectRegistry::~TypeObjectRegistry() = default;

ReturnCode TypeObjectRegistry::get_type_identifiers(const std::string& name, TypeIdentifierPair& ids) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Primitives are searched first; registration keeps their names out of entries_, so the two maps
  // never share a name.
  if (const auto primitive = primitives_.find(name); primitive != primitives_.end()) {
    ids = primitive->second;
    return ReturnCode::RETCODE_OK;
  }
  if (const auto entry = entries_.find(name); entry != entries_.end()) {
    ids = entry->second.ids;
    return ReturnCode::RETCODE_OK;
  }
  return ReturnCode::RETCODE_NO_DATA;
}

ReturnCode TypeObjectRegistry::register_type_object(const TypeObject& object, TypeIdentifierPair& ids) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (primitives_.count(object.name) != 0) {
    return ReturnCode::RETCODE_BAD_PARAMETER;
  }
  // An existing entry is kept as it is, and only a first insertion extends order_, so a repeated
  // identical registration is listed once.
  const auto [entry, inserted] = entries_.try_emplace(object.name, Entry{object, identifiers_of(object)});
  if (inserted) {
    order_.push_back(object.name);
  } else if (entry->second.object != object) {
    return ReturnCode::RETCODE_BAD_PARAMETER;
  }
  ids = entry->second.ids;
  return ReturnCode::RETCODE_OK;
}

bool TypeObjectRegistry::get_type_object(const std::string& name, TypeObject& object) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto entry = entries_.find(name);
  if (entry == entries_.end()) {
    return false;
  }
  object = entry->second.object;
  return true;
}

std::vector<std::string> TypeObjectRegistry::registered_names() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return order_;
}

TypeObjectRegistry& TypeObjectRegistry::instance() {
  // The acquire pairs with the release and acq_rel stores in ScopedInstance, so a registry
  // installed by another thread is seen fully built.
  TypeObjectRegistry* registry = current_registry.load(std::memory_order_acquire);
  return registry != nullptr ? *registry : process_registry();
}

TypeObjectRegistry::ScopedInstance::ScopedInstance(TypeObjectRegistry& registry)
    : previous_(current_registry.exchange(&registry, std::memory_order_acq_rel)) {}

TypeObjectRegistry::ScopedInstance::~ScopedInstance() {
  current_registry.store(previous_, std::memory_order_release);
}

}  // namespace typesupport
}  // namespace talvor
