// File transfer of the largest file (1000000 bytes) against the in-process
// simulated controller over UDP on loopback: upload (read the local file,
// CRC-32, one request), download to memory, and download to disk (staged
// temporary file, flushed to the disk, renamed into place). Beside them the
// local work alone: reading and checking a file, writing one as downloads do.
//
//   scripts/loopback-run build/bench/bench_file_io

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "api/local_files.hpp"
#include "sim/sim_controller.hpp"
#include "tests/support/loopback_guard.hpp"
#include "zmt/file_io.hpp"
#include "zmt/robot.hpp"

namespace {

namespace fs = std::filesystem;
const std::vector<std::string> kLoopback = {"127.0.0.1"};
// The simulated controller and the Robot get the same serial, so the Robot connects to this
// controller.
const std::string kSerial = "Arvel4-9101";
// Used to write the file, as the size passed when loading it, and to compute the bytes-processed
// figure.
constexpr std::size_t kSize = 1000000;

struct Station {
  // The controller starts before the Robot that connects to it, and FileIO is built on the Robot;
  // members are destroyed in reverse order (io, robot, sim), so nothing outlives what it depends
  // on.
  Station() {
    talvor::sim::SimOptions options;
    options.serial_number = kSerial;
    sim = std::make_unique<talvor::sim::SimController>(options);
    robot = std::make_unique<talvor::zmt::Robot>(kSerial, kLoopback, false);
    io = std::make_unique<talvor::zmt::FileIO>(*robot);
    // mkdtemp fills in the trailing XXXXXX in place, so the pattern has to be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/zmt_bench_file_io_XXXXXX";
    dir = ::mkdtemp(pattern);
    // The temporary stream is closed at the end of this statement, so the full file is on disk
    // before any benchmark runs.
    std::ofstream(dir / "big.traj", std::ios::binary) << std::string(kSize, 'x');
  }
  ~Station() {
    std::error_code ec;
    // The error_code overload keeps cleanup at program exit from throwing; if removal fails,
    // nothing reports it.
    fs::remove_all(dir, ec);
  }
  std::unique_ptr<talvor::sim::SimController> sim;
  std::unique_ptr<talvor::zmt::Robot> robot;
  std::unique_ptr<talvor::zmt::FileIO> io;
  fs::path dir;
};

Station& TheStation() {
  // A function-local static, so the controller, connection and file are set up once, on first use,
  // and shared by every benchmark.
  static Station station;
  return station;
}

void Upload(benchmark::State& state) {
  Station& s = TheStation();
  for (auto _ : state) s.io->UploadTrajFile(s.dir.string(), "big.traj");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void DownloadToMemory(benchmark::State& state) {
  Station& s = TheStation();
  // One upload before timing makes sure the controller holds the file, so only downloads are
  // timed.
  s.io->UploadTrajFile(s.dir.string(), "big.traj");
  for (auto _ : state) benchmark::DoNotOptimize(s.io->DownloadTrajFile("big.traj"));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void DownloadToDisk(benchmark::State& state) {
  Station& s = TheStation();
  s.io->UploadTrajFile(s.dir.string(), "big.traj");
  // Every iteration downloads to the same path, so each one replaces the file the previous
  // iteration wrote.
  for (auto _ : state) s.io->DownloadTrajFile("big.traj", (s.dir / "out").string());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void LoadLocal(benchmark::State& state) {
  Station& s = TheStation();
  for (auto _ : state) {
    benchmark::DoNotOptimize(talvor::zmt_impl::LoadLocalFile(s.dir / "big.traj", kSize));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void WriteStaged(benchmark::State& state) {
  Station& s = TheStation();
  const std::vector<std::uint8_t> bytes(kSize, 7);
  // The directory is opened once, outside the loop, so only staging and commit are timed.
  const auto dir = talvor::zmt_impl::OpenDirectory::Open(s.dir);
  for (auto _ : state) {
    // A new StagedFiles in each iteration; a failed Stage, or any entry in Commit's failed list,
    // ends the case with an error.
    talvor::zmt_impl::StagedFiles files(dir);
    if (!files.Stage("staged.bin", bytes) || !files.Commit().failed.empty()) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

// Cases that wait on the controller or the disk use a fixed 20 iterations and wall-clock time,
// because waiting uses little CPU; LoadLocal leaves the count to the library.
BENCHMARK(Upload)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DownloadToMemory)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DownloadToDisk)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadLocal)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteStaged)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Exits with 2 before any benchmark creates the Station if the loopback check fails.
  if (!talvor::test_support::LoopbackOnlyOrExplain()) {
    return 2;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
