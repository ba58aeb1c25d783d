// A libFuzzer target for one message type; the build names it through
// TALVOR_FUZZ_HEADER, TALVOR_FUZZ_MESSAGE and TALVOR_FUZZ_TYPE_SUPPORT.

#include <cstddef>
#include <cstdint>

#include "fuzz/round_trip.hpp"
#include TALVOR_FUZZ_HEADER

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return talvor_fuzz::RoundTrip<TALVOR_FUZZ_TYPE_SUPPORT, TALVOR_FUZZ_MESSAGE>(data, size);
}
