#!/usr/bin/env bash
# Builds everything and runs every test: the plain build, a user project
# built against the installed library, the whole suite again under
# AddressSanitizer + UndefinedBehaviorSanitizer, and a bounded fuzzing run of
# every message decoder and of the robot description loader. Exits non-zero on any failure.
# Tests that open sockets run inside a loopback-only network namespace.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${JOBS:-$(nproc)}

"$root/scripts/setup.sh"
source "$root/scripts/python310.sh"
py=$(python310)

step() { echo; echo "==== $*"; }

build() {  # build <dir> [cmake options...]
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja -DTALVORZMT_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

run_ctest() {  # run_ctest <dir>
  "$root/scripts/loopback-run" ctest --test-dir "$1" --output-on-failure \
    -j "$jobs" --timeout 300
}

step "build"
build build -DTALVORZMT_BUILD_PYTHON=ON -DPython_EXECUTABLE="$py"
step "tests"
run_ctest build

step "Python module: pip install of the checkout into $py, then pytest"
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

step "build with AddressSanitizer + UndefinedBehaviorSanitizer"
build build-asan -DTALVORZMT_SANITIZE=ON -DTALVORZMT_BUILD_BENCH=OFF
step "tests under sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_ctest build-asan

step "fuzzing every message decoder and the description loader (clang, libFuzzer, bounded runs)"
JOBS=$jobs "$root/scripts/fuzz.sh" build-fuzz

echo; echo "==== all tests passed"
