/*
 * Defines malloc, calloc and realloc, forwarding each to its __libc_ counterpart and counting one
 * call on a thread_local counter while counting is on. MallocCounter resets the counter and
 * switches counting on, and its destructor switches it off, so calls() covers one thread within
 * one scope.
 */
#include "tests/support/malloc_counter.hpp"

#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
}

namespace {

// Plain data only: malloc must not allocate to reach it.
thread_local bool counting = false;
thread_local std::size_t counted = 0;

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  if (counting) {
    ++counted;
  }
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  if (counting) {
    ++counted;
  }
  return __libc_calloc(count, size);
}

void* realloc(void* memory, std::size_t size) {
  if (counting) {
    ++counted;
  }
  return __libc_realloc(memory, size);
}

}  // extern "C"

namespace testing_support {

MallocCounter::MallocCounter() {
  // Reset before switching on, so allocations from an earlier counter never carry over.
  counted = 0;
  counting = true;
}
MallocCounter::~MallocCounter() { counting = false; }
std::size_t MallocCounter::calls() const { return counted; }

}  // namespace testing_support
