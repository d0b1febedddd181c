#!/usr/bin/env bash
# The VS Code extension's packages (@vscode/vsce, its npm packages by npm ci from package-lock.json)
# and what each holds.
#
#   vsix_check.sh NPM NODE CMAKE KORLIN_LSP KORSIM KORLIN SOURCE_DIR VERSION CORPUS_DIR FILE...
#   vsix_check.sh platform NPM CMAKE SOURCE_DIR VERSION TARGET PROGRAM...
#
# The first form: the grammar made by korlin-lsp --grammar is the committed one, and colours the
# fields of every line of the files named and of the corpus (KORLIN_CORPUS, else CORPUS_DIR, where
# it exists) as korlin splits them (grammar_check.mjs); the package made as README.md says
# (in editors/vscode, with the licence, no dot file, none of the tools); the package for linux-x64
# made as the package target makes it (cmake/Vsix.cmake), with the server KORLIN_LSP and the debug
# adapter KORSIM inside; and that package's extension at work in node with its own language client
# and VS Code's debug adapter test client (vscode_check.js; the client's npm packages by npm ci from
# tests/dap/package-lock.json). The second form makes the package for TARGET with the PROGRAMs
# inside and checks what it holds.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# unpacked VSIX DIR: the package's files into DIR.
unpacked() { mkdir -p "$2" && (cd "$2" && unzip -q "$1"); }

# common DIR VERSION SOURCE_DIR: what every package holds, unpacked in DIR: the extension, its
# licence and grammar, the language client, the version; no dot file and no packaging tool.
common() {
  local d=$1 version=$2 src=$3
  for f in extension.vsixmanifest extension/package.json extension/extension.js extension/README.md \
           extension/LICENSE.txt extension/language-configuration.json extension/syntaxes/korlin.tmLanguage.json \
           extension/node_modules/vscode-languageclient/node.js; do
    [ -f "$d/$f" ] || { echo "missing from the .vsix: $f"; exit 1; }
  done
  cmp "$d/extension/LICENSE.txt" "$src/LICENSE" || { echo "the .vsix's LICENSE.txt is not the licence"; exit 1; }
  cmp "$d/extension/syntaxes/korlin.tmLanguage.json" "$src/editors/vscode/syntaxes/korlin.tmLanguage.json"
  if find "$d/extension" -maxdepth 1 -name '.*' | grep .; then echo "the .vsix holds dot files"; exit 1; fi
  if find "$d/extension/node_modules" -maxdepth 2 -name vsce | grep -q .; then echo "the .vsix holds vsce"; exit 1; fi
  grep -q "Version=\"$version.0\"" "$d/extension.vsixmanifest" || { echo "the .vsix is not version $version.0"; exit 1; }
}

# platform NPM CMAKE SOURCE_DIR VERSION TARGET OUT PROGRAM...: makes the package OUT for TARGET as
# the package target does and checks that it holds each PROGRAM, runnable, in bin/, and nothing
# else there, and is marked for TARGET.
platform() {
  local npm=$1 cmake=$2 src=$3 version=$4 target=$5 out=$6
  shift 6
  local programs=("$@") list
  list=$(IFS=';'; echo "${programs[*]}")
  "$cmake" -DNPM="$npm" -DSOURCE="$src" -DPROGRAMS="$list" -DTARGET="$target" -DOUT="$out" \
    -DWORK="$work/vsix-$target" -P "$src/cmake/Vsix.cmake"
  unpacked "$out" "$work/$target"
  common "$work/$target" "$version" "$src"
  local names=() name program
  for program in "${programs[@]}"; do
    name=$(basename "$program")
    names+=("$name")
    cmp "$work/$target/extension/bin/$name" "$program" || { echo "the $target .vsix does not hold $program"; exit 1; }
    # The mode is kept in the package, so that the installed program can be run.
    unzip -Z "$out" "extension/bin/$name" | grep -q '^-rwx' || { echo "bin/$name is not executable in the package"; exit 1; }
  done
  # Those programs alone, and of its own platform only: .exe files in the Windows one, none in the
  # others.
  [ "$(ls "$work/$target/extension/bin" | sort)" = "$(printf '%s\n' "${names[@]}" | sort)" ] ||
    { echo "the $target .vsix's bin/ holds $(ls "$work/$target/extension/bin" | tr '\n' ' '), not ${names[*]}"; exit 1; }
  local other='\.exe$'
  [[ $target = win32-* ]] && other='^[^.]*$'
  if ls "$work/$target/extension/bin" | grep -E "$other"; then echo "the $target .vsix holds a program of another platform"; exit 1; fi
  grep -q "TargetPlatform=\"$target\"" "$work/$target/extension.vsixmanifest" || { echo "the .vsix is not for $target"; exit 1; }
  echo "the $target .vsix: $(stat -c %s "$out") bytes, with ${names[*]} in bin/"
}

if [ "$1" = platform ]; then
  shift
  platform "$1" "$2" "$3" "$4" "$5" "$work/korlin-$5.vsix" "${@:6}"
  exit 0
fi

npm=$1 node=$2 cmake=$3 lsp=$4 korsim=$5 korlin=$6 src=$7 version=$8 corpus=${KORLIN_CORPUS:-$9}
shift 9
files=("$@")
if [ -d "$corpus" ]; then
  while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$corpus" -type f -print0)
fi
ext=$src/editors/vscode

# The committed grammar is the one the server makes from the instruction table.
"$lsp" --grammar > "$work/grammar.json"
cmp "$work/grammar.json" "$ext/syntaxes/korlin.tmLanguage.json" ||
  { echo "editors/vscode/syntaxes/korlin.tmLanguage.json is not what korlin-lsp --grammar makes"; exit 1; }

# The package made as README.md says, in a copy of the folder with the licence where the tree has
# it (two folders up): the files git knows of, or outside git all but those .gitignore names.
readme='    npm ci && npx vsce package'
grep -qxF "$readme" "$src/README.md" || { echo "README.md no longer says:$readme"; exit 1; }
copy=$work/readme/editors/vscode
mkdir -p "$copy"
cp "$src/LICENSE" "$work/readme/LICENSE"
(cd "$ext" && { git ls-files -co --exclude-standard 2>/dev/null ||
  find . -type f ! -path './node_modules/*' ! -path './bin/*' ! -name '*.vsix' ! -name LICENSE | sed 's#^\./##'; }) |
  grep -v '^node_modules' |
  while IFS= read -r f; do mkdir -p "$copy/$(dirname "$f")"; cp "$ext/$f" "$copy/$f"; done
cd "$copy"
"$npm" ci --no-audit --no-fund --prefer-offline > "$work/npm.log" 2>&1 || { cat "$work/npm.log"; exit 1; }
"$node" "$here/grammar_check.mjs" "$copy" "${files[@]}"
PATH=$(dirname "$npm"):$PATH npx vsce package < /dev/null > "$work/vsce.log" 2>&1 || { cat "$work/vsce.log"; exit 1; }
# No warning of a missing licence or repository, so no question either (vsce's advice to bundle
# the extension's scripts aside).
if grep -iE 'warning.*(licen[cs]e|repository)' "$work/vsce.log"; then echo "vsce warns on the package made as README.md says"; exit 1; fi
readmevsix=$(ls "$copy"/*.vsix)
unpacked "$readmevsix" "$work/plain"
common "$work/plain" "$version" "$src"
[ ! -e "$work/plain/extension/bin" ] || { echo "the .vsix for every platform holds a server"; exit 1; }
echo "the .vsix made as README.md says: $(stat -c %s "$readmevsix") bytes, with its licence, no warning"

# The package's manifest: the language, its files and grammar, the server's setting (empty: the
# bundled server), the debugger, Toggle Line Comment on its usual key; and the language client's
# own packages.
"$node" -e '
  const p = require(process.argv[1] + "/extension/package.json");
  const lang = p.contributes.languages.find((l) => l.id === "korlin");
  const want = [".asm", ".a09", ".s09"];
  if (!lang || JSON.stringify(lang.extensions) !== JSON.stringify(want)) throw new Error("language and files: " + JSON.stringify(lang));
  if (p.contributes.grammars[0].scopeName !== "source.korlin") throw new Error("grammar");
  if (p.contributes.configuration.properties["korlin.server.path"].default !== "") throw new Error("setting");
  // The debugger: its type for korlin files, breakpoints in them, the setting of its adapter, the
  // hints off by default.
  const dbg = p.contributes.debuggers.find((d) => d.type === "korsim");
  if (!dbg || !dbg.languages.includes("korlin") || dbg.configurationSnippets.length < 2) throw new Error("debugger: " + JSON.stringify(dbg));
  if (!p.contributes.breakpoints.some((b) => b.language === "korlin")) throw new Error("breakpoints");
  const props = p.contributes.configuration.properties;
  if (props["korlin.debugger.path"].default !== "" || props["korlin.addressHints"].default !== false) throw new Error("settings");
  const key = p.contributes.keybindings.find((k) => k.command === "korlin.toggleLineComment");
  if (!key || key.key !== "ctrl+/" || !key.when.includes("editorLangId == korlin")) throw new Error("keybinding: " + JSON.stringify(key));
  // Everything the client needs, the editor module "vscode" aside, is in the package.
  const lc = process.argv[1] + "/extension/node_modules/vscode-languageclient";
  for (const dep of Object.keys(require(lc + "/package.json").dependencies))
    require.resolve(dep, { paths: [lc] });
' "$work/plain"

# The package for this platform, and its extension at work, with VS Code's debug adapter client.
platform "$npm" "$cmake" "$src" "$version" linux-x64 "$work/korlin-linux-x64.vsix" "$lsp" "$korsim"
mkdir "$work/dap"
cp "$src/tests/dap/package.json" "$src/tests/dap/package-lock.json" "$work/dap/"
(cd "$work/dap" && "$npm" ci --no-audit --no-fund --prefer-offline > npm.log 2>&1) || { cat "$work/dap/npm.log"; exit 1; }
NODE_PATH=$work/dap/node_modules "$node" "$here/vscode_check.js" "$work/linux-x64/extension" "$lsp" "$korlin" "$work/run"
