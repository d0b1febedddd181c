#!/usr/bin/env bash
# korsim at a terminal (a pseudo-terminal made by script(1)): a key reaches the program at once,
# without Enter and without the terminal's echo, and the terminal's settings are back as they
# were afterwards. The program echoes one key in brackets and stops; were the input read by
# lines, the key would never come (no Enter follows it) and the run would end at its cycle limit.
#
#   terminal.sh KORLIN KORSIM
set -u
korlin=$1 korsim=$2
command -v script > /dev/null || { echo "script(1) not found (Debian package bsdutils)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '%s\n' 'ACIA equ $E000' ' org $C000' 'START lds #$0400' ' lda #3' ' sta ACIA' 'WAIT lda ACIA' ' lsra' \
  ' bcc WAIT' ' ldb ACIA+1' ' lda #$5B' ' bsr PUT' ' tfr b,a' ' bsr PUT' ' lda #$5D' ' bsr PUT' \
  'DONE bra DONE' 'PUT sta ACIA+1' ' rts' ' org $FFFE' ' fdb START' > key.asm
"$korlin" key > /dev/null
# The key comes half a second after the start, and the terminal stays open 8 seconds more (then
# script(1) sends an end of file, which would hand a pending line over). The run's cycle limit
# comes well before that, in a second or two.
cmd="stty -g > before.txt; '$korsim' --cycles 1000000000 key.s19; stty -g > after.txt"
(sleep 0.5; printf 'x'; sleep 8) | timeout 40 script -qfec "$cmd" /dev/null > out.txt 2>&1
fail=0
tr -d '\r\004' < out.txt > out.lf
grep -q '^\[x\]stopped: branch to itself at \$' out.lf || { echo "the key did not come alone and unechoed:"; cat -A out.txt; fail=1; }
cmp -s before.txt after.txt || { echo "terminal settings not restored: $(cat before.txt) / $(cat after.txt)"; fail=1; }
exit $fail
