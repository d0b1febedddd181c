#!/usr/bin/env bash
# Times korlin and dravel on generated inputs and prints the figures bench/README.md records.
#
#   bench/run.sh [BUILD_DIR] [LINES] [RUNS]
#
# BUILD_DIR (default build) must hold a build of the project; LINES (default 1000000) is the size
# of the large source; RUNS (default 5) the number of timed runs, of which the median counts.
# The S-record file for dravel describes a 16 MiB image (S2 records at 000000 and up to FFFFFF,
# one large gap); with fewer LINES it shrinks in proportion.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
lines=${2:-1000000}
runs=${3:-5}
small=$((lines / 10))
imgdata=$(( lines >= 1000000 ? 4194304 : (lines * 4) + 64 ))

korlin=$build/assembler/korlin
dravel=$build/converter/dravel
gensrc=$build/bench/gensrc
floor=$build/bench/floor
measure=$build/bench/measure
for p in "$korlin" "$dravel" "$gensrc" "$floor" "$measure"; do
  [ -x "$p" ] || { echo "missing $p: build the project first (cmake --build $build)"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$gensrc" asm "$lines" 1900 1 > big.asm
"$gensrc" asm "$small" 1900 1 > small.asm
"$gensrc" asm "$lines" 100000 1 > labels.asm
"$gensrc" srec "$imgdata" 1 > image.s19

# Every generated source must assemble without errors, or the timings mean nothing.
for f in big small labels; do
  "$korlin" $f.asm > $f.out || { tail -5 $f.out; echo "$f.asm does not assemble cleanly"; exit 1; }
done
"$dravel" image.s19 image.bin > dravel.out
grep -qx 'Convert complete.' dravel.out || { cat dravel.out; exit 1; }

# median seconds and peak KiB of a command
run() { "$measure" "$runs" "$@"; }
read -r t_floor m_floor < <(run "$floor" big.asm floor.out)
read -r t_big m_big < <(run "$korlin" big.asm)
read -r t_small m_small < <(run "$korlin" small.asm)
read -r t_labels m_labels < <(run "$korlin" labels.asm)
read -r t_dravel m_dravel < <(run "$dravel" image.s19 image.bin)
read -r t_cp m_cp < <(run cp image.bin copy.bin)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
rate() { awk -v n="$1" -v t="$2" 'BEGIN { printf "%.0f", (t > 0 ? n / t : 0) }'; }

echo "machine: $(nproc) cores; $runs runs each, median wall time; peak resident memory"
echo "source: $lines lines, $(wc -c < big.asm) bytes, 1900 labels"
printf '%-34s %9s s %9s KiB\n' "floor (read twice, write lines)" "$t_floor" "$m_floor"
printf '%-34s %9s s %9s KiB  %s lines/s\n' "korlin, $lines lines" "$t_big" "$m_big" "$(rate "$lines" "$t_big")"
printf '%-34s %9s s %9s KiB\n' "korlin, $small lines" "$t_small" "$m_small"
printf '%-34s %9s s %9s KiB\n' "korlin, $lines lines, 100000 labels" "$t_labels" "$m_labels"
printf '%-34s %9s s %9s KiB  image %s bytes\n' "dravel, S2 records" "$t_dravel" "$m_dravel" "$(wc -c < image.bin)"
printf '%-34s %9s s\n' "cp of the image" "$t_cp"
echo "korlin / floor:          $(ratio "$t_big" "$t_floor")  (target at most 3)"
echo "korlin 10x lines / 1x:   $(ratio "$t_big" "$t_small")  (target at most 12)"
echo "dravel / cp:             $(ratio "$t_dravel" "$t_cp")  (target at most 3)"
