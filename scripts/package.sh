#!/usr/bin/env bash
# Builds the programs in release mode in a tree of their own and makes the
# Debian package from it: build/package/tornivo_<version>_amd64.deb.
# Install it with
#   sudo apt-get install ./build/package/tornivo_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTN_BUILD_TESTS=OFF -DTN_BUILD_BENCH=OFF >/dev/null
cmake --build build/package -j6
cpack --config build/package/CPackConfig.cmake -B build/package
ls -1 build/package/tornivo_*_amd64.deb
