#!/usr/bin/env bash
# The server's line rules against the page's, on the fixtures, the examples, the fuzz seeds and the
# corpus of real programs (KORLIN_CORPUS, else the folder given, where it exists).
#
#   rules_check.sh NODE RULES_TOOL CORPUS_DIR FILE...
set -euo pipefail
node=$1 tool=$2 corpus=${KORLIN_CORPUS:-$3}
shift 3
files=("$@")
if [ -d "$corpus" ]; then
  while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$corpus" -type f -print0)
fi
exec "$node" "$(dirname "$0")/rules_check.mjs" "$tool" "${files[@]}"
