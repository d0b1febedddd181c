#!/usr/bin/env bash
# The real programs of the corpus, run by korsim on the board each one's source describes: the
# self-tests with host calls, the interactive ones with a scripted input, each answer checked
# against what the source itself says or an independent computation. Exit status 77 (skipped)
# when the corpus is absent, unless KORLIN_CORPUS names it.
#
#   run_corpus.sh KORLIN KORSIM CORPUS
#
# Not run: asmtest (a list of every instruction for assemblers, not a program: its jmp addr8
# leads into empty RAM), assist09 (this version's console output reads the ACIA's data register
# and writes its control register, so it cannot talk through a 6850), and tinybas, disasm and
# trace, which do their input and output through ASSIST09's software interrupts.
set -u
korlin=$1 korsim=$2 corpus=$3
if [ ! -d "$corpus" ]; then
  if [ -n "${KORLIN_CORPUS:-}" ]; then echo "KORLIN_CORPUS=$KORLIN_CORPUS does not exist"; exit 1; fi
  echo "corpus folder not found: $corpus (set KORLIN_CORPUS to require it elsewhere)"; exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail=0

# build NAME: assembles a copy of the program into NAME.s19 here (the corpus is only read).
build() {
  cp "$corpus/$1.asm" . && "$korlin" "$1" > /dev/null
  [ -s "$1.s19" ] || { echo "$1: not assembled"; fail=1; return 1; }
}
# value NAME LABEL: the operand of "LABEL equ $X" in the program's source, in hexadecimal.
value() { grep -iE "^$2[[:space:]]+equ[[:space:]]+\\$" "$corpus/$1.asm" | head -n 1 | sed -E 's/.*equ[[:space:]]+\$([0-9A-Fa-f]+).*/\1/I'; }
# run NAME INPUT ARGS...: korsim with INPUT (printf format) on standard input.
run() {
  local name=$1 input=$2; shift 2
  printf "$input" | "$korsim" "$@" "$name.s19" > "$name.out" 2> "$name.err"
  echo $? > "$name.status"
}
# want NAME WHAT: reports a failed check with what the program printed.
want() { echo "$1: $2"; echo "--- output:"; head -c 2000 "$1.out" | cat -A | head -30; cat "$1.err"; fail=1; }
hosted() { grep -qi 'swi2' "$corpus/$1.asm" && grep -qi 'sync' "$corpus/$1.asm"; }

# Self-tests with host calls (the sources write with swi2 and end with sync).
if build test09 && hosted test09; then
  run test09 '' --host
  good=$(grep -ciE '^[[:space:]]+jsr[[:space:]]+good' "$corpus/test09.asm")
  passed=$(tr -d '\r' < test09.out | grep -c '^PASSED')
  [ "$passed" = "$good" ] && ! grep -q ERROR test09.out || want test09 "$passed PASSED lines of $good, or an ERROR"
  grep -q '^stopped: sync at ' test09.err || want test09 "no end by sync"
fi
if build sieve && hosted sieve; then
  run sieve '' --host --regs
  size=$((16#$(value sieve SIZE)))
  iter=$(grep -iE '^[[:space:]]+lda[[:space:]]+#\$' "$corpus/sieve.asm" | head -n 1 | sed -E 's/.*#\$([0-9A-Fa-f]+).*/\1/')
  # The primes the benchmark counts, computed here: flag i stands for the odd number 2i+3.
  primes=$(awk -v n="$size" 'BEGIN { c = 0; for (i = 0; i < n; i++) f[i] = 1;
    for (i = 0; i < n; i++) if (f[i]) { p = i + i + 3; for (k = i + p; k < n; k += p) f[k] = 0; c++ }
    printf "%04X", c }')
  dots=$(printf 'B%*s' $((16#$iter)) '' | tr ' ' '.')
  head -n 1 sieve.out | grep -q "^$dots" || want sieve "not B and $((16#$iter)) dots"
  grep -q " U=$primes " sieve.out || want sieve "not $primes primes in U"
fi
if build crc32 && hosted crc32; then
  run crc32 '' --host --regs
  crc=$(grep -m 1 -E '^; CRC=\$' "$corpus/crc32.asm" | sed -E 's/.*\$([0-9A-F]{8}).*/\1/')
  grep -q " D=${crc:4:4} X=${crc:0:4} " crc32.out || want crc32 "not the CRC \$$crc in X:D"
fi
if build uslash && hosted uslash; then
  run uslash '' --host --regs
  divh=$((16#$(value uslash DIVH))) divl=$((16#$(value uslash DIVL))) dvsr=$((16#$(value uslash DVSR)))
  q=$(printf '%04X' $(((divh * 65536 + divl) / dvsr))) r=$(printf '%04X' $(((divh * 65536 + divl) % dvsr)))
  grep -q " D=$r X=$q " uslash.out || want uslash "not quotient $q in X and remainder $r in D"
fi

# Interactive programs with a scripted input.
if build eforth && hosted eforth; then
  run eforth '2 3 + .\n' --host
  tr -d '\r' < eforth.out | grep -q '2 3 + \. 5 ok' || want eforth "no 5 for 2 3 + ."
  grep -q '^stopped: input used up' eforth.err || want eforth "no end at the end of input"
fi
if build sbcbasic; then
  acia=$(value sbcbasic ACIA) start=$(value sbcbasic ROMADR)
  run sbcbasic 'PRINT 2+3\n' --acia "$acia" --start "$start"
  tr -d '\r' < sbcbasic.out | grep -qx '5' || want sbcbasic "no 5 for PRINT 2+3"
  grep -q '^stopped: input used up' sbcbasic.err || want sbcbasic "no end at the end of input"
fi
if build sbcmon; then
  acia=$(value sbcmon aciactl)
  run sbcmon 'r\n' --acia "$acia"
  tr -d '\r' < sbcmon.out | grep -q '^Welcome to BUGGY' || want sbcmon "no banner"
  tr -d '\r' < sbcmon.out | grep -qE '^X=0000 Y=0000 U=0000 S=[0-9A-F]{4} A=00 B=00' || want sbcmon "no registers for r"
fi
if build wozmon; then
  acia=$(value wozmon aciac)
  board=(--acia "$acia" --ram 0000-9FFF --rom C000-FFFF)
  run wozmon 'FF00.FF07\n' "${board[@]}"
  "$korsim" "${board[@]}" --cycles 1 --dump FF00:8 wozmon.s19 < /dev/null 2> /dev/null | cut -c7-29 > image.txt
  tr -d '\r' < wozmon.out | grep -qx "FF00: $(cat image.txt)" || want wozmon "FF00.FF07 does not show $(cat image.txt)"
fi
if build mondeb; then
  acia=$(value mondeb ACIA1)
  board=(--acia "$(printf '%04X' $((16#$acia - 1)))" --ram 0000-7FFF --rom F000-FFFF)
  run mondeb 'DISPLAY F000\r' --raw-input "${board[@]}"
  byte=$("$korsim" "${board[@]}" --cycles 1 --dump F000:1 mondeb.s19 < /dev/null 2> /dev/null | cut -c7-8)
  tr -d '\r' < mondeb.out | grep -qx " F000=$byte" || want mondeb "DISPLAY F000 does not show $byte"
fi
for s in *.status; do
  [ "$(cat "$s")" = 0 ] || { echo "${s%.status}: korsim exit status $(cat "$s")"; cat "${s%.status}.err"; fail=1; }
done
exit $fail
