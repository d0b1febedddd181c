#!/usr/bin/env bash
# Times korsim: emulated cycles per second, and that as a multiple of a real 1 MHz 6809, on two
# programs run for CYCLES cycles each: bench/simloop.asm (a long loop on the default board) and
# the corpus's test09 in host mode, looped (its final sync made a jmp back to its start). Where
# korsim has its debug adapter, simloop also runs under it to a breakpoint CYCLES cycles on, with
# a data breakpoint set, beside korsim for as many cycles, and steps are timed (bench/dapbench).
#
#   bench/simrun.sh [BUILD_DIR] [CYCLES] [RUNS]
#
# BUILD_DIR (default build) must hold a build of the project; CYCLES defaults to 1,000,000,000,
# RUNS (timed runs of each, the median taken) to 5. test09 is read from ../shared/corpus or the
# folder KORLIN_CORPUS names; without it only the loop is timed.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
cycles=${2:-1000000000}
runs=${3:-5}
corpus=${KORLIN_CORPUS:-$top/../shared/corpus}
korlin=$build/assembler/korlin
korsim=$build/simulator/korsim
measure=$build/bench/measure
for p in "$korlin" "$korsim" "$measure"; do
  [ -x "$p" ] || { echo "missing $p: build the project first (cmake --build $build)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# figure NAME ARGS...: times korsim with ARGS and prints the figures of one program.
figure() {
  local name=$1; shift
  "$korsim" --cycles 1000 "$@" < /dev/null > /dev/null 2> check.txt
  grep -qE '^stopped: 10[0-9]{2} cycles spent' check.txt || { echo "$name does not run:"; cat check.txt; exit 1; }
  read -r secs peak < <("$measure" "$runs" sh -c 'exec "$0" "$@" 2> /dev/null' "$korsim" --cycles "$cycles" "$@")
  awk -v n="$name" -v c="$cycles" -v s="$secs" -v p="$peak" 'BEGIN {
    printf "%-14s %12d cycles in %7.3f s: %6.0f million cycles/s, %4.0f x a 1 MHz 6809, %d KiB\n",
      n, c, s, c / s / 1e6, c / s / 1e6, p }'
}

cp "$top/bench/simloop.asm" . && "$korlin" simloop > /dev/null
figure "loop" simloop.s19
if "$korsim" --dap < /dev/null 2>&1 | grep -q 'built without'; then
  echo "adapter: this korsim has no debug adapter, not timed"
else
  "$build/bench/dapbench" "$korsim" "$work/simloop.s19" "$cycles" "$runs"
fi
if [ -f "$corpus/test09.asm" ]; then
  cp "$corpus/test09.asm" . && "$korlin" test09 > /dev/null
  # The last sync of the listing, and the program's first address: a jmp from one to the other.
  at=$(grep -iE '^[0-9]+ [0-9A-F]{4} 13 +[^ ]* *sync' test09.lst | tail -n 1 | awk '{ print $2 }')
  to=$(head -n 1 test09.s19 | cut -c5-8)
  rec=$(printf '06%s7E%s' "$at" "$to")
  sum=0
  for ((i = 0; i < ${#rec}; i += 2)); do sum=$((sum + 16#${rec:i:2})); done
  printf 'S1%s%02X\n' "$rec" $((255 - sum % 256)) > loop.s19
  figure "test09 looped" --host test09.s19 loop.s19
else
  echo "test09: corpus not found at $corpus, not timed"
fi
