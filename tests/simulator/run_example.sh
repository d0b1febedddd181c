#!/usr/bin/env bash
# A shipped example run to its end on the default board: korlin assembles it, korsim runs the
# object file, and what the program does is checked against what the example is for:
#   hello     prints "Hello, 6809!" and CR LF, then stops at its swi (no SWI vector loaded);
#   memtest   ends in DONE with 0 bad bytes in ERRORS;
#   irqcount  shows 2 on port B after 2.1 simulated seconds and 3 after 3.1;
#   hexdump   prints the first bytes of the program as dravel's image holds them;
#   messages  prints its three messages.
# With crlf, KORSIM is the Windows program: the lines korsim itself writes end with CR LF, and the
# checks compare the texts without CR.
#
#   run_example.sh KORLIN KORSIM DRAVEL crlf|- SOURCE...
set -u
korlin=$1 korsim=$2 dravel=$3 crlf=$4
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in "$@"; do cp "$f" "$work/"; done
cd "$work"
first=$(basename "$1")
name=${first%.asm}
args=()
for f in "$@"; do args+=("$(basename "$f" .asm)"); done
"$korlin" "${args[@]}" > korlin.txt
grep -qx 'Total errors=0' korlin.txt || { cat korlin.txt; exit 1; }
fail=0

# sim ARGS...: runs korsim into out.txt and err.txt (CRs dropped with crlf), status into $status.
sim() {
  "$korsim" "$@" < /dev/null > out.raw 2> err.raw
  status=$?
  if [ "$crlf" = crlf ]; then tr -d '\r' < out.raw > out.txt; tr -d '\r' < err.raw > err.txt
  else cp out.raw out.txt; cp err.raw err.txt; fi
}
# label NAME: the label's value from the listing.
label() { sed -n 's/.* \([0-9A-F]\{4\}\) '"$1"' .*/\1/p; s/^\([0-9A-F]\{4\}\) '"$1"' .*/\1/p' "$name.lst" | head -n 1; }
# expect WHAT FILE TEXT: the file holds exactly TEXT (printf format).
expect() {
  printf "$3" > want.txt
  [ "$crlf" = crlf ] && { tr -d '\r' < want.txt > want.lf; mv want.lf want.txt; }
  cmp -s "$2" want.txt || { echo "$1:"; diff want.txt "$2" | cat -A | head -20; fail=1; }
}

case $name in
  hello)
    sim hello.s19
    expect "hello: output" out.txt 'Hello, 6809!\r\n'
    grep -qE '^stopped: swi at \$[0-9A-F]{4} through a vector nothing loaded \(\$FFFA\)$' err.txt ||
      { echo "hello: end:"; cat err.txt; fail=1; } ;;
  memtest)
    sim --listing memtest.lst --dump ERRORS:2 memtest.s19
    expect "memtest: ERRORS" out.txt "$(label ERRORS)  00 00                                            ..\n"
    expect "memtest: end" err.txt "stopped: branch to itself at \$$(label DONE)\n" ;;
  irqcount)
    for s in 2 3; do
      sim --cycles ${s}100000 --regs irqcount.s19
      grep -qx "PIA PA=.. PB=0$s" out.txt || { echo "irqcount after $s.1 s:"; cat out.txt; fail=1; }
      expect "irqcount: end" err.txt "stopped: ${s}100000 cycles spent\n"
    done ;;
  hexdump)
    sim hexdump.s19
    "$dravel" hexdump.s19 > /dev/null
    # The image starts at C000: its first bytes, as the program's dump lines show them.
    od -An -v -tx1 -N 64 hexdump.bin | tr a-f A-F | tr -s ' \n' ' ' | sed 's/^ //; s/ $//' > image.txt
    sed -n '2,5p' out.txt | cut -c7-53 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//' > shown.txt
    cmp -s image.txt shown.txt || { echo "hexdump: shown bytes differ from the image:"; diff image.txt shown.txt; fail=1; }
    head -n 1 out.txt | tr -d '\r' | grep -qx 'Memory from the start of the program:' || { echo "hexdump: heading"; fail=1; }
    grep -qE '^stopped: branch to itself at ' err.txt || { echo "hexdump: end:"; cat err.txt; fail=1; } ;;
  messages)
    sim messages.s19
    expect "messages: output" out.txt 'Hello from the 6809.\r\nReady.\r\nNo such message.\r\n' ;;
  *) echo "no check for the example $name"; exit 1 ;;
esac
[ "$status" = 0 ] || { echo "$name: korsim exit status $status"; fail=1; }
if [ "$crlf" = crlf ]; then
  "$(dirname "$0")/../golden/crlf_to_lf.sh" err.raw /dev/null || { echo "$name: standard error"; fail=1; }
fi
exit $fail
