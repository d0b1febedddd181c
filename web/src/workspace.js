// The work kept in the browser: the source files in command-line order (each as its bytes, the
// encoding it is shown in and its breakpoints), the open one, and the example it started from. It is kept in
// IndexedDB, which holds files of many megabytes where localStorage holds a few; work that an
// earlier page kept in localStorage is taken from there once.

const DB = 'korlin';
const STORE = 'work';
const KEY = 'work';
const VERSION = 2;
const OLDKEY = 'korlin.work'; // localStorage, the texts of version 1
const ENCODINGS = ['utf-8', 'latin1', 'cp437'];

let db = null;

// The database, opened once; rejects when the browser keeps none.
function open() {
  db ??= new Promise((resolve, reject) => {
    const r = indexedDB.open(DB, 1);
    r.onupgradeneeded = () => r.result.createObjectStore(STORE);
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
    r.onblocked = () => reject(new Error('blocked'));
  });
  return db;
}

// Runs one request of a transaction on the store (mode 'readonly' or 'readwrite'); resolves to
// its result once the transaction has completed.
async function request(mode, make) {
  const t = (await open()).transaction(STORE, mode);
  const r = make(t.objectStore(STORE));
  return new Promise((resolve, reject) => {
    t.oncomplete = () => resolve(r.result);
    t.onerror = t.onabort = () => reject(t.error || r.error);
  });
}

// The work kept by version 1 of the page in localStorage, as version 2's, or null.
function oldWork() {
  try {
    const w = JSON.parse(localStorage.getItem(OLDKEY));
    if (!w || w.version !== 1 || !Array.isArray(w.files)) return null;
    const enc = new TextEncoder();
    return { ...w, version: VERSION, files: w.files.map((f) => ({ name: f.name, bytes: enc.encode(f.text), enc: 'utf-8' })) };
  } catch {
    return null;
  }
}

// The saved work, { files: [{ name, bytes, enc, breaks }], active, example }, or null when there
// is none (or it cannot be read). breaks, the line numbers of a file's breakpoints, is empty in
// work kept before the page had them.
export async function loadWork() {
  let w = null;
  try {
    w = await request('readonly', (s) => s.get(KEY));
  } catch {
    // nothing kept
  }
  w ||= oldWork();
  if (!w || w.version !== VERSION || !Array.isArray(w.files) || w.files.length === 0) return null;
  const good = (f) => typeof f.name === 'string' && f.bytes instanceof Uint8Array && ENCODINGS.includes(f.enc);
  if (!w.files.every((f) => good(f) && !nameProblem(f.name, []))) return null;
  const active = Number.isInteger(w.active) && w.active >= 0 && w.active < w.files.length ? w.active : 0;
  const lines = (b) => (Array.isArray(b) ? b.filter((n) => Number.isInteger(n) && n > 0) : []);
  const files = w.files.map((f) => ({ name: f.name, bytes: f.bytes, enc: f.enc, breaks: lines(f.breaks) }));
  return { files, active, example: String(w.example || '') };
}

// Saves the work; resolves to false when the browser refuses (storage full or turned off).
export async function saveWork(files, active, example) {
  try {
    await request('readwrite', (s) => s.put({ version: VERSION, files, active, example }, KEY));
    localStorage.removeItem(OLDKEY);
    return true;
  } catch {
    return false;
  }
}

// Forgets the saved work.
export async function forgetWork() {
  try {
    localStorage.removeItem(OLDKEY);
    await request('readwrite', (s) => s.delete(KEY));
  } catch {
    // nothing kept, nothing to forget
  }
}

// A file name as korlin takes it: one name of a file, no folder, with an extension (korlin would
// read NAME.asm for a name without one, so that is added).
export function fileName(raw) {
  const name = raw.trim();
  return name.includes('.') ? name : `${name}.asm`;
}

// Why name cannot be a file of the work besides the files named in others, or "" when it can.
export function nameProblem(name, others) {
  if (name === '' || name === '.asm') return 'A file needs a name.';
  if (/[/\\\n\r\0]/.test(name)) return 'A file name holds no "/", "\\" or line end.';
  if (name.startsWith('.')) return 'A file name does not start with ".".';
  if (name.length > 100) return 'That name is too long.';
  if (others.includes(name)) return `There already is a file ${name}.`;
  return '';
}

// The files korlin and dravel write for sources named names (in command-line order): the listing
// and the object file named after the first file up to its first ".", and dravel's image.
export function outputNames(names) {
  const base = names[0].slice(0, names[0].indexOf('.'));
  return [
    { name: `${base}.lst`, what: "korlin's listing" },
    { name: `${base}.s19`, what: "korlin's object file" },
    { name: `${base}.bin`, what: "dravel's image" },
  ];
}

// Why files named names (in command-line order) cannot be assembled as they are named (a source
// would be written over by an output), or "" when they can.
export function outputProblem(names) {
  for (const out of outputNames(names))
    if (names.includes(out.name))
      return `${out.name} is the name of ${out.what} for these files, which would replace it: give the file another name.`;
  return '';
}
