#!/usr/bin/env bash
# The suite on a busy machine: builds the plain build (with the Python
# module, as scripts/test.sh does), then runs its CTest and pytest suites
# several times in a row while one CPU-bound busy process per core runs
# beside them, and reports each run. Exits non-zero if any run failed.
# Tests that open sockets run inside a loopback-only network namespace.
#
#   scripts/test-under-load.sh [runs]   default 3
#   BUILD_DIR=DIR   the plain build     (default build)
#   JOBS=N          cores CTest plans for (default: nproc; scripts/run-ctest)
#   LOAD=N          busy processes      (default: nproc)
#
# Cores are those the script may use: under `taskset -c 2-7` both the load and
# the suites stay on cores 2-7. Logs go to <build dir>/under-load/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${1:-3}
dir=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}
load=${LOAD:-$(nproc)}

source "$root/scripts/python310.sh"
py=$(python310)
cmake -S "$root" -B "$dir" -G Ninja -DTALVORZMT_BUILD_PYTHON=ON -DPython_EXECUTABLE="$py" >/dev/null
cmake --build "$dir" -j "$jobs"
logs="$dir/under-load"
rm -rf "$logs"
mkdir -p "$logs"

busy=()
stop_load() {
  local pid
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
  busy=()
}
trap stop_load EXIT
for _ in $(seq "$load"); do
  bash -c 'while :; do :; done' &
  busy+=("$!")
done
echo "under-load: $load busy processes on $(nproc) cores; $runs runs of CTest (scripts/run-ctest, JOBS=$jobs) and pytest"

failed=0
report=()
for run in $(seq "$runs"); do
  start=$SECONDS
  ctest_rc=0 pytest_rc=0
  JOBS=$jobs "$root/scripts/run-ctest" "$dir" --timeout 300 >"$logs/run$run-ctest.log" 2>&1 || ctest_rc=$?
  ctest_took=$((SECONDS - start))
  start=$SECONDS
  TALVORZMT_PROBE_DIR="$root/$dir/python" TALVORZMT_SIM="$root/$dir/sim/zmt_sim" PYTHONPATH="$root/$dir/python" \
    "$root/scripts/loopback-run" "$py" -m pytest -p no:cacheprovider -q -r fEs "$root/python/tests" \
    >"$logs/run$run-pytest.log" 2>&1 || pytest_rc=$?
  pytest_took=$((SECONDS - start))
  ctest_line=$(grep -E 'tests passed|tests failed' "$logs/run$run-ctest.log" | tail -1)
  pytest_line=$(tail -1 "$logs/run$run-pytest.log")
  line="run $run: CTest ${ctest_line:-no summary} (${ctest_took} s); pytest ${pytest_line:-no summary} (${pytest_took} s)"
  if ((ctest_rc != 0 || pytest_rc != 0)); then
    failed=1
    line+=" -- FAILED"
    failures=$(sed -n '/The following tests FAILED/,$p' "$logs/run$run-ctest.log" | grep -E '^\s+[0-9]+ - ' || true)
    [[ -n $failures ]] && line+=$'\n'"$failures"
    failures=$(grep -E '^(FAILED|ERROR) ' "$logs/run$run-pytest.log" || true)
    [[ -n $failures ]] && line+=$'\n'"$failures"
  fi
  echo "under-load: $line"
  report+=("$line")
done
stop_load

echo
echo "==== under load ($load busy processes, $(nproc) cores, CTest for $jobs cores); logs in $logs"
printf '%s\n' "${report[@]}"
exit "$failed"
