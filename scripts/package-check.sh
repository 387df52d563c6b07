#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks it as Debian does:
# lintian with no error and no warning, the AppStream file with appstreamcli,
# the manual pages with man, and the hardening of both programs with readelf.
#   --pedantic   also list lintian's informational and pedantic tags (they do not fail)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --package-check
deb=$("$root/scripts/package.sh" | tail -n 1)
echo "== $deb"

lintian --fail-on error,warning --tag-display-limit 0 "$deb"
echo "lintian: keine Fehler, keine Warnungen"
if [ "${1:-}" = "--pedantic" ]; then
  lintian -I --pedantic --tag-display-limit 0 "$deb" || true
fi

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
appstreamcli validate --no-net --pedantic "$tree"/usr/share/metainfo/*.metainfo.xml
for page in "$tree"/usr/share/man/man1/*.1.gz; do
  problems=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  if [ -n "$problems" ]; then
    echo "$page: $problems" >&2
    exit 1
  fi
done
echo "Handbuchseiten: ohne Warnungen"

# The listings are read whole first: grep -q ending a pipe early would fail it (pipefail).
for program in "$tree"/usr/bin/*; do
  name=$(basename "$program")
  dynamic=$(readelf -d "$program")
  segments=$(readelf -l "$program")
  symbols=$(readelf --dyn-syms -W "$program")
  grep -q 'FLAGS.*BIND_NOW' <<<"$dynamic" || { echo "$name: ohne BIND_NOW" >&2; exit 1; }
  grep -q 'GNU_RELRO' <<<"$segments" || { echo "$name: ohne RELRO" >&2; exit 1; }
  grep -q '__stack_chk_fail' <<<"$symbols" || { echo "$name: ohne Stack-Schutz" >&2; exit 1; }
  grep -q '__[a-z]*_chk@' <<<"$symbols" || { echo "$name: ohne FORTIFY_SOURCE" >&2; exit 1; }
  echo "$name: BIND_NOW, RELRO, Stack-Schutz, FORTIFY_SOURCE"
done
