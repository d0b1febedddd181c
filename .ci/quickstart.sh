#!/usr/bin/env bash
# What a new user does first: clone HEAD into a folder with nothing beside it and run there the two
# Quick start commands, read from README.md itself, with the tools that a new machine lacks hidden
# (a private mount namespace where an overlay on /usr/bin removes them). Both must succeed, and the
# checks that need a hidden tool or the corpus must be reported skipped.
#
#   .ci/quickstart.sh HIDDEN_LIST
#
# HIDDEN_LIST names the programs of /usr/bin to hide, one per line, and folders to hide (a line
# that starts with "/"), which are covered by an empty one. Needs root (unshare, mount).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
list=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q "$repo" "$work/fresh/korlin"

# The Quick start commands of the clone's README.md: the indented command lines of that section,
# build-and-run first.
awk '/^## /{ on = ($0 == "## Quick start") } on && /^    [a-z]/ { sub(/^    /, ""); print }' \
  "$work/fresh/korlin/README.md" > "$work/cmds"
mapfile -t cmds < "$work/cmds"
if [ ${#cmds[@]} != 2 ] || [[ ${cmds[0]} != *run-example* ]] || [[ ${cmds[1]} != *ctest* ]]; then
  echo "README.md: expected two Quick start commands (run-example, then ctest), found:"
  printf '  %s\n' "${cmds[@]}"
  exit 1
fi

# Hide every listed program, and every link in /usr/bin that leads to one.
hide=() dirs=()
while IFS= read -r name; do
  case $name in
    /*) [ -d "$name" ] && dirs+=("$name") ;;
    *) [ -n "$name" ] && [ -e "/usr/bin/$name" -o -L "/usr/bin/$name" ] && hide+=("$name") ;;
  esac
done < "$list"
for f in /usr/bin/*; do
  [ -L "$f" ] || continue
  t=$(basename "$(readlink -f "$f")")
  for h in "${hide[@]+"${hide[@]}"}"; do [ "$t" = "$h" ] && { hide+=("$(basename "$f")"); break; }; done
done
printf '%s\n' "${hide[@]+"${hide[@]}"}" | sort -u > "$work/hide"
printf '%s\n' "${dirs[@]+"${dirs[@]}"}" > "$work/dirs"
echo "quick start on a fresh clone, hiding $(wc -l < "$work/hide") programs: $(tr '\n' ' ' < "$work/hide")"
[ ${#dirs[@]} = 0 ] || echo "and the folders: ${dirs[*]}"

unshare -m --propagation private bash -s "$work" <<'INNER'
set -euo pipefail
work=$1
mkdir -p "$work/ovl"
mount -t tmpfs tmpfs "$work/ovl"
mkdir "$work/ovl/up" "$work/ovl/wk"
while IFS= read -r name; do mknod "$work/ovl/up/$name" c 0 0; done < "$work/hide"
# An overlay whose upper layer holds a whiteout (a 0/0 character device) for each program.
mount -t overlay overlay -o "lowerdir=/usr/bin,upperdir=$work/ovl/up,workdir=$work/ovl/wk" /usr/bin
while IFS= read -r name; do
  if command -v "$name" > /dev/null; then echo "still visible: $name"; exit 1; fi
done < "$work/hide"
while IFS= read -r d; do
  [ -n "$d" ] || continue
  mount -t tmpfs -o ro tmpfs "$d"
  [ -z "$(ls -A "$d")" ] || { echo "still visible: $d"; exit 1; }
done < "$work/dirs"
cd "$work/fresh/korlin"
mapfile -t cmds < "$work/cmds"
for i in 0 1; do
  echo "\$ ${cmds[$i]}"
  if ! env -u KORLIN_CORPUS bash -c "${cmds[$i]}" > "$work/out$i" 2>&1; then
    tail -n 60 "$work/out$i"; echo "quick start command failed: ${cmds[$i]}"; exit 1
  fi
  # The run-example command's last lines (the run of the example); the test command's ctest summary line.
  if [ $i = 0 ]; then tail -n 3 "$work/out$i"; else grep -aE '^[0-9]+% tests passed' "$work/out$i"; fi
done
grep -q '^Total errors=0' "$work/out0" || { echo "run-example printed no clean listing"; exit 1; }
grep -q '^Hello, 6809!' "$work/out0" && grep -q '^stopped: swi at ' "$work/out0" ||
  { echo "run-example did not run the example in korsim"; exit 1; }
# What could not run is said, not passed over: the corpus and the srec_info checks are skipped.
checks=('programs/corpus\.' 'golden\.srec_info' ': wine ')
# Without nlohmann-json the language server and korsim's debug adapter are not built, and their
# tests say so.
grep -q nlohmann "$work/dirs" && checks+=('lsp\.unit' 'lsp\.nvim' 'lsp\.emacs' 'vscode\.vsix' 'dap\.protocol' 'dap\.emacs')
for t in "${checks[@]}"; do
  grep -Eq "$t.*Skipped" "$work/out1" || { echo "not reported skipped: $t"; exit 1; }
done
echo "quick start: both commands succeed on a fresh clone; $(grep -c "(Skipped)$" "$work/out1") checks reported skipped"
INNER
