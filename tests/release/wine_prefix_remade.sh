#!/usr/bin/env bash
# A Wine prefix left half made (a boot that failed part-way) is made anew by wine_prefix.sh, not
# left to fail every run after it. Works on a prefix of its own in a temporary folder, with the
# tree's run and server scripts pointed at it.
#
#   wine_prefix_remade.sh WINE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
w=$work/wine prefix=$work/prefix
mkdir "$w"
for s in run server; do sed "s#WINEPREFIX='[^']*'#WINEPREFIX='$prefix'#" "$1/$s" > "$w/$s"; chmod +x "$w/$s"; done
trap '"$w/server" -k 2>/dev/null; rm -rf "$work"' EXIT
"$here/wine_prefix.sh" "$w" "$prefix" > "$work/first.log" || { cat "$work/first.log"; exit 1; }
# Broken as a boot cut short leaves it: its system folder without kernel32.
"$w/server" -k 2>/dev/null || true
rm "$prefix/drive_c/windows/system32/kernel32.dll"
if ! "$here/wine_prefix.sh" "$w" "$prefix" > "$work/second.log"; then
  cat "$work/second.log"; echo "a half-made prefix was not made anew"; exit 1
fi
grep -q '^the Wine prefix does not start; made anew:' "$work/second.log" || { cat "$work/second.log"; exit 1; }
grep -q '^Wine prefix ready: ' "$work/second.log" || { cat "$work/second.log"; exit 1; }
[ -f "$prefix/drive_c/windows/system32/kernel32.dll" ] || { echo "kernel32.dll still missing"; exit 1; }
echo "a half-made prefix is made anew"
