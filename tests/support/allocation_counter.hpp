#pragma once
// Counts the heap allocations (operator new) that the current thread makes
// while an AllocationCounter is alive, and can make them fail beyond a byte
// limit. Linking allocation_counter.cpp replaces the global operator new.

#include <cstddef>
#include <limits>

namespace testing_support {

class AllocationCounter {
 public:
  /// Starts counting on this thread; allocations beyond `byte_limit` bytes in
  /// all throw std::bad_alloc.
  explicit AllocationCounter(std::size_t byte_limit = std::numeric_limits<std::size_t>::max());
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;

  /// Calls of operator new so far.
  std::size_t calls() const;
  /// Bytes asked of operator new so far.
  std::size_t bytes() const;
};

}  // namespace testing_support
