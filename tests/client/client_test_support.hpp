#pragma once
// Shared by the client-core tests: a simulated controller and a client on
// loopback, each program's serial number its own, and the log that the
// tests read.

#include <unistd.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "client/zmt_client.hpp"
#include "sim/sim_controller.hpp"
#include "tests/support/captured_log.hpp"
#include "tests/support/dds_wait.hpp"

namespace talvor::client_test {

/// Interface whitelist of every participant of the tests.
inline const std::vector<std::string>& Loopback() {
  static const std::vector<std::string> whitelist{"127.0.0.1"};
  return whitelist;
}

/// A serial number of this process alone: `model` + '-' + a tag and the pid.
inline std::string UniqueSerial(const std::string& tag) { return "Test-" + tag + std::to_string(getpid()); }

/// A simulated controller for `serial` with the defaults but `rate_hz`.
inline std::unique_ptr<sim::SimController> MakeSim(const std::string& serial, double rate_hz = 250.0) {
  sim::SimOptions options;
  options.serial_number = serial;
  options.rate_hz = rate_hz;
  return std::make_unique<sim::SimController>(options);
}

using test_support::CapturedLog;
using test_support::WaitUntil;

/// A client connected (full mode, verbose) to the controller of `serial`. A
/// start that a busy machine made fail is made again with a fresh client
/// (test_support::StartWithRetries); the captured log then forgets the failed
/// start, so that it holds the lines of the start that succeeded.
inline std::unique_ptr<zmt_impl::ZMTClient> MakeClient(const std::string& serial, bool lite = false) {
  return test_support::StartWithRetries(
      "a client of " + serial,
      [&] {
        auto client = std::make_unique<zmt_impl::ZMTClient>(Loopback(), true);
        client->Init(serial, lite);
        return client;
      },
      [] { CapturedLog::Get().Clear(); });
}

/// Seconds since `start`.
inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace talvor::client_test
