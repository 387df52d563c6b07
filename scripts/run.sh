#!/usr/bin/env bash
# Builds Tarvelo and starts it. On the first start the bundled example settings
# (built-in simulated machine) are copied to your settings folder; an example
# script is opened when you name none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DTARVELO_BUILD_TESTS=OFF -DTARVELO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target tarvelo tarvelo-cli
config="${XDG_CONFIG_HOME:-$HOME/.config}/tarvelo"
if [ ! -f "$build/bin/tarvelo.ini" ] && [ ! -f "$config/tarvelo.ini" ]; then
  mkdir -p "$config"
  cp "$root/resources/examples/tarvelo.ini" "$config/tarvelo.ini"
  echo "Beispiel-Einstellungen nach $config/tarvelo.ini kopiert (simulierte Maschine)."
fi
if [ $# -eq 0 ]; then
  exec "$build/bin/tarvelo" "$root/resources/examples/Beispiel.cnc"
fi
exec "$build/bin/tarvelo" "$@"
