#!/usr/bin/env bash
# Builds every test program with ThreadSanitizer (option TALVORZMT_TSAN, GCC)
# and runs the whole CTest suite under it, inside the loopback-only network
# namespace. A program in which ThreadSanitizer reports anything (a data race,
# a lock-order inversion, a misused mutex) exits 66, and its test fails.
# tests/support/tsan.supp holds the suppressions, each for a fault inside
# Fast DDS (which is not built with the sanitizer); nothing of ours is
# suppressed. Exits non-zero on any failure.
#
#   scripts/tsan.sh [build dir]   default: build-tsan
#   JOBS=N   compile jobs, and cores CTest plans for (default: nproc)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
dir=${1:-build-tsan}
jobs=${JOBS:-$(nproc)}

cmake -S "$root" -B "$dir" -G Ninja -DTALVORZMT_TSAN=ON -DTALVORZMT_WERROR=ON -DTALVORZMT_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$jobs" --target talvorzmt_tests

# Every report is printed (halt_on_error=0); the program then exits 66.
export TSAN_OPTIONS="suppressions=$root/tests/support/tsan.supp:halt_on_error=0:exitcode=66:second_deadlock_stack=1"
# The sanitizer multiplies the programs' computing: one test per core.
JOBS=$jobs PER_CORE=1 "$root/scripts/run-ctest" "$dir" --timeout 600
echo "tsan: every test program exited 0 under ThreadSanitizer"
