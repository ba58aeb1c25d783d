#pragma once
// Counts the C heap allocations (malloc, calloc, realloc; operator new and
// Eigen's dynamic matrices both end there) that the current thread makes
// while a MallocCounter is alive. Linking malloc_counter.cpp replaces malloc,
// calloc and realloc for the whole program; it is not built under the
// sanitizers, which replace them themselves.

#include <cstddef>

namespace testing_support {

class MallocCounter {
 public:
  MallocCounter();
  ~MallocCounter();
  MallocCounter(const MallocCounter&) = delete;
  MallocCounter& operator=(const MallocCounter&) = delete;

  /// Allocations so far.
  std::size_t calls() const;
};

}  // namespace testing_support
