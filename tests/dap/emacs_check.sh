#!/usr/bin/env bash
# Emacs's dap-mode (Debian elpa-dap-mode), in batch, as a real client of korsim --dap on a copy of
# the examples (dap_session.el): its breakpoint in board.asm is hit, and a register read there.
#
#   emacs_check.sh EMACS KORSIM EXAMPLES_DIR
set -euo pipefail
emacs=$1 korsim=$2 examples=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$examples"/*.asm "$examples"/korlin.programs "$work/"
mkdir "$work/home"
rc=0
DIR=$work OUT=$work/session.txt KORSIM=$korsim HOME=$work/home timeout 120 \
  "$emacs" --batch -l "$(dirname "$0")/dap_session.el" < /dev/null > "$work/emacs.log" 2>&1 || rc=$?
cat "$work/session.txt" 2>/dev/null || true
[ $rc = 0 ] || { echo "emacs ended with status $rc"; cat "$work/emacs.log"; exit 1; }
line=$(grep -n $'^OUTCH\t' "$work/board.asm" | cut -d: -f1)
grep -qx "stopped board.asm:$line OUTCH" "$work/session.txt" || { echo "no stop at board.asm:$line"; exit 1; }
# The first character of the program's title, in A.
grep -qx 'A=$4D' "$work/session.txt" || { echo "A is not \$4D at the stop"; exit 1; }
