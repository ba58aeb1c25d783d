/*
 * Computes the standard CRC-32 one byte at a time with a 256-entry table built at compile time.
 * The register starts at all ones, each byte indexes the table through the low eight bits, and the
 * result is complemented.
 */
#include "base/crc32.hpp"

#include <array>

namespace talvor::base {

namespace {

constexpr std::uint32_t kReflectedPolynomial = 0xEDB88320U;

constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) {
      // Each entry is the byte shifted right eight times, with the polynomial xored in whenever a
      // 1 bit drops out.
      c = (c & 1U) != 0 ? kReflectedPolynomial ^ (c >> 1) : c >> 1;
    }
    table[i] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

}  // namespace

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFU;
  for (std::size_t i = 0; i < size; ++i) {
    crc = kTable[(crc ^ data[i]) & 0xFFU] ^ (crc >> 8);
  }
  return crc ^ 0xFFFFFFFFU;
}

}  // namespace talvor::base
