/*
 * Replaces the global operator new and both plain deletes with malloc and free, and while an
 * AllocationCounter is alive counts each call and its bytes in a thread_local record. The
 * constructor resets the record and turns counting on, the destructor turns it off, and calls()
 * and bytes() read it, so the counts cover one thread in one scope.
 */
#include "tests/support/allocation_counter.hpp"

#include <cstdlib>
#include <new>

namespace {

struct ThreadCounts {
  bool active = false;
  std::size_t calls = 0;
  std::size_t bytes = 0;
  std::size_t limit = 0;
};

thread_local ThreadCounts counts;

}  // namespace

void* operator new(std::size_t size) {
  if (counts.active) {
    counts.calls += 1;
    counts.bytes += size;
    // Bytes only add up, since delete subtracts nothing, so the limit caps the total asked for
    // rather than the memory in use; the request that crosses it is counted before it throws.
    if (counts.bytes > counts.limit) {
      throw std::bad_alloc();
    }
  }
  if (void* memory = std::malloc(size != 0 ? size : 1)) {
    return memory;
  }
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace testing_support {

AllocationCounter::AllocationCounter(std::size_t byte_limit) { counts = {true, 0, 0, byte_limit}; }
AllocationCounter::~AllocationCounter() { counts.active = false; }
std::size_t AllocationCounter::calls() const { return counts.calls; }
std::size_t AllocationCounter::bytes() const { return counts.bytes; }

}  // namespace testing_support
