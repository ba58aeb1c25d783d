// Registration of type objects: names, order, idempotence, what the objects
// say about members and collections, and the errors it logs.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fastdds/dds/log/Log.hpp>

#include "tests/generated/samples.hpp"
#include "tests/generated/wire_test_support.hpp"

// A message with a member typed by an array typedef, as the stream-data
// messages have.
namespace test_msgs {
namespace msg {

// Message with an eight-bool array and a 16-bit id, both zeroed by default member initializers;
// its traits below send the array through the flags__8 alias, so its type object records a
// typedef-typed member, as the stream-data messages do.
struct Flags {
  std::array<bool, 8> flags{};
  std::uint16_t id{0};
};

// These are declared ahead of flags__8 and MessageTraits so that their inline register_type bodies
// can call them; they are defined further down, once the traits specialization exists for
// register_structure to read.
void register_flags__8_type_identifier(talvor::typesupport::TypeIdentifierPair& ids);
void register_Flags_type_identifier(talvor::typesupport::TypeIdentifierPair& ids);

// Tag type for the typedef: scoped_name is the registry name the alias is stored under
// ("test_msgs::msg::flags__8"), and register_type forwards to the alias registration so the
// structure's registration can reach it through the tag.
struct flags__8 {
  static constexpr const char* scoped_name = "test_msgs::msg::flags__8";
  static void register_type(talvor::typesupport::TypeIdentifierPair& ids) { register_flags__8_type_identifier(ids); }
};

}  // namespace msg
}  // namespace test_msgs

namespace talvor {
namespace typesupport {
// Traits consumed by the generic registration and encoding code: type_name is the registry name of
// the structure, and for_each_member gives the member names and order, which fix member ids 0
// ("flags") and 1 ("id") and the order fields are encoded.
template <>
struct MessageTraits<test_msgs::msg::Flags> {
  static constexpr const char* type_name = "test_msgs::msg::dds_::Flags_";
  static void register_type(TypeIdentifierPair& ids) { test_msgs::msg::register_Flags_type_identifier(ids); }
  // The sample pack may be empty or hold several objects: with none, each call becomes
  // visit("flags") or visit("id") with just the name; with one or more, the visitor gets the
  // matching field from every sample in one call.
  template <class Visitor, class... Sample>
  static void for_each_member(Visitor&& visit, Sample&... sample) {
    // Wrapping the field in aliased<flags__8> makes the member's type the alias rather than the
    // anonymous bool array, so registering Flags enters anonymous_array_bool_8, then
    // test_msgs::msg::flags__8, then the structure; the encoding test shows the alias still writes
    // the eight bools as the plain array.
    visit("flags", aliased<test_msgs::msg::flags__8>(sample.flags)...);
    visit("id", sample.id...);
  }
};
}  // namespace typesupport
}  // namespace talvor

namespace test_msgs {
namespace msg {
using talvor::typesupport::operator==;
// Reported as the file of every log entry raised by these two functions; the error test compares
// entry.context.filename against exactly this text for the flags__8 case.
constexpr const char* kFlagsSource = "build/generated/test_msgs/msg/FlagsTypeObjectSupport";
void register_flags__8_type_identifier(talvor::typesupport::TypeIdentifierPair& ids) {
  // __func__ and __LINE__ place this function's own name and line in the log context, so an
  // inconsistent array identifier is reported under "register_flags__8_type_identifier".
  talvor::typesupport::register_alias<flags__8, std::array<bool, 8>>(ids, {kFlagsSource, __func__, __LINE__});
}
void register_Flags_type_identifier(talvor::typesupport::TypeIdentifierPair& ids) {
  // Walks MessageTraits<Flags>::for_each_member, registering each member's type before the
  // structure itself, which gives the depth-first order checked by the ordering test.
  talvor::typesupport::register_structure<Flags>(ids, {kFlagsSource, __func__, __LINE__});
}
// Adds nothing of its own: boundedness, plainness and maximum size come from
// MessageTypeSupport<Flags>, and the last test expects bounded, plain under XCDR2, and at most 16
// bytes.
class FlagsPubSubType : public talvor::typesupport::MessageTypeSupport<Flags> {};
}  // namespace msg
}  // namespace test_msgs

namespace {

using eprosima::fastdds::dds::Log;
using talvor::typesupport::EquivalenceKind;
using talvor::typesupport::ReturnCode;
using talvor::typesupport::TypeIdentifier;
using talvor::typesupport::TypeIdentifierPair;
using talvor::typesupport::TypeObject;
using talvor::typesupport::TypeObjectRegistry;
using Id = TypeIdentifier::Kind;
using Registration = void (*)(TypeIdentifierPair&);

/// A registry whose lookups can be scripted: a hidden name is not found (once,
/// or always), a hollow name is found without identifiers. Lookups may come
/// from several threads at once.
class ScriptedRegistry : public TypeObjectRegistry {
 public:
  // once selects hidden_once_, whose entry is consumed by the first lookup that hits it; otherwise
  // the name joins hidden_ and misses on every lookup for as long as this registry lives.
  void hide(const std::string& name, bool once) {
    const std::lock_guard<std::mutex> lock(mutex_);
    (once ? hidden_once_ : hidden_).insert(name);
  }
  // A hollow name is reported as found but with an empty identifier pair, which makes the
  // registration code log an "inconsistent" error rather than an "unknown" one.
  void hollow(const std::string& name) {
    const std::lock_guard<std::mutex> lock(mutex_);
    hollow_.insert(name);
  }

  // Checks, in order, permanent hiding, one-shot hiding and hollowness, and only then the real
  // lookup; hiding therefore wins over hollowness for a name scripted both ways, and an unscripted
  // name behaves exactly as in the base registry.
  ReturnCode get_type_identifiers(const std::string& name, TypeIdentifierPair& ids) const override {
    {
      // The lock sits in an inner block so it covers only the scripted sets and is released before
      // the base lookup runs.
      const std::lock_guard<std::mutex> lock(mutex_);
      // Because of the short-circuit, a name in hidden_ leaves a matching hidden_once_ entry in
      // place; a one-shot entry is erased here, so a second lookup of that name reaches the base
      // registry.
      if (hidden_.count(name) != 0 || hidden_once_.erase(name) != 0) {
        return ReturnCode::RETCODE_NO_DATA;
      }
      if (hollow_.count(name) != 0) {
        // Overwrites whatever the caller passed in, so the caller sees default identifiers
        // together with RETCODE_OK.
        ids = {};
        return ReturnCode::RETCODE_OK;
      }
    }
    return TypeObjectRegistry::get_type_identifiers(name, ids);
  }

 private:
  // Mutable so that the const lookup override can lock it.
  mutable std::mutex mutex_;
  std::set<std::string> hidden_;
  // Mutable because the const lookup erases one-shot entries as it consumes them.
  mutable std::set<std::string> hidden_once_;
  std::set<std::string> hollow_;
};

/// Keeps every log entry.
class LogCapture : public eprosima::fastdds::dds::LogConsumer {
 public:
  // The fixture and the consumer share this block: Log takes ownership of the consumer, while the
  // fixture keeps its own shared_ptr so it can still read and clear the entries.
  struct Shared {
    std::mutex mutex;
    std::vector<Log::Entry> entries;
  };
  explicit LogCapture(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  // Entries may be delivered from the logging thread while the test thread reads them in Logged,
  // so both sides take the same mutex.
  void Consume(const Log::Entry& entry) override {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->entries.push_back(entry);
  }

 private:
  std::shared_ptr<Shared> shared_;
};

class TypeObjects : public ::testing::Test {
 protected:
  // Clearing consumers first leaves the capture as the only sink, and ReportFilenames(true) makes
  // entries carry the file passed to register_alias and register_structure, which the error test
  // compares.
  void SetUp() override {
    Log::ClearConsumers();
    Log::RegisterConsumer(std::make_unique<LogCapture>(log_));
    Log::ReportFilenames(true);
  }
  void TearDown() override {
    // Flush delivers any queued entries before Reset drops the capture, so nothing logged by one
    // test reaches the next.
    Log::Flush();
    Log::Reset();
  }

  /// Entries logged since the last call.
  std::vector<Log::Entry> Logged() {
    // Flush waits until queued entries have reached Consume; swapping then empties the shared
    // list, so a second call with nothing logged in between returns an empty vector.
    Log::Flush();
    std::lock_guard<std::mutex> lock(log_->mutex);
    std::vector<Log::Entry> entries;
    entries.swap(log_->entries);
    return entries;
  }

  TypeObject Object(const std::string& name) {
    TypeObject object;
    // EXPECT rather than ASSERT: a missing name records a failure and returns a default
    // TypeObject, so the caller's field checks also fail instead of the test stopping here.
    EXPECT_TRUE(registry_.get_type_object(name, object)) << name;
    return object;
  }

  // Declaration order matters: scope_ is built from registry_ after registry_ is fully constructed
  // and is destroyed before it; log_ comes first and is then passed into the capture by SetUp.
  std::shared_ptr<LogCapture::Shared> log_ = std::make_shared<LogCapture::Shared>();
  // The fixture's registry; the tests read it through registered_names and get_type_identifiers
  // after calling the free registration functions, which take no registry argument.
  ScriptedRegistry registry_;
  TypeObjectRegistry::ScopedInstance scope_{registry_};
};

// Expected pair for a type given both a complete and a minimal identifier, each carrying the
// type's name; for example Hashed("std_msgs::msg::dds_::Bool_") is {COMPLETE Bool_, MINIMAL
// Bool_}.
TypeIdentifierPair Hashed(const std::string& name) { return {{Id::COMPLETE, name}, {Id::MINIMAL, name}}; }

// For tests that only inspect the registry afterwards; the identifiers the registration writes are
// discarded.
void Register(Registration registration) {
  TypeIdentifierPair ids;
  registration(ids);
}

// Each list is the registration order: every type after the types of its members, in member order,
// with a type already present not entered again. With JointCommands first, its float sequence and
// itself lead, and MotionCommands then adds only its remaining types.
TEST_F(TypeObjects, NestedTypesAndCollectionsEnterDepthFirstInMemberOrder) {
  const struct {
    const char* name;
    std::vector<Registration> registrations;
    std::vector<std::string> order;
  } cases[] = {
      {"MotionCommands",
       {zmt_msgs::msg::register_MotionCommands_type_identifier},
       {"anonymous_sequence_uint16_t_unbounded", "anonymous_sequence_float_unbounded",
        "zmt_msgs::msg::dds_::JointCommands_", "anonymous_sequence_zmt_msgs_msg_JointCommands_unbounded",
        "anonymous_array_float_7", "anonymous_array_float_6", "zmt_msgs::msg::dds_::CartesianCommands_",
        "anonymous_sequence_zmt_msgs_msg_CartesianCommands_unbounded", "zmt_msgs::msg::dds_::MotionCommands_"}},
      {"JointCommands, then MotionCommands",
       {zmt_msgs::msg::register_JointCommands_type_identifier, zmt_msgs::msg::register_MotionCommands_type_identifier},
       {"anonymous_sequence_float_unbounded", "zmt_msgs::msg::dds_::JointCommands_",
        "anonymous_sequence_uint16_t_unbounded", "anonymous_sequence_zmt_msgs_msg_JointCommands_unbounded",
        "anonymous_array_float_7", "anonymous_array_float_6", "zmt_msgs::msg::dds_::CartesianCommands_",
        "anonymous_sequence_zmt_msgs_msg_CartesianCommands_unbounded", "zmt_msgs::msg::dds_::MotionCommands_"}},
      {"RPCRequest",
       {zmt_msgs::msg::register_RPCRequest_type_identifier},
       {"anonymous_sequence_uint16_t_unbounded", "anonymous_sequence_int32_t_unbounded",
        "anonymous_sequence_float_unbounded", "anonymous_string_unbounded",
        "anonymous_sequence_anonymous_string_unbounded_unbounded", "anonymous_string_10000",
        "anonymous_sequence_anonymous_string_10000_4", "anonymous_sequence_uint8_t_1000000",
        "anonymous_array_float_3", "anonymous_array_float_6", "anonymous_array_float_7",
        "zmt_msgs::msg::dds_::ToolParams_", "zmt_msgs::msg::dds_::RPCRequest_"}},
      {"RPCReply, then RPCRequest",
       {zmt_msgs::msg::register_RPCReply_type_identifier, zmt_msgs::msg::register_RPCRequest_type_identifier},
       {"anonymous_sequence_int32_t_unbounded", "anonymous_sequence_float_unbounded", "anonymous_string_unbounded",
        "anonymous_sequence_anonymous_string_unbounded_unbounded", "anonymous_sequence_uint8_t_1000000",
        "anonymous_array_float_3", "anonymous_array_float_6", "anonymous_array_float_7",
        "zmt_msgs::msg::dds_::ToolParams_", "zmt_msgs::msg::dds_::RPCReply_", "anonymous_sequence_uint16_t_unbounded",
        "anonymous_string_10000", "anonymous_sequence_anonymous_string_10000_4", "zmt_msgs::msg::dds_::RPCRequest_"}},
      {"RealtimeStates",
       {zmt_msgs::msg::register_RealtimeStates_type_identifier},
       {"zmt_msgs::msg::dds_::SystemStatus_", "zmt_msgs::msg::dds_::GripperStates_",
        "zmt_msgs::msg::dds_::RealtimeStates_"}},
      {"Bool", {std_msgs::msg::register_Bool_type_identifier}, {"std_msgs::msg::dds_::Bool_"}},
      {"typedef member",
       {test_msgs::msg::register_Flags_type_identifier},
       {"anonymous_array_bool_8", "test_msgs::msg::flags__8", "test_msgs::msg::dds_::Flags_"}},
      {"AllBasicStreamData",
       {talvor_qbx_msgs::msg::register_AllBasicStreamData_type_identifier},
       {"anonymous_array_bool_8", "talvor_qbx_msgs::msg::boolean_SystemStatus__8", "anonymous_array_bool_24",
        "talvor_qbx_msgs::msg::boolean_SystemStatus__24", "talvor_qbx_msgs::msg::dds_::SystemStatus_",
        "anonymous_sequence_uint16_t_unbounded", "anonymous_sequence_float_unbounded",
        "talvor_qbx_msgs::msg::dds_::BasicJointData_",
        "anonymous_sequence_talvor_qbx_msgs_msg_BasicJointData_unbounded", "anonymous_array_float_7",
        "talvor_qbx_msgs::msg::float_BasicCartesianData__7", "anonymous_array_float_6",
        "talvor_qbx_msgs::msg::float_BasicCartesianData__6", "talvor_qbx_msgs::msg::dds_::BasicCartesianData_",
        "anonymous_sequence_talvor_qbx_msgs_msg_BasicCartesianData_unbounded", "builtin_interfaces::msg::dds_::Time_",
        "talvor_qbx_msgs::msg::dds_::AllBasicStreamData_"}},
      {"its records first, then AllBasicStreamData",
       {builtin_interfaces::msg::register_Time_type_identifier,
        talvor_qbx_msgs::msg::register_BasicCartesianData_type_identifier,
        talvor_qbx_msgs::msg::register_BasicJointData_type_identifier,
        talvor_qbx_msgs::msg::register_SystemStatus_type_identifier,
        talvor_qbx_msgs::msg::register_AllBasicStreamData_type_identifier},
       {"builtin_interfaces::msg::dds_::Time_", "anonymous_array_float_7",
        "talvor_qbx_msgs::msg::float_BasicCartesianData__7", "anonymous_array_float_6",
        "talvor_qbx_msgs::msg::float_BasicCartesianData__6", "talvor_qbx_msgs::msg::dds_::BasicCartesianData_",
        "anonymous_sequence_float_unbounded", "talvor_qbx_msgs::msg::dds_::BasicJointData_",
        "anonymous_array_bool_8", "talvor_qbx_msgs::msg::boolean_SystemStatus__8", "anonymous_array_bool_24",
        "talvor_qbx_msgs::msg::boolean_SystemStatus__24", "talvor_qbx_msgs::msg::dds_::SystemStatus_",
        "anonymous_sequence_uint16_t_unbounded", "anonymous_sequence_talvor_qbx_msgs_msg_BasicJointData_unbounded",
        "anonymous_sequence_talvor_qbx_msgs_msg_BasicCartesianData_unbounded",
        "talvor_qbx_msgs::msg::dds_::AllBasicStreamData_"}},
      {"the 7-float alias, then BasicCartesianData",
       {talvor_qbx_msgs::msg::register_float_BasicCartesianData__7_type_identifier,
        talvor_qbx_msgs::msg::register_BasicCartesianData_type_identifier},
       {"anonymous_array_float_7", "talvor_qbx_msgs::msg::float_BasicCartesianData__7", "anonymous_array_float_6",
        "talvor_qbx_msgs::msg::float_BasicCartesianData__6", "talvor_qbx_msgs::msg::dds_::BasicCartesianData_"}},
      {"CartesianCommands' arrays, then BasicCartesianData",
       {zmt_msgs::msg::register_CartesianCommands_type_identifier,
        talvor_qbx_msgs::msg::register_BasicCartesianData_type_identifier},
       {"anonymous_array_float_7", "anonymous_array_float_6", "zmt_msgs::msg::dds_::CartesianCommands_",
        "talvor_qbx_msgs::msg::float_BasicCartesianData__7", "talvor_qbx_msgs::msg::float_BasicCartesianData__6",
        "talvor_qbx_msgs::msg::dds_::BasicCartesianData_"}},
      {"EventLog", {talvor_qbx_msgs::msg::register_EventLog_type_identifier},
       {"anonymous_string_unbounded", "talvor_qbx_msgs::msg::dds_::EventLog_"}},
      {"data-service RPCRequest and RPCReply",
       {talvor_qbx_msgs::msg::register_RPCRequest_type_identifier,
        talvor_qbx_msgs::msg::register_RPCReply_type_identifier},
       {"talvor_qbx_msgs::msg::dds_::RPCRequest_", "anonymous_string_unbounded",
        "anonymous_sequence_anonymous_string_unbounded_unbounded", "anonymous_sequence_float_unbounded",
        "talvor_qbx_msgs::msg::dds_::RPCReply_"}},
  };
  // Every case builds its own registry and scope, so its expected order starts from an empty
  // registry and cases cannot see each other's types.
  for (const auto& c : cases) {
    ScriptedRegistry registry;
    TypeObjectRegistry::ScopedInstance scope(registry);
    for (Registration registration : c.registrations) {
      TypeIdentifierPair ids;
      registration(ids);
      // Even when a top-level type was already entered by an earlier call in the same case, the
      // caller still receives a complete identifier.
      EXPECT_EQ(ids.type_identifier1.kind, Id::COMPLETE) << c.name;
    }
    // Exact equality also proves that nothing is entered twice: a repeated type such as
    // anonymous_sequence_float_unbounded appears once, at its first use.
    EXPECT_EQ(registry.registered_names(), c.order) << c.name;
  }
  // A single read covers every case, because Logged returns all entries captured since SetUp.
  EXPECT_TRUE(Logged().empty());
}

TEST_F(TypeObjects, ARegisteredTypeIsOnlyLookedUpAgain) {
  const struct {
    const char* name;
    std::function<std::unique_ptr<talvor::typesupport::TopicTypeSupport>()> make;
  } cases[] = {
      {"zmt_msgs::msg::dds_::MotionCommands_", [] { return std::make_unique<zmt_msgs::msg::MotionCommandsPubSubType>(); }},
      {"zmt_msgs::msg::dds_::RPCRequest_", [] { return std::make_unique<zmt_msgs::msg::RPCRequestPubSubType>(); }},
      {"zmt_msgs::msg::dds_::RPCReply_", [] { return std::make_unique<zmt_msgs::msg::RPCReplyPubSubType>(); }},
      {"zmt_msgs::msg::dds_::RealtimeStates_", [] { return std::make_unique<zmt_msgs::msg::RealtimeStatesPubSubType>(); }},
      {"std_msgs::msg::dds_::Bool_", [] { return std::make_unique<std_msgs::msg::BoolPubSubType>(); }},
      {"builtin_interfaces::msg::dds_::Time_",
       [] { return std::make_unique<builtin_interfaces::msg::TimePubSubType>(); }},
      {"talvor_qbx_msgs::msg::dds_::AllBasicStreamData_",
       [] { return std::make_unique<talvor_qbx_msgs::msg::AllBasicStreamDataPubSubType>(); }},
      {"talvor_qbx_msgs::msg::dds_::EventLog_",
       [] { return std::make_unique<talvor_qbx_msgs::msg::EventLogPubSubType>(); }},
      {"talvor_qbx_msgs::msg::dds_::RPCRequest_",
       [] { return std::make_unique<talvor_qbx_msgs::msg::RPCRequestPubSubType>(); }},
      {"talvor_qbx_msgs::msg::dds_::RPCReply_",
       [] { return std::make_unique<talvor_qbx_msgs::msg::RPCReplyPubSubType>(); }},
  };
  // These cases share the fixture's registry, so types accumulate; each top-level name is new when
  // its case runs, since earlier cases register it only as a member or not at all, as with Time_
  // before AllBasicStreamData.
  for (const auto& c : cases) {
    const auto first = c.make();
    first->register_type_object_representation();
    const std::vector<std::string> names = registry_.registered_names();
    // The top-level type is always entered after its members, so it must be the newest name.
    EXPECT_EQ(names.back(), c.name);
    EXPECT_TRUE(first->type_identifiers() == Hashed(c.name)) << c.name;
    const auto second = c.make();
    second->register_type_object_representation();
    // A second type-support object for the same type leaves the registry unchanged: it only looks
    // the existing entry up.
    EXPECT_EQ(registry_.registered_names(), names) << c.name;
    // Equality with the first object's pair shows that the lookup path returns the identifiers
    // created by the first registration.
    EXPECT_TRUE(second->type_identifiers() == first->type_identifiers()) << c.name;
  }
  EXPECT_TRUE(Logged().empty());
}

// Five registrations reach every structure checked below, directly or as members: JointCommands
// comes through MotionCommands, and Time, SystemStatus, BasicJointData and BasicCartesianData come
// through AllBasicStreamData.
TEST_F(TypeObjects, StructuresAreFinalWithIndexedDiscardMembers) {
  Register(zmt_msgs::msg::register_MotionCommands_type_identifier);
  Register(std_msgs::msg::register_Bool_type_identifier);
  Register(talvor_qbx_msgs::msg::register_AllBasicStreamData_type_identifier);
  Register(talvor_qbx_msgs::msg::register_EventLog_type_identifier);
  Register(talvor_qbx_msgs::msg::register_RPCReply_type_identifier);
  // Primitive and anonymous collection types are expected as fully descriptive identifiers, while
  // named aliases and structures are expected as complete ones.
  const TypeIdentifier float_sequence{Id::FULLY_DESCRIPTIVE, "anonymous_sequence_float_unbounded"};
  const TypeIdentifier boolean{Id::FULLY_DESCRIPTIVE, "_bool"};
  const TypeIdentifier text{Id::FULLY_DESCRIPTIVE, "anonymous_string_unbounded"};
  const TypeIdentifier pose{Id::COMPLETE, "talvor_qbx_msgs::msg::float_BasicCartesianData__7"};
  const TypeIdentifier vector6{Id::COMPLETE, "talvor_qbx_msgs::msg::float_BasicCartesianData__6"};
  const struct {
    const char* type;
    std::vector<std::pair<std::string, TypeIdentifier>> members;
  } cases[] = {
      {"zmt_msgs::msg::dds_::JointCommands_",
       {{"tau_d", float_sequence}, {"q_d", float_sequence}, {"dq_d", float_sequence}, {"ddq_d", float_sequence},
        {"max_vel", float_sequence}, {"max_acc", float_sequence}, {"disable_gravity_comp", boolean},
        {"disable_soft_limit", boolean}}},
      {"zmt_msgs::msg::dds_::MotionCommands_",
       {{"sequence_num", {Id::FULLY_DESCRIPTIVE, "_uint64_t"}},
        {"joint_groups", {Id::FULLY_DESCRIPTIVE, "anonymous_sequence_uint16_t_unbounded"}},
        {"joint_commands", {Id::COMPLETE, "anonymous_sequence_zmt_msgs_msg_JointCommands_unbounded"}},
        {"cartesian_commands", {Id::COMPLETE, "anonymous_sequence_zmt_msgs_msg_CartesianCommands_unbounded"}}}},
      {"std_msgs::msg::dds_::Bool_", {{"data", boolean}}},
      {"builtin_interfaces::msg::dds_::Time_",
       {{"sec", {Id::FULLY_DESCRIPTIVE, "_int32_t"}}, {"nanosec", {Id::FULLY_DESCRIPTIVE, "_uint32_t"}}}},
      {"talvor_qbx_msgs::msg::dds_::SystemStatus_",
       {{"system_state", {Id::FULLY_DESCRIPTIVE, "_uint16_t"}},
        {"safety_state", {Id::FULLY_DESCRIPTIVE, "_int16_t"}},
        {"safety_inputs", {Id::COMPLETE, "talvor_qbx_msgs::msg::boolean_SystemStatus__8"}},
        {"digital_inputs", {Id::COMPLETE, "talvor_qbx_msgs::msg::boolean_SystemStatus__24"}}}},
      {"talvor_qbx_msgs::msg::dds_::BasicJointData_",
       {{"link_position", float_sequence}, {"motor_position", float_sequence}, {"link_velocity", float_sequence},
        {"motor_velocity", float_sequence}, {"torque", float_sequence}, {"torque_dot", float_sequence},
        {"torque_ext", float_sequence}, {"torque_interact", float_sequence}, {"torque_des", float_sequence},
        {"temperature", float_sequence}, {"link_contact_force", float_sequence},
        {"link_contact_pos", float_sequence}}},
      {"talvor_qbx_msgs::msg::dds_::BasicCartesianData_",
       {{"flange_pose", pose}, {"tcp_pose", pose}, {"tcp_twist", vector6}, {"tcp_wrench_local", vector6},
        {"raw_tcp_wrench_local", vector6}, {"raw_ft_sensor", vector6}}},
      {"talvor_qbx_msgs::msg::dds_::AllBasicStreamData_",
       {{"system_status", {Id::COMPLETE, "talvor_qbx_msgs::msg::dds_::SystemStatus_"}},
        {"joint_groups", {Id::FULLY_DESCRIPTIVE, "anonymous_sequence_uint16_t_unbounded"}},
        {"joint_data", {Id::COMPLETE, "anonymous_sequence_talvor_qbx_msgs_msg_BasicJointData_unbounded"}},
        {"cartesian_data", {Id::COMPLETE, "anonymous_sequence_talvor_qbx_msgs_msg_BasicCartesianData_unbounded"}},
        {"server_time", {Id::COMPLETE, "builtin_interfaces::msg::dds_::Time_"}}}},
      {"talvor_qbx_msgs::msg::dds_::EventLog_",
       {{"level", {Id::FULLY_DESCRIPTIVE, "_uint16_t"}}, {"id", {Id::FULLY_DESCRIPTIVE, "_int32_t"}},
        {"description", text}, {"consequences", text}, {"probable_causes", text}, {"recommended_actions", text}}},
      {"talvor_qbx_msgs::msg::dds_::RPCReply_",
       {{"request_id", {Id::FULLY_DESCRIPTIVE, "_uint16_t"}}, {"success", boolean},
        {"string_container", {Id::FULLY_DESCRIPTIVE, "anonymous_sequence_anonymous_string_unbounded_unbounded"}},
        {"float_container", float_sequence}}},
  };
  for (const auto& c : cases) {
    const TypeObject object = Object(c.type);
    EXPECT_EQ(object.kind, TypeObject::Kind::STRUCTURE) << c.type;
    EXPECT_EQ(object.flags, talvor::typesupport::struct_flag::IS_FINAL) << c.type;
    // ASSERT ends the test on a count mismatch, since the loop below indexes object.members by the
    // expected count.
    ASSERT_EQ(object.members.size(), c.members.size()) << c.type;
    for (std::size_t i = 0; i < c.members.size(); ++i) {
      // Member ids follow declaration order from zero; in Time_, for example, sec has id 0 and
      // nanosec id 1.
      EXPECT_EQ(object.members[i].member_id, i) << c.type;
      EXPECT_EQ(object.members[i].name, c.members[i].first) << c.type;
      EXPECT_EQ(object.members[i].flags, talvor::typesupport::member_flag::TRY_CONSTRUCT1) << c.type;
      EXPECT_TRUE(object.members[i].type == c.members[i].second) << c.type << " " << c.members[i].first;
    }
  }
}

// Registering MotionCommands, RPCRequest, Flags and AllBasicStreamData covers every collection and
// alias listed below.
TEST_F(TypeObjects, CollectionsCarryBoundFormEquivalenceAndElement) {
  Register(zmt_msgs::msg::register_MotionCommands_type_identifier);
  Register(zmt_msgs::msg::register_RPCRequest_type_identifier);
  Register(test_msgs::msg::register_Flags_type_identifier);
  Register(talvor_qbx_msgs::msg::register_AllBasicStreamData_type_identifier);
  using K = TypeObject::Kind;
  // bound is 0 for unbounded collections and for aliases, large is set for the 10000-character
  // string and the 1000000-byte sequence, and equivalence follows the element: BOTH for a fully
  // descriptive element, COMPLETE for a structure element, NONE for strings and aliases.
  const struct {
    const char* name;
    K kind;
    std::uint32_t bound;
    bool large;
    EquivalenceKind equivalence;
    TypeIdentifier element;
    TypeIdentifierPair ids;
  } cases[] = {
      {"anonymous_sequence_float_unbounded", K::SEQUENCE, 0, false, EquivalenceKind::BOTH,
       {Id::FULLY_DESCRIPTIVE, "_float"}, {{Id::FULLY_DESCRIPTIVE, "anonymous_sequence_float_unbounded"}, {}}},
      {"anonymous_sequence_zmt_msgs_msg_JointCommands_unbounded", K::SEQUENCE, 0, false, EquivalenceKind::COMPLETE,
       {Id::COMPLETE, "zmt_msgs::msg::dds_::JointCommands_"},
       Hashed("anonymous_sequence_zmt_msgs_msg_JointCommands_unbounded")},
      {"anonymous_array_float_7", K::ARRAY, 7, false, EquivalenceKind::BOTH, {Id::FULLY_DESCRIPTIVE, "_float"},
       {{Id::FULLY_DESCRIPTIVE, "anonymous_array_float_7"}, {}}},
      {"anonymous_string_unbounded", K::STRING, 0, false, EquivalenceKind::NONE, {},
       {{Id::FULLY_DESCRIPTIVE, "anonymous_string_unbounded"}, {}}},
      {"anonymous_string_10000", K::STRING, 10000, true, EquivalenceKind::NONE, {},
       {{Id::FULLY_DESCRIPTIVE, "anonymous_string_10000"}, {}}},
      {"anonymous_sequence_anonymous_string_10000_4", K::SEQUENCE, 4, false, EquivalenceKind::BOTH,
       {Id::FULLY_DESCRIPTIVE, "anonymous_string_10000"},
       {{Id::FULLY_DESCRIPTIVE, "anonymous_sequence_anonymous_string_10000_4"}, {}}},
      {"anonymous_sequence_uint8_t_1000000", K::SEQUENCE, 1000000, true, EquivalenceKind::BOTH,
       {Id::FULLY_DESCRIPTIVE, "_uint8_t"}, {{Id::FULLY_DESCRIPTIVE, "anonymous_sequence_uint8_t_1000000"}, {}}},
      {"test_msgs::msg::flags__8", K::ALIAS, 0, false, EquivalenceKind::NONE,
       {Id::FULLY_DESCRIPTIVE, "anonymous_array_bool_8"}, Hashed("test_msgs::msg::flags__8")},
      {"anonymous_array_bool_24", K::ARRAY, 24, false, EquivalenceKind::BOTH, {Id::FULLY_DESCRIPTIVE, "_bool"},
       {{Id::FULLY_DESCRIPTIVE, "anonymous_array_bool_24"}, {}}},
      {"talvor_qbx_msgs::msg::boolean_SystemStatus__24", K::ALIAS, 0, false, EquivalenceKind::NONE,
       {Id::FULLY_DESCRIPTIVE, "anonymous_array_bool_24"}, Hashed("talvor_qbx_msgs::msg::boolean_SystemStatus__24")},
      {"talvor_qbx_msgs::msg::float_BasicCartesianData__7", K::ALIAS, 0, false, EquivalenceKind::NONE,
       {Id::FULLY_DESCRIPTIVE, "anonymous_array_float_7"},
       Hashed("talvor_qbx_msgs::msg::float_BasicCartesianData__7")},
      {"anonymous_sequence_talvor_qbx_msgs_msg_BasicCartesianData_unbounded", K::SEQUENCE, 0, false,
       EquivalenceKind::COMPLETE, {Id::COMPLETE, "talvor_qbx_msgs::msg::dds_::BasicCartesianData_"},
       Hashed("anonymous_sequence_talvor_qbx_msgs_msg_BasicCartesianData_unbounded")},
  };
  for (const auto& c : cases) {
    const TypeObject object = Object(c.name);
    EXPECT_EQ(object.kind, c.kind) << c.name;
    EXPECT_EQ(object.bound, c.bound) << c.name;
    EXPECT_EQ(object.large, c.large) << c.name;
    EXPECT_EQ(object.element_equivalence, c.equivalence) << c.name;
    // Every listed case expects zero element flags.
    EXPECT_EQ(object.element_flags, 0) << c.name;
    EXPECT_TRUE(object.element == c.element) << c.name;
    TypeIdentifierPair ids;
    // ASSERT stops the test if the lookup fails, since the pair would then be meaningless to
    // compare.
    ASSERT_EQ(registry_.get_type_identifiers(c.name, ids), ReturnCode::RETCODE_OK) << c.name;
    EXPECT_TRUE(ids == c.ids) << c.name;
  }
}

TEST_F(TypeObjects, ProblemsAreLoggedAsErrorsAndStopWhereTheyMust) {
  // A string object with bound 7, unlike every type registered by the code under test, so any name
  // it occupies holds a different type.
  TypeObject other_type;
  other_type.kind = TypeObject::Kind::STRING;
  other_type.bound = 7;
  // Registers the foreign string object under the given name, then hides that name for a single
  // lookup, so the registration code finds no entry, tries to register its own object, and meets
  // the foreign one.
  const auto taken = [&other_type](ScriptedRegistry& r, const std::string& name) {
    other_type.name = name;
    TypeIdentifierPair ids;
    ASSERT_EQ(r.register_type_object(other_type, ids), ReturnCode::RETCODE_OK);
    r.hide(name, true);  // registered by someone else between lookup and registration
  };
  const char* motion_source = "build/generated/zmt_msgs/msg/MotionCommandsTypeObjectSupport";
  const char* status_source = "build/generated/talvor_qbx_msgs/msg/SystemStatusTypeObjectSupport";
  const char* cartesian_source = "build/generated/talvor_qbx_msgs/msg/BasicCartesianDataTypeObjectSupport";
  const char* stream_source = "build/generated/talvor_qbx_msgs/msg/AllBasicStreamDataTypeObjectSupport";
  const char* event_source = "build/generated/talvor_qbx_msgs/msg/EventLogTypeObjectSupport";
  const struct {
    const char* name;
    std::function<void(ScriptedRegistry&)> setup;
    Registration registration;
    const char* source;
    const char* function;
    std::vector<std::string> messages;
    // Each case expects exactly one message, because registration stops at the first problem: with
    // _bool hidden, JointCommands reports disable_gravity_comp and never reaches
    // disable_soft_limit. filled records whether a first identifier is still written; here it is
    // when the taken or reused type is an anonymous collection or string, and not for structures
    // or aliases.
    bool filled;
  } cases[] = {
      {"boolean unknown", [](ScriptedRegistry& r) { r.hide("_bool", false); },
       zmt_msgs::msg::register_JointCommands_type_identifier, motion_source, "register_JointCommands_type_identifier",
       {"disable_gravity_comp Structure member TypeIdentifier unknown to TypeObjectRegistry."}, false},
      {"uint64 unknown", [](ScriptedRegistry& r) { r.hide("_uint64_t", false); },
       zmt_msgs::msg::register_MotionCommands_type_identifier, motion_source,
       "register_MotionCommands_type_identifier",
       {"sequence_num Structure member TypeIdentifier unknown to TypeObjectRegistry."}, false},
      {"sequence element unknown", [](ScriptedRegistry& r) { r.hide("_float", false); },
       zmt_msgs::msg::register_JointCommands_type_identifier, motion_source, "register_JointCommands_type_identifier",
       {"Sequence element TypeIdentifier unknown to TypeObjectRegistry."}, false},
      {"array element unknown", [](ScriptedRegistry& r) { r.hide("_float", false); },
       zmt_msgs::msg::register_CartesianCommands_type_identifier, motion_source,
       "register_CartesianCommands_type_identifier", {"Array element TypeIdentifier unknown to TypeObjectRegistry."},
       false},
      {"member without identifier", [](ScriptedRegistry& r) { r.hollow("_bool"); },
       zmt_msgs::msg::register_JointCommands_type_identifier, motion_source, "register_JointCommands_type_identifier",
       {"Structure disable_gravity_comp member TypeIdentifier inconsistent."}, false},
      {"sequence element without identifier", [](ScriptedRegistry& r) { r.hollow("_float"); },
       zmt_msgs::msg::register_JointCommands_type_identifier, motion_source, "register_JointCommands_type_identifier",
       {"Sequence element TypeIdentifier inconsistent."}, false},
      {"array element without identifier", [](ScriptedRegistry& r) { r.hollow("_float"); },
       zmt_msgs::msg::register_CartesianCommands_type_identifier, motion_source,
       "register_CartesianCommands_type_identifier", {"Array element TypeIdentifier inconsistent."}, false},
      {"nested structure without identifier",
       [](ScriptedRegistry& r) { r.hollow("zmt_msgs::msg::dds_::SystemStatus_"); },
       zmt_msgs::msg::register_RealtimeStates_type_identifier,
       "build/generated/zmt_msgs/msg/RealtimeStatesTypeObjectSupport", "register_RealtimeStates_type_identifier",
       {"Structure system_status member TypeIdentifier inconsistent."}, false},
      {"sequence taken by another type",
       [&](ScriptedRegistry& r) { taken(r, "anonymous_sequence_float_unbounded"); },
       zmt_msgs::msg::register_JointCommands_type_identifier, motion_source, "register_JointCommands_type_identifier",
       {"anonymous_sequence_float_unbounded already registered in TypeObjectRegistry for a different type."}, true},
      {"string taken by another type", [&](ScriptedRegistry& r) { taken(r, "anonymous_string_10000"); },
       zmt_msgs::msg::register_RPCRequest_type_identifier,
       "build/generated/zmt_msgs/msg/RPCRequestTypeObjectSupport", "register_RPCRequest_type_identifier",
       {"anonymous_string_10000 already registered in TypeObjectRegistry for a different type."}, true},
      {"structure taken by another type",
       [&](ScriptedRegistry& r) { taken(r, "zmt_msgs::msg::dds_::JointCommands_"); },
       zmt_msgs::msg::register_JointCommands_type_identifier, motion_source, "register_JointCommands_type_identifier",
       {"zmt_msgs::msg::JointCommands already registered in TypeObjectRegistry for a different type."}, false},
      {"tool parameters taken by another type",
       [&](ScriptedRegistry& r) { taken(r, "zmt_msgs::msg::dds_::ToolParams_"); },
       zmt_msgs::msg::register_ToolParams_type_identifier,
       "build/generated/zmt_msgs/msg/ToolParamsTypeObjectSupport", "register_ToolParams_type_identifier",
       {"zmt_msgs::msg::ToolParams already registered in TypeObjectRegistry for a different type."}, false},
      {"reply taken by another type", [&](ScriptedRegistry& r) { taken(r, "zmt_msgs::msg::dds_::RPCReply_"); },
       zmt_msgs::msg::register_RPCReply_type_identifier, "build/generated/zmt_msgs/msg/RPCReplyTypeObjectSupport",
       "register_RPCReply_type_identifier",
       {"zmt_msgs::msg::RPCReply already registered in TypeObjectRegistry for a different type."}, false},
      {"heartbeat taken by another type", [&](ScriptedRegistry& r) { taken(r, "std_msgs::msg::dds_::Bool_"); },
       std_msgs::msg::register_Bool_type_identifier, "build/generated/std_msgs/msg/BoolTypeObjectSupport",
       "register_Bool_type_identifier",
       {"std_msgs::msg::Bool already registered in TypeObjectRegistry for a different type."}, false},
      {"typedef's array without identifier", [](ScriptedRegistry& r) { r.hollow("anonymous_array_bool_8"); },
       test_msgs::msg::register_flags__8_type_identifier, "build/generated/test_msgs/msg/FlagsTypeObjectSupport",
       "register_flags__8_type_identifier", {"test_msgs::msg::flags__8 related TypeIdentifier inconsistent."}, false},
      {"time: int32 unknown", [](ScriptedRegistry& r) { r.hide("_int32_t", false); },
       builtin_interfaces::msg::register_Time_type_identifier,
       "build/generated/builtin_interfaces/msg/TimeTypeObjectSupport", "register_Time_type_identifier",
       {"sec Structure member TypeIdentifier unknown to TypeObjectRegistry."}, false},
      {"stream status: alias without identifier",
       [](ScriptedRegistry& r) { r.hollow("talvor_qbx_msgs::msg::boolean_SystemStatus__8"); },
       talvor_qbx_msgs::msg::register_SystemStatus_type_identifier, status_source,
       "register_SystemStatus_type_identifier", {"Structure safety_inputs member TypeIdentifier inconsistent."},
       false},
      {"stream status: int16 unknown", [](ScriptedRegistry& r) { r.hide("_int16_t", false); },
       talvor_qbx_msgs::msg::register_SystemStatus_type_identifier, status_source,
       "register_SystemStatus_type_identifier",
       {"safety_state Structure member TypeIdentifier unknown to TypeObjectRegistry."}, false},
      {"24 inputs: array taken by another type", [&](ScriptedRegistry& r) { taken(r, "anonymous_array_bool_24"); },
       talvor_qbx_msgs::msg::register_boolean_SystemStatus__24_type_identifier, status_source,
       "register_boolean_SystemStatus__24_type_identifier",
       {"anonymous_array_bool_24 already registered in TypeObjectRegistry for a different type."}, true},
      {"8 inputs: boolean unknown", [](ScriptedRegistry& r) { r.hide("_bool", false); },
       talvor_qbx_msgs::msg::register_boolean_SystemStatus__8_type_identifier, status_source,
       "register_boolean_SystemStatus__8_type_identifier",
       {"Array element TypeIdentifier unknown to TypeObjectRegistry."}, false},
      {"pose alias taken by another type",
       [&](ScriptedRegistry& r) { taken(r, "talvor_qbx_msgs::msg::float_BasicCartesianData__7"); },
       talvor_qbx_msgs::msg::register_float_BasicCartesianData__7_type_identifier, cartesian_source,
       "register_float_BasicCartesianData__7_type_identifier",
       {"talvor_qbx_msgs::msg::float_BasicCartesianData__7 already registered in TypeObjectRegistry for a "
        "different type."},
       false},
      {"arrays registered by another type are reused without their element",
       [](ScriptedRegistry& r) {
         // setup runs after the per-case scope exists, so this fills that case's registry with
         // anonymous_array_float_7 and anonymous_array_float_6; after _float is then hidden for
         // good, BasicCartesianData reuses both arrays without asking for their element, logs
         // nothing and still fills ids.
         Register(zmt_msgs::msg::register_CartesianCommands_type_identifier);
         r.hide("_float", false);
       },
       talvor_qbx_msgs::msg::register_BasicCartesianData_type_identifier, cartesian_source,
       "register_BasicCartesianData_type_identifier", {}, true},
      {"6-float array without identifier", [](ScriptedRegistry& r) { r.hollow("anonymous_array_float_6"); },
       talvor_qbx_msgs::msg::register_float_BasicCartesianData__6_type_identifier, cartesian_source,
       "register_float_BasicCartesianData__6_type_identifier",
       {"talvor_qbx_msgs::msg::float_BasicCartesianData__6 related TypeIdentifier inconsistent."}, false},
      {"joint data: float unknown", [](ScriptedRegistry& r) { r.hide("_float", false); },
       talvor_qbx_msgs::msg::register_BasicJointData_type_identifier,
       "build/generated/talvor_qbx_msgs/msg/BasicJointDataTypeObjectSupport",
       "register_BasicJointData_type_identifier", {"Sequence element TypeIdentifier unknown to TypeObjectRegistry."},
       false},
      {"stream data: time without identifier",
       [](ScriptedRegistry& r) { r.hollow("builtin_interfaces::msg::dds_::Time_"); },
       talvor_qbx_msgs::msg::register_AllBasicStreamData_type_identifier, stream_source,
       "register_AllBasicStreamData_type_identifier", {"Structure server_time member TypeIdentifier inconsistent."},
       false},
      {"stream data taken by another type",
       [&](ScriptedRegistry& r) { taken(r, "talvor_qbx_msgs::msg::dds_::AllBasicStreamData_"); },
       talvor_qbx_msgs::msg::register_AllBasicStreamData_type_identifier, stream_source,
       "register_AllBasicStreamData_type_identifier",
       {"talvor_qbx_msgs::msg::AllBasicStreamData already registered in TypeObjectRegistry for a different type."},
       false},
      {"event log: uint16 unknown", [](ScriptedRegistry& r) { r.hide("_uint16_t", false); },
       talvor_qbx_msgs::msg::register_EventLog_type_identifier, event_source, "register_EventLog_type_identifier",
       {"level Structure member TypeIdentifier unknown to TypeObjectRegistry."}, false},
      {"event log: texts' string taken by another type",
       [&](ScriptedRegistry& r) { taken(r, "anonymous_string_unbounded"); },
       talvor_qbx_msgs::msg::register_EventLog_type_identifier, event_source, "register_EventLog_type_identifier",
       {"anonymous_string_unbounded already registered in TypeObjectRegistry for a different type."}, true},
      {"data-service reply: text sequence taken by another type",
       [&](ScriptedRegistry& r) { taken(r, "anonymous_sequence_anonymous_string_unbounded_unbounded"); },
       talvor_qbx_msgs::msg::register_RPCReply_type_identifier,
       "build/generated/talvor_qbx_msgs/msg/RPCReplyTypeObjectSupport", "register_RPCReply_type_identifier",
       {"anonymous_sequence_anonymous_string_unbounded_unbounded already registered in TypeObjectRegistry for a "
        "different type."},
       true},
      {"data-service request taken by another type",
       [&](ScriptedRegistry& r) { taken(r, "talvor_qbx_msgs::msg::dds_::RPCRequest_"); },
       talvor_qbx_msgs::msg::register_RPCRequest_type_identifier,
       "build/generated/talvor_qbx_msgs/msg/RPCRequestTypeObjectSupport", "register_RPCRequest_type_identifier",
       {"talvor_qbx_msgs::msg::RPCRequest already registered in TypeObjectRegistry for a different type."}, false},
  };
  for (const auto& c : cases) {
    {
      // The inner block ends the case's registry and scope before its log entries are read, and
      // the next case builds a new registry of its own.
      ScriptedRegistry registry;
      TypeObjectRegistry::ScopedInstance scope(registry);
      // Scripting happens before registration, because the registration runs its first lookups at
      // once.
      c.setup(registry);
      TypeIdentifierPair ids;
      c.registration(ids);
      // NONE as the kind of the first identifier marks a pair the registration left unfilled.
      EXPECT_EQ(ids.type_identifier1.kind != Id::NONE, c.filled) << c.name;
    }
    // Logged flushes first, so every entry raised inside the block is present here.
    const std::vector<Log::Entry> entries = Logged();
    std::vector<std::string> messages;
    for (const Log::Entry& entry : entries) {
      messages.push_back(entry.message);
      // Every problem is expected at error level; a case with no expected messages, such as the
      // reused arrays, passes only if nothing was logged at all.
      EXPECT_EQ(entry.kind, Log::Kind::Error) << c.name;
      EXPECT_STREQ(entry.context.category, "XTYPES_TYPE_REPRESENTATION") << c.name;
      // The function is that of the registration called, even for a failure in a nested type: the
      // CartesianCommands array error is reported under
      // register_CartesianCommands_type_identifier.
      EXPECT_STREQ(entry.context.function, c.function) << c.name;
      // The filename is the source string passed by the registration function, which is present
      // only because SetUp enabled ReportFilenames.
      EXPECT_STREQ(entry.context.filename, c.source) << c.name;
    }
    // For a structure that is taken, the message names it in scoped form,
    // "zmt_msgs::msg::JointCommands", and not by its registry name
    // "zmt_msgs::msg::dds_::JointCommands_"; collections are named by their registry names.
    EXPECT_EQ(messages, c.messages) << c.name;
  }
}

// Eight threads, four registering each of RPCRequest and RPCReply into the fixture's registry at
// once, so shared member types are registered concurrently.
TEST_F(TypeObjects, ConcurrentRegistrationsOfSharedTypesAgree) {
  std::vector<std::thread> threads;
  std::vector<TypeIdentifierPair> ids(8);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // ids is captured by reference and each thread writes only its own slot i, so the threads
    // share no output; i is copied so each thread keeps its own index.
    threads.emplace_back([&ids, i] {
      if (i % 2 == 0) {
        zmt_msgs::msg::register_RPCRequest_type_identifier(ids[i]);
      } else {
        zmt_msgs::msg::register_RPCReply_type_identifier(ids[i]);
      }
    });
  }
  // All threads are joined before any slot is read.
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // Each thread receives the full pair of its own top-level type, whichever thread entered the
    // shared types first.
    EXPECT_TRUE(ids[i] == Hashed(i % 2 == 0 ? "zmt_msgs::msg::dds_::RPCRequest_" : "zmt_msgs::msg::dds_::RPCReply_"));
  }
  // Fourteen is the count of the RPCReply-then-RPCRequest list in the ordering test: ten names for
  // RPCReply and four more for RPCRequest. Matching it shows no type was entered twice despite the
  // race.
  EXPECT_EQ(registry_.registered_names().size(), 14U);
  // No thread logged a conflict, so concurrent registrations of the same type do not see each
  // other as different types.
  EXPECT_TRUE(Logged().empty());
}

TEST(TypedefMembers, EncodeAsTheirArray) {
  test_msgs::msg::Flags flags;
  // Setting only the first and last of the eight flags makes their positions visible in the
  // encoded bytes.
  flags.flags[0] = true;
  flags.flags[7] = true;
  flags.id = 0x1234;
  const wire::Bytes bytes = wire::EncodeWithStream(flags, wire::CdrVersion::XCDR2, wire::ByteOrder::LITTLE);
  // After the first group, each flag takes one byte, so flags[0] and flags[7] give the two 01
  // bytes at the ends of the middle group, with no length before the array; the id 0x1234 follows
  // as 34 12 in little-endian order.
  EXPECT_EQ(wire::ToHex(bytes), wire::ToHex(wire::Hex("00 07 00 00 | 01 00 00 00 00 00 00 01 | 34 12")));
  test_msgs::msg::FlagsPubSubType type;
  EXPECT_TRUE(type.is_bounded());
  EXPECT_TRUE(type.is_plain(wire::kXcdr2));
  // A fixed array and a fixed-width id keep the type bounded and plain, so a single maximum size
  // of 16 bytes is reported.
  EXPECT_EQ(type.max_serialized_type_size(), 16U);
}

}  // namespace
