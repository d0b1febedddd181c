// The work kept in the browser: the source files in command-line order, the open one, and the
// example it started from, saved in localStorage on every change.

const KEY = 'korlin.work';
const VERSION = 1;

// The saved work, { files: [{ name, text }], active, example }, or null when there is none (or it
// cannot be read).
export function loadWork() {
  try {
    const w = JSON.parse(localStorage.getItem(KEY));
    if (!w || w.version !== VERSION || !Array.isArray(w.files) || w.files.length === 0) return null;
    if (!w.files.every((f) => typeof f.name === 'string' && typeof f.text === 'string' && !nameProblem(f.name, [])))
      return null;
    const active = Number.isInteger(w.active) && w.active >= 0 && w.active < w.files.length ? w.active : 0;
    return { files: w.files.map((f) => ({ name: f.name, text: f.text })), active, example: String(w.example || '') };
  } catch {
    return null;
  }
}

// Saves the work; false when the browser refuses (storage full or turned off).
export function saveWork(files, active, example) {
  try {
    localStorage.setItem(KEY, JSON.stringify({ version: VERSION, files, active, example }));
    return true;
  } catch {
    return false;
  }
}

export function forgetWork() {
  try {
    localStorage.removeItem(KEY);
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
