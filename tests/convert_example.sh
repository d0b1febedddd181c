#!/usr/bin/env bash
# End to end: assembles an example with korlin, converts its object file with dravel, and checks
# the image against one built by an independent reader (objcopy) from the same S-records.
#
#   convert_example.sh KORLIN DRAVEL SOURCE...
set -eu
korlin=$1 dravel=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in "$@"; do cp "$f" "$work/"; done
cd "$work"
first=$(basename "$1")
base=${first%%.*}
args=()
for f in "$@"; do args+=("$(basename "$f")"); done

"$korlin" "${args[@]}" > console.txt || { cat console.txt; echo "korlin failed"; exit 1; }
grep -qx 'Total errors=0' console.txt || { cat console.txt; exit 1; }
srec_info "$base.s19" > /dev/null
"$dravel" "$base.s19" > dravel.txt
grep -qx 'Convert complete.' dravel.txt || { cat dravel.txt; exit 1; }
if grep -q 'Warnning\|warnning\|Error' dravel.txt; then
  # Records that jump: only the checksum warning would be a fault here.
  ! grep -q 'CheckSum' dravel.txt || { cat dravel.txt; exit 1; }
fi
objcopy -I srec -O binary "$base.s19" expected.bin
cmp "$base.bin" expected.bin
echo "$first: $(wc -c < "$base.bin") bytes, image matches"
