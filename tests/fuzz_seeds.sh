#!/usr/bin/env bash
# Builds the fuzz targets with clang (into BUILD) and runs each once over its committed seeds: every
# seed must keep every property the targets check. No fuzzing; fuzz/run.sh does that.
#
#   fuzz_seeds.sh BUILD
set -euo pipefail
here=$(cd "$(dirname "$0")/../fuzz" && pwd)
export FUZZ_BUILD=$1
"$here/run.sh" build
mapfile -t targets < "$FUZZ_BUILD/targets"
for t in "${targets[@]}"; do
  log=$FUZZ_BUILD/seeds-$t.log
  if ! FUZZ_NOBUILD=1 "$here/run.sh" "$t" 0 -runs=0 > "$log" 2>&1; then
    tail -40 "$log"; echo "fuzz target $t fails on its seeds"; exit 1
  fi
  echo "$t: $(ls "$here/corpus/$t" | wc -l) seeds pass"
done
