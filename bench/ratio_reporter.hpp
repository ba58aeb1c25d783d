#pragma once
// Console output of a benchmark program that times ours against a reference
// implementation, plus a closing table of ours/reference time ratios (the
// fastest repetition of each). Benchmarks are named "<case>/ours" and
// "<case>/<reference>".

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace talvor::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  /// `reference`: the name suffix of the reference runs; `title`: the line
  /// above the table.
  RatioReporter(std::string reference, std::string title)
      : reference_(std::move(reference)), title_(std::move(title)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        const std::string name = run.run_name.str();
        auto [entry, inserted] = fastest_.try_emplace(name, run.GetAdjustedRealTime());
        if (!inserted) entry->second = std::min(entry->second, run.GetAdjustedRealTime());
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%s\n", title_.c_str());
    const std::string suffix = "/ours";
    for (const auto& [name, time] : fastest_) {
      if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        continue;
      }
      const std::string base = name.substr(0, name.size() - suffix.size());
      const auto reference = fastest_.find(base + "/" + reference_);
      if (reference != fastest_.end() && reference->second > 0) {
        std::printf("  %-40s %.3f\n", base.c_str(), time / reference->second);
      }
    }
  }

 private:
  std::string reference_;
  std::string title_;
  std::map<std::string, double> fastest_;
};

}  // namespace talvor::bench
