#!/usr/bin/env bash
# Runs one golden case against a built program.
#
#   run_case.sh PROGRAM CASEDIR [crlf]
#
# A case directory holds:
#   args     the command-line arguments, one per line (absent or empty: none)
#   in/      files copied into an empty work directory before the run (may be absent)
#   out/     every file the work directory must hold after the run besides the untouched
#            inputs, compared byte for byte
#   stdin    what the run reads on standard input (absent: nothing, /dev/null)
#   stdout   the expected console text, byte for byte
#   stderr   the expected text on standard error, byte for byte (absent: not compared)
#   status   the expected exit status
# The expected .s19 files are read by an independent S-record reader in their own test
# (srec_check.sh). With crlf, PROGRAM is a Windows program: every console line must end with
# CR LF, and the text is compared without the CRs. With KORLIN_UPDATE=1 the expected files are
# rewritten from the run instead of compared; review the diff before committing it.
set -u
prog=$1
case=$2
console=${3:-}
name=$(basename "$case")

work=$(mktemp -d)
cap=$(mktemp -d)
trap 'rm -rf "$work" "$cap"' EXIT

if [ -d "$case/in" ]; then cp -R "$case/in/." "$work/"; fi
(cd "$work" && find . -type f | LC_ALL=C sort) > "$cap/before"
while IFS= read -r f; do cksum "$work/$f"; done < "$cap/before" | sed "s#$work/##" > "$cap/before.sum"

args=()
if [ -f "$case/args" ]; then
  while IFS= read -r line || [ -n "$line" ]; do args+=("$line"); done < "$case/args"
fi

input=/dev/null
if [ -f "$case/stdin" ]; then input=$(cd "$case" && pwd)/stdin; fi
(cd "$work" && "$prog" "${args[@]+"${args[@]}"}" < "$input" > "$cap/stdout" 2> "$cap/stderr")
status=$?
if [ "$console" = crlf ]; then
  for f in stdout stderr; do
    "$(dirname "$0")/crlf_to_lf.sh" "$cap/$f" "$cap/$f.lf" ||
      { echo "$name: not the console text of a Windows program ($f)"; exit 1; }
    mv "$cap/$f.lf" "$cap/$f"
  done
fi

# Files the run produced or changed.
(cd "$work" && find . -type f | LC_ALL=C sort) > "$cap/after"
produced=()
while IFS= read -r f; do
  sum=$(cksum "$work/$f" | sed "s#$work/##")
  if ! grep -qxF "$sum" "$cap/before.sum"; then produced+=("${f#./}"); fi
done < "$cap/after"

if [ "${KORLIN_UPDATE:-0}" = 1 ]; then
  rm -rf "$case/out"; mkdir -p "$case/out"
  for f in "${produced[@]+"${produced[@]}"}"; do
    mkdir -p "$case/out/$(dirname -- "$f")"; cp -- "$work/$f" "$case/out/$f"
  done
  cp "$cap/stdout" "$case/stdout"
  if [ -f "$case/stderr" ] || [ -s "$cap/stderr" ]; then cp "$cap/stderr" "$case/stderr"; fi
  echo "$status" > "$case/status"
  echo "updated $name"
  exit 0
fi

fail=0
want_status=$(cat "$case/status")
if [ "$status" != "$want_status" ]; then
  echo "$name: exit status $status, expected $want_status"; fail=1
fi
if ! cmp -s "$cap/stdout" "$case/stdout"; then
  echo "$name: console text differs:"; diff "$case/stdout" "$cap/stdout" | head -40; fail=1
fi
if [ -f "$case/stderr" ] && ! cmp -s "$cap/stderr" "$case/stderr"; then
  echo "$name: standard error differs:"; diff "$case/stderr" "$cap/stderr" | head -40; fail=1
fi
for f in "${produced[@]+"${produced[@]}"}"; do
  if [ ! -f "$case/out/$f" ]; then echo "$name: unexpected output file $f"; fail=1; fi
done
if [ -d "$case/out" ]; then
  while IFS= read -r f; do
    f=${f#./}
    if [ ! -f "$work/$f" ]; then echo "$name: missing output file $f"; fail=1; continue; fi
    if ! cmp -s "$work/$f" "$case/out/$f"; then
      echo "$name: $f differs:"
      if [ "${f##*.}" = bin ]; then cmp -l "$case/out/$f" "$work/$f" | head -20
      else diff "$case/out/$f" "$work/$f" | cat -A | head -40; fi
      fail=1
    fi
  done < <(cd "$case/out" && find . -type f | LC_ALL=C sort)
fi
exit $fail
