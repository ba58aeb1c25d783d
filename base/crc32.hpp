#pragma once
// The standard CRC-32 (IEEE 802.3, reflected, initial value all ones, final
// complement: the checksum zlib computes), used for file transfers.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace talvor::base {

/// CRC-32 of `size` bytes at `data`; 0 for no bytes.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size);

/// CRC-32 of `bytes`.
inline std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes) { return Crc32(bytes.data(), bytes.size()); }

}  // namespace talvor::base
