// The native side of the Python binding benchmark (bench/bench_python_binding.py):
// times the calls that the script also times through Python (a status query,
// a states() read, Model.J of the flange after one Update), against a
// controller that is already running, and prints one line per call:
//   <name> <nanoseconds per call>
//
//   bench_python_native <serial number> <calls per batch> <batches>
//
// Each figure is the best batch's mean. Opens participants: run it only
// inside scripts/loopback-run.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "tests/support/loopback_guard.hpp"
#include "zmt/model.hpp"
#include "zmt/robot.hpp"

namespace {

volatile std::size_t g_sink = 0;  // keeps the results observable

double BestNsPerCall(long calls, int batches, const std::function<void()>& call) {
  double best = std::numeric_limits<double>::infinity();
  for (int b = 0; b < batches; ++b) {
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i) call();
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    best = std::min(best, spent.count() / static_cast<double>(calls));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (!talvor::test_support::LoopbackOnlyOrExplain()) {
    return 2;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_python_native <serial number> <calls per batch> <batches>\n");
    return 2;
  }
  const long calls = std::stol(argv[2]);
  const int batches = std::stoi(argv[3]);
  try {
    talvor::zmt::Robot robot(argv[1], {"127.0.0.1"}, false);
    std::printf("operational_status %.1f\n", BestNsPerCall(calls, batches, [&] {
                  g_sink = g_sink + static_cast<std::size_t>(robot.operational_status());
                }));
    std::printf("states %.1f\n",
                BestNsPerCall(calls, batches, [&] { g_sink = g_sink + robot.states().size(); }));
    talvor::zmt::Model model(robot, Eigen::Vector3d(0.0, 0.0, -9.81));
    model.Update(std::vector<double>(robot.info().DoF, 0.1), std::vector<double>(robot.info().DoF, 0.0));
    std::printf("Model.J %.1f\n", BestNsPerCall(calls, batches, [&] {
                  g_sink = g_sink + static_cast<std::size_t>(model.J("flange").cols());
                }));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_python_native: %s\n", error.what());
    return 1;
  }
  return 0;
}
