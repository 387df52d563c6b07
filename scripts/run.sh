#!/usr/bin/env bash
# Builds Tarvelo and starts it. Without a settings file of your own it runs on the
# built-in simulated machine with the bundled example settings and script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DTARVELO_BUILD_TESTS=OFF -DTARVELO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target tarvelo tarvelo-cli
if [ $# -eq 0 ]; then
  exec "$build/bin/tarvelo" --ini "$root/resources/examples/tarvelo.ini" "$root/resources/examples/Beispiel.cnc"
fi
exec "$build/bin/tarvelo" "$@"
