#!/usr/bin/env bash
# Every expected object file of the golden cases is read by an independent S-record reader; an
# empty one (a run that stopped in pass 1) is passed over. A golden case passes only when its run
# writes exactly its expected files, so this covers every object file the cases produce.
#
#   srec_check.sh SREC_INFO GOLDEN_DIR
set -u
srec_info=$1 golden=$2
fail=0 n=0
while IFS= read -r -d '' f; do
  [ -s "$f" ] || continue
  n=$((n + 1))
  if ! out=$("$srec_info" "$f" 2>&1); then
    echo "${f#"$golden"/}: srec_info rejects it:"; echo "$out"; fail=1
  fi
done < <(find "$golden" -path '*/out/*' -name '*.s19' -print0 | LC_ALL=C sort -z)
[ "$n" -gt 0 ] || { echo "no object files found under $golden"; exit 1; }
echo "$n object files read by srec_info"
exit $fail
