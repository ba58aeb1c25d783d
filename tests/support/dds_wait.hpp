#pragma once
// Bounded waits of the programs that talk to a DDS peer: polling a condition,
// and waiting for a writer to know a reader (samples written before are lost).

#include <chrono>
#include <functional>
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

}  // namespace test_support
}  // namespace talvor
