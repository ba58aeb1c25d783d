// Encoding and decoding of the largest product RPC request, of two-arm
// motion commands, and of the controller's stream data, events and
// data-service replies: our type support against Fast CDR 1.0's Cdr on the
// same samples (XCDR1). Prints ours/Fast CDR time ratios at the end and counts the
// heap allocations of our encoding (there must be none).
//
//   build/bench/bench_message_encoding --benchmark_min_time=0.2 --benchmark_repetitions=3

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_reporter.hpp"
#include "tests/generated/samples.hpp"
#include "tests/generated/wire_test_support.hpp"
#include "tests/support/allocation_counter.hpp"

namespace {

using namespace wire;

constexpr const char* kOurs = "ours";  // the name suffix RatioReporter reads
// Given to RatioReporter in main as the baseline side of each ratio.
constexpr const char* kFastCdr = "fastcdr";

/// Runs `step` for every iteration and reports the heap allocations made
/// meanwhile ("allocations", per iteration) and the bytes handled.
template <class Step>
std::size_t Run(benchmark::State& state, std::size_t bytes_per_step, Step step) {
  // The counter lives only in the inner block, so the count is read as soon as the loop ends and
  // covers every iteration.
  std::size_t allocations = 0;
  {
    testing_support::AllocationCounter counter;
    for (auto _ : state) {
      // The first failing step stops the loop, so fewer iterations than planned may be reported.
      if (!step()) {
        state.SkipWithError("the step failed");
        break;
      }
      benchmark::ClobberMemory();
    }
    allocations = counter.calls();
  }
  // Clamped to at least 1 so the division never uses zero; for example, 6 allocations over 3
  // iterations reports 2.
  const auto iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["allocations"] = static_cast<double>(allocations) / iterations;
  // For example, 1000 bytes per step over 5000 iterations reports 5,000,000 bytes, and the library
  // turns this into throughput.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes_per_step));
  return allocations;
}

template <class T>
void EncodeOurs(benchmark::State& state, const T& sample) {
  typename PubSubOf<T>::type type;
  // Sized once, before timing, by the type's own size calculation, so the loop measures
  // serialisation only; payload.max_size is the byte count passed to Run.
  SerializedPayload payload(type.calculate_serialized_size(&sample, kXcdr1));
  const std::size_t allocations = Run(state, payload.max_size, [&] {
    benchmark::DoNotOptimize(payload.data);
    return type.serialize(&sample, payload, kXcdr1);
  });
  // Any allocation during encoding makes the case fail, whatever its timing.
  if (allocations != 0) {
    state.SkipWithError("encoding allocated from the heap");
  }
}

template <class T>
void EncodeFastCdr(benchmark::State& state, const T& sample) {
  // The buffer is sized from our own encoding, and the step succeeds only when Fast CDR fills
  // exactly that many bytes, so a difference in length between the two encodings fails the case.
  std::vector<char> buffer(Encode(sample, kXcdr1).size());
  Run(state, buffer.size(), [&] {
    // The FastBuffer wraps the existing storage, and a new Cdr in each iteration starts writing at
    // its first byte.
    eprosima::fastcdr::FastBuffer fast_buffer(buffer.data(), buffer.size());
    Cdr cdr(fast_buffer, Cdr::DEFAULT_ENDIAN, Cdr::DDS_CDR);
    // The encapsulation header is written before the sample, so it counts toward the length
    // compared with buffer.size().
    cdr.serialize_encapsulation();
    Reference(cdr, sample);
    benchmark::DoNotOptimize(buffer.data());
    return cdr.getSerializedDataLength() == buffer.size();
  });
}

template <class T>
void DecodeOurs(benchmark::State& state, const T& sample) {
  typename PubSubOf<T>::type type;
  const Bytes bytes = Encode(sample, kXcdr1);
  // The encoded bytes are copied in once, before timing; length records how many of them hold the
  // sample.
  SerializedPayload payload(static_cast<std::uint32_t>(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), payload.data);
  payload.length = static_cast<std::uint32_t>(bytes.size());
  // The same object is reused in every iteration and compared with the sample at the end, so a
  // decoder that returns true but produces wrong data still fails.
  T decoded;
  Run(state, bytes.size(), [&] {
    benchmark::DoNotOptimize(&decoded);
    return type.deserialize(payload, &decoded);
  });
  if (!(decoded == sample)) {
    state.SkipWithError("decoded sample differs");
  }
}

template <class T>
void DecodeFastCdr(benchmark::State& state, const T& sample) {
  const Bytes bytes = Encode(sample, kXcdr1);
  T decoded;
  // This step always reports success, so correctness rests only on the comparison after the loop.
  Run(state, bytes.size(), [&] {
    DecodeWithFastCdr(bytes, decoded);
    benchmark::DoNotOptimize(&decoded);
    return true;
  });
  if (!(decoded == sample)) {
    state.SkipWithError("decoded sample differs");
  }
}

template <class T>
void RegisterCase(const std::string& name, const T& sample) {
  // Each lambda captures its own copy of the sample, so the registered cases do not depend on the
  // caller's argument after RegisterCase returns.
  benchmark::RegisterBenchmark(("encode/" + name + "/" + kOurs).c_str(), [sample](benchmark::State& s) {
    EncodeOurs(s, sample);
  });
  benchmark::RegisterBenchmark(("encode/" + name + "/" + kFastCdr).c_str(), [sample](benchmark::State& s) {
    EncodeFastCdr(s, sample);
  });
  benchmark::RegisterBenchmark(("decode/" + name + "/" + kOurs).c_str(), [sample](benchmark::State& s) {
    DecodeOurs(s, sample);
  });
  benchmark::RegisterBenchmark(("decode/" + name + "/" + kFastCdr).c_str(), [sample](benchmark::State& s) {
    DecodeFastCdr(s, sample);
  });
}

}  // namespace

int main(int argc, char** argv) {
  // Cases are registered before Initialize so that command-line filters apply to them.
  RegisterCase("RPCRequest, 1000000 bytes and 4 texts of 10000", FullRequest(1000000, 10000));
  RegisterCase("MotionCommands, two arms, joint", TwoArmJointCommands());
  RegisterCase("MotionCommands, two arms, Cartesian", TwoArmCartesianCommands());
  RegisterCase("AllBasicStreamData, two arms", ArmStream(true));
  RegisterCase("EventLog, texts of 300 characters", Event(3, 4711, 300));
  RegisterCase("data-service RPCReply, plan information", PlanInfoReply());
  benchmark::Initialize(&argc, argv);
  // Unknown flags stop the program with exit code 1 before anything runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  talvor::bench::RatioReporter reporter(kFastCdr, "ours / Fast CDR time (below 1.0: ours is faster)");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
