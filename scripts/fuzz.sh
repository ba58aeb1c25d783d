#!/usr/bin/env bash
# Builds the libFuzzer targets of the wire message decoders and of the robot
# description loader (clang with AddressSanitizer + UndefinedBehaviorSanitizer,
# option TALVORZMT_FUZZ) and runs each for a bounded number of inputs and a
# bounded time, whichever ends first, starting from its seed corpus
# (fuzz/corpus/<target>) and regression inputs (fuzz/regressions/<target>).
# Exits non-zero on any crash, leak, sanitizer report or round-trip mismatch.
#
#   scripts/fuzz.sh [build dir]         default: $FUZZ_BUILD_DIR or build-fuzz
#   FUZZ_RUNS=N     inputs per target   (default 1000000)
#   FUZZ_SECONDS=N  time per target     (default 60)
#   JOBS=N          targets run at once (default 2)
#
# A build dir already configured with TALVORZMT_FUZZ (for instance the test
# script's sanitizer build, which also holds the test programs) is used as it
# is; any other is configured for the fuzz targets alone.
#
# Inputs the fuzzer adds go to a scratch directory, never into the repository;
# a failing target leaves its log and the offending input in <build dir>/fuzz-results.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
dir=${1:-${FUZZ_BUILD_DIR:-build-fuzz}}
runs=${FUZZ_RUNS:-1000000}
seconds=${FUZZ_SECONDS:-60}
jobs=${JOBS:-2}

if ! grep -qx 'TALVORZMT_FUZZ:BOOL=ON' "$dir/CMakeCache.txt" 2>/dev/null; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTALVORZMT_FUZZ=ON -DTALVORZMT_BUILD_TESTS=OFF -DTALVORZMT_BUILD_BENCH=OFF -DTALVORZMT_WERROR=ON >/dev/null
fi
cmake --build "$dir" --target fuzz_all -j "$jobs"

# The committed seeds must be exactly what the generator writes.
"$dir/fuzz/make_seed_corpus" --check "$root/fuzz/corpus"

results="$dir/fuzz-results"
rm -rf "$results"
mkdir -p "$results"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_target() {  # run_target <name>: runs fuzz_<name>; its log and exit code go to $results
  local name=$1 rc=0
  local corpora=("$root/fuzz/corpus/$name")
  if [[ -d $root/fuzz/regressions/$name ]]; then
    corpora+=("$root/fuzz/regressions/$name")
  fi
  mkdir -p "$scratch/$name"
  if [[ ! -d ${corpora[0]} ]]; then
    echo "fuzz: no seed corpus for $name" >"$results/$name.log"
    rc=1
  else
    "$dir/fuzz/fuzz_$name" -runs="$runs" -max_total_time="$seconds" -detect_leaks=1 -print_final_stats=1 \
      -artifact_prefix="$results/$name-" "$scratch/$name" "${corpora[@]}" >"$results/$name.log" 2>&1 || rc=$?
  fi
  echo "$rc" >"$results/$name.rc"
}

targets=()
for exe in "$dir"/fuzz/fuzz_*; do
  [[ -x $exe ]] && targets+=("${exe##*/fuzz_}")
done
if ((${#targets[@]} == 0)); then
  echo "fuzz: no targets built in $dir/fuzz" >&2
  exit 1
fi

running=0
for name in "${targets[@]}"; do
  if ((running >= jobs)); then
    wait -n
    running=$((running - 1))
  fi
  run_target "$name" &
  running=$((running + 1))
done
wait

failed=()
for name in "${targets[@]}"; do
  if [[ $(cat "$results/$name.rc") == 0 ]]; then
    echo "fuzz: $name passed:" $(grep -h 'number_of_executed_units\|peak_rss_mb' "$results/$name.log")
  else
    echo "fuzz: $name FAILED, see $results/$name.log"
    failed+=("$name")
  fi
done
if ((${#failed[@]})); then
  for name in "${failed[@]}"; do
    echo "==== $name"
    tail -n 40 "$results/$name.log"
  done
  exit 1
fi
echo "fuzz: all ${#targets[@]} targets passed (at most $runs runs or $seconds s each)"
