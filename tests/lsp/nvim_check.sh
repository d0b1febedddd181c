#!/usr/bin/env bash
# Neovim, headless, as a real client of korlin-lsp on a copy of the examples (nvim_session.lua).
#
#   nvim_check.sh NVIM KORLIN_LSP EXAMPLES_DIR
set -euo pipefail
nvim=$1 lsp=$2 examples=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$examples"/*.asm "$examples"/korlin.programs "$work/"
mkdir "$work/home"
rc=0
DIR=$work OUT=$work/session.txt KORLIN_LSP=$lsp HOME=$work/home XDG_CONFIG_HOME=$work/home \
  XDG_DATA_HOME=$work/home XDG_STATE_HOME=$work/home timeout 60 \
  "$nvim" --headless -u NONE -i NONE -n -c "luafile $(dirname "$0")/nvim_session.lua" < /dev/null > "$work/nvim.log" 2>&1 || rc=$?
cat "$work/session.txt" 2>/dev/null || true
[ $rc = 0 ] || { echo "nvim ended with status $rc"; cat "$work/nvim.log"; exit 1; }
grep -q '^definition board.asm:16:1$' "$work/session.txt"
