#!/usr/bin/env bash
# Builds the Debian package in build-deb/ (tarvelo_VERSION_ARCH.deb) with the
# compiler and linker flags of Debian's own packages from dpkg-buildflags: stack
# protector, FORTIFY_SOURCE, read-only relocations and immediate binding.
# Run it as your normal user; install-deps.sh calls sudo where needed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build-deb"
cd "$root"   # dpkg-buildflags maps this folder to "." in the debug information
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export DEB_CPPFLAGS_MAINT_APPEND=-DNDEBUG
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
      -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
      -DTARVELO_BUILD_TESTS=OFF -DTARVELO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build"
rm -f "$build"/tarvelo_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/tarvelo_*.deb
