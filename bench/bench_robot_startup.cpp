// Construction of a Robot until it is ready, full and lite, against the
// in-process simulated controller over UDP on loopback, beside the pauses
// that the start-up itself is built from:
//   full: 100 ms per participant (2), 100 ms after each endpoint (heartbeat,
//         motion commands, real-time states, stream data, event log) and
//         200 ms per request channel (2): 1100 ms, plus the wait for the
//         first real-time sample (checked every 200 ms);
//   lite: 2 participants, real-time states, 2 request channels: 700 ms, no wait.
// The rest is the two requests (version, robot information) and the
// middleware's own work: the library adds no wait of its own.
//
//   scripts/loopback-run build/bench/bench_robot_startup

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/sim_controller.hpp"
#include "tests/support/loopback_guard.hpp"
#include "zmt/robot.hpp"

namespace {

const std::vector<std::string> kLoopback = {"127.0.0.1"};
const std::string kSerial = "Arvel4-9001";

std::map<std::string, std::vector<double>> g_ms;  // per case: every construction [ms]

void StartUp(benchmark::State& state, bool lite) {
  talvor::sim::SimOptions options;
  options.serial_number = kSerial;
  talvor::sim::SimController sim(options);
  const std::string name = lite ? "lite" : "full";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto robot = std::make_unique<talvor::zmt::Robot>(kSerial, kLoopback, false, lite);
    const auto ready = std::chrono::steady_clock::now();
    state.PauseTiming();
    robot.reset();
    state.ResumeTiming();
    g_ms[name].push_back(std::chrono::duration<double, std::milli>(ready - start).count());
  }
  state.counters["pause_budget_ms"] = lite ? 700 : 1100;
}

BENCHMARK_CAPTURE(StartUp, full, false)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(StartUp, lite, true)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!talvor::test_support::LoopbackOnlyOrExplain()) {
    return 2;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (auto& [name, ms] : g_ms) {
    std::sort(ms.begin(), ms.end());
    const double budget = name == "lite" ? 700.0 : 1100.0;
    std::printf("startup %s: median %.0f ms (min %.0f, max %.0f) beside %.0f ms of start-up pauses%s\n",
                name.c_str(), ms[ms.size() / 2], ms.front(), ms.back(), budget,
                name == "full" ? " + the connect wait (200 ms steps)" : "");
  }
  return 0;
}
