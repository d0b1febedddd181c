// The server's line rules held against the page's: for every file named, where korlin's reader
// starts each line (web/src/lines.js) and how each line splits into parts (web/src/fields.js),
// compared with what rules_tool prints. Files that are not valid UTF-8 are passed over, as the
// page's editor could not hold them byte for byte.
//
//   node rules_check.mjs RULES_TOOL FILE...
import { execFileSync } from 'node:child_process';
import { readerLines } from '../../web/src/lines.js';
import { lineParts } from '../../web/src/fields.js';
import { textFiles } from './textfiles.mjs';

const FIELDS = ['label', 'operation', 'operand', 'comment'];
const [tool, ...files] = process.argv.slice(2);
let compared = 0, failed = 0;
for (const { file, text } of textFiles(files)) {
  const got = JSON.parse(execFileSync(tool, [file], { maxBuffer: 1 << 28 }).toString());
  const want = {
    reader: readerLines(new TextEncoder().encode(text)).map((r) => [r.line, r.col]),
    parts: text.split(/\r?\n/).map((l) =>
      lineParts(l).filter((p) => p.to > p.from).map((p) => [p.from, p.to, p.style, FIELDS.indexOf(p.field)])),
  };
  ++compared;
  const a = JSON.stringify(got.reader), b = JSON.stringify(want.reader);
  if (a !== b) {
    ++failed;
    console.log(`${file}: reader lines differ\n  server: ${a.slice(0, 400)}\n  page:   ${b.slice(0, 400)}`);
    continue;
  }
  for (let i = 0; i < want.parts.length; ++i) {
    const x = JSON.stringify(got.parts[i]), y = JSON.stringify(want.parts[i]);
    if (x !== y) {
      ++failed;
      console.log(`${file}:${i + 1}: parts differ\n  line:   ${JSON.stringify(text.split('\n')[i])}\n  server: ${x}\n  page:   ${y}`);
      break;
    }
  }
}
console.log(`${compared} files compared, ${failed} differ`);
if (compared === 0 || failed > 0) process.exit(1);
