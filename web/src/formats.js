// korlin's readers of its own formats, from the module (bridge.cpp): the page reads korlin's
// source lines, fields, listing and console lines by the routines korlin itself and its other
// readers use. Before the module has loaded a line has no parts (the editor colours it plain).
let mod = null;
let styleNames = [], fieldNames = [];

// The module's entry points these readers call; one that is missing stops the page's start.
const ENTRIES = ['_webbuffer', '_webresults', '_webcodelines', '_websymbols', '_weberrorlines', '_weberrortotal', '_weblabelkey',
  '_webreaderlines', '_weblineparts', '_webpartnames', '_weboperations'];

// Throws when module m has not every entry point that entries names: a page whose module is
// not its own does not start.
export function requireEntries(m, entries) {
  const missing = entries.filter((e) => typeof m[e] !== 'function');
  if (missing.length) throw new Error(`the module has no ${missing.join(', ')}`);
}

// Takes the readers from module m; throws when one of its entry points is missing.
export function setFormats(m) {
  requireEntries(m, ENTRIES);
  mod = m;
  [styleNames, fieldNames] = m.UTF8ToString(m._webpartnames()).split('\n').map((l) => l.split(' '));
}

// Copies bytes into the module's buffer; gives its address.
function hand(bytes) {
  const at = mod._webbuffer(bytes.length);
  mod.HEAPU8.set(bytes, at);
  return at;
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

// The labels of listing bytes as its symbol table shows them, in the table's order: each
// { value, name }.
export function symbols(bytes) {
  hand(bytes);
  const r = results(3 * mod._websymbols(bytes.length));
  const out = [];
  for (let k = 0; k < r.length; k += 3)
    out.push({ value: r[k], name: String.fromCharCode(...bytes.subarray(r[k + 1], r[k + 1] + r[k + 2])) });
  return out;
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

// The error total of a console text, N of its line "Total errors=N"; null when it has none (korlin
// stopped before its end) or before the module has loaded.
export function errorTotal(text) {
  if (!mod) return null;
  const bytes = encoder.encode(text);
  hand(bytes);
  const n = mod._weberrortotal(bytes.length);
  return n < 0 ? null : n;
}

// The key by which korlin's label table knows a name (a string of the listing's characters, one
// a byte): its first eight characters, upper case. null for a name no label can have (a character
// beyond one byte), or before the module has loaded.
let nameBytes = new Uint8Array(64);
export function labelKey(name) {
  if (!mod) return null;
  if (nameBytes.length < name.length) nameBytes = new Uint8Array(2 * name.length);
  for (let i = 0; i < name.length; ++i) {
    const c = name.charCodeAt(i);
    if (c > 0xff) return null;
    nameBytes[i] = c;
  }
  const at = hand(nameBytes.subarray(0, name.length));
  const n = mod._weblabelkey(name.length);
  return String.fromCharCode(...mod.HEAPU8.subarray(at, at + n));
}

// Where each line that korlin's reader makes of bytes (a file's contents) starts: byte offsets.
export function readerStarts(bytes) {
  hand(bytes);
  return results(mod._webreaderlines(bytes.length));
}

// The parts of one source line (a string, without its line end), in order, each { from, to,
// style, field } in the string's units: field is "label", "operation", "operand" or "comment";
// style is what the part is. korlin reads bytes: each unit is handed over as one byte, a unit
// beyond ASCII as a byte that is nothing to korlin's fields, so the parts keep the string's places.
let lineBytes = new Uint8Array(256);
export function lineParts(line) {
  if (!mod) return [];
  if (lineBytes.length < line.length) lineBytes = new Uint8Array(2 * line.length);
  for (let i = 0; i < line.length; ++i) {
    const c = line.charCodeAt(i);
    lineBytes[i] = c < 0x80 ? c : 0xff;
  }
  hand(lineBytes.subarray(0, line.length));
  const r = results(4 * mod._weblineparts(line.length));
  const out = [];
  for (let k = 0; k < r.length; k += 4) out.push({ from: r[k], to: r[k + 1], style: styleNames[r[k + 2]], field: fieldNames[r[k + 3]] });
  return out;
}

// Every operation of korlin's instruction table: { pseudo, kind } by its lower-case name, kind
// the form of its operand ("none", "operand", "registers", "string", "text").
export function operations() {
  const ops = new Map();
  for (const l of mod.UTF8ToString(mod._weboperations()).split('\n')) {
    const [name, kind, group] = l.split(' ');
    if (name) ops.set(name, { pseudo: group === 'pseudo', kind });
  }
  return ops;
}
