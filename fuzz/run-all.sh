#!/usr/bin/env bash
# Runs every fuzz target for SECONDS seconds, side by side; fails when any target finds a fault.
#
#   fuzz/run-all.sh SECONDS
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:?usage: fuzz/run-all.sh SECONDS}
build=${FUZZ_BUILD:-/tmp/korlin-fuzz}
mkdir -p "$build"
# Build once before the runs start side by side.
"$here/run.sh" build || exit 1
mapfile -t targets < "$build/targets"
grep -qx lsp "$build/targets" || echo "fuzz lsp and dap: not built (no nlohmann-json)"
pids=()
for t in "${targets[@]}"; do
  FUZZ_NOBUILD=1 "$here/run.sh" "$t" "$seconds" > "$build/$t.log" 2>&1 &
  pids+=($!)
done
fail=0
i=0
# fail counts the targets that found a fault.
for t in "${targets[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz $t: $(grep -E '^stat::number_of_executed_units' "$build/$t.log" | awk '{print $2}') runs, no finding"
  else
    echo "fuzz $t: FAILED"; tail -60 "$build/$t.log"; fail=$((fail + 1))
  fi
  i=$((i + 1))
done
echo "fuzz: $((${#targets[@]} - fail)) passed, $fail failed"
exit $((fail > 0))
