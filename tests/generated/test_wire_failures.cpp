// What the type support refuses: payloads that are short, unknown, malformed
// or over a declared bound, and samples that cannot be encoded faithfully.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "tests/generated/samples.hpp"
#include "tests/generated/wire_test_support.hpp"

namespace {

using namespace wire;
using talvor_qbx_msgs::msg::AllBasicStreamData;
using talvor_qbx_msgs::msg::EventLog;
using zmt_msgs::msg::MotionCommands;
using zmt_msgs::msg::RPCReply;
using zmt_msgs::msg::RPCRequest;

/// True when `bytes` decodes as a T.
template <class T>
bool Decodes(const Bytes& bytes) {
  // A fresh default sample per call gives the stateless bool(const Bytes&) shape that the case
  // tables store in std::function.
  T sample;
  return Decode(bytes, sample);
}

/// A request whose long texts and raw bytes are given on the wire as is.
Bytes RequestPayload(const std::vector<std::string>& long_texts, std::size_t raw_bytes) {
  // Nothing here is checked against a bound: each long text is written with a length that counts
  // its NUL, so oversized texts and byte counts reach the reader as given, and default_tool
  // completes the sample.
  Payload p;
  p.u16(1).u32(0).u32(0).u32(0).u32(0).u32(static_cast<std::uint32_t>(long_texts.size()));
  for (const std::string& text : long_texts) {
    // Length is characters plus the terminating NUL, so "a" is written as length 2, then 'a', then
    // 0.
    p.u32(static_cast<std::uint32_t>(text.size() + 1)).text(text).u8(0);
  }
  // The raw byte count is followed by that many zero bytes, so 1000001 yields a payload that is
  // complete but over the bound.
  p.u32(static_cast<std::uint32_t>(raw_bytes)).zeros(raw_bytes);
  return p.default_tool().bytes();
}

// A reply built the same way: fixed fields, then a raw byte count with that many zero bytes, then
// the default tool.
Bytes ReplyPayload(std::size_t raw_bytes) {
  Payload p;
  p.u32(1).u8(1).u32(0).u32(0).u32(0).u32(static_cast<std::uint32_t>(raw_bytes)).zeros(raw_bytes);
  return p.default_tool().bytes();
}

TEST(WireFailures, EveryTruncatedPayloadIsRefused) {
  ForEverySample([](const auto& s) {
    using T = std::decay_t<decltype(s.sample)>;
    // Both representations are cut, since each has its own layout that a reader must refuse when
    // shortened.
    for (DataRepresentationId representation : {kXcdr1, kXcdr2}) {
      const Bytes bytes = Encode(s.sample, representation);
      std::vector<std::size_t> cuts;
      // Every prefix shorter than 700 bytes is tried, the empty one included; longer payloads add
      // the half and the last two lengths, so a missing final byte is caught as well.
      for (std::size_t n = 0; n < std::min<std::size_t>(bytes.size(), 700); ++n) cuts.push_back(n);
      for (std::size_t n : {bytes.size() / 2, bytes.size() - 2, bytes.size() - 1}) cuts.push_back(n);
      for (std::size_t n : cuts) {
        T decoded;
        // A fresh sample per cut keeps one failed decode from affecting the next.
        EXPECT_FALSE(Decode(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)), decoded))
            << s.name << ", " << n << " of " << bytes.size() << " bytes";
      }
    }
  });
}

TEST(WireFailures, OnlyPlainCdrHeadersOfEitherVersionAreAccepted) {
  const struct {
    const char* header;
    bool accepted;
  } cases[] = {
      {"00 00 00 00", true},  {"00 01 00 00", true},  {"00 06 00 00", true},  {"00 07 00 00", true},
      {"00 01 12 34", true},  {"00 02 00 00", false}, {"00 03 00 00", false}, {"00 08 00 00", false},
      {"00 09 00 00", false}, {"00 0a 00 00", false}, {"00 0b 00 00", false}, {"00 04 00 00", false},
      {"00 ff 00 00", false}, {"01 01 00 00", false}, {"ff 07 00 00", false},
  };
  // Only 00 00, 00 01, 00 06 and 00 07 are accepted as the first two bytes; the last two header
  // bytes are ignored, as 12 34 shows, and any nonzero first byte is refused.
  for (const auto& c : cases) {
    std_msgs::msg::Bool decoded;
    // The trailing 01 is the single body byte of a Bool, so only the header decides the outcome.
    EXPECT_EQ(Decode(Hex(std::string(c.header) + " 01"), decoded), c.accepted) << c.header;
  }
}

TEST(WireFailures, ADheaderMustAccountExactlyForItsSequence) {
  // XCDR2 payloads and the offsets of their DHEADERs: one-group MotionCommands,
  // joint_commands (34) at 20 and cartesian_commands (4, count 0) at 60; the
  // one-group stream sample, joint_data (52) at 48 and cartesian_data (156) at
  // 104; the default stream sample, 4 and 4 at 44 and 52; the data-service
  // reply with the text "ab", string_container (11) at 8.
  const Bytes motion = Encode(OneGroupExample(), kXcdr2);
  const Bytes stream = Encode(OneGroupStream(), kXcdr2);
  const Bytes empty_stream = Encode(AllBasicStreamData{}, kXcdr2);
  const Bytes reply = Encode(DataReply(2, {"ab"}, {}), kXcdr2);
  const Bytes empty_reply = Encode(talvor_qbx_msgs::msg::RPCReply{}, kXcdr2);
  // valid refers to the encodings above, which outlive the table.
  const struct {
    const char* name;
    const Bytes& valid;
    std::function<bool(const Bytes&)> decodes;
    std::size_t at;
    std::uint32_t value;
    bool accepted;
  } cases[] = {
      {"joint_commands as written", motion, Decodes<MotionCommands>, 20, 34, true},
      {"joint_commands 4 short", motion, Decodes<MotionCommands>, 20, 30, false},
      {"joint_commands 4 long", motion, Decodes<MotionCommands>, 20, 38, false},
      {"joint_commands 0", motion, Decodes<MotionCommands>, 20, 0, false},
      {"joint_commands beyond the payload", motion, Decodes<MotionCommands>, 20, 0xFFFFFFFF, false},
      {"cartesian_commands as written", motion, Decodes<MotionCommands>, 60, 4, true},
      {"cartesian_commands claims 8 for no element", motion, Decodes<MotionCommands>, 60, 8, false},
      {"cartesian_commands 0", motion, Decodes<MotionCommands>, 60, 0, false},
      {"joint_data as written", stream, Decodes<AllBasicStreamData>, 48, 52, true},
      {"joint_data 4 short", stream, Decodes<AllBasicStreamData>, 48, 48, false},
      {"joint_data 4 long", stream, Decodes<AllBasicStreamData>, 48, 56, false},
      {"cartesian_data as written", stream, Decodes<AllBasicStreamData>, 104, 156, true},
      {"cartesian_data 4 short", stream, Decodes<AllBasicStreamData>, 104, 152, false},
      {"cartesian_data 4 long", stream, Decodes<AllBasicStreamData>, 104, 160, false},
      {"no joint_data, as written", empty_stream, Decodes<AllBasicStreamData>, 44, 4, true},
      {"no joint_data, 8 claimed", empty_stream, Decodes<AllBasicStreamData>, 44, 8, false},
      {"no cartesian_data, 12 claimed", empty_stream, Decodes<AllBasicStreamData>, 52, 12, false},
      {"string_container as written", reply, Decodes<talvor_qbx_msgs::msg::RPCReply>, 8, 11, true},
      {"string_container 1 short", reply, Decodes<talvor_qbx_msgs::msg::RPCReply>, 8, 10, false},
      {"string_container with the gap after it", reply, Decodes<talvor_qbx_msgs::msg::RPCReply>, 8, 12, false},
      {"no strings, 8 claimed", empty_reply, Decodes<talvor_qbx_msgs::msg::RPCReply>, 8, 8, false},
  };
  // Each case overwrites one 32-bit DHEADER. Only the value the encoder wrote is accepted: one
  // byte short or long, zero, past the end, or also counting the padding after the last string (12
  // instead of 11) is refused, so a DHEADER must end exactly at its sequence's last byte.
  for (const auto& c : cases) {
    EXPECT_EQ(c.decodes(Patched(c.valid, c.at, c.value)), c.accepted) << c.name;
  }
}

TEST(WireFailures, CountsBeyondTheBytesLeftAreRefusedBeforeAnythingIsReserved) {
  const Bytes motion1 = Encode(MotionCommands{}, kXcdr1);  // counts at 12, 16, 20
  const Bytes motion2 = Encode(MotionCommands{}, kXcdr2);  // DHEADERs at 16 and 24
  const Bytes request1 = Encode(RPCRequest{}, kXcdr1);     // counts at 8 ... 28, name length at 32
  const struct {
    const char* name;
    Bytes payload;
  } motion_cases[] = {
      {"1000 joint groups", Patched(motion1, 12, 1000)},
      {"2^31 joint commands", Patched(motion1, 16, 0x80000000)},
      {"one Cartesian command without its bytes", Patched(motion1, 20, 1)},
      {"joint commands DHEADER beyond the payload", Patched(Patched(motion2, 16, 0xFFFFFF00), 20, 1000)},
      {"joint commands count beyond their DHEADER", Patched(motion2, 20, 1000)},
  };
  for (const auto& c : motion_cases) {
    MotionCommands decoded;
    EXPECT_FALSE(Decode(c.payload, decoded)) << c.name;
    // Zero capacity after the failure shows that each count was compared with the bytes left
    // before any vector was reserved; a huge count must not allocate first.
    EXPECT_EQ(decoded.joint_groups.capacity(), 0U) << c.name;
    EXPECT_EQ(decoded.joint_commands.capacity(), 0U) << c.name;
    EXPECT_EQ(decoded.cartesian_commands.capacity(), 0U) << c.name;
  }
  const struct {
    const char* name;
    Bytes payload;
  } request_cases[] = {
      {"2^30 text arguments", Patched(request1, 20, 0x40000000)},
      {"999999 raw bytes that are not there", Patched(request1, 28, 999999)},
      {"a tool name longer than the payload", Patched(request1, 32, 0xFFFFFFF0)},
      {"a tool name one byte too long", Patched(request1, 32, 73)},
  };
  for (const auto& c : request_cases) {
    RPCRequest decoded;
    // The request's text and byte sequences must stay unreserved as well, and a tool name length
    // of 73, one byte too long, is refused just like a huge one.
    EXPECT_FALSE(Decode(c.payload, decoded)) << c.name;
    EXPECT_EQ(decoded.string_args.capacity(), 0U) << c.name;
    EXPECT_EQ(decoded.raw_bytes_arg.capacity(), 0U) << c.name;
  }
  const Bytes stream1 = Encode(AllBasicStreamData{}, kXcdr1);  // counts at 40, 44, 48
  const Bytes stream2 = Encode(AllBasicStreamData{}, kXcdr2);  // count at 40; DHEADERs at 44 and 52
  const struct {
    const char* name;
    Bytes payload;
  } stream_cases[] = {
      {"1000 joint groups", Patched(stream1, 40, 1000)},
      {"2^31 joint records", Patched(stream1, 44, 0x80000000)},
      {"one Cartesian record without its bytes", Patched(stream1, 48, 1)},
      {"one Cartesian record without its bytes, XCDR2", Patched(Patched(stream2, 52, 4 + 152), 56, 1)},
      {"joint records beyond their DHEADER", Patched(stream2, 48, 1000)},
      {"Cartesian DHEADER beyond the payload", Patched(Patched(stream2, 52, 0xFFFFFF00), 56, 1000)},
  };
  // In the XCDR2 Cartesian case the DHEADER is set to 4 + 152, a count word plus one record as in
  // the 156 the one-group sample writes, with count 1; the DHEADER is then consistent, so only the
  // missing record bytes can cause the refusal.
  for (const auto& c : stream_cases) {
    AllBasicStreamData decoded;
    EXPECT_FALSE(Decode(c.payload, decoded)) << c.name;
    EXPECT_EQ(decoded.joint_groups.capacity(), 0U) << c.name;
    EXPECT_EQ(decoded.joint_data.capacity(), 0U) << c.name;
    EXPECT_EQ(decoded.cartesian_data.capacity(), 0U) << c.name;
  }
  talvor_qbx_msgs::msg::RPCReply reply;
  // A count of 2^30 texts on an empty reply must be refused without growing string_container.
  EXPECT_FALSE(Decode(Patched(Encode(reply, kXcdr1), 8, 0x40000000), reply));  // 2^30 texts
  EXPECT_EQ(reply.string_container.capacity(), 0U);
  EventLog event;
  EXPECT_FALSE(Decode(Patched(Encode(event, kXcdr1), 12, 0xFFFFFFF0), event));  // description length
  // A refused string length leaves the description empty rather than partly read.
  EXPECT_TRUE(event.description.empty());
}

TEST(WireFailures, ReadersRefuseSamplesOverADeclaredBound) {
  // 10000 characters is the longest accepted long text; the 10001-character case below adds one.
  const std::string longest(10000, 'L');
  const struct {
    const char* name;
    Bytes payload;
    bool accepted;
  } request_cases[] = {
      {"4 texts of 10000 characters, 1000000 bytes", RequestPayload({longest, longest, longest, longest}, 1000000),
       true},
      {"5 texts", RequestPayload({"a", "b", "c", "d", "e"}, 0), false},
      {"a text of 10001 characters", RequestPayload({longest + "!"}, 0), false},
      {"a text of 12000 characters", RequestPayload({std::string(12000, 'x')}, 0), false},
      {"1000001 bytes", RequestPayload({}, 1000001), false},
  };
  // The limits shown are at most 4 long texts of at most 10000 characters each and at most 1000000
  // raw bytes; one past any limit is refused even though the payload is complete.
  for (const auto& c : request_cases) {
    RPCRequest decoded;
    EXPECT_EQ(Decode(c.payload, decoded), c.accepted) << c.name;
  }
  RPCReply reply;
  // The reply's raw bytes have the same 1000000-byte limit.
  EXPECT_TRUE(Decode(ReplyPayload(1000000), reply));
  EXPECT_FALSE(Decode(ReplyPayload(1000001), reply));
}

TEST(WireFailures, WritersRefuseSamplesOverADeclaredBound) {
  RPCRequest five_texts;
  // Five long texts is one more than the reader accepts.
  five_texts.long_string_args.resize(5);
  RPCRequest too_many_bytes;
  too_many_bytes.raw_bytes_arg.resize(1000001);
  RPCReply reply_too_many_bytes;
  reply_too_many_bytes.raw_bytes_container.resize(1000001);
  const struct {
    const char* name;
    std::function<bool(SerializedPayload&, DataRepresentationId)> serialize;
    std::function<std::uint32_t(DataRepresentationId)> size;
  } cases[] = {
      {"request with 5 long texts",
       [&](SerializedPayload& p, auto r) { return zmt_msgs::msg::RPCRequestPubSubType().serialize(&five_texts, p, r); },
       [&](auto r) { return Size(five_texts, r); }},
      {"request with 1000001 bytes",
       [&](SerializedPayload& p, auto r) {
         return zmt_msgs::msg::RPCRequestPubSubType().serialize(&too_many_bytes, p, r);
       },
       [&](auto r) { return Size(too_many_bytes, r); }},
      {"reply with 1000001 bytes",
       [&](SerializedPayload& p, auto r) {
         return zmt_msgs::msg::RPCReplyPubSubType().serialize(&reply_too_many_bytes, p, r);
       },
       [&](auto r) { return Size(reply_too_many_bytes, r); }},
  };
  for (const auto& c : cases) {
    for (DataRepresentationId representation : {kXcdr1, kXcdr2}) {
      // Two million bytes leave room for either sample, so a refusal comes from the bound and not
      // from lack of space; length 7 is a marker that must survive.
      SerializedPayload payload(2000000);
      payload.length = 7;
      EXPECT_FALSE(c.serialize(payload, representation)) << c.name;
      EXPECT_EQ(payload.length, 7U) << c.name;
      // The size query returns 0 for an over-bound sample in both representations.
      EXPECT_EQ(c.size(representation), 0U) << c.name;
    }
  }
}

TEST(WireFailures, AStringWithAnEmbeddedNulIsRefusedOnWrite) {
  // The explicit length keeps the NUL and the 'c' after it; a plain literal would stop at the NUL.
  const std::string with_nul("ab\0c", 4);
  zmt_msgs::msg::ToolParams tool;
  tool.name = with_nul;
  RPCRequest request;
  request.tool_params.name = with_nul;
  RPCRequest request_argument;
  request_argument.string_args = {"ok", with_nul};
  RPCReply reply;
  reply.string_container = {with_nul};
  EventLog event;
  event.recommended_actions = with_nul;
  talvor_qbx_msgs::msg::RPCReply data_reply = DataReply(3, {"a", with_nul}, {});
  const struct {
    const char* name;
    std::function<Bytes(DataRepresentationId)> encode;
    std::function<void()> stream;
  } cases[] = {
      {"tool name", [&](auto r) { return Encode(tool, r); }, [&] { EncodeWithStream(tool, CdrVersion::XCDR2, ByteOrder::LITTLE); }},
      {"request tool name", [&](auto r) { return Encode(request, r); },
       [&] { EncodeWithStream(request, CdrVersion::XCDR1, ByteOrder::BIG); }},
      {"request text argument", [&](auto r) { return Encode(request_argument, r); },
       [&] { EncodeWithStream(request_argument, CdrVersion::XCDR2, ByteOrder::LITTLE); }},
      {"reply text", [&](auto r) { return Encode(reply, r); },
       [&] { EncodeWithStream(reply, CdrVersion::XCDR1, ByteOrder::LITTLE); }},
      {"event text", [&](auto r) { return Encode(event, r); },
       [&] { EncodeWithStream(event, CdrVersion::XCDR2, ByteOrder::BIG); }},
      {"data-service reply text", [&](auto r) { return Encode(data_reply, r); },
       [&] { EncodeWithStream(data_reply, CdrVersion::XCDR2, ByteOrder::LITTLE); }},
  };
  for (const auto& c : cases) {
    // Encode returns no bytes when the writer refuses, in both representations.
    EXPECT_TRUE(c.encode(kXcdr1).empty()) << c.name;
    EXPECT_TRUE(c.encode(kXcdr2).empty()) << c.name;
    // Writing directly through a CDR stream, in each version and byte order chosen, must instead
    // throw BadParamException with this exact message.
    try {
      c.stream();
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const eprosima::fastcdr::exception::BadParamException& e) {
      EXPECT_STREQ(e.what(), "The string contains null characters") << c.name;
    }
  }
}

TEST(WireFailures, LongTextsKeepTheirCStringWhenAssigned) {
  RPCRequest request;
  // Assigning a long text keeps only what its C string holds, so this becomes "ab", and the
  // 10001-character text is clipped to 10000.
  request.long_string_args.emplace_back(std::string("ab\0cd", 5));
  request.long_string_args.emplace_back(std::string(10001, 'z'));
  EXPECT_STREQ(request.long_string_args[0].c_str(), "ab");
  EXPECT_EQ(request.long_string_args[1].size(), 10000U);
  // After truncation and clipping the request is within its bounds, so it must encode and decode
  // to an equal sample.
  const Bytes bytes = Encode(request, kXcdr1);
  ASSERT_FALSE(bytes.empty());
  RPCRequest decoded;
  ASSERT_TRUE(Decode(bytes, decoded));
  EXPECT_TRUE(decoded == request);
}

/// Decodes `bytes` as T and takes the text that `pick` chooses; false unless
/// the decoded sample also encodes again and decodes to itself.
template <class T>
bool ReadText(const Bytes& bytes, const std::function<std::string(const T&)>& pick, std::string& text) {
  T sample;
  T again;
  // Re-encoding in XCDR2 and decoding again must give an equal sample, so whatever the reader
  // accepts can also be written.
  if (!Decode(bytes, sample) || !Decode(Encode(sample, kXcdr2), again) || !(again == sample)) {
    return false;
  }
  // text is set only on success, so a failed read leaves the caller's value unchanged.
  text = pick(sample);
  return true;
}

TEST(WireFailures, EveryTextIsReadAsACStringThatEncodesAgain) {
  using Text = std::function<void(Payload&)>;
  // The read stops at the first NUL and needs no terminator: "a\0b\0\0" reads as "a", NULs only
  // read as empty, and length 2 without a NUL still reads "ab".
  const struct {
    const char* name;
    Text text;
    const char* expected;
  } encodings[] = {
      {"terminated", [](Payload& p) { p.u32(3).text("ab").u8(0); }, "ab"},
      {"without its NUL", [](Payload& p) { p.u32(2).text("ab"); }, "ab"},
      {"length 0", [](Payload& p) { p.u32(0); }, ""},
      {"NUL inside", [](Payload& p) { p.u32(5).text("a").u8(0).text("b").u8(0).u8(0); }, "a"},
      {"NULs only", [](Payload& p) { p.u32(4).zeros(4); }, ""},
  };
  // Each carrier places the text in a different field, surrounded by the fixed bytes that let the
  // rest of its sample decode.
  const struct {
    const char* name;
    std::function<bool(const Text&, std::string&)> read;
  } carriers[] = {
      {"long text argument",
       [](const Text& text, std::string& out) {
         Payload p;
         // Same layout as RequestPayload with one long text, followed by zero raw bytes and the
         // default tool.
         p.u16(1).u32(0).u32(0).u32(0).u32(0).u32(1);
         text(p);
         p.u32(0).default_tool();
         // The pick rebuilds the text from c_str and size, so any byte kept after a NUL would show
         // up in the comparison.
         return ReadText<RPCRequest>(
             p.bytes(), [](const RPCRequest& r) { return std::string(r.long_string_args.at(0).c_str(),
                                                                     r.long_string_args.at(0).size()); },
             out);
       }},
      {"tool name",
       [](const Text& text, std::string& out) {
         Payload p;
         text(p);
         // A zero word and 64 zero bytes after the name complete the tool parameters.
         p.u32(0).zeros(64);
         return ReadText<zmt_msgs::msg::ToolParams>(p.bytes(), [](const auto& t) { return t.name; }, out);
       }},
      {"event description",
       [](const Text& text, std::string& out) {
         Payload p;
         p.u16(3).u32(7);
         text(p);
         // Three further texts, each of length 1 holding only its NUL, end the event.
         p.u32(1).u8(0).u32(1).u8(0).u32(1).u8(0);
         return ReadText<EventLog>(p.bytes(), [](const EventLog& e) { return e.description; }, out);
       }},
      {"data-service reply text",
       [](const Text& text, std::string& out) {
         Payload p;
         p.u16(3).u8(1).u32(1);
         text(p);
         // A zero count ends the reply after its one text.
         p.u32(0);
         return ReadText<talvor_qbx_msgs::msg::RPCReply>(
             p.bytes(), [](const auto& r) { return r.string_container.at(0); }, out);
       }},
  };
  for (const auto& carrier : carriers) {
    for (const auto& encoding : encodings) {
      // Seeded with "unread" so a read that reports success without writing the text fails the
      // comparison.
      std::string text = "unread";
      EXPECT_TRUE(carrier.read(encoding.text, text)) << carrier.name << ", " << encoding.name;
      EXPECT_EQ(text, encoding.expected) << carrier.name << ", " << encoding.name;
    }
  }
}

TEST(WireFailures, BooleansOtherThanZeroOrOneAreRefused) {
  const struct {
    const char* payload;
    bool accepted;
  } cases[] = {{"00 01 00 00 00", true}, {"00 01 00 00 01", true}, {"00 01 00 00 02", false},
               {"00 07 00 00 ff", false}};
  // Only 00 and 01 are valid Bool bytes; 02 and ff are refused even under headers accepted above.
  for (const auto& c : cases) {
    std_msgs::msg::Bool decoded;
    EXPECT_EQ(Decode(Hex(c.payload), decoded), c.accepted) << c.payload;
  }
  zmt_msgs::msg::GripperStates gripper;
  // 0x80 in the last byte is not a valid boolean there, so the whole GripperStates is refused.
  EXPECT_FALSE(Decode(Hex("00 01 00 00 | 00 00 00 00 | 00 00 00 00 | 80"), gripper));
  talvor_qbx_msgs::msg::SystemStatus status;
  EXPECT_FALSE(Decode(Patched(Encode(status, kXcdr1), 8, 0x00020000), status));  // safety input 6
}

TEST(WireFailures, APayloadTooSmallForTheSampleIsRefusedAndLeftAlone) {
  ForEverySample([](const auto& s) {
    using T = std::decay_t<decltype(s.sample)>;
    typename PubSubOf<T>::type type;
    const std::uint32_t size = type.calculate_serialized_size(&s.sample, kXcdr2);
    // One byte less than the XCDR2 size must be refused and leave the preset length of 3 as it
    // was; an empty payload is refused for XCDR1 too.
    SerializedPayload payload(size - 1);
    payload.length = 3;
    EXPECT_FALSE(type.serialize(&s.sample, payload, kXcdr2)) << s.name;
    EXPECT_EQ(payload.length, 3U) << s.name;
    SerializedPayload empty;
    EXPECT_FALSE(type.serialize(&s.sample, empty, kXcdr1)) << s.name;
  });
}

TEST(WireFailures, AFailedSequenceLeavesTheStreamWhereTheSequenceBegan) {
  // Room for sequence_num and joint_groups {3, 4}, not for the joint commands.
  std::vector<char> buffer(4 + 8 + 4 + 4 + 10, 0);
  // The stream writes straight into the 30-byte buffer, so running out of room throws instead of
  // returning false.
  eprosima::fastcdr::FastBuffer fast_buffer(buffer.data(), buffer.size());
  talvor::typesupport::CdrStream cdr(fast_buffer, CdrVersion::XCDR2);
  // The 4-byte encapsulation comes first and is counted in the length checked below.
  cdr.serialize_encapsulation();
  EXPECT_THROW(cdr << TwoArmJointCommands(), eprosima::fastcdr::exception::NotEnoughMemoryException);
  // After the throw the length is back to 20 bytes, just past joint_groups, so none of the partly
  // written joint commands count as serialized.
  EXPECT_EQ(cdr.get_serialized_data_length(), 4U + 8 + 4 + 4);
}

}  // namespace
