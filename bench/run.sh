#!/usr/bin/env bash
# Times korlin and dravel on generated inputs and prints the figures bench/README.md records.
#
#   bench/run.sh [BUILD_DIR] [LINES] [RUNS]
#
# BUILD_DIR (default build) must hold a build of the project; LINES (default 1000000) is the size
# of the large sources; RUNS (default 9) the number of timed runs of each command. Every figure
# is a median; every ratio is the median of the ratios of alternated runs (A B A B ...).
#
# The three sources, LINES lines each: the benchmark source (1900 labels), the same kind with
# LINES / 10 labels, and a source of long lines (comment lines, fcc strings, trailing comments of
# up to 200 characters). korlin's time on each is compared with bench/floor, which reads the source
# twice and writes as many bytes as korlin's listing and object file, in 64 KiB blocks: the I/O
# that an assembly cannot avoid. The S-record file for dravel describes a 16 MiB image (S2
# records at 000000 and up to FFFFFF, one large gap); with fewer LINES it shrinks in proportion.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
lines=${2:-1000000}
runs=${3:-9}
small=$((lines / 10))
manylabels=$((lines / 10))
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
"$gensrc" asm "$lines" "$manylabels" 1 > labels.asm
"$gensrc" text "$lines" 1900 1 > text.asm
"$gensrc" srec "$imgdata" 1 > image.s19

# Every generated source must assemble without errors, or the timings mean nothing.
for f in big small labels text; do
  "$korlin" $f.asm > $f.out || { tail -5 $f.out; echo "$f.asm does not assemble cleanly"; exit 1; }
done
"$dravel" image.s19 image.bin > dravel.out
grep -qx 'Convert complete.' dravel.out || { cat dravel.out; exit 1; }

size() { wc -c < "$1" | tr -d ' '; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
label() {
  case $1 in
    big) echo "benchmark source, 1900 labels" ;;
    labels) echo "benchmark source, $manylabels labels" ;;
    text) echo "long comment-heavy lines" ;;
  esac
}

echo "machine: $(nproc) cores; $runs alternated runs of each pair; medians of wall time"
printf '%-32s %9s %9s %9s %9s %7s\n' "source ($lines lines)" "MB in" "MB out" "korlin s" "floor s" "ratio"
declare -A peak
for f in big labels text; do
  lst=$(size $f.lst)
  obj=$(size $f.s19)
  read -r tk pk tf _ r < <("$measure" "$runs" "$korlin" $f.asm --vs "$floor" $f.asm fl "$lst" "$obj")
  peak[$f]=$pk
  printf '%-32s %9.1f %9.1f %9s %9s %7s\n' "$(label $f)" "$(awk -v b="$(size $f.asm)" 'BEGIN { print b / 1e6 }')" \
    "$(awk -v b=$((lst + obj)) 'BEGIN { print b / 1e6 }')" "$tk" "$tf" "$r"
done
echo "target: each korlin / floor ratio at most 3"
echo
echo "peak memory of korlin: ${peak[big]} KiB, ${peak[labels]} KiB with $manylabels labels, ${peak[text]} KiB on long lines (target at most 8192 KiB)"

read -r tb _ ts _ r < <("$measure" "$runs" "$korlin" big.asm --vs "$korlin" small.asm)
echo "korlin $lines lines $tb s, $small lines $ts s: ratio $r (target at most 12)"

# dravel leaves the image's large gap to the file system (a hole that reads as zeros), so cp is
# timed on a copy of the image that holds every byte. The two are timed each in a series of its
# own, not in turn: each leaves its output's pages for the kernel to write back, cp 16 MiB and
# dravel 4 MiB, and that slows whatever runs next, so taken in turn each would be timed in the
# other's wake.
cat image.bin > dense.bin
read -r td pd < <("$measure" "$runs" "$dravel" image.s19 image.bin)
read -r tc _ < <("$measure" "$runs" cp dense.bin copy.bin)
echo "dravel $td s ($pd KiB), cp of the $(size dense.bin)-byte image $tc s: ratio $(ratio "$td" "$tc") (target at most 1.5)"
