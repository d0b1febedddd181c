#!/usr/bin/env bash
# Brings this build tree's Wine prefix up to date (making it the first time) and leaves Wine's
# server and its background programs running for the tests that follow, until wine_prefix.sh stop
# or two minutes after the last Windows program ends. They are started here, with their output
# away from the test's: ctest waits for the output of a test to close, so a test that started them
# itself would last as long as they do, and each would start them anew.
#
#   wine_prefix.sh WINE_DIR PREFIX [stop]
set -u
wine=$1 prefix=$2
if [ "${3:-}" = stop ]; then
  "$wine/server" -k 2>/dev/null
  exit 0
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# boot: starts the server in the prefix (made if missing: wineboot fills it the first time) and
# brings the prefix up to date; false when wineboot fails.
boot() {
  mkdir -p "$prefix"
  "$wine/server" -k 2>/dev/null   # one of an earlier run, which may not persist
  "$wine/server" -p120 < /dev/null > /dev/null 2>&1 || { echo "wineserver did not start"; exit 1; }
  "$wine/run" wineboot --init < /dev/null > "$log" 2>&1
}
# A prefix that an interrupted or failed boot left half made fails every boot after it: it is
# made anew, once.
if ! boot; then
  echo "the Wine prefix does not start; made anew:"
  sed 's/^/  /' "$log"
  "$wine/server" -k 2>/dev/null
  rm -rf "${prefix:?}"
  if ! boot; then
    cat "$log"; echo "wineboot failed"; exit 1
  fi
fi
echo "Wine prefix ready: $("$wine/run" --version 2>&1)"
