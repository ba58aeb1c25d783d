#pragma once
// The one fuzz harness of the wire messages: arbitrary bytes go to a type
// support's deserialize as a whole payload (encapsulation header included).
// Whatever it accepts must encode again in the version it arrived in and
// decode to the very same sample; anything else aborts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "generated/typesupport/message_type_support.hpp"

namespace talvor_fuzz {

using talvor::typesupport::SerializedPayload;

[[noreturn]] inline void Fail(const char* type_name, const char* what) {
  std::fprintf(stderr, "round trip of %s: %s\n", type_name, what);
  std::abort();
}

/// Equality that holds floats to their bits, so that NaNs compare too.
template <class V>
bool Same(const V& a, const V& b) {
  namespace ts = talvor::typesupport;
  if constexpr (std::is_floating_point_v<V>) {
    return std::memcmp(&a, &b, sizeof(V)) == 0;
  } else if constexpr (ts::kIsPrimitive<V> || ts::kIsString<V>) {
    return a == b;
  } else if constexpr (ts::IsStdArray<V>::value || ts::IsVector<V>::value) {
    if (a.size() != b.size()) {
      return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!Same(a[i], b[i])) {
        return false;
      }
    }
    return true;
  } else {
    static_assert(ts::kIsMessage<V>, "no comparison for this member type");
    bool same = true;
    ts::MessageTraits<V>::for_each_member(
        [&same](const char*, const auto& x, const auto& y) { same = same && Same(ts::unwrap(x), ts::unwrap(y)); },
        a, b);
    return same;
  }
}

/// Gives every member of `value` other content: numbers and flags change,
/// texts get longer, sequences get an extra element. A sample decoded over
/// such a one must keep nothing of it.
template <class V>
void Stale(V& value) {
  namespace ts = talvor::typesupport;
  if constexpr (std::is_same_v<V, bool>) {
    value = !value;
  } else if constexpr (std::is_floating_point_v<V>) {
    value = -value - 1;
  } else if constexpr (ts::kIsPrimitive<V>) {
    value = static_cast<V>(value ^ 1);
  } else if constexpr (std::is_same_v<V, std::string>) {
    value += "stale";
  } else if constexpr (ts::IsFixedString<V>::value) {
    value = "stale";
  } else if constexpr (ts::IsStdArray<V>::value) {
    for (auto& element : value) {
      Stale(element);
    }
  } else if constexpr (ts::IsVector<V>::value) {
    for (auto& element : value) {
      Stale(element);
    }
    value.emplace_back();
  } else {
    static_assert(ts::kIsMessage<V>, "no stale content for this member type");
    ts::MessageTraits<V>::for_each_member([](const char*, auto&& member) { Stale(ts::unwrap(member)); }, value);
  }
}

/// Decodes `data` with type support `Support` into a `Message`; when that
/// succeeds, checks the round trip described at the top of this file.
template <class Support, class Message>
int RoundTrip(const std::uint8_t* data, std::size_t size) {
  static Support type;
  const char* name = type.getName();
  if (size > UINT32_MAX) {
    return 0;
  }
  SerializedPayload payload(static_cast<std::uint32_t>(size));
  if (size != 0) {
    std::memcpy(payload.data, data, size);
  }
  payload.length = static_cast<std::uint32_t>(size);
  Message sample;
  if (!type.deserialize(payload, &sample)) {
    return 0;
  }

  // An accepted header names PLAIN_CDR or PLAIN_CDR2 in its second byte.
  const bool xcdr2 = (data[1] & 0xFE) == 0x06;
  const talvor::typesupport::DataRepresentationId representation =
      xcdr2 ? eprosima::fastdds::dds::XCDR2_DATA_REPRESENTATION : eprosima::fastdds::dds::XCDR_DATA_REPRESENTATION;
  const std::uint32_t encoded_size = type.calculate_serialized_size(&sample, representation);
  if (encoded_size == 0) {
    Fail(name, "a decoded sample has no serialized size");
  }
  SerializedPayload encoded(encoded_size);
  if (!type.serialize(&sample, encoded, representation)) {
    Fail(name, "a decoded sample does not encode");
  }
  if (encoded.length != encoded_size) {
    Fail(name, "the encoded length differs from the calculated size");
  }
  Message again;
  if (!type.deserialize(encoded, &again)) {
    Fail(name, "the encoded sample does not decode");
  }
  if (!Same(sample, again)) {
    Fail(name, "the sample decoded again differs");
  }

  // Readers decode into the samples they keep; the result must not depend on
  // what such a sample held before.
  Message reused = sample;
  Stale(reused);
  if (!type.deserialize(encoded, &reused) || !Same(sample, reused)) {
    Fail(name, "a reused sample decodes differently");
  }
  return 0;
}

}  // namespace talvor_fuzz
