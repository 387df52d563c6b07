#!/usr/bin/env bash
# Builds Tarvelo with its tests and runs every test through CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build-tests"
# TARVELO_WERROR=ON turns compiler warnings into errors (CI does).
cmake -S "$root" -B "$build" -G Ninja -DTARVELO_BUILD_TESTS=ON -DTARVELO_BUILD_BENCH=OFF \
      -DTARVELO_WERROR="${TARVELO_WERROR:-OFF}" >/dev/null
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j2 "$@"
