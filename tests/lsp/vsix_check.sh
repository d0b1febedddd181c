#!/usr/bin/env bash
# The VS Code extension packaged as a .vsix with @vscode/vsce (its npm packages by npm ci from
# package-lock.json), and what the package holds: the extension, the grammar made by korlin-lsp
# --grammar, the language client with everything it needs, the licence, and none of the tools.
# Before that, the grammar colours the fields of every line of the files named, and of the corpus
# (KORLIN_CORPUS, else CORPUS_DIR, where it exists), as the page splits them (grammar_check.mjs).
#
#   vsix_check.sh NPM NODE KORLIN_LSP EXTENSION_DIR LICENSE VERSION CORPUS_DIR FILE...
set -euo pipefail
npm=$1 node=$2 lsp=$3 ext=$4 licence=$5 version=$6 corpus=${KORLIN_CORPUS:-$7}
shift 7
files=("$@")
if [ -d "$corpus" ]; then
  while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$corpus" -type f -print0)
fi
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The committed grammar is the one the server makes from the instruction table.
"$lsp" --grammar > "$work/grammar.json"
cmp "$work/grammar.json" "$ext/syntaxes/korlin.tmLanguage.json" ||
  { echo "editors/vscode/syntaxes/korlin.tmLanguage.json is not what korlin-lsp --grammar makes"; exit 1; }

mkdir "$work/ext"
(cd "$ext" && git ls-files -co --exclude-standard 2>/dev/null || ls -A) | grep -v '^node_modules' |
  while IFS= read -r f; do mkdir -p "$work/ext/$(dirname "$f")"; cp "$ext/$f" "$work/ext/$f"; done
cp "$licence" "$work/ext/LICENSE"
cd "$work/ext"
"$npm" ci --no-audit --no-fund > "$work/npm.log" 2>&1 || { cat "$work/npm.log"; exit 1; }
"$node" "$here/grammar_check.mjs" "$work/ext" "${files[@]}"
"$npm" exec --offline -- vsce package --allow-missing-repository -o "$work/korlin.vsix" < /dev/null > "$work/vsce.log" 2>&1 ||
  { cat "$work/vsce.log"; exit 1; }
echo "packaged: $(stat -c %s "$work/korlin.vsix") bytes"

mkdir "$work/unpacked"
cd "$work/unpacked"
unzip -q "$work/korlin.vsix"
for f in extension.vsixmanifest extension/package.json extension/extension.js extension/README.md \
         extension/LICENSE.txt extension/language-configuration.json extension/syntaxes/korlin.tmLanguage.json \
         extension/node_modules/vscode-languageclient/node.js; do
  [ -f "$f" ] || { echo "missing from the .vsix: $f"; exit 1; }
done
cmp extension/syntaxes/korlin.tmLanguage.json "$ext/syntaxes/korlin.tmLanguage.json"
if find extension/node_modules -maxdepth 2 -name vsce | grep -q .; then echo "the .vsix holds vsce"; exit 1; fi
grep -q "Version=\"$version.0\"" extension.vsixmanifest || { echo "the .vsix is not version $version.0"; exit 1; }
# The package's manifest: the language, its files and grammar, the server's setting; and the
# language client's own packages are in it.
"$node" -e '
  const p = require(process.argv[1] + "/extension/package.json");
  const lang = p.contributes.languages.find((l) => l.id === "korlin");
  const want = [".asm", ".a09", ".s09"];
  if (!lang || JSON.stringify(lang.extensions) !== JSON.stringify(want)) throw new Error("language and files: " + JSON.stringify(lang));
  if (p.contributes.grammars[0].scopeName !== "source.korlin") throw new Error("grammar");
  if (p.contributes.configuration.properties["korlin.server.path"].default !== "korlin-lsp") throw new Error("setting");
  // Everything the client needs, the editor module "vscode" aside, is in the package.
  const lc = process.argv[1] + "/extension/node_modules/vscode-languageclient";
  for (const dep of Object.keys(require(lc + "/package.json").dependencies))
    require.resolve(dep, { paths: [lc] });
' "$work/unpacked"
echo "the .vsix holds the extension, its grammar and its language client"
