#!/usr/bin/env bash
# Installs everything the build, the tests and the examples need on Debian 12.
# Idempotent: packages already present are left alone, nothing else changes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build pkg-config git
  libeigen3-dev
  libspdlog-dev libfmt-dev
  libfastrtps-dev libfastcdr-dev libfoonathan-memory-dev
  libtinyxml2-dev libyaml-cpp-dev
  libgtest-dev libgmock-dev googletest
  libbenchmark-dev
  liborocos-kdl-dev
  clang libclang-rt-14-dev
  iproute2 util-linux
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  as_root=()
  if [[ $(id -u) -ne 0 ]]; then as_root=(sudo); fi
  echo "setup: installing ${missing[*]}"
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "setup: all system packages present"
fi

# The Python module: pybind11 2.13, NumPy and pytest in the Python 3.10
# interpreter the module is built for. Only what is missing is installed.
source "$root/scripts/python310.sh"
py=$(python310)
if "$py" - <<'PYEOF'
import sys
from importlib import metadata
def version(name):
    try:
        return tuple(int(x) for x in metadata.version(name).split(".")[:2])
    except metadata.PackageNotFoundError:
        return None
ok = version("pybind11") == (2, 13) and version("numpy") is not None and version("pytest") is not None
sys.exit(0 if ok else 1)
PYEOF
then
  echo "setup: pybind11 2.13, numpy and pytest present in $py"
else
  echo "setup: installing pybind11 2.13, numpy and pytest into $py"
  "$py" -m pip install -q --disable-pip-version-check --root-user-action=ignore \
    "pybind11>=2.13,<2.14" "numpy>=1.7,<2.3" "pytest>=7"
fi
