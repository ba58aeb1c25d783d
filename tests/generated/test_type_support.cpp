// The type-support classes: their constants and answers, sample handling,
// keys, and the Fast DDS 2.9 entry points the middleware calls.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <fastdds/dds/topic/TypeSupport.hpp>

#include "tests/generated/samples.hpp"
#include "tests/generated/wire_test_support.hpp"

namespace {

using namespace wire;
using talvor::typesupport::TopicTypeSupport;
// XML has its own column in every row, though in each of the 18 rows it carries the same answer as
// the XCDR1 column.
constexpr DataRepresentationId kXml = eprosima::fastdds::dds::XML_DATA_REPRESENTATION;

/// What one type support must answer, and checks that need its sample type.
struct TypeRow {
  const char* type_name;
  // Expected from both max_serialized_type_size() and the m_typeSize field, which the test
  // requires to agree.
  std::uint32_t max_serialized_type_size;
  // Also the expected return of construct_sample: only bounded types build a default sample in
  // caller memory.
  bool bounded;
  // Expected is_plain answers per representation; is_plain() without an argument must match the
  // XCDR1 value.
  bool plain_xcdr1;
  bool plain_xml;
  bool plain_xcdr2;
  // Builds a fresh PubSubType behind the base pointer, so every check in a loop starts from its
  // own instance.
  std::function<std::unique_ptr<TopicTypeSupport>()> make;
  // Type-erased comparison against a value-initialized T; the pointer must address a constructed
  // T, not raw bytes.
  std::function<bool(const void*)> is_default_sample;
  // sizeof(T), checked against the 512-byte stack buffer before construct_sample writes into it.
  std::size_t sample_size;
};

// Ties each expected row to its sample type T, so make and is_default_sample come from T and
// PubSubOf<T>::type without a hand-written lambda per type.
template <class T>
TypeRow Row(const char* name, std::uint32_t max_size, bool bounded, bool plain1, bool plain_xml, bool plain2) {
  return {name,
          max_size,
          bounded,
          plain1,
          plain_xml,
          plain2,
          [] { return std::make_unique<typename PubSubOf<T>::type>(); },
          [](const void* p) { return *static_cast<const T*>(p) == T{}; },
          sizeof(T)};
}

// Eighteen rows, one per generated type. Bounded and plain are independent: RealtimeStates is
// bounded yet plain for no representation, and the zmt SystemStatus is plain for XCDR1 and XML but
// not for XCDR2.
std::vector<TypeRow> Rows() {
  using namespace zmt_msgs::msg;
  return {
      Row<JointCommands>("zmt_msgs::msg::dds_::JointCommands_", 32, false, false, false, false),
      Row<CartesianCommands>("zmt_msgs::msg::dds_::CartesianCommands_", 120, true, true, true, true),
      Row<MotionCommands>("zmt_msgs::msg::dds_::MotionCommands_", 32, false, false, false, false),
      Row<RPCRequest>("zmt_msgs::msg::dds_::RPCRequest_", 1040400, false, false, false, false),
      Row<RPCReply>("zmt_msgs::msg::dds_::RPCReply_", 1000360, false, false, false, false),
      Row<ToolParams>("zmt_msgs::msg::dds_::ToolParams_", 332, false, false, false, false),
      Row<SystemStatus>("zmt_msgs::msg::dds_::SystemStatus_", 24, true, true, true, false),
      Row<GripperStates>("zmt_msgs::msg::dds_::GripperStates_", 16, true, true, true, true),
      Row<RealtimeStates>("zmt_msgs::msg::dds_::RealtimeStates_", 36, true, false, false, false),
      Row<std_msgs::msg::Bool>("std_msgs::msg::dds_::Bool_", 8, true, true, true, true),
      Row<builtin_interfaces::msg::Time>("builtin_interfaces::msg::dds_::Time_", 12, true, true, true, true),
      Row<talvor_qbx_msgs::msg::SystemStatus>("talvor_qbx_msgs::msg::dds_::SystemStatus_", 40, true, true, true,
                                              true),
      Row<talvor_qbx_msgs::msg::BasicJointData>("talvor_qbx_msgs::msg::dds_::BasicJointData_", 52, false, false,
                                                false, false),
      Row<talvor_qbx_msgs::msg::BasicCartesianData>("talvor_qbx_msgs::msg::dds_::BasicCartesianData_", 156, true,
                                                    true, true, true),
      Row<talvor_qbx_msgs::msg::AllBasicStreamData>("talvor_qbx_msgs::msg::dds_::AllBasicStreamData_", 68, false,
                                                    false, false, false),
      Row<talvor_qbx_msgs::msg::EventLog>("talvor_qbx_msgs::msg::dds_::EventLog_", 1052, false, false, false, false),
      Row<talvor_qbx_msgs::msg::RPCRequest>("talvor_qbx_msgs::msg::dds_::RPCRequest_", 8, true, true, true, true),
      Row<talvor_qbx_msgs::msg::RPCReply>("talvor_qbx_msgs::msg::dds_::RPCReply_", 20, false, false, false, false),
  };
}

TEST(TypeSupport, ConstantsAndAnswersOfEveryType) {
  for (const TypeRow& row : Rows()) {
    const auto type = row.make();
    EXPECT_STREQ(type->getName(), row.type_name);
    EXPECT_EQ(type->max_serialized_type_size(), row.max_serialized_type_size) << row.type_name;
    EXPECT_EQ(type->m_typeSize, row.max_serialized_type_size) << row.type_name;
    // No type is keyed, so the key callback flag must stay off for every row.
    EXPECT_FALSE(type->m_isGetKeyDefined) << row.type_name;
    EXPECT_EQ(type->is_bounded(), row.bounded) << row.type_name;
    EXPECT_EQ(type->is_plain(kXcdr1), row.plain_xcdr1) << row.type_name;
    EXPECT_EQ(type->is_plain(kXml), row.plain_xml) << row.type_name;
    EXPECT_EQ(type->is_plain(kXcdr2), row.plain_xcdr2) << row.type_name;
    EXPECT_EQ(type->is_plain(), row.plain_xcdr1) << row.type_name;
    EXPECT_FALSE(type->auto_fill_type_object()) << row.type_name;
    EXPECT_FALSE(type->auto_fill_type_information()) << row.type_name;
    // No type object is filled in automatically, so the identifiers must compare equal to a
    // default-constructed pair.
    EXPECT_TRUE(type->type_identifiers() == talvor::typesupport::TypeIdentifierPair{}) << row.type_name;
  }
}

TEST(TypeSupport, ConstructSampleBuildsDefaultsOnlyForBoundedTypes) {
  for (const TypeRow& row : Rows()) {
    const auto type = row.make();
    // Aligned for any fundamental type so every sample type can be placed here; 512 bytes must
    // cover the sample size, which is asserted next.
    alignas(std::max_align_t) unsigned char memory[512];
    ASSERT_LE(row.sample_size, sizeof(memory));
    // Filling with 0xAB makes any write visible, which the unbounded branch relies on.
    std::memset(memory, 0xAB, sizeof(memory));
    EXPECT_EQ(type->construct_sample(memory), row.bounded) << row.type_name;
    if (row.bounded) {
      EXPECT_TRUE(row.is_default_sample(memory)) << row.type_name;
    } else {
      // Unbounded types must return false without touching a single byte of the buffer.
      EXPECT_TRUE(std::all_of(memory, memory + sizeof(memory), [](unsigned char b) { return b == 0xAB; }))
          << row.type_name;
    }
  }
}

TEST(TypeSupport, SamplesAreCreatedDefaultAndDeleted) {
  for (const TypeRow& row : Rows()) {
    const auto type = row.make();
    // create_data must return a default-valued sample, and delete_data must accept nullptr as well
    // as a real sample.
    void* sample = type->create_data();
    ASSERT_NE(sample, nullptr) << row.type_name;
    EXPECT_TRUE(row.is_default_sample(sample)) << row.type_name;
    type->delete_data(sample);
    type->delete_data(nullptr);
    // The older createData/deleteData pair must behave like the newer one, nullptr included.
    void* older = type->createData();
    EXPECT_TRUE(row.is_default_sample(older)) << row.type_name;
    type->deleteData(older);
    type->deleteData(nullptr);
  }
}

TEST(TypeSupport, KeysAreNeverComputedAndHandlesStayUntouched) {
  for (const TypeRow& row : Rows()) {
    const auto type = row.make();
    void* sample = type->create_data();
    talvor::typesupport::InstanceHandle handle;
    // Marking the first and last of the 16 bytes gives the handle a non-default value; the whole
    // handle is compared afterwards to show nothing wrote to it.
    handle.value[0] = 0x5A;
    handle.value[15] = 0xA5;
    const talvor::typesupport::InstanceHandle before = handle;
    SerializedPayload payload(64);
    // Each key entry point, payload based or sample based and with the last flag false or true,
    // must refuse rather than compute a key.
    EXPECT_FALSE(type->compute_key(payload, handle, false)) << row.type_name;
    EXPECT_FALSE(type->compute_key(static_cast<const void*>(sample), handle, true)) << row.type_name;
    EXPECT_FALSE(type->getKey(sample, &handle, false)) << row.type_name;
    EXPECT_TRUE(handle == before) << row.type_name;
    type->delete_data(sample);
  }
}

TEST(TypeSupport, FastDds29EntryPointsWriteXcdr1) {
  ForEverySample([](const auto& s) {
    using T = std::decay_t<decltype(s.sample)>;
    typename PubSubOf<T>::type type;
    T sample = s.sample;
    // The size provider used by Fast DDS 2.9 callers must agree with the XCDR1 size, and the
    // payload is then sized to exactly that many bytes.
    const std::uint32_t size = type.getSerializedSizeProvider(&sample)();
    EXPECT_EQ(size, type.calculate_serialized_size(&sample, kXcdr1)) << s.name;
    SerializedPayload payload(size);
    // The two-argument serialize names no representation; its bytes must equal the XCDR1 encoding
    // and be tagged little-endian CDR.
    ASSERT_TRUE(type.serialize(&sample, &payload)) << s.name;
    EXPECT_TRUE(Bytes(payload.data, payload.data + payload.length) == Encode(sample, kXcdr1)) << s.name;
    EXPECT_EQ(payload.encapsulation, CDR_LE) << s.name;
    T decoded;
    ASSERT_TRUE(type.deserialize(&payload, &decoded)) << s.name;
    EXPECT_TRUE(decoded == sample) << s.name;
  });
}

TEST(TypeSupport, MiddlewareTypeSupportTakesOwnershipAndKeepsTheName) {
  // TypeSupport takes the raw pointer and owns it from here, so the test never deletes it.
  eprosima::fastdds::dds::TypeSupport support(new zmt_msgs::msg::MotionCommandsPubSubType());
  EXPECT_EQ(support.get_type_name(), "zmt_msgs::msg::dds_::MotionCommands_");
  zmt_msgs::msg::MotionCommands sample = OneGroupExample();
  // Sizes the payload from the middleware's size provider, so serialize must fit into exactly that
  // many bytes.
  SerializedPayload payload(support.get_serialized_size_provider(&sample)());
  EXPECT_TRUE(support.serialize(&sample, &payload));
  // The one-group example serializes to 60 bytes through the middleware path.
  EXPECT_EQ(payload.length, 60U);

  eprosima::fastdds::dds::TypeSupport stream(new talvor_qbx_msgs::msg::AllBasicStreamDataPubSubType());
  EXPECT_EQ(stream.get_type_name(), "talvor_qbx_msgs::msg::dds_::AllBasicStreamData_");
  talvor_qbx_msgs::msg::AllBasicStreamData one_group = OneGroupStream();
  SerializedPayload stream_payload(stream.get_serialized_size_provider(&one_group)());
  EXPECT_TRUE(stream.serialize(&one_group, &stream_payload));
  // The one-group stream sample takes 264 bytes on the same path.
  EXPECT_EQ(stream_payload.length, 264U);
}

}  // namespace
