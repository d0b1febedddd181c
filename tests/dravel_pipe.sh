#!/usr/bin/env bash
# An image written to a pipe is the same as the one written to a file, also across gaps far
# larger than an output block (which a file may pass over by positioning, a pipe cannot).
#
#   dravel_pipe.sh DRAVEL
set -euo pipefail
dravel=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# S2 records at 000000, 100000 (a 1 MiB gap) and 300000 (2 MiB more), then S9.
printf '%s\r\n' S20800000001020304ED S207100000050607D6 S2063000000809B8 S9030000FC > gaps.s19
"$dravel" gaps.s19 file.bin > console.txt
{
  printf '\n<< S1/S2 record convert to binary file >>>\n'
  printf '%s\n' 'Warnning: Address skip at 0000' 'Warnning: Address skip at 0000' 'Convert complete.'
} > want.txt
cmp want.txt console.txt || { cat console.txt; exit 1; }
[ "$(wc -c < file.bin)" = $((0x300002)) ] || { echo "image of $(wc -c < file.bin) bytes"; exit 1; }
"$dravel" gaps.s19 /dev/fd/3 3>&1 > piped.txt | cat > pipe.bin
status=${PIPESTATUS[0]}
[ "$status" = 0 ] || { cat piped.txt; echo "dravel into a pipe: status $status"; exit 1; }
cmp console.txt piped.txt
cmp file.bin pipe.bin
echo "$(wc -c < pipe.bin) bytes through a pipe, the same as in a file"
