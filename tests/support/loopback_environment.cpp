// Linked into every test program that opens DDS participants: fails the whole
// program before its first test unless only loopback is visible.

#include <gtest/gtest.h>

#include "tests/support/loopback_guard.hpp"

namespace {

class LoopbackOnly : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::string refusal = talvor::test_support::LoopbackRefusal();
    if (!refusal.empty()) {
      GTEST_FAIL() << refusal;
    }
  }
};

const ::testing::Environment* const kLoopbackOnly = ::testing::AddGlobalTestEnvironment(new LoopbackOnly);

}  // namespace
