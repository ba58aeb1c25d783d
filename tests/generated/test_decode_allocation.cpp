// What decoding may allocate: never more than a small multiple of the
// payload's own length (plus the fixed room of the long-text slots), whatever
// the payload says; and an allocation failure is a refused payload.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "tests/generated/samples.hpp"
#include "tests/generated/wire_test_support.hpp"
#include "tests/support/allocation_counter.hpp"

namespace {

using namespace wire;

/// Room that the four long-text slots of a request may take whatever their content.
constexpr std::size_t kLongTextSlots = 8 * sizeof(zmt_msgs::msg::LongStringArg);
/// Allowed allocation per payload byte.
constexpr std::size_t kPerByte = 64;

// Measures what deserializing a payload allocates, using an allocation counter that can also
// refuse allocation past a limit. DecodeCounting copies bytes into a Fast DDS payload, runs the
// generated type's deserialize under the counter, and returns whether it accepted and how many
// bytes were allocated. Hand-built payloads announce large counts of empty elements, and fuzzed
// encodings of every sample must stay within kPerByte bytes per payload byte plus kLongTextSlots.
// A capped counter must turn a large decode into a refusal.
struct Decoded {
  bool accepted;
  std::size_t allocated;
};

// The payload and the empty sample are built before the counter, so only allocations made inside
// deserialize are counted. The default limit is the largest size_t.
template <class T>
Decoded DecodeCounting(const Bytes& bytes, std::size_t limit = std::numeric_limits<std::size_t>::max()) {
  typename PubSubOf<T>::type type;
  SerializedPayload payload(static_cast<std::uint32_t>(bytes.size()));
  std::memcpy(payload.data, bytes.data(), bytes.size());
  payload.length = static_cast<std::uint32_t>(bytes.size());
  T sample;
  testing_support::AllocationCounter counter(limit);
  const bool accepted = type.deserialize(payload, &sample);
  return {accepted, counter.bytes()};
}

// Appends the four bytes of value in the host's own byte order.
void PutU32(Bytes& bytes, std::uint32_t value) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
  bytes.insert(bytes.end(), p, p + 4);
}

/// XCDR1 little-endian request whose text arguments are `count` empty strings.
Bytes RequestWithEmptyTexts(std::uint32_t count, bool xcdr2) {
  // After the header come procedure_id 1 and the zero counts of joint_groups, int_args and
  // float_args. With xcdr2, a DHEADER of 4 + 4 * count precedes the text count. Each text is
  // written as a zero length word. The tail is the long-text DHEADER (XCDR2 only) with a zero
  // count, a zero raw-byte count, a tool name of length 1 with its NUL and padding, and 68 zero
  // bytes.
  Bytes b = Hex(xcdr2 ? "00 07 00 00" : "00 01 00 00");
  b.insert(b.end(), {1, 0, 0, 0});
  for (int i = 0; i < 3; ++i) PutU32(b, 0);
  if (xcdr2) PutU32(b, 4 + 4 * count);
  PutU32(b, count);
  for (std::uint32_t i = 0; i < count; ++i) PutU32(b, 0);
  if (xcdr2) PutU32(b, 4);
  PutU32(b, 0);
  PutU32(b, 0);
  const Bytes tool = Hex("01 00 00 00 00 00 00 00");
  b.insert(b.end(), tool.begin(), tool.end());
  b.insert(b.end(), 68, 0);
  return b;
}

/// XCDR1 little-endian motion commands with `count` empty joint commands.
Bytes MotionWithEmptyJointCommands(std::uint32_t count) {
  // The header, an eight-byte zero sequence number and a zero group count come first. Then follow
  // count joint commands of 28 bytes each: six empty sequences and two booleans padded to four.
  Bytes b = Hex("00 01 00 00 | 00 00 00 00 00 00 00 00 | 00 00 00 00");
  PutU32(b, count);
  for (std::uint32_t i = 0; i < count; ++i) {
    for (int j = 0; j < 6; ++j) PutU32(b, 0);
    b.insert(b.end(), {0, 0, 0, 0});  // two booleans, two gap bytes
  }
  PutU32(b, 0);
  return b;
}

/// XCDR2 little-endian stream sample with `count` empty joint records and no Cartesian ones.
Bytes StreamWithEmptyJointRecords(std::uint32_t count) {
  Payload p("00 07 00 00");
  // Thirty-six zero bytes precede the group count, as in the default stream listing. The joint
  // records' DHEADER is 4 + 48 * count, each empty record taking 48 zero bytes. The tail is the
  // Cartesian DHEADER 4, a zero count and eight bytes of time.
  p.zeros(36).u32(0).u32(4 + 48 * count).u32(count).zeros(48 * std::size_t{count});
  return p.u32(4).u32(0).zeros(8).bytes();
}

/// XCDR1 little-endian data-service reply with `count` empty texts.
Bytes ReplyWithEmptyTexts(std::uint32_t count) {
  Payload p;
  // A reply with request_id 2 and success true, whose string_container announces count texts, each
  // written as length 1 and a single NUL.
  p.u16(2).u8(1).u32(count);
  for (std::uint32_t i = 0; i < count; ++i) p.u32(1).u8(0);
  return p.u32(0).bytes();
}

TEST(DecodeAllocation, CraftedPayloadsStayWithinASmallMultipleOfTheirLength) {
  const struct {
    const char* name;
    Bytes payload;
    std::function<Decoded(const Bytes&)> decode;
  } cases[] = {
      {"10000 empty texts, XCDR1", RequestWithEmptyTexts(10000, false), [](const Bytes& b) { return DecodeCounting<zmt_msgs::msg::RPCRequest>(b); }},
      {"10000 empty texts, XCDR2", RequestWithEmptyTexts(10000, true), [](const Bytes& b) { return DecodeCounting<zmt_msgs::msg::RPCRequest>(b); }},
      {"2000 empty joint commands", MotionWithEmptyJointCommands(2000), [](const Bytes& b) { return DecodeCounting<zmt_msgs::msg::MotionCommands>(b); }},
      {"4 empty long texts",
       [] {
         zmt_msgs::msg::RPCRequest r;
         r.long_string_args.resize(4);
         return Encode(r, kXcdr1);
       }(),
       [](const Bytes& b) { return DecodeCounting<zmt_msgs::msg::RPCRequest>(b); }},
      {"a count of 2^32-1 text arguments",
       [] {
         Bytes b = RequestWithEmptyTexts(0, false);
         const std::uint32_t huge = 0xFFFFFFFF;
         // Offset 20 is the text count of the XCDR1 request: 4 header bytes, then procedure_id and
         // three sequence counts at 4 bytes each. The payload holds no texts to back this count.
         std::memcpy(b.data() + 20, &huge, 4);
         return b;
       }(),
       [](const Bytes& b) { return DecodeCounting<zmt_msgs::msg::RPCRequest>(b); }},
      {"2000 empty joint records", StreamWithEmptyJointRecords(2000),
       [](const Bytes& b) { return DecodeCounting<talvor_qbx_msgs::msg::AllBasicStreamData>(b); }},
      {"a joint-record count of 2^32-1",
       [] {
         Bytes b = StreamWithEmptyJointRecords(0);
         // Offset 44 is the joint-record DHEADER (after 4 header bytes, 36 zero bytes and the
         // group count) and offset 48 is the record count. Both are raised near 2^32 while no
         // records follow.
         return Patched(Patched(b, 44, 0xFFFFFFF8), 48, 0xFFFFFFFF);
       }(),
       [](const Bytes& b) { return DecodeCounting<talvor_qbx_msgs::msg::AllBasicStreamData>(b); }},
      {"10000 empty texts in a data-service reply", ReplyWithEmptyTexts(10000),
       [](const Bytes& b) { return DecodeCounting<talvor_qbx_msgs::msg::RPCReply>(b); }},
  };
  for (const auto& c : cases) {
    const Decoded d = c.decode(c.payload);
    // The 10000-text XCDR1 request is 40108 bytes, so it may allocate about 2.57 million bytes
    // plus the long-text room.
    EXPECT_LE(d.allocated, kPerByte * c.payload.size() + kLongTextSlots)
        << c.name << ": " << d.allocated << " bytes for a payload of " << c.payload.size();
  }
}

TEST(DecodeAllocation, MutatedPayloadsStayWithinASmallMultipleOfTheirLength) {
  // A fixed seed makes the mutations, and any failure printed with its hex, the same on every run.
  std::mt19937 random(20240607);
  std::size_t accepted = 0;
  std::size_t refused = 0;
  ForEverySample([&](const auto& s) {
    using T = std::decay_t<decltype(s.sample)>;
    for (DataRepresentationId representation : {kXcdr1, kXcdr2}) {
      const Bytes original = Encode(s.sample, representation);
      // Payloads above 4096 bytes are not mutated, which leaves out at least the megabyte requests
      // and replies.
      if (original.size() > 4096) {
        continue;
      }
      for (int round = 0; round < 300; ++round) {
        Bytes mutated = original;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
          // Edits stay past the four-byte encapsulation header. The size check below stops further
          // edits once truncation leaves only the header, which also keeps the modulus above zero.
          const std::size_t at = 4 + random() % (mutated.size() - 4);
          // Each edit is a random byte, a 0xFF byte that can turn a length or count into a large
          // number, or truncation at that point.
          switch (random() % 3) {
            case 0:
              mutated[at] = static_cast<std::uint8_t>(random());
              break;
            case 1:
              mutated[at] = 0xFF;
              break;
            default:
              mutated.resize(at);
              break;
          }
          if (mutated.size() <= 4) break;
        }
        const Decoded d = DecodeCounting<T>(mutated);
        (d.accepted ? accepted : refused) += 1;
        EXPECT_LE(d.allocated, kPerByte * mutated.size() + kLongTextSlots) << s.name << "\n" << ToHex(mutated);
      }
    }
  });
  // Both outcomes must occur, so the bound is checked both on payloads the decoder reads through
  // and on ones it refuses.
  EXPECT_GT(accepted, 0U);
  EXPECT_GT(refused, 0U);
}

TEST(DecodeAllocation, AnAllocationFailureIsARefusedPayload) {
  // The full XCDR2 request, with a million raw bytes and four 10000-character long texts, decodes
  // without a cap. Each cap tried, up to 500000 bytes, must make it refuse.
  const Bytes large = Encode(FullRequest(1000000, 10000), kXcdr2);
  EXPECT_TRUE(DecodeCounting<zmt_msgs::msg::RPCRequest>(large).accepted);
  for (std::size_t limit : {std::size_t{0}, std::size_t{100}, std::size_t{50000}, std::size_t{500000}}) {
    EXPECT_FALSE(DecodeCounting<zmt_msgs::msg::RPCRequest>(large, limit).accepted) << limit;
  }
  const Bytes stream = Encode(ArmStream(true), kXcdr2);
  const Decoded whole = DecodeCounting<talvor_qbx_msgs::msg::AllBasicStreamData>(stream);
  ASSERT_TRUE(whole.accepted);
  // The caps run from nothing to one byte short of what the uncapped decode allocated, so any
  // shortfall at all must refuse the payload.
  for (std::size_t limit : {std::size_t{0}, whole.allocated / 2, whole.allocated - 1}) {
    EXPECT_FALSE(DecodeCounting<talvor_qbx_msgs::msg::AllBasicStreamData>(stream, limit).accepted) << limit;
  }
}

}  // namespace
