#!/usr/bin/env bash
# Installs the Debian 12 packages Tarvelo needs, when any is missing.
#   --sanitizers     also clang with its sanitizer and libFuzzer runtimes (CI, scripts/fuzz.sh)
#   --package-check  also lintian and appstreamcli (scripts/package-check.sh)
# Run it as your normal user; it calls sudo where needed.
set -euo pipefail
packages=(cmake ninja-build g++ ccache pkg-config dpkg-dev
          qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libqt6opengl6-dev
          libgtest-dev libgmock-dev libbenchmark-dev
          qt6-translations-l10n fonts-dejavu-core
          xvfb xauth)
for option in "$@"; do
  case "$option" in
    --sanitizers) packages+=(clang libclang-rt-14-dev llvm) ;;
    --package-check) packages+=(lintian appstream man-db binutils) ;;
    *) echo "install-deps.sh: unbekannte Option $option" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  echo "Installing: ${missing[*]}"
  $sudo_cmd apt-get update -qq
  # sudo resets the environment: the variable goes through env.
  $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
