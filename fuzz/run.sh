#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs one of them.
#
#   fuzz/run.sh TARGET SECONDS [libFuzzer options...]
#
# TARGET is korlin (a whole program in up to three files), line (one line in a prepared
# context), dravel (an S-record file), korsim (a memory image run from a start address), lsp
# (the byte stream a client sends the language server, where it is built) or dap (the byte stream
# a client sends korsim's debug adapter, built with it). The run starts from
# the committed seeds in fuzz/corpus/TARGET and keeps what it finds in $FUZZ_BUILD/corpus-TARGET, never in the seeds; a
# crash or broken property is written to $FUZZ_BUILD/artifacts-TARGET/ and makes the exit status
# non-zero. "fuzz/run.sh build" only builds, and lists the targets built in $FUZZ_BUILD/targets,
# one a line, for the scripts that run them all. Environment: FUZZ_BUILD (build directory, default
# /tmp/korlin-fuzz), FUZZ_JOBS (parallel fuzzing processes, default 1), FUZZ_NOBUILD=1 (run what
# is built).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
usage="usage: fuzz/run.sh TARGET SECONDS [libFuzzer options...] | fuzz/run.sh build"
target=${1:?$usage}
build=${FUZZ_BUILD:-/tmp/korlin-fuzz}
jobs=${FUZZ_JOBS:-1}

if [ "$target" = build ] || [ "${FUZZ_NOBUILD:-0}" != 1 ]; then
  mkdir -p "$build"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    # Ninja where it is installed: it compiles every library's files at once, where make waits for
    # each library before starting the next (the instrumented server takes a minute on its own).
    generator=()
    if [ -z "${CMAKE_GENERATOR:-}" ] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
    cmake -S "$top" -B "$build" "${generator[@]+"${generator[@]}"}" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKORLIN_FUZZ=ON -DKORLIN_TESTS=OFF > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
  fi
  targets=(fuzz_korlin fuzz_line fuzz_dravel fuzz_korsim)
  # The server's and the debug adapter's targets exist where nlohmann-json was found.
  help=$(cmake --build "$build" --target help 2>/dev/null || true)
  if grep -q 'fuzz_lsp' <<< "$help"; then targets+=(fuzz_lsp fuzz_dap); fi
  cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" > "$build/build.log" 2>&1 ||
    { cat "$build/build.log"; exit 1; }
  printf '%s\n' "${targets[@]#fuzz_}" > "$build/targets"
  [ "$target" = build ] && exit 0
fi

seconds=${2:?$usage}
shift 2
case $target in
  korlin) maxlen=8192; dict=korlin ;;
  line) maxlen=400; dict=korlin ;;
  dravel) maxlen=4096; dict=dravel ;;
  korsim) maxlen=4096; dict= ;;
  lsp) maxlen=16384; dict=lsp ;;
  dap) maxlen=16384; dict=dap ;;
  *) echo "unknown target '$target': korlin, line, dravel, korsim, lsp or dap" >&2; exit 2 ;;
esac

corpus=$build/corpus-$target
artifacts=$build/artifacts-$target
mkdir -p "$corpus" "$artifacts"
opts=(-max_total_time="$seconds" -max_len="$maxlen" -timeout=10 -rss_limit_mb=2048
      -artifact_prefix="$artifacts/" -print_final_stats=1)
if [ -n "$dict" ]; then opts+=(-dict="$here/$dict.dict"); fi
if [ "$jobs" -gt 1 ]; then opts+=(-fork="$jobs" -ignore_crashes=0); fi
exec "$build/fuzz/fuzz_$target" "${opts[@]}" "$@" "$corpus" "$here/corpus/$target"
