/*
 * Checks the CRC-32 routine against a table of inputs and their standard check values, covering
 * the empty input, single bytes and text.
 */
#include "base/crc32.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Turns text into its raw bytes, with no terminator, as the CRC input.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

struct Crc32Case {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::uint32_t crc;
};

// Reference values of the IEEE 802.3 CRC-32 (reflected, as zlib computes it).
TEST(Crc32, MatchesTheStandardCheckValues) {
  const Crc32Case cases[] = {
      {"no bytes", {}, 0x00000000U},
      {"check string", Bytes("123456789"), 0xCBF43926U},
      {"one zero byte", {0x00}, 0xD202EF8DU},
      {"all ones byte", {0xFF}, 0xFF000000U},
      {"pangram", Bytes("The quick brown fox jumps over the lazy dog"), 0x414FA339U},
  };
  for (const Crc32Case& c : cases) {
    EXPECT_EQ(talvor::base::Crc32(c.bytes), c.crc) << c.name;
  }
}

}  // namespace
