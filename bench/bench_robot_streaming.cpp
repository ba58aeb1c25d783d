// A 1 kHz real-time loop of Robot::StreamJointPosition (one 7-DoF arm)
// against the in-process simulated controller (samples cross UDP on loopback):
//  1. the call's time beside a bare middleware publish of the same message
//     (calls interleaved, ratio of the medians; goal: at most 1.5);
//  2. heap allocations per call once warmed up (goal: none);
//  3. the inter-arrival times of the samples at the controller (median and
//     99th percentile) for a loop that sends one command per millisecond.
// The codec's figures are bench_data_value_text's.
//
//   scripts/loopback-run build/bench/bench_robot_streaming

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/spdlog.h>

#include "api/robot_impl.hpp"
#include "client/zmt_client.hpp"
#include "sim/sim_controller.hpp"
#include "tests/support/allocation_counter.hpp"
#include "tests/support/loopback_guard.hpp"
#include "zmt/robot.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using talvor::zmt::JointGroup;
using talvor::zmt::Mode;
using talvor::zmt::RtJointPositionCmd;

constexpr int kWarmup = 500;
constexpr int kCycles = 5000;
constexpr std::chrono::microseconds kPeriod{1000};

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

// The command of one cycle: a slow sine-free ramp, so that every sample differs.
void Fill(RtJointPositionCmd& cmd, int cycle) {
  for (std::size_t j = 0; j < cmd.q_d.size(); ++j) cmd.q_d[j] = 0.1 * static_cast<double>(j) + 1e-4 * cycle;
}

}  // namespace

int main() {
  if (!talvor::test_support::LoopbackOnlyOrExplain()) {
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  spdlog::set_level(spdlog::level::warn);

  const std::string serial = "Arvel4-" + std::to_string(getpid());
  talvor::sim::SimOptions options;
  options.serial_number = serial;
  talvor::sim::SimController sim(options);
  talvor::zmt::Robot robot(serial, {"127.0.0.1"}, false);
  robot.SwitchMode(Mode::RT_JOINT_POSITION);
  while (robot.mode() != Mode::RT_JOINT_POSITION) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  auto& pub = *talvor::zmt_impl::RobotAccess::Of(robot).client->motion_commands_pub;
  std::map<JointGroup, RtJointPositionCmd> cmds{
      {JointGroup::ARM_1, {std::vector<double>(7, 0.0), std::vector<double>(7, 0.0), std::vector<double>(7, 0.0)}}};
  auto& cmd = cmds.begin()->second;

  // 1 and 2: the call beside a bare write of the message it leaves held.
  std::vector<double> call_us;
  std::vector<double> bare_us;
  std::size_t allocations = 0;
  std::size_t bare_allocations = 0;
  std::size_t measured = 0;
  auto next = Clock::now();
  for (int cycle = 0; cycle < kWarmup + kCycles; ++cycle) {
    Fill(cmd, cycle);
    const bool call_first = (cycle % 2) == 0;
    for (int k = 0; k < 2; ++k) {
      if ((k == 0) == call_first) {
        testing_support::AllocationCounter count;
        const auto start = Clock::now();
        robot.StreamJointPosition(cmds);
        const auto took = Clock::now() - start;
        if (cycle >= kWarmup) {
          call_us.push_back(Us(took));
          allocations += count.calls();
          ++measured;
        }
      } else {
        testing_support::AllocationCounter count;
        const auto start = Clock::now();
        pub.publisher->Write(pub.message);
        const auto took = Clock::now() - start;
        if (cycle >= kWarmup) {
          bare_us.push_back(Us(took));
          bare_allocations += count.calls();
        }
      }
    }
    next += kPeriod;
    std::this_thread::sleep_until(next);
  }
  std::printf("StreamJointPosition, one 7-DoF arm, interleaved at 1 kHz (%zu calls after %d warm-up):\n", measured,
              kWarmup);
  std::printf("  call median / p99          %8.1f / %8.1f us\n", Quantile(call_us, 0.5), Quantile(call_us, 0.99));
  std::printf("  bare publish median / p99  %8.1f / %8.1f us\n", Quantile(bare_us, 0.5), Quantile(bare_us, 0.99));
  std::printf("  call / bare (medians)      %8.3f  (goal: at most 1.5)\n",
              Quantile(call_us, 0.5) / Quantile(bare_us, 0.5));
  std::printf("  heap allocations per call  %8.3f  (goal: 0; the bare publish alone: %.3f)\n",
              static_cast<double>(allocations) / static_cast<double>(measured),
              static_cast<double>(bare_allocations) / static_cast<double>(measured));

  // 3: one command per millisecond; arrival times at the controller.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  sim.ClearRecords();
  next = Clock::now();
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    Fill(cmd, cycle);
    robot.StreamJointPosition(cmds);
    next += kPeriod;
    std::this_thread::sleep_until(next);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto samples = sim.MotionSamples();
  std::vector<double> gaps;
  for (std::size_t i = 1; i < samples.size(); ++i) gaps.push_back(Us(samples[i].time - samples[i - 1].time));
  std::printf("inter-arrival at the controller, %d commands at 1 kHz (%zu received):\n", kCycles, samples.size());
  std::printf("  median / p99 / max         %8.1f / %8.1f / %8.1f us\n", Quantile(gaps, 0.5), Quantile(gaps, 0.99),
              Quantile(gaps, 1.0));
  return 0;
}
