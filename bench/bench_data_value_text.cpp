// Typed values as text: writing and parsing a 7-joint JPos and a full Coord
// (21 tokens), per call, with the heap allocations of each call.
//
//   build/bench/bench_data_value_text --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include <string>

#include "api/data_value_text.hpp"
#include "tests/support/allocation_counter.hpp"

namespace {

using talvor::zmt::Coord;
using talvor::zmt::DataValue;
using talvor::zmt::JPos;
using talvor::zmt_impl::DataValueToString;
using talvor::zmt_impl::ParseDataValue;

// The seven values mix signs, fractions, whole numbers and a 17-digit double, so the text has to
// carry a different number of digits for each one; the second member is left empty.
const DataValue kJPos = JPos{{12.5, -47.25, 0.1, 93.75, -0.003, 180, 33.333333333333336}, {}};
// The tokens are 3 + 3 + 2 + 7 + 6 = 21: position, orientation, two names, seven joint values and
// six more numbers.
const DataValue kCoord = Coord{{0.6875, -0.1125, 0.3}, {179.9, 0.25, -90},
                               {"WORLD", "WORLD_ORIGIN"},
                               {0, -40, 0, 90, 0, 40, 0},
                               {1.5, 0, 0, 0, 0, 0}};

template <class Step>
void Run(benchmark::State& state, Step step) {
  // The counter covers the whole timing loop, and kAvgIterations divides its total by the
  // iteration count; for example, 400 allocations over 100 iterations reports 4.
  testing_support::AllocationCounter counter;
  for (auto _ : state) {
    step();
  }
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(counter.calls()), benchmark::Counter::kAvgIterations);
}

void Write(benchmark::State& state, const DataValue& value) {
  // DoNotOptimize keeps the returned string from being dropped, so it is built, and its
  // allocations counted, in every iteration.
  Run(state, [&value] { benchmark::DoNotOptimize(DataValueToString(value)); });
}

void Parse(benchmark::State& state, const DataValue& value) {
  // The text is produced once, before timing, so only parsing is measured; the lambda holds a
  // reference to it, and this stays valid because Run returns before text goes out of scope.
  const std::string text = DataValueToString(value);
  Run(state, [&text] { benchmark::DoNotOptimize(ParseDataValue(text)); });
}

void BM_WriteJPos(benchmark::State& state) { Write(state, kJPos); }
void BM_ParseJPos(benchmark::State& state) { Parse(state, kJPos); }
void BM_WriteCoord(benchmark::State& state) { Write(state, kCoord); }
void BM_ParseCoord(benchmark::State& state) { Parse(state, kCoord); }

BENCHMARK(BM_WriteJPos);
BENCHMARK(BM_ParseJPos);
BENCHMARK(BM_WriteCoord);
BENCHMARK(BM_ParseCoord);

}  // namespace

BENCHMARK_MAIN();
