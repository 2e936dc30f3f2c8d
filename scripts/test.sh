#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds with warnings as
# errors and runs every test, then builds again with the address and
# undefined-behaviour sanitizers and runs every test there too.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# The tree is kept formatted by .clang-format; a file that is not fails here,
# before anything is built.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev

cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan
