#!/usr/bin/env bash
# The console text of a Windows program, made comparable with a Linux program's: every line must
# end with CR LF (a line that ends with a bare LF, or text after the last line end, is a fault),
# and the copy has plain LF line ends.
#
#   crlf_to_lf.sh IN OUT
set -u
in=$1 out=$2
lines=$(tr -cd '\n' < "$in" | wc -c)
crlf=$(LC_ALL=C grep -c $'\r$' "$in")
if [ -n "$(tail -c 1 "$in")" ]; then
  echo "console text does not end with a line end"; exit 1
fi
if [ "$crlf" != "$lines" ]; then
  echo "console text: $crlf of $lines lines end with CR LF"; exit 1
fi
LC_ALL=C sed 's/\r$//' "$in" > "$out"
