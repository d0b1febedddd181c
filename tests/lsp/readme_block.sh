#!/usr/bin/env bash
# Prints the block of code that follows the paragraph of README.md beginning with START: the lines
# indented by four blanks after it, without the indentation, up to the next paragraph. So the
# tests run what the README shows. Fails when there is none.
#
#   readme_block.sh README START
set -euo pipefail
block=$(awk -v start="$2" '
  index($0, start) == 1 { on = 1; next }
  !on { next }
  /^    / { sub(/^    /, ""); printf "%s", held; held = ""; print; seen = 1; next }
  /^$/ { if (seen) held = held "\n"; next }
  seen { exit }
' "$1")
[ -n "$block" ] || { echo "$1: no code after the paragraph $2" >&2; exit 1; }
printf '%s\n' "$block"
