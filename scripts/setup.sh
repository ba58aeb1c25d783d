#!/usr/bin/env bash
# Installs everything the build, the tests and the examples need on Debian 12.
# Idempotent: packages already present are left alone, nothing else changes.
set -euo pipefail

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
