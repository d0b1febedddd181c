// The extension's TextMate grammar against korlin's split of lines into fields: every line of the
// files named is tokenized by vscode-textmate (as VS Code does), and each character that korlin
// puts into a field (label, operation, operand, comment; as the tool KORLIN_RULES_TOOL prints
// them) must carry that field's scope.
//
//   KORLIN_RULES_TOOL=... node grammar_check.mjs EXTENSION_DIR FILE...    (EXTENSION_DIR with its node_modules)
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { textFiles } from './textfiles.mjs';

// The parts of each editor line of file, [from, to, style, field] in UTF-16 columns.
const partsOf = (file) =>
  JSON.parse(execFileSync(process.env.KORLIN_RULES_TOOL, [file], { maxBuffer: 1 << 28 }).toString()).parts;

const [extdir, ...files] = process.argv.slice(2);
const ext = resolve(extdir);
const require = createRequire(ext + '/package.json');
const tm = require('vscode-textmate');
const onig = require('vscode-oniguruma');
await onig.loadWASM(readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm')).buffer);
const registry = new tm.Registry({
  onigLib: Promise.resolve({ createOnigScanner: (p) => new onig.OnigScanner(p), createOnigString: (s) => new onig.OnigString(s) }),
  loadGrammar: async () => tm.parseRawGrammar(readFileSync(ext + '/syntaxes/korlin.tmLanguage.json', 'utf8'), 'korlin.json'),
});
const grammar = await registry.loadGrammar('source.korlin');

// The field a character's scopes give it.
function field(scopes) {
  const s = scopes.join(' ');
  if (/\bcomment\.line\b/.test(s)) return 'comment';
  if (/\bentity\.name\.label\b/.test(s)) return 'label';
  if (/\bkeyword\.(other|control)\b|\binvalid\.illegal\b/.test(s)) return 'operation';
  if (/\bmeta\.operand\b|\bstring\./.test(s)) return 'operand';
  return 'none';
}

let lines = 0, failed = 0;
for (const { file, text } of textFiles(files)) {
  const parts = partsOf(file);
  text.split(/\r?\n/).forEach((line, i) => {
    ++lines;
    const want = new Array(line.length).fill(null);
    for (const [from, to, style, f] of parts[i])
      if (style !== 'ignored') for (let k = from; k < to && k < line.length; ++k) want[k] = f;
    const got = new Array(line.length).fill('none');
    for (const t of grammar.tokenizeLine(line, tm.INITIAL).tokens)
      for (let k = t.startIndex; k < t.endIndex && k < line.length; ++k) got[k] = field(t.scopes);
    const k = want.findIndex((w, j) => w !== null && w !== got[j]);
    if (k >= 0 && failed++ < 20)
      console.log(`${file}:${i + 1}:${k + 1}: the grammar gives ${got[k]}, korlin ${want[k]}\n  ${JSON.stringify(line)}`);
  });
}
console.log(`${lines} lines compared, ${failed} differ`);
if (lines === 0 || failed > 0) process.exit(1);
