#pragma once
// The CDR stream: writes and reads message samples in XCDR1 (PLAIN_CDR) or
// XCDR2 (PLAIN_CDR2) over a Fast CDR buffer, in either byte order.
//
// Failures are Fast CDR exceptions: NotEnoughMemoryException when the buffer
// runs out (writing) or the payload ends (reading), BadParamException for a
// value the encoding refuses. A failed string or sequence leaves the stream
// where that member began.
//
// Reading trusts nothing in the payload: no read goes past the buffer, and a
// sequence count is checked against the bytes left before anything is sized
// by it; elements other than primitives are added one at a time, so storage
// grows only with what was actually decoded.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <fastcdr/FastBuffer.h>
#include <fastcdr/exceptions/BadParamException.h>
#include <fastcdr/exceptions/NotEnoughMemoryException.h>

#include "generated/typesupport/cdr_encoding.hpp"
#include "generated/typesupport/message_traits.hpp"
#include "generated/typesupport/type_properties.hpp"

namespace talvor {
namespace typesupport {
class CdrStream;
class CdrSizeCalculator;
}  // namespace typesupport
}  // namespace talvor

// The encoding functions of a message structure T, reached through the stream
// and the size calculator. One definition serves every message: it walks the
// member list of MessageTraits<T>. A FINAL structure has no framing of its own,
// so serialize_key writes exactly what serialize writes.
namespace eprosima {
namespace fastcdr {
/// Writes the members of `sample` in declaration order.
template <class T>
void serialize(talvor::typesupport::CdrStream& cdr, const T& sample);
/// Reads the members of `sample` in declaration order.
template <class T>
void deserialize(talvor::typesupport::CdrStream& cdr, T& sample);
/// Writes the key of `sample`: every member, as serialize does.
template <class T>
void serialize_key(talvor::typesupport::CdrStream& cdr, const T& sample);
/// Bytes that serialize writes for `sample` from position `current_alignment`,
/// which advances past them.
template <class T>
std::size_t calculate_serialized_size(talvor::typesupport::CdrSizeCalculator& calculator, const T& sample,
                                      std::size_t& current_alignment);
}  // namespace fastcdr
}  // namespace eprosima

namespace talvor {
namespace typesupport {

namespace detail {

template <std::size_t N>
struct Word;
template <>
struct Word<1> {
  using type = std::uint8_t;
};
template <>
struct Word<2> {
  using type = std::uint16_t;
};
template <>
struct Word<4> {
  using type = std::uint32_t;
};
template <>
struct Word<8> {
  using type = std::uint64_t;
};

inline std::uint8_t byte_swap(std::uint8_t v) { return v; }
inline std::uint16_t byte_swap(std::uint16_t v) { return __builtin_bswap16(v); }
inline std::uint32_t byte_swap(std::uint32_t v) { return __builtin_bswap32(v); }
inline std::uint64_t byte_swap(std::uint64_t v) { return __builtin_bswap64(v); }

/// Stores `value` at `out` (no alignment needed), swapping bytes on request.
template <class T>
inline void store(char* out, T value, bool swap) {
  using W = typename Word<sizeof(T)>::type;
  W word;
  std::memcpy(&word, &value, sizeof(T));
  if (swap) {
    word = byte_swap(word);
  }
  std::memcpy(out, &word, sizeof(T));
}

/// Loads a T from `in` (no alignment needed), swapping bytes on request.
template <class T>
inline T load(const char* in, bool swap) {
  using W = typename Word<sizeof(T)>::type;
  W word;
  std::memcpy(&word, in, sizeof(T));
  if (swap) {
    word = byte_swap(word);
  }
  T value;
  std::memcpy(&value, &word, sizeof(T));
  return value;
}

[[noreturn]] inline void throw_not_enough_memory() {
  throw eprosima::fastcdr::exception::NotEnoughMemoryException(
      eprosima::fastcdr::exception::NotEnoughMemoryException::NOT_ENOUGH_MEMORY_MESSAGE_DEFAULT);
}

[[noreturn]] inline void throw_bad_param(const char* message) {
  throw eprosima::fastcdr::exception::BadParamException(message);
}

/// Length of the text a string member holds; refuses an embedded NUL.
inline std::size_t checked_length(const std::string& text) {
  if (std::memchr(text.data(), '\0', text.size()) != nullptr) {
    throw_bad_param(cdr_error::kNullInString);
  }
  return text.size();
}

/// Length of the text a fixed-capacity string holds: its C string.
template <std::size_t N>
inline std::size_t checked_length(const eprosima::fastrtps::fixed_string<N>& text) {
  return ::strnlen(text.c_str(), N);
}

/// Refuses a container over its declared bound or over what a CDR count can say.
inline void check_count(std::size_t count, std::size_t bound) {
  if (count > bound) {
    throw_bad_param(cdr_error::kBoundExceeded);
  }
  if (count > std::numeric_limits<std::uint32_t>::max()) {
    throw_bad_param(cdr_error::kTooLarge);
  }
}

}  // namespace detail

/// CDR stream over a Fast CDR buffer.
class CdrStream {
 public:
  /// Stream over `buffer` from its first byte, in `version` and `byte_order`.
  explicit CdrStream(eprosima::fastcdr::FastBuffer& buffer, CdrVersion version = CdrVersion::XCDR2,
                     ByteOrder byte_order = kHostByteOrder)
      : begin_(buffer.getBuffer() != nullptr ? buffer.getBuffer() : empty_),
        end_(begin_ + (buffer.getBuffer() != nullptr ? buffer.getBufferSize() : 0)),
        position_(begin_),
        origin_(begin_),
        version_(version),
        byte_order_(byte_order),
        swap_(byte_order != kHostByteOrder) {}

  CdrStream(const CdrStream&) = delete;
  CdrStream& operator=(const CdrStream&) = delete;

  /// Byte order in use.
  ByteOrder endianness() const noexcept { return byte_order_; }

  /// Writes the 4-byte encapsulation header (0x00, the encoding flag with the
  /// byte-order bit, two option bytes 0); alignment counts from the byte after it.
  void serialize_encapsulation() {
    need(kEncapsulationSize);
    position_[0] = 0;
    position_[1] = static_cast<char>(static_cast<std::uint8_t>(encoding_flag_of(version_)) |
                                     static_cast<std::uint8_t>(byte_order_));
    position_[2] = 0;
    position_[3] = 0;
    position_ += kEncapsulationSize;
    origin_ = position_;
  }

  /// Reads the encapsulation header and takes its byte order and version:
  /// CDR_BE/CDR_LE select XCDR1, CDR2_BE/CDR2_LE XCDR2; any other header is
  /// refused (BadParamException). Alignment counts from the byte after it.
  void read_encapsulation() {
    need(kEncapsulationSize);
    const auto kind = static_cast<std::uint8_t>(position_[1]);
    const auto flag = static_cast<std::uint8_t>(kind & 0xFEU);
    if (position_[0] != 0) {
      detail::throw_bad_param(cdr_error::kUnknownEncapsulation);
    }
    if (flag == static_cast<std::uint8_t>(EncodingFlag::PLAIN_CDR)) {
      version_ = CdrVersion::XCDR1;
    } else if (flag == static_cast<std::uint8_t>(EncodingFlag::PLAIN_CDR2)) {
      version_ = CdrVersion::XCDR2;
    } else {
      detail::throw_bad_param(cdr_error::kUnknownEncapsulation);
    }
    byte_order_ = static_cast<ByteOrder>(kind & 0x01U);
    swap_ = byte_order_ != kHostByteOrder;
    position_ += kEncapsulationSize;
    origin_ = position_;
  }

  /// Bytes from the buffer's start to the current position (header included).
  std::size_t get_serialized_data_length() const noexcept {
    return static_cast<std::size_t>(position_ - begin_);
  }

  /// Bytes left between the current position and the end of the buffer.
  std::size_t remaining() const noexcept { return static_cast<std::size_t>(end_ - position_); }

  /// Writes one member value: a primitive, string, array, sequence, bounded
  /// sequence, typedef'd array or nested message structure.
  template <class T>
  CdrStream& operator<<(const T& value) {
    serialize(value);
    return *this;
  }

  /// Reads one member value (the kinds of operator<<).
  template <class T>
  CdrStream& operator>>(T& value) {
    deserialize(value);
    return *this;
  }

  /// Same as operator<<.
  template <class T>
  void serialize(const T& value) {
    if constexpr (kIsPrimitive<T>) {
      write_primitive(value);
    } else if constexpr (kIsString<T>) {
      write_string(value.c_str(), detail::checked_length(value));
    } else if constexpr (IsStdArray<T>::value) {
      write_array(value.data(), value.size());
    } else if constexpr (IsVector<T>::value) {
      write_sequence(value, kUnbounded);
    } else if constexpr (IsBounded<T>::value) {
      write_sequence(value.value, IsBounded<T>::bound);
    } else if constexpr (IsAliased<T>::value) {
      serialize(value.value);
    } else {
      static_assert(kIsMessage<T>, "no CDR encoding for this type");
      eprosima::fastcdr::serialize(*this, value);
    }
  }

  /// Same as operator>>; also takes the temporaries of bounded() and aliased().
  template <class T>
  void deserialize(T&& out) {
    using V = std::remove_cv_t<std::remove_reference_t<T>>;
    if constexpr (kIsPrimitive<V>) {
      out = read_primitive<V>();
    } else if constexpr (kIsString<V>) {
      read_string(out, kUnbounded);
    } else if constexpr (IsStdArray<V>::value) {
      read_array(out.data(), out.size());
    } else if constexpr (IsVector<V>::value) {
      read_sequence(out, kUnbounded);
    } else if constexpr (IsBounded<V>::value) {
      read_sequence(out.value, IsBounded<V>::bound);
    } else if constexpr (IsAliased<V>::value) {
      deserialize(out.value);
    } else {
      static_assert(kIsMessage<V>, "no CDR encoding for this type");
      eprosima::fastcdr::deserialize(*this, out);
    }
  }

 private:
  /// Throws unless `bytes` more fit between the position and the end.
  void need(std::size_t bytes) const {
    if (bytes > remaining()) {
      detail::throw_not_enough_memory();
    }
  }

  /// Gap before a value of `size` bytes at the current position.
  std::size_t gap(std::size_t size) const noexcept {
    return padding(static_cast<std::size_t>(position_ - origin_), alignment_of(version_, size));
  }

  /// Writes `pad` zero bytes (a gap whose room the caller has checked).
  void write_padding(std::size_t pad) noexcept {
    std::memset(position_, 0, pad);
    position_ += pad;
  }

  template <class T>
  void write_primitive(T value) {
    const std::size_t pad = gap(sizeof(T));
    need(pad + sizeof(T));
    write_padding(pad);
    if constexpr (std::is_same_v<T, bool>) {
      *position_ = value ? 1 : 0;
    } else {
      detail::store(position_, value, swap_);
    }
    position_ += sizeof(T);
  }

  template <class T>
  T read_primitive() {
    const std::size_t pad = gap(sizeof(T));
    need(pad + sizeof(T));
    const char* in = position_ + pad;
    T value;
    if constexpr (std::is_same_v<T, bool>) {
      value = read_boolean(*in);
    } else {
      value = detail::load<T>(in, swap_);
    }
    position_ += pad + sizeof(T);
    return value;
  }

  static bool read_boolean(char byte) {
    if (byte != 0 && byte != 1) {
      detail::throw_bad_param(cdr_error::kBadBoolean);
    }
    return byte == 1;
  }

  /// Writes `count` primitives back to back, the first aligned to its size.
  template <class T>
  void write_array(const T* data, std::size_t count) {
    static_assert(kIsPrimitive<T>, "arrays hold primitives");
    if (count == 0) {
      return;
    }
    write_padding(array_gap<T>(count));
    if constexpr (std::is_same_v<T, bool>) {
      for (std::size_t i = 0; i < count; ++i) {
        position_[i] = data[i] ? 1 : 0;
      }
    } else if (!swap_ || sizeof(T) == 1) {
      std::memcpy(position_, data, count * sizeof(T));
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        detail::store(position_ + i * sizeof(T), data[i], true);
      }
    }
    position_ += count * sizeof(T);
  }

  /// Reads `count` primitives back to back into `data`.
  template <class T>
  void read_array(T* data, std::size_t count) {
    position_ += array_gap<T>(count);
    copy_out(position_, data, count);
    position_ += count * sizeof(T);
  }

  /// Gap before `count` primitives at the position (none for an empty array);
  /// throws unless gap and elements fit in the buffer.
  template <class T>
  std::size_t array_gap(std::size_t count) const {
    if (count == 0) {
      return 0;
    }
    const std::size_t pad = gap(sizeof(T));
    if (pad > remaining() || count > (remaining() - pad) / sizeof(T)) {
      detail::throw_not_enough_memory();
    }
    return pad;
  }

  template <class T>
  void copy_out(const char* in, T* data, std::size_t count) const {
    if constexpr (std::is_same_v<T, bool>) {
      for (std::size_t i = 0; i < count; ++i) {
        data[i] = read_boolean(in[i]);
      }
    } else if (!swap_ || sizeof(T) == 1) {
      if (count != 0) {
        std::memcpy(data, in, count * sizeof(T));
      }
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        data[i] = detail::load<T>(in + i * sizeof(T), true);
      }
    }
  }

  /// Writes a CDR string: length (characters + 1), the characters, a NUL.
  void write_string(const char* chars, std::size_t length) {
    detail::check_count(length + 1, kUnbounded);
    const std::size_t pad = gap(4);
    if (length >= remaining() || pad + 4 + 1 > remaining() - length) {
      detail::throw_not_enough_memory();
    }
    write_padding(pad);
    detail::store(position_, static_cast<std::uint32_t>(length + 1), swap_);
    position_ += 4;
    if (length != 0) {
      std::memcpy(position_, chars, length);
    }
    position_[length] = '\0';
    position_ += length + 1;
  }

  /// Reads a CDR string into `text`, at most `bound` characters (the capacity
  /// of a fixed-capacity string is its bound). The text is a C string: it
  /// ends at the first NUL, so what a writer refuses (an embedded NUL) never
  /// reaches a sample. A length of 0 gives an empty text.
  template <class Text>
  void read_string(Text& text, std::size_t bound) {
    char* const start = position_;
    const std::uint32_t length = read_primitive<std::uint32_t>();
    if (length > remaining()) {
      position_ = start;
      detail::throw_not_enough_memory();
    }
    const char* chars = position_;
    const bool terminated = length != 0 && chars[length - 1] == '\0';
    const std::size_t count = terminated ? length - 1U : length;
    if constexpr (IsFixedString<Text>::value) {
      bound = std::min(bound, Text::max_size);
    }
    if (count > bound) {
      position_ = start;
      detail::throw_bad_param(cdr_error::kBoundExceeded);
    }
    if constexpr (IsFixedString<Text>::value) {
      text = Text();  // its assign does not terminate the characters it copies
    }
    text.assign(chars, ::strnlen(chars, count));
    position_ += length;
  }

  template <class Sequence>
  void write_sequence(const Sequence& sequence, std::size_t bound) {
    using Element = typename Sequence::value_type;
    static_assert(!std::is_same_v<Element, bool>, "std::vector<bool> has no contiguous storage");
    detail::check_count(sequence.size(), bound);
    char* const start = position_;
    try {
      char* dheader = nullptr;
      if (kNeedsDheader<Element> && version_ == CdrVersion::XCDR2) {
        write_primitive(std::uint32_t{0});
        dheader = position_ - 4;
      }
      write_primitive(static_cast<std::uint32_t>(sequence.size()));
      if constexpr (kIsPrimitive<Element>) {
        write_array(sequence.data(), sequence.size());
      } else {
        for (const Element& element : sequence) {
          serialize(element);
        }
      }
      if (dheader != nullptr) {
        detail::store(dheader, static_cast<std::uint32_t>(position_ - (dheader + 4)), swap_);
      }
    } catch (const eprosima::fastcdr::exception::Exception&) {
      position_ = start;
      throw;
    }
  }

  template <class Sequence>
  void read_sequence(Sequence& sequence, std::size_t bound) {
    using Element = typename Sequence::value_type;
    static_assert(!std::is_same_v<Element, bool>, "std::vector<bool> has no contiguous storage");
    char* const start = position_;
    try {
      const char* member_end = nullptr;
      if (kNeedsDheader<Element> && version_ == CdrVersion::XCDR2) {
        const std::uint32_t size = read_primitive<std::uint32_t>();
        need(size);
        member_end = position_ + size;
      }
      const std::uint32_t count = read_primitive<std::uint32_t>();
      if (count > bound) {
        detail::throw_bad_param(cdr_error::kBoundExceeded);
      }
      if constexpr (kIsPrimitive<Element>) {
        position_ += array_gap<Element>(count);
        if constexpr (sizeof(Element) == 1) {
          const auto* bytes = reinterpret_cast<const Element*>(position_);
          sequence.assign(bytes, bytes + count);
        } else {
          sequence.resize(count);
          copy_out(position_, sequence.data(), count);
        }
        position_ += std::size_t{count} * sizeof(Element);
      } else {
        const std::size_t available =
            static_cast<std::size_t>((member_end != nullptr ? member_end : end_) - position_);
        if (count > available / min_encoded_size<Element>()) {
          detail::throw_not_enough_memory();
        }
        // Elements already held are decoded in place; new ones are added one at a time.
        for (std::size_t i = 0; i < count; ++i) {
          if (i == sequence.size()) {
            sequence.emplace_back();
          }
          deserialize(sequence[i]);
        }
        sequence.erase(sequence.begin() + static_cast<std::ptrdiff_t>(count), sequence.end());
      }
      if (member_end != nullptr && position_ != member_end) {
        detail::throw_bad_param(cdr_error::kDheaderMismatch);
      }
    } catch (const eprosima::fastcdr::exception::Exception&) {
      position_ = start;
      throw;
    }
  }

  static inline char empty_[1] = {0};

  char* begin_;
  char* end_;
  char* position_;
  char* origin_;  // alignment counts from here
  CdrVersion version_;
  ByteOrder byte_order_;
  bool swap_;
};

}  // namespace typesupport
}  // namespace talvor

namespace eprosima {
namespace fastcdr {

template <class T>
void serialize(talvor::typesupport::CdrStream& cdr, const T& sample) {
  static_assert(talvor::typesupport::kIsMessage<T>, "not a message structure");
  talvor::typesupport::MessageTraits<T>::for_each_member(
      [&cdr](const char*, const auto& member) { cdr.serialize(member); }, sample);
}

template <class T>
void deserialize(talvor::typesupport::CdrStream& cdr, T& sample) {
  static_assert(talvor::typesupport::kIsMessage<T>, "not a message structure");
  talvor::typesupport::MessageTraits<T>::for_each_member(
      [&cdr](const char*, auto&& member) { cdr.deserialize(member); }, sample);
}

template <class T>
void serialize_key(talvor::typesupport::CdrStream& cdr, const T& sample) {
  serialize(cdr, sample);
}

}  // namespace fastcdr
}  // namespace eprosima
