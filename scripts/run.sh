#!/usr/bin/env bash
# Installs everything and builds the library.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" -j "${JOBS:-$(nproc)}"
echo "run: library built in $root/build"
