#!/usr/bin/env bash
# A shipped example through the Linux and the Windows programs alike: korlin assembles it (named
# without ".asm", as a user types it) and dravel converts the object file, each pair in a folder
# of its own. Both must leave the same files, byte for byte, end with the same status and print
# the same console text, the Windows one with CR LF line ends.
#
#   wine_example.sh KORLIN DRAVEL WINE_KORLIN WINE_DRAVEL SOURCE...
set -u
korlin=$1 dravel=$2 wkorlin=$3 wdravel=$4
shift 4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
names=()
for f in "$@"; do b=$(basename "$f"); names+=("${b%.asm}"); done

# run SIDE KORLIN DRAVEL: both steps in the folder SIDE, their console text in SIDE.korlin and
# SIDE.dravel, their exit status in SIDE.status.
run() {
  mkdir "$tmp/$1"
  cp "${sources[@]}" "$tmp/$1/"
  (cd "$tmp/$1" && "$2" "${names[@]}" > "$tmp/$1.korlin"; k=$?
   "$3" "${names[0]}.s19" > "$tmp/$1.dravel"; echo "$k $?" > "$tmp/$1.status")
}
sources=("$@")
run linux "$korlin" "$dravel"
run windows "$wkorlin" "$wdravel"

fail=0
read -r k d < "$tmp/linux.status"
if [ "$k $d" != "0 0" ] || ! grep -qx 'Total errors=0' "$tmp/linux.korlin" ||
   [ ! -s "$tmp/linux/${names[0]}.bin" ]; then
  echo "the Linux programs did not assemble and convert ${names[*]} cleanly:"
  cat "$tmp/linux.korlin" "$tmp/linux.dravel"; exit 1
fi
cmp -s "$tmp/linux.status" "$tmp/windows.status" ||
  { echo "exit status (korlin dravel): Linux $k $d, Windows $(cat "$tmp/windows.status")"; fail=1; }
for step in korlin dravel; do
  if ! "$(dirname "$0")/../golden/crlf_to_lf.sh" "$tmp/windows.$step" "$tmp/windows.$step.lf"; then
    echo "$step.exe console text:"; cat -A "$tmp/windows.$step"; fail=1
  elif ! cmp -s "$tmp/linux.$step" "$tmp/windows.$step.lf"; then
    echo "$step console text differs:"; diff "$tmp/linux.$step" "$tmp/windows.$step.lf"; fail=1
  fi
done
list() { (cd "$tmp/$1" && find . -type f | LC_ALL=C sort); }
if ! diff <(list linux) <(list windows) > "$tmp/files.diff"; then
  echo "the Windows programs left other files (< Linux, > Windows):"; cat "$tmp/files.diff"; fail=1
fi
while IFS= read -r f; do
  [ -f "$tmp/windows/$f" ] || continue
  cmp -s "$tmp/linux/$f" "$tmp/windows/$f" || { echo "${f#./} differs"; fail=1; }
done < <(list linux)
[ $fail = 0 ] && echo "${names[*]}: $(list linux | wc -l) files identical, console identical apart from CR LF"
exit $fail
