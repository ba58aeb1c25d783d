#pragma once
// Shared by the middleware tests that open participants: every test gets its
// own topic suffix (tests run in parallel in one DDS domain), participants
// stay on loopback, and the scripted peer runs as a separate process so that
// samples cross real UDP.

#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "middleware/fastdds_compat.hpp"
#include "tests/support/dds_peer_process.hpp"
#include "tests/support/dds_wait.hpp"

namespace talvor {
namespace middleware_test {

/// The library's DDS domain.
constexpr std::uint32_t kDomain = 10;

/// Interface whitelist of every participant of the tests.
inline const std::vector<std::string>& Loopback() {
  static const std::vector<std::string> whitelist{"127.0.0.1"};
  return whitelist;
}

/// A topic suffix of this test alone: the test's name and the process id.
inline std::string UniqueSuffix() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name) {
    if (c == '/') {
      c = '_';
    }
  }
  return name + "_" + std::to_string(getpid());
}

/// Starts the scripted peer.
inline std::unique_ptr<test_support::DdsPeerProcess> StartPeer() {
  return std::make_unique<test_support::DdsPeerProcess>(TALVORZMT_DDS_PEER);
}

using test_support::WaitUntil;
using test_support::WriterMatched;

/// Milliseconds since `start`.
inline long long MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace middleware_test
}  // namespace talvor
