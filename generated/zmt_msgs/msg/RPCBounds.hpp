#pragma once
// Bounds that the product RPC messages declare; encoding refuses samples over them.

#include <cstddef>

namespace zmt_msgs {
namespace msg {

/// Most characters of one long text argument of a request.
inline constexpr std::size_t kLongStringArgLength = 10000;
/// Most long text arguments of a request.
inline constexpr std::size_t kLongStringArgCount = 4;
/// Most raw bytes of a request or reply (one file's content).
inline constexpr std::size_t kRawBytesCount = 1000000;

}  // namespace msg
}  // namespace zmt_msgs
