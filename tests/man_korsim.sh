#!/usr/bin/env bash
# Every message korsim prints is in its manual page: korsim is run into each of them, and each
# line it prints on standard error, with its variable parts replaced by the words the page uses
# for them (name, value, option, n, lo, hi, addr, vector, bytes), must stand in the formatted
# page. Every option that --help lists has an entry there too.
#
#   man_korsim.sh KORLIN KORSIM PAGE
set -u
abs() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
korlin=$(abs "$1") korsim=$(abs "$2") page=$(abs "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail=0
groff -man -Tascii -P-cbu -rLL=250n "$page" > page.txt

# prog NAME LINE...: a source of these lines, assembled into NAME.s19.
prog() { local n=$1; shift; printf '%s\n' "$@" > "$n.asm"; "$korlin" "$n" > /dev/null; }
rec() {  # rec TYPE ADDRESS DATA...: one S-record with its checksum.
  local t=$1; shift
  local body n sum=0
  body=$(printf '%s' "$@")
  n=$(( ${#body} / 2 + 1 ))
  body=$(printf '%02X%s' "$n" "$body")
  for ((i = 0; i < ${#body}; i += 2)); do sum=$((sum + 16#${body:i:2})); done
  printf 'S%s%s%02X\n' "$t" "$body" $((255 - sum % 256))
}
prog ok ' org $C000' 'START bra START' ' org $FFFE' ' fdb START'
k() { "$korsim" "$@" < /dev/null > /dev/null 2>> err.txt; }

k
k --fast ok.s19
k ok.s19 --cycles
k --start G000 ok.s19
k --ram 0000-7FFE ok.s19
k --tick 20000 ok.s19
k --dump C000:0 ok.s19
args=(); for i in $(seq 17); do args+=(--ram 0000-00FF); done; k "${args[@]}" ok.s19
k --ram 0000-DFFF ok.s19
k --rom 8000-FFFF ok.s19
k --acia E010 ok.s19
k nosuch.s19
mkdir dir.s19; k dir.s19
head -c 17000000 /dev/zero > big.s19; k big.s19
printf 'hello\n' > a.s19; k a.s19
rec 4 C000 00 > a.s19; k a.s19
printf 'S1G4C00000\n' > a.s19; k a.s19
printf 'S105C000\n' > a.s19; k a.s19
printf 'S104C0000000\n' > a.s19; k a.s19
rec 2 00FFFF 0102 > a.s19; k a.s19
head -c 65537 /dev/zero > a.bin; k a.bin
head -c 20 /dev/zero > a.bin; k --load FFF0 a.bin
rec 0 0000 > a.s19; k a.s19
prog low ' org $2000' ' nop'; k --ram 0000-0FFF --rom F000-FFFF low.s19
k --listing ok.asm ok.s19
k --trace-file nodir/t.txt ok.s19
k --dap ok.s19
k --dap
k --dap-terminal nodir/tty
k ok.s19
prog swi ' org $C000' 'START swi' ' org $FFFE' ' fdb START'; k swi.s19
prog sync ' org $C000' 'START sync' ' org $FFFE' ' fdb START'; k sync.s19
prog cwai ' org $C000' 'START lds #$400' ' cwai #$EF' ' org $FFFE' ' fdb START'; k cwai.s19
k --until C000 ok.s19
prog poll ' org $C000' 'START lda $E000' ' bra START' ' org $FFFE' ' fdb START'; k poll.s19
prog host ' org $100' ' sync'; k --host host.s19
prog bad ' org $C000' 'START fcb $10,$01' ' org $FFFE' ' fdb START'; k bad.s19
# Ctrl-C: a run that goes on until it is interrupted.
prog forever ' org $C000' 'START inca' ' bra START' ' org $FFFE' ' fdb START'
k --cycles 10 forever.s19
"$korsim" forever.s19 < /dev/null > /dev/null 2>> err.txt & pid=$!
sleep 0.5; kill -INT $pid; wait $pid

sed -E -e "s/^--[a-z-]+: '[^']*'/option: 'value'/" -e "s/^--[a-z-]+: given/option: given/" \
  -e "s/^option --[a-z-]+ needs/option name needs/" -e "/^option: /!s/'[^']*'/'name'/" \
  -e 's/ line [0-9]+:/ line n:/' -e 's/: [0-9]+ bytes from \$[0-9A-F]{4}/: n bytes from $addr/' \
  -e 's/is not a number from [0-9]+ to [0-9]+$/is not a number from lo to hi/' \
  -e 's/more than [0-9]+ times/more than n times/' \
  -e 's/RAM \$[0-9A-F]{4}-\$[0-9A-F]{4} and ROM \$[0-9A-F]{4}-\$[0-9A-F]{4}/RAM $lo-$hi and ROM $lo-$hi/' \
  -e 's/--ram [0-9A-F]{4}-[0-9A-F]{4}\)$/--ram lo-hi)/' \
  -e 's/instruction (\$[0-9A-F]{2} ?)+ at/instruction bytes at/' -e 's/\(\$[0-9A-F]{4}\)$/($vector)/' \
  -e 's/^stopped: [0-9]+ cycles/stopped: n cycles/' -e 's/(at|reached) \$[0-9A-F]{4}/\1 $addr/g' \
  -e "s/': [$][0-9A-F]{4} is/': \$addr is/" -e 's/^stopped: swi[23] at/stopped: swi at/' \
  err.txt | sort -u > lines.txt
[ "$(wc -l < lines.txt)" -ge 35 ] || { echo "fewer messages than expected:"; cat err.txt; fail=1; }
while IFS= read -r line; do
  grep -qF -- "$line" page.txt || { echo "korsim.1 lacks: $line"; fail=1; }
done < lines.txt
for opt in $("$korsim" --help | grep -oE '^  --[a-z-]+' ; echo --help --version); do
  grep -qE "^ +$opt( |\$)" page.txt || { echo "korsim.1 has no entry for $opt"; fail=1; }
done
exit $fail
