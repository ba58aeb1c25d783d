#pragma once
// Bounded waits of the programs that talk to a DDS peer: polling a condition,
// waiting for a writer to know a reader (samples written before are lost),
// and a start-up tried again when a busy machine made it miss its waits.

#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include <fastdds/dds/core/status/PublicationMatchedStatus.hpp>
#include <fastdds/dds/publisher/DataWriter.hpp>
#include <fastrtps/types/TypesBase.h>

namespace talvor {
namespace test_support {

/// Polls `condition` every 5 ms until it holds or `timeout` passes; its last value.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return condition();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

/// Waits up to 10 s until `writer` knows a reader; whether it does.
inline bool WriterMatched(eprosima::fastdds::dds::DataWriter& writer) {
  return WaitUntil([&writer] {
    eprosima::fastdds::dds::PublicationMatchedStatus status;
    return writer.get_publication_matched_status(status) == eprosima::fastrtps::types::ReturnCode_t::RETCODE_OK &&
           status.current_count > 0;
  });
}

/// Returns `start()`, for fixtures that need a connection and are not about
/// how one is made. On a busy machine a start-up can miss its connection wait
/// or a reply's attempts; such a failure (a runtime_error) is tried again,
/// after `before_retry`, up to three starts in all. Any other exception, and
/// the third failure, is passed on. `what` names the start in the note of a retry.
template <class Start>
auto StartWithRetries(const std::string& what, Start start, const std::function<void()>& before_retry = nullptr) {
  constexpr int kStarts = 3;
  for (int attempt = 1;; ++attempt) {
    try {
      return start();
    } catch (const std::runtime_error& e) {
      if (attempt == kStarts) throw;
      std::fprintf(stderr, "start %d of %s failed, trying again: %s\n", attempt, what.c_str(), e.what());
    }
    if (before_retry) before_retry();
  }
}

}  // namespace test_support
}  // namespace talvor
