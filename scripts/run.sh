#!/usr/bin/env bash
# The first run: installs what is missing, builds the library, starts the
# simulated controller (zmt_sim) and runs the example program
# examples/basic_robot.cpp against it, then stops the simulator.
# Both processes share one private network namespace holding only the
# loopback interface, so no packet leaves this machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
serial=${TALVORZMT_SIM_SERIAL:-Arvel4-SIM0001}

"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" -j "${JOBS:-$(nproc)}" --target zmt_sim basic_robot
echo "run: library built in $root/build"
echo

"$root/scripts/loopback-run" bash -c '
  set -euo pipefail
  build=$1 serial=$2
  ready=$(mktemp)
  # The simulator prints one line once its endpoints are up.
  "$build/sim/zmt_sim" --serial "$serial" --duration 60 >"$ready" 2>&1 &
  sim=$!
  trap "kill $sim 2>/dev/null || true; wait $sim 2>/dev/null || true; rm -f $ready" EXIT
  for _ in $(seq 100); do [[ -s $ready ]] && break; sleep 0.1; done
  echo "run: simulated controller started for $serial"
  "$build/examples/basic_robot" "$serial"
' bash "$root/build" "$serial"
