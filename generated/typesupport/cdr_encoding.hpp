#pragma once
// Facts of the Extended CDR encoding shared by the stream, the size calculator
// and the type properties: the two versions, byte orders, the encapsulation
// identifiers, alignment, and the texts of the failures.

#include <cstddef>
#include <cstdint>

namespace talvor {
namespace typesupport {

/// Extended CDR version: XCDR1 (PLAIN_CDR) or XCDR2 (PLAIN_CDR2).
enum class CdrVersion : std::uint8_t { XCDR1, XCDR2 };

/// Byte order of an encoding; the value is the low bit of the encapsulation identifier.
enum class ByteOrder : std::uint8_t { BIG = 0, LITTLE = 1 };

/// Byte order of the host.
inline constexpr ByteOrder kHostByteOrder =
    (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) ? ByteOrder::LITTLE : ByteOrder::BIG;

/// Encoding flag of a FINAL structure: the encapsulation identifier without its byte-order bit.
enum class EncodingFlag : std::uint8_t { PLAIN_CDR = 0x00, PLAIN_CDR2 = 0x06 };

/// Size in bytes of the encapsulation header in front of every payload.
inline constexpr std::size_t kEncapsulationSize = 4;

/// Flag of the structures written under `version`.
constexpr EncodingFlag encoding_flag_of(CdrVersion version) {
  return version == CdrVersion::XCDR1 ? EncodingFlag::PLAIN_CDR : EncodingFlag::PLAIN_CDR2;
}

/// Alignment of a primitive of `size` bytes: its size, but never above 4 under XCDR2.
constexpr std::size_t alignment_of(CdrVersion version, std::size_t size) {
  return (version == CdrVersion::XCDR2 && size > 4) ? 4 : size;
}

/// Gap bytes that bring `position` (counted from the body's start) to a multiple of `alignment`.
constexpr std::size_t padding(std::size_t position, std::size_t alignment) {
  return (alignment - position % alignment) & (alignment - 1);
}

/// Failure texts carried by the Fast CDR exceptions (they keep the pointer, so
/// these are static strings).
namespace cdr_error {
inline constexpr const char* kNullInString = "The string contains null characters";
inline constexpr const char* kDheaderMismatch = "Member size differs from the size specified by DHEADER";
inline constexpr const char* kBoundExceeded = "The value exceeds the bound declared by its type";
inline constexpr const char* kBadBoolean = "A boolean holds a byte other than 0 or 1";
inline constexpr const char* kUnknownEncapsulation = "The encapsulation header names no encoding this type accepts";
inline constexpr const char* kTooLarge = "The value is too large for a CDR length field";
}  // namespace cdr_error

}  // namespace typesupport
}  // namespace talvor
