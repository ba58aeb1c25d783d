#pragma once
// The log lines of a test program, with their levels: one sink installed
// once as the default logger's only sink, so that the logger is never
// replaced while other threads log.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

namespace talvor::test_support {

class CapturedLog : public spdlog::sinks::base_sink<std::mutex> {
 public:
  /// The one instance; installs it (at debug level) on first use.
  static CapturedLog& Get() {
    static std::shared_ptr<CapturedLog> sink = [] {
      auto created = std::make_shared<CapturedLog>();
      auto logger = std::make_shared<spdlog::logger>("captured", created);
      logger->set_level(spdlog::level::debug);
      spdlog::set_default_logger(logger);
      return created;
    }();
    return *sink;
  }

  /// Lines so far (the message only).
  std::vector<std::pair<spdlog::level::level_enum, std::string>> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  /// The messages of the lines at `level`, in order.
  std::vector<std::string> At(spdlog::level::level_enum level) {
    std::vector<std::string> texts;
    for (const auto& line : Lines()) {
      if (line.first == level) texts.push_back(line.second);
    }
    return texts;
  }
  /// How many lines equal `text` (at `level`).
  std::size_t Count(spdlog::level::level_enum level, const std::string& text) {
    const std::vector<std::string> texts = At(level);
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
  }
  /// Forgets every line.
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    lines_.emplace_back(msg.level, std::string(msg.payload.data(), msg.payload.size()));
  }
  void flush_() override {}

 private:
  std::vector<std::pair<spdlog::level::level_enum, std::string>> lines_;
};

}  // namespace talvor::test_support
