// The client core against the in-process simulated controller (samples cross
// UDP on loopback):
//  1. a product remote call of an empty procedure through the core, as a
//     ratio to the middleware's bare round trip on the same channel (calls
//     interleaved, ratio of the medians; goal: at most 1.1);
//  2. the snapshot read of one arm's states and the motion-command publish at
//     1 kHz: time and heap allocations per call (goal: none per publish once
//     warmed up);
//  3. start-up of one client, construction to connected, beside the fixed
//     pauses that the start-up sequence prescribes;
//  4. cost per client: threads, resident memory and idle CPU for 1 and for
//     10 clients in one process, each with its own simulated controller.
//
//   scripts/loopback-run build/bench/bench_client

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/spdlog.h>

#include "client/zmt_client.hpp"
#include "sim/sim_controller.hpp"
#include "tests/support/allocation_counter.hpp"
#include "tests/support/loopback_guard.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using talvor::sim::SimController;
using talvor::sim::SimOptions;
using talvor::zmt_impl::ZMTClient;

const std::vector<std::string> kLoopback{"127.0.0.1"};

std::string Serial(const std::string& tag) { return "Bench-" + tag + std::to_string(getpid()); }

std::unique_ptr<SimController> Sim(const std::string& serial, double rate_hz = 250.0) {
  SimOptions options;
  options.serial_number = serial;
  options.rate_hz = rate_hz;
  return std::make_unique<SimController>(options);
}

std::unique_ptr<ZMTClient> Client(const std::string& serial) {
  auto client = std::make_unique<ZMTClient>(kLoopback, false);
  client->Init(serial, false);
  return client;
}

// A client that may take longer than the start-up's 2 s to discover its
// controller (many participants in one process): its monitors keep running
// after the failed wait, so it connects later.
std::unique_ptr<ZMTClient> PatientClient(const std::string& serial) {
  auto client = std::make_unique<ZMTClient>(kLoopback, false);
  try {
    client->Init(serial, false);
  } catch (const std::runtime_error&) {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!client->connected.load() && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::printf("  (client %s connected after the start-up's wait: %s)\n", serial.c_str(),
                client->connected.load() ? "yes" : "no");
  }
  return client;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

std::size_t Threads() {
  std::size_t n = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(dir)) {
      n += e->d_name[0] != '.' ? 1 : 0;
    }
    closedir(dir);
  }
  return n;
}

double RssMiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kib = 0;
      status >> kib;
      return kib / 1024.0;
    }
    status.ignore(4096, '\n');
  }
  return 0;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Process CPU use while idle for `seconds`, in percent of one core.
double IdleCpuPercent(double seconds) {
  const double before = CpuSeconds();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  return (CpuSeconds() - before) / seconds * 100.0;
}

void RemoteCall() {
  const std::string serial = Serial("Rpc");
  auto sim = Sim(serial);
  auto client = Client(serial);
  auto& ops = *client->operations_rpc;
  zmt_msgs::msg::RPCRequest request;
  request.procedure_id = talvor::zmt_impl::ENABLE;
  std::vector<double> core;
  std::vector<double> bare;
  for (int i = 0; i < 3000; ++i) {
    const bool core_first = (i % 2) == 0;
    for (int k = 0; k < 2; ++k) {
      const auto start = Clock::now();
      if ((k == 0) == core_first) {
        if (ops.GeneralCall(talvor::zmt_impl::ENABLE, {}).code != OK) {
          std::printf("core call failed\n");
        }
        core.push_back(Us(Clock::now() - start));
      } else {
        zmt_msgs::msg::RPCReply reply;
        if (!ops.rpc_client->Call(request, reply, 2.0)) {
          std::printf("bare call failed\n");
        }
        bare.push_back(Us(Clock::now() - start));
      }
    }
  }
  core.erase(core.begin(), core.begin() + 200);  // warm-up
  bare.erase(bare.begin(), bare.begin() + 200);
  std::printf("remote call, empty procedure (median of %zu):\n", core.size());
  std::printf("  through the core         %8.1f us\n", Median(core));
  std::printf("  bare middleware call     %8.1f us\n", Median(bare));
  std::printf("  core / bare              %8.3f  (goal: at most 1.1)\n", Median(core) / Median(bare));
}

void SnapshotAndPublish() {
  const std::string serial = Serial("Snap");
  auto sim = Sim(serial, 1000.0);
  auto client = Client(serial);
  auto& stream = *client->data_stream;
  auto& pub = *client->motion_commands_pub;
  std::vector<double> read_us;
  std::vector<double> publish_us;
  std::size_t read_allocs = 0;
  std::size_t publish_allocs = 0;
  std::size_t measured = 0;
  std::vector<zmt_msgs::msg::JointCommands> commands(1);
  const std::vector<std::uint16_t> groups{3};
  auto next = Clock::now();
  for (int cycle = 0; cycle < 3000; ++cycle) {
    const bool warm = cycle >= 500;
    {
      testing_support::AllocationCounter count;
      const auto start = Clock::now();
      const auto states = stream.GetRobotStates();
      const auto took = Clock::now() - start;
      if (warm) {
        read_us.push_back(Us(took));
        read_allocs += count.calls();
      }
      if (states.empty()) {
        std::printf("no states\n");
      }
    }
    commands[0].tau_d.assign(7, static_cast<float>(cycle) * 1e-3F);
    {
      testing_support::AllocationCounter count;
      const auto start = Clock::now();
      pub.SetJointCommands(commands, groups, static_cast<std::uint64_t>(cycle));
      pub.Publish();
      const auto took = Clock::now() - start;
      if (warm) {
        publish_us.push_back(Us(took));
        publish_allocs += count.calls();
        ++measured;
      }
    }
    next += std::chrono::milliseconds(1);
    std::this_thread::sleep_until(next);
  }
  std::printf("1 kHz cycle, one arm of 7 joints (median of %zu cycles after warm-up):\n", measured);
  std::printf("  GetRobotStates           %8.2f us  %6.2f allocations per call\n", Median(read_us),
              static_cast<double>(read_allocs) / static_cast<double>(measured));
  std::printf("  SetJointCommands+Publish %8.2f us  %6.2f allocations per call (goal: 0)\n", Median(publish_us),
              static_cast<double>(publish_allocs) / static_cast<double>(measured));
  std::printf("  samples received by the controller: %zu of %d\n", sim->MotionSamples().size(), 3000);
}

void Startup() {
  const std::string serial = Serial("Start");
  auto sim = Sim(serial);
  std::vector<double> ms;
  for (int i = 0; i < 3; ++i) {
    const auto start = Clock::now();
    auto client = Client(serial);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  // 2 participants, heartbeat, motion commands, real-time states, stream,
  // event log: 100 ms each; two remote-call channels: 200 ms each.
  const double pauses_ms = 2 * 100 + 5 * 100 + 2 * 200;
  std::printf("start-up, construction to connected (median of 3): %.0f ms; fixed pauses %.0f ms, "
              "connection wait at most 2000 ms\n",
              Median(ms), pauses_ms);
}

void CostPerClient() {
  std::vector<std::unique_ptr<SimController>> sims;
  for (int i = 0; i < 10; ++i) {
    sims.push_back(Sim(Serial("Cost" + std::to_string(i) + "-")));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::size_t base_threads = Threads();
  const double base_rss = RssMiB();
  const double base_cpu = IdleCpuPercent(2.0);
  std::vector<std::unique_ptr<ZMTClient>> clients;
  std::printf("cost per client (10 simulated controllers at 250 Hz in the process: %zu threads, %.1f MiB, %.1f %% CPU):\n",
              base_threads, base_rss, base_cpu);
  for (const int target : {1, 10}) {
    while (static_cast<int>(clients.size()) < target) {
      clients.push_back(PatientClient(Serial("Cost" + std::to_string(clients.size()) + "-")));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double n = static_cast<double>(target);
    const double threads = static_cast<double>(Threads() - base_threads);
    const double rss = RssMiB() - base_rss;
    const double cpu = IdleCpuPercent(2.0) - base_cpu;
    std::printf("  %2d client(s): %5.1f threads, %6.2f MiB, %5.2f %% CPU per client\n", target, threads / n, rss / n,
                cpu / n);
  }
}

}  // namespace

int main() {
  if (!talvor::test_support::LoopbackOnlyOrExplain()) {
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  spdlog::set_level(spdlog::level::warn);
  RemoteCall();
  SnapshotAndPublish();
  Startup();
  CostPerClient();
  return 0;
}
