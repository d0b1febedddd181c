// korlin's readers of its own formats, from the module (bridge.cpp): the page reads korlin's
// listing and console lines by the routines korlin's other readers use.
let mod = null;

// The module's entry points these readers call; one that is missing stops the page's start.
const ENTRIES = ['_webbuffer', '_webresults', '_webcodelines', '_weberrorlines'];

// Takes the readers from module m; throws when one of its entry points is missing.
export function setFormats(m) {
  const missing = ENTRIES.filter((e) => typeof m[e] !== 'function');
  if (missing.length) throw new Error(`the module has no ${missing.join(', ')}`);
  mod = m;
}

// Copies bytes into the module's buffer.
function hand(bytes) {
  mod.HEAPU8.set(bytes, mod._webbuffer(bytes.length));
}
// The first n numbers the last reader left.
const results = (n) => new Uint32Array(mod.HEAPU8.buffer, mod._webresults(), n).slice();

// The code lines of listing bytes: { lines, table }, lines the pairs of korlin's line number and
// address of each entry with bytes whose operation is an instruction, table the number of the
// listing's lines before its symbol table.
export function codeLines(bytes) {
  hand(bytes);
  const n = mod._webcodelines(bytes.length);
  const r = results(2 * n + 1);
  return { lines: r.subarray(0, 2 * n), table: r[2 * n] };
}

const encoder = new TextEncoder();
// The error lines of a text or of its bytes (a console, a listing): a Map from each error line's
// index (from 0, lines ended by line feeds) to korlin's line number that it names. Empty before
// the module has loaded.
export function errorLines(text) {
  const found = new Map();
  if (!mod) return found;
  const bytes = typeof text === 'string' ? encoder.encode(text) : text;
  hand(bytes);
  const r = results(2 * mod._weberrorlines(bytes.length));
  for (let k = 0; k < r.length; k += 2) found.set(r[k], r[k + 1]);
  return found;
}
