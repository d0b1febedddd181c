#!/usr/bin/env bash
# A real editor, headless, as a client of korlin-lsp on a copy of the examples, set up as README.md
# shows (that block as the user's own init file) and finding the server on the search path as the
# set-up names it: Neovim (nvim_session.lua) or Emacs with eglot, in batch (emacs_session.el). The
# session writes what it saw, one item a line, and ends with status 0 when every check holds.
#
#   editor_check.sh nvim|emacs EDITOR KORLIN_LSP EXAMPLES_DIR README
set -euo pipefail
kind=$1 editor=$2 lsp=$3 examples=$4 readme=$5
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/sub" "$work/home/nvim" "$work/bin"
cp "$examples"/*.asm "$examples"/korlin.programs "$work/src/"
ln -s "$lsp" "$work/bin/korlin-lsp"
# A .a09 source of its own, with an unknown opcode: Neovim's in a folder below korlin.programs,
# Emacs's beside it (eglot's project is the folder).
lone='\tldaa\t#1\n'
run=(env PATH="$work/bin:$PATH" DIR="$work/src" OUT="$work/session.txt" HOME="$work/home" timeout 60)
case $kind in
  nvim)
    printf "$lone" > "$work/src/sub/lone.a09"
    "$here/readme_block.sh" "$readme" '**Neovim**' > "$work/home/nvim/init.lua"
    run+=(env XDG_CONFIG_HOME="$work/home" XDG_DATA_HOME="$work/home" XDG_STATE_HOME="$work/home"
          "$editor" --headless -i NONE -n -c "luafile $here/nvim_session.lua")
    want='^definition board.asm:16:1$' ;;
  emacs)
    printf "$lone" > "$work/src/lone.a09"
    # Saved with an error in line 26 of board.asm: "\tbitb\t#TDRE" names TDRX instead.
    sed -i '26s/#TDRE/#TDRX/' "$work/src/board.asm"
    grep -q $'^\tbitb\t#TDRX' "$work/src/board.asm"
    "$here/readme_block.sh" "$readme" '**Emacs**' > "$work/init.el"
    run+=("$editor" --batch -l "$work/init.el" -l "$here/emacs_session.el")
    want='^definition board.asm:16$' ;;
  *) echo "editor_check.sh: no editor $kind"; exit 2 ;;
esac
rc=0
"${run[@]}" < /dev/null > "$work/editor.log" 2>&1 || rc=$?
cat "$work/session.txt" 2>/dev/null || true
[ $rc = 0 ] || { echo "$kind ended with status $rc"; cat "$work/editor.log"; exit 1; }
grep -q "$want" "$work/session.txt"
