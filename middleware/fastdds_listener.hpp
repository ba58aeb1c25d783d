#pragma once
// The listener of a subscriber's reader: takes each sample into the owner's
// buffer and calls the owner back after every filtering_factor-th one.

#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include <spdlog/spdlog.h>

#include "middleware/fastdds_compat.hpp"
#include "middleware/topic_type.hpp"

namespace talvor {
namespace middleware {

/// Reacts to new data only; every other notification has no effect.
template <class TypeSupportClass>
class FastDDSListener : public DataReaderListener {
 public:
  /// The message type.
  using Message = MessageOf<TypeSupportClass>;

  /// `message` (never null) receives every taken sample; `callback` (may be
  /// empty) runs after every `filtering_factor`-th (at least 1) valid sample.
  FastDDSListener(std::function<void()> callback_, Message* message_, std::uint32_t filtering_factor_)
      : message(message_), callback(std::move(callback_)), filtering_factor(filtering_factor_) {}

  /// Takes one sample into `message`; a failed take or a sample without
  /// valid data (a dispose or unregister notice) ends here, as does an empty
  /// callback. Otherwise counts it and calls the callback when the count is a
  /// multiple of `filtering_factor`. Runs on the middleware's thread and lets
  /// no exception out: a throwing callback is logged and the sample dropped.
  void on_data_available(DataReader* reader) override {
    try {
      if (!take_next_sample(*reader, message, sample_info) || !sample_info.valid_data || !callback) {
        return;
      }
      ++sample_count;
      if (sample_count % filtering_factor == 0) {
        callback();
      }
    } catch (const std::exception& error) {
      LogDropped(reader, error.what());
    } catch (...) {
      LogDropped(reader, "unknown exception");
    }
  }

  Message* message;                    ///< caller-owned buffer of every taken sample
  SampleInfo sample_info;              ///< information of the last take
  std::function<void()> callback;      ///< called on the middleware's thread; may be empty
  std::uint32_t filtering_factor;      ///< at least 1
  std::uint64_t sample_count = 0;      ///< valid samples taken while a callback is set

 private:
  static void LogDropped(DataReader* reader, const char* what) noexcept {
    try {
      spdlog::error("[talvor::middleware] Sample of topic [{}] dropped: {}", reader->get_topicdescription()->get_name(),
                    what);
    } catch (...) {
    }
  }
};

}  // namespace middleware
}  // namespace talvor
