#!/usr/bin/env bash
# End to end for a shipped example, one source file or a set assembled as one program:
#  - korlin assembles it with no error;
#  - the listing's symbol table holds exactly the labels that the sources' label fields define,
#    read here from the sources themselves, in order of first definition, and each label that is
#    defined once has the value that the listing shows on its line (its address, or the value of
#    an equ or set line);
#  - an independent reader (srec_info) accepts the object file;
#  - dravel converts the object file, and the image equals the one an independent reader
#    (objcopy) builds from the same S-records.
# SREC_INFO or OBJCOPY may be empty (not installed): every other check still runs, and then the
# script exits with 77, which the test suite reports as skipped, naming what did not run.
#
#   convert_example.sh KORLIN DRAVEL SREC_INFO OBJCOPY SOURCE...
set -eu
korlin=$1 dravel=$2 srec_info=$3 objcopy=$4
shift 4
skipped=()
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
if [ -n "$srec_info" ]; then
  "$srec_info" "$base.s19" > srec.txt 2>&1 || { cat srec.txt; exit 1; }
else
  skipped+=("the object file read by srec_info (not installed)")
fi

# The labels of the sources: the label field starts in column 1 and ends at a blank, a tab, a
# colon or the line end; upper case, 8 significant characters; comment lines start with * or ;.
# Written as "NAME LINE OPERATION COUNT", in order of first definition.
awk '
  { sub(/\r$/, "") }
  /^[*;]/ { next }
  {
    field = $0; sub(/[ \t:].*/, "", field)
    if (field == "") next
    name = toupper(substr(field, 1, 8))
    rest = substr($0, length(field) + 1); sub(/^:/, "", rest); sub(/^[ \t]+/, "", rest)
    op = rest; sub(/[ \t].*/, "", op)
    if (!(name in line)) { order[++n] = name; line[name] = NR; oper[name] = tolower(op) }
    count[name]++
  }
  END { for (i = 1; i <= n; i++) print order[i], line[order[i]], oper[order[i]], count[order[i]] }
' "${args[@]}" > labels.txt

# The symbol table of the listing: rows of five entries "VVVV NAME    " 16 characters apart,
# then "Total symbol=N". Written as "NAME VALUE" in table order.
awk '
  { sub(/\r$/, "") }
  $0 == "SYMBOL TABLE" { table = 1; next }
  table == 1 && $0 == "" { if (rows) table = 2; next }
  table == 1 {
    rows++
    for (k = 0; 16 * k < length($0); k++) {
      e = substr($0, 16 * k + 1, 13); v = substr(e, 1, 4); nm = substr(e, 6); sub(/ +$/, "", nm)
      if (nm != "") print nm, v
    }
  }
  /^Total symbol=/ { total = substr($0, 14) }
  END { if (table) print "TOTAL", total; else print "TOTAL", 0 }
' "$base.lst" > symbols.txt

cut -d' ' -f1 labels.txt > want.txt
echo "TOTAL $(wc -l < labels.txt | tr -d ' ')" >> want.txt
cut -d' ' -f1 symbols.txt | sed '$d' > got.txt
tail -n 1 symbols.txt >> got.txt
if ! cmp -s want.txt got.txt; then
  echo "symbol table differs from the labels of the sources (< sources, > listing):"
  diff want.txt got.txt || true
  exit 1
fi

# Each label defined on one line has the value its listing line shows: columns 12-15 for an
# equ or set line, else the address in columns 7-10.
while read -r name ln op count; do
  [ "$count" = 1 ] || continue
  entry=$(grep -m1 "^$(printf '%05d ' "$ln")" "$base.lst" | tr -d '\r')
  case "$op" in
    equ|set) shown=${entry:11:4} ;;
    *) shown=${entry:6:4} ;;
  esac
  value=$(awk -v n="$name" '$1 == n { print $2 }' symbols.txt)
  if [ "$shown" != "$value" ]; then
    echo "$name: symbol table value $value, listing line $ln shows '$shown'"
    exit 1
  fi
done < labels.txt

"$dravel" "$base.s19" > dravel.txt
grep -qx 'Convert complete.' dravel.txt || { cat dravel.txt; exit 1; }
if grep -q 'Warnning\|warnning\|Error' dravel.txt; then
  # Records that jump: only the checksum warning would be a fault here.
  ! grep -q 'CheckSum' dravel.txt || { cat dravel.txt; exit 1; }
fi
if [ -n "$objcopy" ]; then
  "$objcopy" -I srec -O binary "$base.s19" expected.bin
  cmp "$base.bin" expected.bin
  echo "${args[*]}: $(wc -l < labels.txt | tr -d ' ') labels, $(wc -c < "$base.bin") bytes, image matches"
else
  skipped+=("the image compared with objcopy's (not installed)")
fi
if [ ${#skipped[@]} -gt 0 ]; then
  printf 'skipped: %s\n' "${skipped[@]}"
  exit 77
fi
