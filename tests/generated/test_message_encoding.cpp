// Encoding of the messages: exact bytes in both CDR versions, identity with
// Fast CDR's own XCDR1 output, sizes, round trips in both byte orders.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tests/generated/samples.hpp"
#include "tests/generated/wire_test_support.hpp"

namespace {

using namespace wire;
using talvor_qbx_msgs::msg::AllBasicStreamData;
using talvor_qbx_msgs::msg::EventLog;
using zmt_msgs::msg::MotionCommands;
using zmt_msgs::msg::RealtimeStates;
using zmt_msgs::msg::RPCReply;
using zmt_msgs::msg::RPCRequest;

// Checks the generated encoders and decoders against exact byte listings and against Fast CDR
// itself. Through ForEverySample, XCDR1 output must match Fast CDR byte for byte in both byte
// orders, and Fast CDR must read it back. Every sample must also round-trip in XCDR1 and XCDR2,
// with calculate_serialized_size equal to the encoded length. Tables fix the header per
// representation, the size of listed samples, their exact bytes and where XCDR2 inserts DHEADERs.
// The decoding tests cover big-endian input, the encapsulation field, trailing bytes and reuse of
// a filled sample.
TEST(MessageEncoding, Xcdr1IsByteForByteWhatFastCdrWritesInBothByteOrders) {
  ForEverySample([](const auto& s) {
    for (ByteOrder order : {ByteOrder::LITTLE, ByteOrder::BIG}) {
      const Bytes ours = EncodeWithStream(s.sample, CdrVersion::XCDR1, order);
      const Bytes reference = EncodeWithFastCdr(s.sample, order);
      ASSERT_GT(reference.size(), 4U) << s.name;
      EXPECT_TRUE(ours == reference) << s.name << (order == ByteOrder::BIG ? " big-endian" : " little-endian")
                                     << "\nours      " << ToHex(ours) << "\nreference " << ToHex(reference);
    }
    // Encode without an order writes the host's byte order, so it must equal Fast CDR's output for
    // kHostByteOrder.
    EXPECT_TRUE(Encode(s.sample, kXcdr1) == EncodeWithFastCdr(s.sample, talvor::typesupport::kHostByteOrder))
        << s.name;
  });
}

TEST(MessageEncoding, FastCdrReadsOurXcdr1PayloadsBackInBothByteOrders) {
  ForEverySample([](const auto& s) {
    using T = std::decay_t<decltype(s.sample)>;
    for (ByteOrder order : {ByteOrder::LITTLE, ByteOrder::BIG}) {
      T decoded;
      // Only XCDR1 goes to Fast CDR here; XCDR2 is read back by the library's own Decode in the
      // next test.
      DecodeWithFastCdr(EncodeWithStream(s.sample, CdrVersion::XCDR1, order), decoded);
      EXPECT_TRUE(decoded == s.sample) << s.name;
    }
  });
}

// The first loop encodes with an explicit version and order. The second goes through the
// representation path and also requires the computed serialized size, header included, to equal
// the encoded length.
TEST(MessageEncoding, EverySampleRoundTripsInBothVersionsAndByteOrders) {
  ForEverySample([](const auto& s) {
    using T = std::decay_t<decltype(s.sample)>;
    for (CdrVersion version : {CdrVersion::XCDR1, CdrVersion::XCDR2}) {
      for (ByteOrder order : {ByteOrder::LITTLE, ByteOrder::BIG}) {
        T decoded;
        EXPECT_TRUE(Decode(EncodeWithStream(s.sample, version, order), decoded)) << s.name;
        EXPECT_TRUE(decoded == s.sample) << s.name;
      }
    }
    for (DataRepresentationId representation : {kXcdr1, kXcdr2}) {
      typename PubSubOf<T>::type type;
      const Bytes bytes = Encode(s.sample, representation);
      EXPECT_EQ(bytes.size(), type.calculate_serialized_size(&s.sample, representation)) << s.name;
      T decoded;
      EXPECT_TRUE(Decode(bytes, decoded)) << s.name;
      EXPECT_TRUE(decoded == s.sample) << s.name;
    }
  });
}

// In this table, XML_DATA_REPRESENTATION gets the same XCDR2 header and 32-byte length as XCDR2.
// Only XCDR_DATA_REPRESENTATION gives the 00 01 00 00 header and 24 bytes.
TEST(MessageEncoding, RepresentationSelectsHeaderAndVersion) {
  const struct {
    DataRepresentationId representation;
    const char* header;
    std::size_t length;
  } cases[] = {
      {eprosima::fastdds::dds::XCDR_DATA_REPRESENTATION, "00 01 00 00", 24},
      {eprosima::fastdds::dds::XML_DATA_REPRESENTATION, "00 07 00 00", 32},
      {eprosima::fastdds::dds::XCDR2_DATA_REPRESENTATION, "00 07 00 00", 32},
  };
  for (const auto& c : cases) {
    const Bytes bytes = Encode(MotionCommands{}, c.representation);
    ASSERT_EQ(bytes.size(), c.length) << c.representation;
    EXPECT_TRUE(Bytes(bytes.begin(), bytes.begin() + 4) == Hex(c.header)) << c.representation;
  }
}

// Default MotionCommands in XCDR1 are a 4-byte header, the 8-byte sequence number and three 4-byte
// counts: 24 bytes. XCDR2 adds a 4-byte DHEADER before each of its two sequences of structures,
// making 32. RealtimeStates shrink instead, 33 to 29: after the leading bool, XCDR1 pads to the
// 8-byte value with seven bytes and XCDR2 with three.
TEST(MessageEncoding, SizesOfListedSamplesPerRepresentation) {
  RPCRequest request7;
  request7.procedure_id = 7;
  request7.int_args = {3};
  RPCReply reply7;
  reply7.procedure_id = 7;
  reply7.success = true;
  const struct {
    const char* name;
    std::function<std::uint32_t(DataRepresentationId)> size;
    std::uint32_t xcdr1;
    std::uint32_t xcdr2;
  } cases[] = {
      {"default MotionCommands", [](auto r) { return Size(MotionCommands{}, r); }, 24, 32},
      {"one-group MotionCommands", [](auto r) { return Size(OneGroupExample(), r); }, 60, 68},
      {"default JointCommands", [](auto r) { return Size(zmt_msgs::msg::JointCommands{}, r); }, 30, 30},
      {"default CartesianCommands", [](auto r) { return Size(zmt_msgs::msg::CartesianCommands{}, r); }, 120, 120},
      {"default RPCRequest", [](auto r) { return Size(RPCRequest{}, r); }, 108, 116},
      {"RPCRequest 7 with int 3", [&](auto r) { return Size(request7, r); }, 112, 120},
      {"default RPCReply", [](auto r) { return Size(RPCReply{}, r); }, 104, 108},
      {"RPCReply 7 with success", [&](auto r) { return Size(reply7, r); }, 104, 108},
      {"default ToolParams", [](auto r) { return Size(zmt_msgs::msg::ToolParams{}, r); }, 80, 80},
      {"ToolParams named with 255 characters", [](auto r) { return Size(Tool(std::string(255, 'n')), r); }, 332, 332},
      {"default RealtimeStates", [](auto r) { return Size(RealtimeStates{}, r); }, 33, 29},
      {"extreme RealtimeStates", [](auto r) { return Size(Realtime(true, ~0ULL, 65535), r); }, 33, 29},
      {"default SystemStatus", [](auto r) { return Size(zmt_msgs::msg::SystemStatus{}, r); }, 22, 18},
      {"default GripperStates", [](auto r) { return Size(zmt_msgs::msg::GripperStates{}, r); }, 13, 13},
      {"Bool", [](auto r) { return Size(std_msgs::msg::Bool{true}, r); }, 5, 5},
      {"extreme Time", [](auto r) { return Size(builtin_interfaces::msg::Time{-1, 4294967295U}, r); }, 12, 12},
      {"extreme stream SystemStatus", [](auto r) { return Size(StreamStatus(65535, -1), r); }, 40, 40},
      {"default BasicJointData", [](auto r) { return Size(talvor_qbx_msgs::msg::BasicJointData{}, r); }, 52, 52},
      {"7-joint BasicJointData", [](auto r) { return Size(JointData(7, 0, 1.0F), r); }, 332, 332},
      {"BasicCartesianData", [](auto r) { return Size(CartesianData(1.0F), r); }, 156, 156},
      {"default AllBasicStreamData", [](auto r) { return Size(AllBasicStreamData{}, r); }, 60, 68},
      {"one-group AllBasicStreamData", [](auto r) { return Size(OneGroupStream(), r); }, 264, 272},
      {"default EventLog", [](auto r) { return Size(EventLog{}, r); }, 41, 41},
      {"EventLog with 300-character texts", [](auto r) { return Size(Event(1, 5, 300), r); }, 964, 964},
      {"data-service RPCRequest", [](auto r) { return Size(talvor_qbx_msgs::msg::RPCRequest{65535}, r); }, 6, 6},
      {"default data-service RPCReply", [](auto r) { return Size(talvor_qbx_msgs::msg::RPCReply{}, r); }, 16, 20},
      {"data-service RPCReply with one text", [](auto r) { return Size(DataReply(2, {"ab"}, {}), r); }, 24, 28},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.size(kXcdr1), c.xcdr1) << c.name;
    EXPECT_EQ(c.size(kXcdr2), c.xcdr2) << c.name;
  }
}

/// Hex text of `n` zero bytes.
std::string Zeros(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += "00 ";
  return text;
}

// Listings separate fields with '|' for reading only. Comparing ToHex on both sides makes a
// mismatch print as two aligned hex strings.
TEST(MessageEncoding, ListedPayloadsByteForByte) {
  RPCRequest request7;
  request7.procedure_id = 7;
  request7.int_args = {3};
  RPCReply reply7;
  reply7.procedure_id = 7;
  reply7.success = true;
  // The 68 zero bytes closing each request, reply and tool listing are the tool's seventeen
  // default floats: mass, three of CoM, six of inertia and seven of tcp_location.
  const std::string zeros68 = Zeros(68);
  EventLog one_character;
  one_character.level = 2;
  one_character.id = -7;
  one_character.description = "x";
  const struct {
    const char* name;
    Bytes actual;
    std::string expected;
  } cases[] = {
      {"Bool false, XCDR1", Encode(std_msgs::msg::Bool{false}, kXcdr1), "00 01 00 00 | 00"},
      {"Bool true, XCDR1", Encode(std_msgs::msg::Bool{true}, kXcdr1), "00 01 00 00 | 01"},
      {"Bool false, XCDR2", Encode(std_msgs::msg::Bool{false}, kXcdr2), "00 07 00 00 | 00"},
      {"default MotionCommands, XCDR1", Encode(MotionCommands{}, kXcdr1),
       "00 01 00 00 | 00 00 00 00 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00"},
      {"default MotionCommands, XCDR2", Encode(MotionCommands{}, kXcdr2),
       "00 07 00 00 | 00 00 00 00 00 00 00 00 | 00 00 00 00 | 04 00 00 00 00 00 00 00 | 04 00 00 00 00 00 00 00"},
      {"one-group MotionCommands, XCDR1", Encode(OneGroupExample(), kXcdr1),
       "00 01 00 00 | 01 00 00 00 00 00 00 00 | 01 00 00 00 | 00 00 | 00 00 | 01 00 00 00 | 01 00 00 00 | 00 00 00 3f |"
       "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 | 00 | 01 | 00 00 | 00 00 00 00"},
      {"one-group MotionCommands, XCDR2", Encode(OneGroupExample(), kXcdr2),
       "00 07 00 00 | 01 00 00 00 00 00 00 00 | 01 00 00 00 | 00 00 | 00 00 | 22 00 00 00 | 01 00 00 00 | 01 00 00 00 |"
       "00 00 00 3f | 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 | 00 | 01 | 00 00 | 04 00 00 00 |"
       "00 00 00 00"},
      {"RPCRequest 7 with int 3, XCDR1", Encode(request7, kXcdr1),
       "00 01 00 00 | 07 00 00 00 | 00 00 00 00 | 01 00 00 00 | 03 00 00 00 | 00 00 00 00 | 00 00 00 00 |"
       "00 00 00 00 | 00 00 00 00 | 01 00 00 00 00 | 00 00 00 |" + zeros68},
      {"RPCRequest 7 with int 3, XCDR2", Encode(request7, kXcdr2),
       "00 07 00 00 | 07 00 00 00 | 00 00 00 00 | 01 00 00 00 | 03 00 00 00 | 00 00 00 00 | 04 00 00 00 |"
       "00 00 00 00 | 04 00 00 00 | 00 00 00 00 | 00 00 00 00 | 01 00 00 00 00 | 00 00 00 |" + zeros68},
      {"RPCReply 7 with success, XCDR2", Encode(reply7, kXcdr2),
       "00 07 00 00 | 07 00 00 00 01 | 00 00 00 | 00 00 00 00 | 00 00 00 00 | 04 00 00 00 00 00 00 00 |"
       "00 00 00 00 | 01 00 00 00 00 | 00 00 00 |" + zeros68},
      {"RPCRequest procedure 65535, XCDR1 (first bytes)",
       [] {
         RPCRequest r;
         r.procedure_id = 65535;
         Bytes b = Encode(r, kXcdr1);
         // Only the header and the first two body bytes are compared; 65535 shows there as ff ff.
         return Bytes(b.begin(), b.begin() + 6);
       }(),
       "00 01 00 00 | ff ff"},
      {"default ToolParams", Encode(zmt_msgs::msg::ToolParams{}, kXcdr2), "00 07 00 00 | 01 00 00 00 00 | 00 00 00 |" + zeros68},
      {"extreme RealtimeStates, XCDR1", Encode(Realtime(true, ~0ULL, 65535), kXcdr1),
       "00 01 00 00 | 01 | 00 00 00 00 00 00 00 | ff ff ff ff ff ff ff ff | ff ff | 00 00 | 7b 14 ae 3d |"
       "00 00 48 c1 | 01"},
      {"extreme RealtimeStates, XCDR2", Encode(Realtime(true, ~0ULL, 65535), kXcdr2),
       "00 07 00 00 | 01 | 00 00 00 | ff ff ff ff ff ff ff ff | ff ff | 00 00 | 7b 14 ae 3d | 00 00 48 c1 | 01"},
      {"Time (-1, 2^32-1), XCDR1", Encode(builtin_interfaces::msg::Time{-1, 4294967295U}, kXcdr1),
       "00 01 00 00 | ff ff ff ff | ff ff ff ff"},
      {"extreme stream SystemStatus, XCDR2", Encode(StreamStatus(65535, -1), kXcdr2),
       "00 07 00 00 | ff ff | ff ff | 00 00 00 00 00 00 00 01 |" + Zeros(23) + "01"},
      {"default AllBasicStreamData, XCDR1", Encode(AllBasicStreamData{}, kXcdr1),
       "00 01 00 00 |" + Zeros(36) + "| 00 00 00 00 | 00 00 00 00 | 00 00 00 00 |" + Zeros(8)},
      {"default AllBasicStreamData, XCDR2", Encode(AllBasicStreamData{}, kXcdr2),
       "00 07 00 00 |" + Zeros(36) + "| 00 00 00 00 | 04 00 00 00 00 00 00 00 | 04 00 00 00 00 00 00 00 |" +
           Zeros(8)},
      {"one-group AllBasicStreamData, XCDR1", Encode(OneGroupStream(), kXcdr1),
       "00 01 00 00 |" + Zeros(36) + "| 01 00 00 00 | 02 00 | 00 00 | 01 00 00 00 |" + Zeros(48) +
           "| 01 00 00 00 |" + Zeros(152) + "|" + Zeros(8)},
      {"one-group AllBasicStreamData, XCDR2", Encode(OneGroupStream(), kXcdr2),
       "00 07 00 00 |" + Zeros(36) + "| 01 00 00 00 | 02 00 | 00 00 | 34 00 00 00 | 01 00 00 00 |" + Zeros(48) +
           "| 9c 00 00 00 | 01 00 00 00 |" + Zeros(152) + "|" + Zeros(8)},
      {"default EventLog, XCDR2", Encode(EventLog{}, kXcdr2),
       "00 07 00 00 | 00 00 | 00 00 | 00 00 00 00 | 01 00 00 00 00 | 00 00 00 | 01 00 00 00 00 | 00 00 00 |"
       "01 00 00 00 00 | 00 00 00 | 01 00 00 00 00"},
      {"EventLog with a one-character description, XCDR1", Encode(one_character, kXcdr1),
       "00 01 00 00 | 02 00 | 00 00 | f9 ff ff ff | 02 00 00 00 78 00 | 00 00 | 01 00 00 00 00 | 00 00 00 |"
       "01 00 00 00 00 | 00 00 00 | 01 00 00 00 00"},
      {"data-service RPCRequest 3, XCDR1", Encode(talvor_qbx_msgs::msg::RPCRequest{3}, kXcdr1), "00 01 00 00 | 03 00"},
      {"data-service RPCRequest 3, XCDR2", Encode(talvor_qbx_msgs::msg::RPCRequest{3}, kXcdr2), "00 07 00 00 | 03 00"},
      {"default data-service RPCReply, XCDR1", Encode(talvor_qbx_msgs::msg::RPCReply{}, kXcdr1),
       "00 01 00 00 | 00 00 | 00 | 00 | 00 00 00 00 | 00 00 00 00"},
      {"default data-service RPCReply, XCDR2", Encode(talvor_qbx_msgs::msg::RPCReply{}, kXcdr2),
       "00 07 00 00 | 00 00 | 00 | 00 | 04 00 00 00 | 00 00 00 00 | 00 00 00 00"},
      {"data-service RPCReply with the text \"ab\", XCDR2", Encode(DataReply(2, {"ab"}, {}), kXcdr2),
       "00 07 00 00 | 02 00 | 01 | 00 | 0b 00 00 00 | 01 00 00 00 | 03 00 00 00 61 62 00 | 00 | 00 00 00 00"},
      {"data-service RPCReply with numbers, XCDR2", Encode(DataReply(8, {}, {0.125F, -2.0F}), kXcdr2),
       "00 07 00 00 | 08 00 | 01 | 00 | 04 00 00 00 | 00 00 00 00 | 02 00 00 00 | 00 00 00 3e | 00 00 00 c0"},
  };
  // ToHex(Hex(...)) normalizes the listing's spacing and separators, so both sides print alike.
  for (const auto& c : cases) {
    EXPECT_EQ(ToHex(c.actual), ToHex(Hex(c.expected))) << c.name;
  }
}

// Builds the expected XCDR2 bytes from the XCDR1 ones: the XCDR2 header replaces the first four
// bytes, then each listed DHEADER is inserted at its XCDR1 offset. Samples without such sequences,
// like the event, must differ from XCDR1 in the header only.
TEST(MessageEncoding, Xcdr2IsXcdr1WithADheaderBeforeEachSequenceOfStructuresOrTexts) {
  struct Dheader {
    std::size_t at;  // offset of the sequence's count in the XCDR1 payload
    // Byte length of the sequence that follows, its count included.
    std::uint32_t value;
  };
  const auto both = [](const auto& sample) { return std::make_pair(Encode(sample, kXcdr1), Encode(sample, kXcdr2)); };
  const struct {
    const char* name;
    std::pair<Bytes, Bytes> payloads;
    std::vector<Dheader> dheaders;
  } cases[] = {
      // joint_data: count and records (48 bytes + 4 per float); cartesian_data: count and 152 bytes per record.
      {"one group, empty records", both(OneGroupStream()), {{48, 52}, {100, 156}}},
      {"one arm, one contact", both(ArmStream(false)), {{48, 4 + 48 + 4 * 76}, {404, 4 + 152}}},
      {"two arms, one and two contacts", both(ArmStream(true)),
       {{48, 4 + (48 + 4 * 76) + (48 + 4 * 82)}, {780, 4 + 2 * 152}}},
      {"event with texts of 300 characters", both(Event(4, 123456, 300)), {}},
      // string_container: count, then each text (length, characters, NUL) aligned to 4.
      {"plan information reply", both(PlanInfoReply()), {{8, 90}}},
      {"reply with numbers only", both(DataReply(8, {}, {1.0F})), {{8, 4}}},
  };
  // The plan reply's 90 is a 4-byte count plus each text as a 4-byte length, its characters and a
  // NUL, padded to 4 except the last: 12, 12, 16, 8, 8, 12, 8 and 10.
  for (const auto& c : cases) {
    const Bytes& xcdr1 = c.payloads.first;
    Bytes expected = Hex("00 07 00 00");
    expected.insert(expected.end(), xcdr1.begin() + 4, xcdr1.end());
    // Inserting from the last offset backwards keeps each earlier offset valid, since an insertion
    // only moves bytes after it. For one arm, joint_data's count sits at 48 and spans 4 + 48 + 4 *
    // 76 = 356 bytes, so cartesian_data's count sits at 404. For two arms, 48 + 4 + 352 + 376
    // gives 780.
    for (auto d = c.dheaders.rbegin(); d != c.dheaders.rend(); ++d) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(&d->value);
      // Encode wrote the host's byte order, so the DHEADER is inserted in that order too.
      expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(d->at), bytes, bytes + 4);
    }
    EXPECT_EQ(ToHex(c.payloads.second), ToHex(expected)) << c.name;
  }
}

// The big-endian headers are 00 00 for XCDR1 and 00 06 for XCDR2, and every multi-byte value comes
// high byte first, so the eight bytes ending in 2a read as 42 and 00 0d as 13. The XCDR2 case pads
// the 8-byte value after the bool with three bytes where XCDR1 uses seven.
TEST(MessageDecoding, ReadsBigEndianPayloadsOfEitherVersion) {
  const struct {
    const char* name;
    std::string payload;
  } realtime_cases[] = {
      {"XCDR1", "00 00 00 00 | 01 | 00 00 00 00 00 00 00 | 00 00 00 00 00 00 00 2a | 00 0d | 00 00 | 3d ae 14 7b |"
                "c1 48 00 00 | 01"},
      {"XCDR2", "00 06 00 00 | 01 | 00 00 00 | 00 00 00 00 00 00 00 2a | 00 0d | 00 00 | 3d ae 14 7b | c1 48 00 00 | 01"},
  };
  for (const auto& c : realtime_cases) {
    RealtimeStates decoded;
    ASSERT_TRUE(Decode(Hex(c.payload), decoded)) << c.name;
    EXPECT_TRUE(decoded == Realtime(true, 42, 13)) << c.name;
  }
  // The same fields as the one-group little-endian listing, with the 0x22 DHEADER and every count
  // written high byte first.
  const std::string one_group_xcdr2_big_endian =
      "00 06 00 00 | 00 00 00 00 00 00 00 01 | 00 00 00 01 | 00 00 | 00 00 | 00 00 00 22 | 00 00 00 01 | 00 00 00 01 |"
      "3f 00 00 00 | 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 | 00 | 01 | 00 00 | 00 00 00 04 |"
      "00 00 00 00";
  MotionCommands decoded;
  ASSERT_TRUE(Decode(Hex(one_group_xcdr2_big_endian), decoded));
  EXPECT_TRUE(decoded == OneGroupExample());
}

TEST(MessageDecoding, DecodingSetsTheEncapsulationToTheByteOrderRead) {
  const struct {
    const char* header;
    std::uint16_t encapsulation;
  } cases[] = {{"00 00 00 00", CDR_BE}, {"00 01 00 00", CDR_LE}, {"00 06 00 00", CDR_BE}, {"00 07 00 00", CDR_LE}};
  for (const auto& c : cases) {
    // A one-byte body of 01 after each header, which must decode to true.
    const Bytes bytes = Hex(std::string(c.header) + " 01");
    std_msgs::msg::BoolPubSubType type;
    SerializedPayload payload(8);
    std::copy(bytes.begin(), bytes.end(), payload.data);
    payload.length = static_cast<std::uint32_t>(bytes.size());
    // Starts from a value no case expects, so the check shows that deserialize overwrote it.
    payload.encapsulation = 0xFFFF;
    std_msgs::msg::Bool sample;
    ASSERT_TRUE(type.deserialize(payload, &sample)) << c.header;
    EXPECT_TRUE(sample.data) << c.header;
    // Both CDR versions map to CDR_BE or CDR_LE alone; 00 06 gives the same value as 00 00.
    EXPECT_EQ(payload.encapsulation, c.encapsulation) << c.header;
  }
}

TEST(MessageDecoding, TrailingBytesAreNotRead) {
  ForEverySample([](const auto& s) {
    using T = std::decay_t<decltype(s.sample)>;
    Bytes bytes = Encode(s.sample, kXcdr2);
    // Five extra bytes after a valid XCDR2 payload must neither cause refusal nor change the
    // decoded sample.
    bytes.insert(bytes.end(), {0xde, 0xad, 0xbe, 0xef, 0x99});
    T decoded;
    EXPECT_TRUE(Decode(bytes, decoded)) << s.name;
    EXPECT_TRUE(decoded == s.sample) << s.name;
  });
}

TEST(MessageDecoding, AReusedSampleKeepsNothingOfItsFormerContent) {
  RPCRequest reused = FullRequest(5000, 100);
  RPCRequest small;
  small.procedure_id = 3;
  small.string_args = {"x"};
  // reused starts with 5000 raw bytes and 100-character long texts. After decoding the small
  // request it must equal that request, so every container left over from before must be replaced
  // or emptied.
  ASSERT_TRUE(Decode(Encode(small, kXcdr2), reused));
  EXPECT_TRUE(reused == small);

  // The same holds for a two-arm command decoded from the one-group XCDR1 bytes, a two-arm stream
  // from the empty one-group XCDR2 bytes, and the plan reply decoded from a smaller reply.
  MotionCommands motion = TwoArmJointCommands();
  ASSERT_TRUE(Decode(Encode(OneGroupExample(), kXcdr1), motion));
  EXPECT_TRUE(motion == OneGroupExample());

  AllBasicStreamData stream = ArmStream(true);
  ASSERT_TRUE(Decode(Encode(OneGroupStream(), kXcdr2), stream));
  EXPECT_TRUE(stream == OneGroupStream());

  talvor_qbx_msgs::msg::RPCReply reply = PlanInfoReply();
  ASSERT_TRUE(Decode(Encode(DataReply(2, {"ab"}, {0.5F}), kXcdr2), reply));
  EXPECT_TRUE(reply == DataReply(2, {"ab"}, {0.5F}));
}

}  // namespace
