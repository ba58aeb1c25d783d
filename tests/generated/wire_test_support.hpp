/*
 * Test helpers that produce and check CDR payloads for the generated messages along several
 * independent paths. Hex and ToHex convert between hex text and byte vectors, and Payload builds
 * expected bytes by hand with explicit alignment. Encode, Size and Decode go through each
 * message's type support class, which PubSubOf selects. EncodeWithStream writes with the project's
 * own CdrStream. The Reference and ReferenceRead overloads walk every message field by field with
 * Fast CDR 1.0's Cdr, so their output gives a second encoding to compare with the type support's.
 */
#pragma once
// Helpers of the message tests: payloads as byte vectors, hex texts, payloads
// assembled field by field, the type support of each message, and reference
// encodings by Fast CDR 1.0's Cdr.

#include <cctype>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <fastcdr/Cdr.h>
#include <fastcdr/FastBuffer.h>

#include "generated/builtin_interfaces/msg/Time.hpp"
#include "generated/std_msgs/msg/Bool.hpp"
#include "generated/talvor_qbx_msgs/msg/AllBasicStreamData.hpp"
#include "generated/talvor_qbx_msgs/msg/EventLog.hpp"
#include "generated/talvor_qbx_msgs/msg/RPCReply.hpp"
#include "generated/talvor_qbx_msgs/msg/RPCRequest.hpp"
#include "generated/zmt_msgs/msg/MotionCommands.hpp"
#include "generated/zmt_msgs/msg/RPCReply.hpp"
#include "generated/zmt_msgs/msg/RPCRequest.hpp"
#include "generated/zmt_msgs/msg/RealtimeStates.hpp"
#include "generated/zmt_msgs/msg/ToolParams.hpp"

namespace wire {

using Bytes = std::vector<std::uint8_t>;
using talvor::typesupport::ByteOrder;
using talvor::typesupport::CdrVersion;
using talvor::typesupport::DataRepresentationId;
using talvor::typesupport::SerializedPayload;
// Representation ids that Encode and Size pass on to the type support to choose the encoding.
constexpr DataRepresentationId kXcdr1 = eprosima::fastdds::dds::XCDR_DATA_REPRESENTATION;
constexpr DataRepresentationId kXcdr2 = eprosima::fastdds::dds::XCDR2_DATA_REPRESENTATION;

/// Bytes of a text of hex pairs; anything else (spaces, '|') separates.
inline Bytes Hex(const std::string& text) {
  // Non-hex characters are dropped rather than acting as separators, so pairs are taken from the
  // joined digit stream: "1 23" gives 0x12 and drops the unpaired 3. Empty text gives an empty
  // vector.
  Bytes bytes;
  std::string digits;
  for (char c : text) {
    // The cast to unsigned char avoids undefined behaviour when isxdigit receives a negative char.
    if (std::isxdigit(static_cast<unsigned char>(c)) != 0) {
      digits += c;
    }
  }
  // i + 1 < size stops before a trailing odd digit: "abc" yields only 0xab.
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

/// Hex text of bytes, for failure messages.
inline std::string ToHex(const Bytes& bytes) {
  std::ostringstream out;
  for (std::uint8_t b : bytes) {
    static const char* digits = "0123456789abcdef";
    // High nibble, then low nibble, then a space: 0x3c prints as "3c ".
    out << digits[b >> 4] << digits[b & 15] << ' ';
  }
  return out.str();
}

/// Little-endian payload assembled field by field after `header` (XCDR1 by
/// default); alignment counts from the end of the header.
class Payload {
 public:
  // align subtracts 4 from the size, so the header text must decode to exactly four bytes for body
  // offsets to be correct.
  explicit Payload(const char* header = "00 01 00 00") : bytes_(Hex(header)) {}
  // Single bytes need no alignment and are appended at once.
  Payload& u8(std::uint8_t v) { return put(&v, 1); }
  // put copies the value's bytes in host order, so the result is little-endian only on a
  // little-endian host.
  Payload& u16(std::uint16_t v) { return align(2).put(&v, 2); }
  Payload& u32(std::uint32_t v) { return align(4).put(&v, 4); }
  Payload& f32(float v) { return align(4).put(&v, 4); }
  // No length prefix or terminator is added. A CDR string needs a u32 length written before it,
  // and any '\0' must be inside chars.
  Payload& text(const std::string& chars) {  // characters as given, no length
    return put(chars.data(), chars.size());
  }
  // Appends raw zero bytes without alignment. Useful for zero-valued fields or padding that align
  // would not add.
  Payload& zeros(std::size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
  }
  // Starting at an aligned offset, this writes 4 bytes for u32(1), 1 byte for u8(0), 3 padding
  // bytes to reach offset 8, then 68 zeros: 76 body bytes in all.
  Payload& default_tool() { return u32(1).u8(0).align(4).zeros(68); }
  Bytes bytes() const { return bytes_; }

 private:
  Payload& align(std::size_t n) {
    while ((bytes_.size() - 4) % n != 0) bytes_.push_back(0);
    return *this;
  }
  Payload& put(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
    return *this;
  }
  Bytes bytes_;
};

/// `bytes` with the 32-bit little-endian value at payload offset `at` replaced.
inline Bytes Patched(Bytes bytes, std::size_t at, std::uint32_t value) {
  // The offset counts from the start of the vector, header included, and at + 4 must not exceed
  // its size. The caller's vector is untouched because bytes is taken by value.
  std::memcpy(bytes.data() + at, &value, 4);
  return bytes;
}

/// The type support class of each message.
template <class T>
struct PubSubOf;
// The primary template is declared but never defined, so Encode, Size and Decode fail to compile
// for a message without a specialization here.
template <>
struct PubSubOf<std_msgs::msg::Bool> {
  using type = std_msgs::msg::BoolPubSubType;
};
template <>
struct PubSubOf<zmt_msgs::msg::JointCommands> {
  using type = zmt_msgs::msg::JointCommandsPubSubType;
};
template <>
struct PubSubOf<zmt_msgs::msg::CartesianCommands> {
  using type = zmt_msgs::msg::CartesianCommandsPubSubType;
};
template <>
struct PubSubOf<zmt_msgs::msg::MotionCommands> {
  using type = zmt_msgs::msg::MotionCommandsPubSubType;
};
template <>
struct PubSubOf<zmt_msgs::msg::ToolParams> {
  using type = zmt_msgs::msg::ToolParamsPubSubType;
};
template <>
struct PubSubOf<zmt_msgs::msg::RPCRequest> {
  using type = zmt_msgs::msg::RPCRequestPubSubType;
};
template <>
struct PubSubOf<zmt_msgs::msg::RPCReply> {
  using type = zmt_msgs::msg::RPCReplyPubSubType;
};
template <>
struct PubSubOf<zmt_msgs::msg::SystemStatus> {
  using type = zmt_msgs::msg::SystemStatusPubSubType;
};
template <>
struct PubSubOf<zmt_msgs::msg::GripperStates> {
  using type = zmt_msgs::msg::GripperStatesPubSubType;
};
template <>
struct PubSubOf<zmt_msgs::msg::RealtimeStates> {
  using type = zmt_msgs::msg::RealtimeStatesPubSubType;
};

template <>
struct PubSubOf<builtin_interfaces::msg::Time> {
  using type = builtin_interfaces::msg::TimePubSubType;
};
template <>
struct PubSubOf<talvor_qbx_msgs::msg::SystemStatus> {
  using type = talvor_qbx_msgs::msg::SystemStatusPubSubType;
};
template <>
struct PubSubOf<talvor_qbx_msgs::msg::BasicJointData> {
  using type = talvor_qbx_msgs::msg::BasicJointDataPubSubType;
};
template <>
struct PubSubOf<talvor_qbx_msgs::msg::BasicCartesianData> {
  using type = talvor_qbx_msgs::msg::BasicCartesianDataPubSubType;
};
template <>
struct PubSubOf<talvor_qbx_msgs::msg::AllBasicStreamData> {
  using type = talvor_qbx_msgs::msg::AllBasicStreamDataPubSubType;
};
template <>
struct PubSubOf<talvor_qbx_msgs::msg::EventLog> {
  using type = talvor_qbx_msgs::msg::EventLogPubSubType;
};
template <>
struct PubSubOf<talvor_qbx_msgs::msg::RPCRequest> {
  using type = talvor_qbx_msgs::msg::RPCRequestPubSubType;
};
template <>
struct PubSubOf<talvor_qbx_msgs::msg::RPCReply> {
  using type = talvor_qbx_msgs::msg::RPCReplyPubSubType;
};

/// Payload through the type support; empty when serialize refuses. The
/// payload is sized by calculate_serialized_size (at least 4 bytes).
template <class T>
Bytes Encode(const T& sample, DataRepresentationId representation) {
  // A fresh type support object is made on each call, so nothing carries over between encodings.
  typename PubSubOf<T>::type type;
  const std::uint32_t size = type.calculate_serialized_size(&sample, representation);
  // The floor keeps the payload buffer at least four bytes long even when the computed size is
  // smaller.
  SerializedPayload payload(size < 4 ? 4 : size);
  if (!type.serialize(&sample, payload, representation)) {
    // Returning an empty vector lets a test tell a refused serialize apart from any real payload.
    return {};
  }
  // Only payload.length bytes are copied, not the whole buffer capacity.
  return Bytes(payload.data, payload.data + payload.length);
}

/// calculate_serialized_size of the type support.
template <class T>
std::uint32_t Size(const T& sample, DataRepresentationId representation) {
  typename PubSubOf<T>::type type;
  // Returns the type support's own estimate, which tests can compare with the length Encode
  // actually produced.
  return type.calculate_serialized_size(&sample, representation);
}

/// Reads a payload through the type support into `sample`.
template <class T>
bool Decode(const Bytes& bytes, T& sample) {
  typename PubSubOf<T>::type type;
  // The capacity equals the input size exactly, so deserialize sees no bytes beyond the given
  // input.
  SerializedPayload payload(static_cast<std::uint32_t>(bytes.size()));
  if (!bytes.empty()) {
    // The copy is skipped for empty input, because memcpy must not get the possibly null data() of
    // an empty vector.
    std::memcpy(payload.data, bytes.data(), bytes.size());
  }
  // The length is set by hand so that deserialize reads exactly bytes.size() bytes. The result is
  // whatever deserialize reports.
  payload.length = static_cast<std::uint32_t>(bytes.size());
  return type.deserialize(payload, &sample);
}

/// Header and body written by our stream directly, in any order and version.
template <class T>
Bytes EncodeWithStream(const T& sample, CdrVersion version, ByteOrder order) {
  // Four header bytes plus 4 MiB, zero-filled, so any padding the stream skips instead of writing
  // compares as zeros. Samples must fit in this fixed space.
  std::vector<char> buffer(4 + 4 * 1024 * 1024, 0);
  eprosima::fastcdr::FastBuffer fast_buffer(buffer.data(), buffer.size());
  talvor::typesupport::CdrStream cdr(fast_buffer, version, order);
  // The encapsulation header has to be written before the body, because the body's alignment is
  // counted after it.
  cdr.serialize_encapsulation();
  cdr << sample;
  // The copy starts at the buffer start and takes the length the stream reports, so it holds the
  // header and the body.
  return Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(cdr.get_serialized_data_length()));
}

// ---- reference: Fast CDR 1.0's Cdr (XCDR1, PLAIN_CDR) -----------------------

using eprosima::fastcdr::Cdr;

// Declared before the per-message overloads so that their calls on sequence fields find this
// template. Those overloads are not templates, so lookup happens where they are defined.
template <class T>
void Reference(Cdr& cdr, const std::vector<T>& sequence);

// Primitive, string and array fields go straight to Cdr's own operators. Each overload must list
// fields in the message's declared order, because XCDR1 plain encoding has no member ids.
inline void Reference(Cdr& cdr, const std_msgs::msg::Bool& m) { cdr << m.data; }

inline void Reference(Cdr& cdr, const zmt_msgs::msg::JointCommands& m) {
  cdr << m.tau_d << m.q_d << m.dq_d << m.ddq_d << m.max_vel << m.max_acc << m.disable_gravity_comp
      << m.disable_soft_limit;
}

inline void Reference(Cdr& cdr, const zmt_msgs::msg::CartesianCommands& m) {
  cdr << m.pose_d << m.wrench_d << m.twist_d << m.acc_d << m.max_linear_vel << m.max_angular_vel << m.max_linear_acc
      << m.max_angular_acc;
}

inline void Reference(Cdr& cdr, const zmt_msgs::msg::MotionCommands& m) {
  // Primitive fields are written first, then the nested sequences through the overloads, in the
  // same order as ReferenceRead.
  cdr << m.sequence_num << m.joint_groups;
  Reference(cdr, m.joint_commands);
  Reference(cdr, m.cartesian_commands);
}

inline void Reference(Cdr& cdr, const zmt_msgs::msg::ToolParams& m) {
  cdr << m.name << m.mass << m.CoM << m.inertia << m.tcp_location;
}

inline void Reference(Cdr& cdr, const zmt_msgs::msg::RPCRequest& m) {
  cdr << m.procedure_id << m.joint_groups << m.int_args << m.float_args << m.string_args;
  // Written as an explicit u32 count followed by each element's c_str(). Each element is therefore
  // encoded as a null-terminated char string, and characters after an embedded '\0' are not
  // written.
  cdr << static_cast<std::uint32_t>(m.long_string_args.size());
  for (const auto& text : m.long_string_args) {
    cdr << text.c_str();
  }
  cdr << m.raw_bytes_arg;
  // Nested structs carry no header of their own: their fields continue inline, and Cdr keeps
  // aligning against the running offset.
  Reference(cdr, m.tool_params);
}

inline void Reference(Cdr& cdr, const zmt_msgs::msg::RPCReply& m) {
  cdr << m.procedure_id << m.success << m.int_container << m.float_container << m.string_container
      << m.raw_bytes_container;
  Reference(cdr, m.tool_params);
}

inline void Reference(Cdr& cdr, const zmt_msgs::msg::SystemStatus& m) {
  // The write order here is mirrored exactly by ReferenceRead for the same type.
  cdr << m.program_running << m.timeliness_failures << m.ctrl_mode;
}

inline void Reference(Cdr& cdr, const zmt_msgs::msg::GripperStates& m) { cdr << m.width << m.force << m.is_moving; }

inline void Reference(Cdr& cdr, const zmt_msgs::msg::RealtimeStates& m) {
  // A struct made only of nested structs encodes as their concatenation.
  Reference(cdr, m.system_status);
  Reference(cdr, m.gripper_states);
}

inline void Reference(Cdr& cdr, const builtin_interfaces::msg::Time& m) { cdr << m.sec << m.nanosec; }

inline void Reference(Cdr& cdr, const talvor_qbx_msgs::msg::SystemStatus& m) {
  // The four fields are written in declaration order with Cdr's alignment for their types.
  cdr << m.system_state << m.safety_state << m.safety_inputs << m.digital_inputs;
}

inline void Reference(Cdr& cdr, const talvor_qbx_msgs::msg::BasicJointData& m) {
  cdr << m.link_position << m.motor_position << m.link_velocity << m.motor_velocity << m.torque << m.torque_dot
      << m.torque_ext << m.torque_interact << m.torque_des << m.temperature << m.link_contact_force
      << m.link_contact_pos;
}

inline void Reference(Cdr& cdr, const talvor_qbx_msgs::msg::BasicCartesianData& m) {
  cdr << m.flange_pose << m.tcp_pose << m.tcp_twist << m.tcp_wrench_local << m.raw_tcp_wrench_local
      << m.raw_ft_sensor;
}

inline void Reference(Cdr& cdr, const talvor_qbx_msgs::msg::AllBasicStreamData& m) {
  Reference(cdr, m.system_status);
  cdr << m.joint_groups;
  // The order system_status, joint_groups, joint_data, cartesian_data, server_time must match the
  // overload at 396, or the reader misparses every later field.
  Reference(cdr, m.joint_data);
  Reference(cdr, m.cartesian_data);
  Reference(cdr, m.server_time);
}

inline void Reference(Cdr& cdr, const talvor_qbx_msgs::msg::EventLog& m) {
  cdr << m.level << m.id << m.description << m.consequences << m.probable_causes << m.recommended_actions;
}

// Only request_id is encoded for this request type.
inline void Reference(Cdr& cdr, const talvor_qbx_msgs::msg::RPCRequest& m) { cdr << m.request_id; }

inline void Reference(Cdr& cdr, const talvor_qbx_msgs::msg::RPCReply& m) {
  cdr << m.request_id << m.success << m.string_container << m.float_container;
}

template <class T>
void Reference(Cdr& cdr, const std::vector<T>& sequence) {
  // An empty sequence writes only the count 0: four bytes, after padding to a 4-byte boundary.
  cdr << static_cast<std::uint32_t>(sequence.size());
  for (const T& element : sequence) {
    Reference(cdr, element);
  }
}

// Reading with Fast CDR 1.0's Cdr, the counterpart of Reference.

template <class T>
void ReferenceRead(Cdr& cdr, std::vector<T>& sequence);

// The reading overloads consume fields in the same order that Reference writes them.
inline void ReferenceRead(Cdr& cdr, std_msgs::msg::Bool& m) { cdr >> m.data; }

inline void ReferenceRead(Cdr& cdr, zmt_msgs::msg::JointCommands& m) {
  cdr >> m.tau_d >> m.q_d >> m.dq_d >> m.ddq_d >> m.max_vel >> m.max_acc >> m.disable_gravity_comp >>
      m.disable_soft_limit;
}

inline void ReferenceRead(Cdr& cdr, zmt_msgs::msg::CartesianCommands& m) {
  cdr >> m.pose_d >> m.wrench_d >> m.twist_d >> m.acc_d >> m.max_linear_vel >> m.max_angular_vel >>
      m.max_linear_acc >> m.max_angular_acc;
}

inline void ReferenceRead(Cdr& cdr, zmt_msgs::msg::MotionCommands& m) {
  cdr >> m.sequence_num >> m.joint_groups;
  ReferenceRead(cdr, m.joint_commands);
  ReferenceRead(cdr, m.cartesian_commands);
}

inline void ReferenceRead(Cdr& cdr, zmt_msgs::msg::ToolParams& m) {
  cdr >> m.name >> m.mass >> m.CoM >> m.inertia >> m.tcp_location;
}

inline void ReferenceRead(Cdr& cdr, zmt_msgs::msg::RPCRequest& m) {
  cdr >> m.procedure_id >> m.joint_groups >> m.int_args >> m.float_args >> m.string_args;
  // The count is read first, and the vector is resized before its elements are filled.
  std::uint32_t count = 0;
  cdr >> count;
  m.long_string_args.resize(count);
  // A per-thread scratch string keeps its capacity across calls. Each read overwrites it, and it
  // is then assigned into the element.
  static thread_local std::string text;
  for (auto& element : m.long_string_args) {
    cdr >> text;
    element = text;
  }
  cdr >> m.raw_bytes_arg;
  ReferenceRead(cdr, m.tool_params);
}

inline void ReferenceRead(Cdr& cdr, zmt_msgs::msg::RPCReply& m) {
  cdr >> m.procedure_id >> m.success >> m.int_container >> m.float_container >> m.string_container >>
      m.raw_bytes_container;
  ReferenceRead(cdr, m.tool_params);
}

inline void ReferenceRead(Cdr& cdr, zmt_msgs::msg::SystemStatus& m) {
  cdr >> m.program_running >> m.timeliness_failures >> m.ctrl_mode;
}

// Three fields, read in the same order as the writer at 271.
inline void ReferenceRead(Cdr& cdr, zmt_msgs::msg::GripperStates& m) { cdr >> m.width >> m.force >> m.is_moving; }

inline void ReferenceRead(Cdr& cdr, zmt_msgs::msg::RealtimeStates& m) {
  ReferenceRead(cdr, m.system_status);
  ReferenceRead(cdr, m.gripper_states);
}

// The order sec, then nanosec, mirrors the writer at 278.
inline void ReferenceRead(Cdr& cdr, builtin_interfaces::msg::Time& m) { cdr >> m.sec >> m.nanosec; }

inline void ReferenceRead(Cdr& cdr, talvor_qbx_msgs::msg::SystemStatus& m) {
  cdr >> m.system_state >> m.safety_state >> m.safety_inputs >> m.digital_inputs;
}

inline void ReferenceRead(Cdr& cdr, talvor_qbx_msgs::msg::BasicJointData& m) {
  cdr >> m.link_position >> m.motor_position >> m.link_velocity >> m.motor_velocity >> m.torque >> m.torque_dot >>
      m.torque_ext >> m.torque_interact >> m.torque_des >> m.temperature >> m.link_contact_force >>
      m.link_contact_pos;
}

inline void ReferenceRead(Cdr& cdr, talvor_qbx_msgs::msg::BasicCartesianData& m) {
  cdr >> m.flange_pose >> m.tcp_pose >> m.tcp_twist >> m.tcp_wrench_local >> m.raw_tcp_wrench_local >>
      m.raw_ft_sensor;
}

inline void ReferenceRead(Cdr& cdr, talvor_qbx_msgs::msg::AllBasicStreamData& m) {
  ReferenceRead(cdr, m.system_status);
  // joint_groups is read between system_status and joint_data, matching the writer's order.
  cdr >> m.joint_groups;
  ReferenceRead(cdr, m.joint_data);
  ReferenceRead(cdr, m.cartesian_data);
  ReferenceRead(cdr, m.server_time);
}

inline void ReferenceRead(Cdr& cdr, talvor_qbx_msgs::msg::EventLog& m) {
  cdr >> m.level >> m.id >> m.description >> m.consequences >> m.probable_causes >> m.recommended_actions;
}

inline void ReferenceRead(Cdr& cdr, talvor_qbx_msgs::msg::RPCRequest& m) { cdr >> m.request_id; }

inline void ReferenceRead(Cdr& cdr, talvor_qbx_msgs::msg::RPCReply& m) {
  // request_id, success, string_container, float_container — the same order as the writer at 310.
  cdr >> m.request_id >> m.success >> m.string_container >> m.float_container;
}

template <class T>
void ReferenceRead(Cdr& cdr, std::vector<T>& sequence) {
  std::uint32_t count = 0;
  cdr >> count;
  // resize discards elements beyond count, and keeps existing elements for each field to
  // overwrite.
  sequence.resize(count);
  for (T& element : sequence) {
    ReferenceRead(cdr, element);
  }
}

/// Reads an XCDR1 payload (header and body) with Fast CDR 1.0's Cdr.
template <class T>
void DecodeWithFastCdr(const Bytes& bytes, T& sample) {
  // FastBuffer's constructor takes a mutable char pointer, so the const input bytes are cast to
  // fit it.
  eprosima::fastcdr::FastBuffer fast_buffer(reinterpret_cast<char*>(const_cast<std::uint8_t*>(bytes.data())),
                                            bytes.size());
  // The endianness given here is only a starting value: read_encapsulation takes the byte order
  // from the payload's header before the body is read.
  Cdr cdr(fast_buffer, Cdr::DEFAULT_ENDIAN, Cdr::DDS_CDR);
  cdr.read_encapsulation();
  ReferenceRead(cdr, sample);
}

/// Payload written by Fast CDR 1.0's Cdr in DDS CDR mode (header and body).
template <class T>
Bytes EncodeWithFastCdr(const T& sample, ByteOrder order) {
  std::vector<char> buffer(4 + 4 * 1024 * 1024, 0);
  eprosima::fastcdr::FastBuffer fast_buffer(buffer.data(), buffer.size());
  // ByteOrder::BIG selects big-endian, and every other value selects little-endian.
  Cdr cdr(fast_buffer, order == ByteOrder::BIG ? Cdr::BIG_ENDIANNESS : Cdr::LITTLE_ENDIANNESS, Cdr::DDS_CDR);
  cdr.serialize_encapsulation();
  Reference(cdr, sample);
  // getSerializedDataLength counts the header as well as the body, so the copy begins at buffer
  // start.
  return Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(cdr.getSerializedDataLength()));
}

}  // namespace wire
