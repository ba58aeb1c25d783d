#!/usr/bin/env bash
# Builds everything and runs every test: the plain build, a user project
# built against the installed library, the whole suite again under
# AddressSanitizer + UndefinedBehaviorSanitizer, and a bounded fuzzing run of
# every message decoder and of the robot description loader. Exits non-zero on any failure.
# Tests that open sockets run inside a loopback-only network namespace.
# Each step's time is printed as it ends, and all of them at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${JOBS:-$(nproc)}

# step <title>: ends the step before (printing its time) and starts the next.
step_names=() step_times=() step_title="" step_start=$SECONDS
end_step() {
  [[ -n $step_title ]] || return 0
  local took=$((SECONDS - step_start))
  step_names+=("$step_title") step_times+=("$took")
  printf '==== %s: %dm%02ds\n' "$step_title" $((took / 60)) $((took % 60))
  step_title=""
}
step() { end_step; step_title=$1 step_start=$SECONDS; echo; echo "==== $1"; }
summary() {  # every step's time and the verdict, also when a step failed
  local rc=$? i failed=$step_title
  end_step
  echo
  echo "==== time per step ($jobs jobs)"
  for i in "${!step_names[@]}"; do
    printf '  %4dm%02ds  %s\n' $((step_times[i] / 60)) $((step_times[i] % 60)) "${step_names[i]}"
  done
  printf '  %4dm%02ds  in all\n' $((SECONDS / 60)) $((SECONDS % 60))
  if ((rc == 0)); then echo "==== all tests passed"; else echo "==== FAILED in: ${failed:-setup}"; fi
  return "$rc"
}
trap summary EXIT

configure() {  # configure <dir> [cmake options...]
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja -DTALVORZMT_WERROR=ON "$@" >/dev/null
}

run_ctest() {  # run_ctest <dir>: the suite, with CTest's places per core and controllers
  JOBS=$jobs "$root/scripts/run-ctest" "$1" --timeout 300
}

step "setup"
"$root/scripts/setup.sh"
source "$root/scripts/python310.sh"
py=$(python310)

step "build"
# The shipped optimisation (-O2); debug information only as line tables and
# function names (-g1), which a backtrace needs and which compiles in two
# thirds of the time of full -g.
configure build -DTALVORZMT_BUILD_PYTHON=ON -DPython_EXECUTABLE="$py" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
cmake --build build -j "$jobs"
step "tests"
run_ctest build

step "Python module: pip install of the checkout, then pytest"
echo "into $py"
# The build backend reuses the build tree above, so this only packs the
# extension that was just built (and checked with -Werror).
CMAKE_BUILD_PARALLEL_LEVEL=$jobs "$py" -m pip install -q --disable-pip-version-check \
  --root-user-action=ignore --no-build-isolation --no-deps --force-reinstall \
  --config-settings build-dir="$root/build" "$root"
# The tests start the simulated controller (zmt_sim) and connect to it, so
# the whole run stays inside the loopback-only namespace.
(cd "$root" && TALVORZMT_PROBE_DIR="$root/build/python" TALVORZMT_SIM="$root/build/sim/zmt_sim" \
  "$root/scripts/loopback-run" "$py" -m pytest -p no:cacheprovider -q -r fEs "$root/python/tests")

step "benchmarks (figures only; speed is never pass/fail)"
build/bench/bench_message_encoding --benchmark_min_time=0.05 --benchmark_color=false \
  | sed -n '/^ours/,$p'
build/bench/bench_data_value_text --benchmark_min_time=0.05 --benchmark_color=false
"$root/scripts/loopback-run" build/bench/bench_rpc_round_trip --benchmark_color=false \
  | sed -n '/^ours/,$p'
build/bench/bench_model_dynamics --benchmark_min_time=0.05 --benchmark_color=false \
  | sed -n '/^ours/,$p'
"$root/scripts/loopback-run" build/bench/bench_client
"$root/scripts/loopback-run" build/bench/bench_robot_startup --benchmark_color=false \
  | sed -n '/^startup/,$p'
"$root/scripts/loopback-run" build/bench/bench_robot_streaming
"$root/scripts/loopback-run" build/bench/bench_file_io --benchmark_color=false \
  | sed -n '/^Benchmark/,$p'
"$root/scripts/loopback-run" "$py" bench/bench_python_binding.py build

step "user project against the installed library"
rm -rf build/_install build/_consumer
cmake --install build --prefix "$root/build/_install" >/dev/null
cmake -S tests/consumer -B build/_consumer -G Ninja \
  -DCMAKE_PREFIX_PATH="$root/build/_install" >/dev/null
cmake --build build/_consumer
LD_LIBRARY_PATH="$root/build/_install/lib" build/_consumer/consumer

step "build with AddressSanitizer + UndefinedBehaviorSanitizer (clang): test programs and fuzz targets"
# One clang build serves the sanitized tests and the fuzz targets, and builds
# only what they run. -O1 with line tables compiles in a fraction of the time
# of -O2 -g; the sanitizers' reports still name file and line.
configure build-asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTALVORZMT_SANITIZE=ON -DTALVORZMT_FUZZ=ON -DTALVORZMT_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG"
cmake --build build-asan -j "$jobs" --target talvorzmt_tests fuzz_all
step "tests under sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_ctest build-asan

step "fuzzing every message decoder and the description loader (libFuzzer, bounded runs and time)"
JOBS=$jobs "$root/scripts/fuzz.sh" build-asan

