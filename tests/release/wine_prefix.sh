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
"$wine/server" -k 2>/dev/null   # one of an earlier run, which may not persist
mkdir -p "$prefix"              # the server starts in it; wineboot fills it the first time
"$wine/server" -p120 < /dev/null > /dev/null 2>&1 || { echo "wineserver did not start"; exit 1; }
if ! "$wine/run" wineboot --init < /dev/null > "$log" 2>&1; then
  cat "$log"; echo "wineboot failed"; exit 1
fi
echo "Wine prefix ready: $("$wine/run" --version 2>&1)"
