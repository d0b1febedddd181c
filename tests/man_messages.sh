#!/usr/bin/env bash
# Every message the programs print is in their manual page: both programs are run into each of
# their messages, and each line they print, with its variable part replaced by the word the page
# uses for it (n, name, addr, c), must stand in the formatted page. Each error message of the
# assembler must also be the heading of its own entry.
#
#   man_messages.sh KORLIN DRAVEL KORLIN_PAGE DRAVEL_PAGE
set -u
abs() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
korlin=$(abs "$1") dravel=$(abs "$2") kpage=$(abs "$3") dpage=$(abs "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail=0

# The pages as plain text, with lines long enough that no message is broken or hyphenated.
groff -man -Tascii -P-cbu -rLL=250n "$kpage" > korlin.txt
groff -man -Tascii -P-cbu -rLL=250n "$dpage" > dravel.txt

# korlin: usage, a missing source, the eight errors, output files that cannot be created or
# written, a source that cannot be read.
mkdir k && cd k
"$korlin" > ../k.out
"$korlin" nosuch >> ../k.out
printf '%s\n' ' lda #5x' 'A nop' 'A nop' ' equ 1' ' lda NOWHERE' ' lda #256' ' org LATER' \
  'LATER nop' ' foo' ' tfr a,x' > errs.asm
"$korlin" errs >> ../k.out
echo ' nop' > p.asm
mkdir p.lst && "$korlin" p >> ../k.out; rm -rf p.lst p.s19
mkdir p.s19 && "$korlin" p >> ../k.out; rm -rf p.lst p.s19
if [ -w /dev/full ]; then
  ln -s /dev/full p.lst && "$korlin" p >> ../k.out; rm -rf p.lst p.s19
  ln -s /dev/full p.s19 && "$korlin" p >> ../k.out; rm -rf p.lst p.s19
fi
if [ -r /proc/self/mem ]; then
  ln -s /proc/self/mem unreadable.asm && "$korlin" unreadable >> ../k.out; rm -f unreadable.*
fi
cd ..
for opt in --help --version; do
  grep -qE "^ +$opt( |\$)" korlin.txt || { echo "korlin.1 has no entry for $opt"; fail=1; }
  grep -qE "^ +$opt( |\$)" dravel.txt || { echo "dravel.1 has no entry for $opt"; fail=1; }
done
errtexts=$(sed -n 's/^Line [0-9]*:error //p' k.out | sort -u)
if [ "$(printf '%s\n' "$errtexts" | grep -c .)" != 8 ]; then
  echo "the sample source did not produce all eight errors:"; cat k.out; fail=1
fi
sed -e 's/^Line [0-9]*:error .*/Line n:error message/' -e "s/'[^']*'/'name'/" \
    -e 's/^Total errors=[0-9]*$/Total errors=n/' k.out | sort -u > k.lines
while IFS= read -r line; do
  [ -z "$line" ] && continue
  grep -qF -- "$line" korlin.txt || { echo "korlin.1 lacks: $line"; fail=1; }
done < k.lines
while IFS= read -r text; do
  grep -qE "^ +$text( |\$)" korlin.txt || { echo "korlin.1 has no entry for the error: $text"; fail=1; }
done <<< "$errtexts"

# dravel: usage, files that cannot be opened or created, each warning and error, the end, an
# image that cannot be written, an input that cannot be read.
mkdir d && cd d
"$dravel" > ../d.out
"$dravel" nosuch.s19 >> ../d.out
printf 'S10501001122C6\nS9030000FC\n' > good.s19
"$dravel" good.s19 nodir/good.bin >> ../d.out
printf 'S10501001122C6\nS104010433C3\nS1040080FF7B\nS104010555A1\nS9030000FC\n' > warn.s19
"$dravel" warn.s19 >> ../d.out
printf 'S10501001122C6\nS5030001FB\n' > bad.s19
"$dravel" bad.s19 >> ../d.out
printf 'S10501001122C6\nS1050102AA' > cut.s19
"$dravel" cut.s19 >> ../d.out
if [ -w /dev/full ]; then ln -s /dev/full full.bin && "$dravel" good.s19 full.bin >> ../d.out; fi
if [ -r /proc/self/mem ]; then ln -s /proc/self/mem unreadable.s19 && "$dravel" unreadable.s19 >> ../d.out; fi
cd ..
for want in 'Address skip' 'address back' 'CheckSum' 'Invalid record' 'unexpected end' 'complete'; do
  grep -q "$want" d.out || { echo "the sample inputs did not produce '$want':"; cat d.out; fail=1; }
done
sed -e "s/'[^']*'/'name'/" -e 's/ at [0-9A-F]\{4\}$/ at addr/' -e 's/^Invalid record :S.*/Invalid record :Sc/' \
    d.out | sort -u > d.lines
while IFS= read -r line; do
  [ -z "$line" ] && continue
  grep -qF -- "$line" dravel.txt || { echo "dravel.1 lacks: $line"; fail=1; }
done < d.lines
exit $fail
