#!/usr/bin/env bash
# Builds Tarvelo and starts it; an example script is opened when you name none.
# On its first start the program itself writes the example settings (built-in
# simulated machine) to your settings folder.
# Run it as your normal user; install-deps.sh calls sudo where needed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DTARVELO_BUILD_TESTS=OFF -DTARVELO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target tarvelo tarvelo-cli
if [ $# -eq 0 ]; then
  exec "$build/bin/tarvelo" "$root/resources/examples/Beispiel.cnc"
fi
exec "$build/bin/tarvelo" "$@"
