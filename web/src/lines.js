// Where each line number of korlin's messages stands in the page's files. korlin numbers its
// lines on across all source files, and its reader makes lines out of bytes: a CR byte is dropped,
// a Ctrl-Z byte ends the file, a NUL byte ends its line's text (the rest of that physical line is
// passed over), and a line longer than 254 bytes comes in pieces, each a line of its own. These
// are the same rules, so a number maps back to its file, line and column.

const LINEMAX = 254; // bytes of one line as korlin reads it
const LF = 0x0a, CR = 0x0d, NUL = 0x00, CTRLZ = 0x1a;

// The lines korlin reads from bytes (a file's contents): for each, the line of the file it starts
// in and the column there, both from 1, as the editor counts them: in UTF-16 units of the text
// the bytes are shown as (one a byte when singleByte, else the UTF-8 characters'), a CR before
// an LF not counted (the editor shows that pair as a line break). A piece that starts inside a
// character starts at that character.
export function readerLines(bytes, singleByte = false) {
  // A file of plain lines (no CR, NUL or Ctrl-Z, each shorter than a piece) is read a line for
  // each of its lines, from column 1.
  if (plainLines(bytes)) {
    const out = [];
    let lines = 0;
    for (let i = bytes.indexOf(LF); i >= 0; i = bytes.indexOf(LF, i + 1)) out.push({ line: ++lines, col: 1 });
    if (bytes.length && bytes[bytes.length - 1] !== LF) out.push({ line: ++lines, col: 1 });
    return out;
  }
  // The text position of every byte offset that starts a character.
  const lineOf = new Int32Array(bytes.length + 1);
  const colOf = new Int32Array(bytes.length + 1);
  let line = 1, col = 1, b = 0;
  while (b < bytes.length) {
    const c = bytes[b];
    const n = singleByte || c < 0xc0 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
    for (let k = 0; k < n && b + k < bytes.length; ++k) {
      lineOf[b + k] = line;
      colOf[b + k] = col;
    }
    b += n;
    if (c === LF) {
      ++line;
      col = 1;
    } else if (c !== CR || bytes[b] !== LF) {
      col += n === 4 ? 2 : 1;
    }
  }
  lineOf[b] = line;
  colOf[b] = col;

  const out = [];
  let i = 0, ended = false;
  while (!ended && i < bytes.length) {
    const start = i;
    let n = 0, any = false;
    for (;;) {
      if (i === bytes.length) break;
      const c = bytes[i];
      if (c === LF) {
        ++i;
        any = true;
        break;
      }
      if (c !== CR && c !== NUL && c !== CTRLZ) {
        ++i;
        any = true;
        if (++n >= LINEMAX) break;
        continue;
      }
      ++i;
      if (c === CR) continue;
      any = true;
      if (c === CTRLZ) {
        ended = true;
        any = n > 0;
        break;
      }
      // NUL: the rest of the physical line is passed over, up to its line feed or a Ctrl-Z.
      while (i < bytes.length && bytes[i] !== LF && bytes[i] !== CTRLZ) ++i;
      if (i < bytes.length && bytes[i] === CTRLZ) ended = true;
      else if (i < bytes.length) ++i;
      break;
    }
    if (!any) break;
    // A line's first CR bytes are dropped: it starts at its first byte that is not one.
    let s = start;
    while (s < i && bytes[s] === CR) ++s;
    out.push({ line: lineOf[s], col: colOf[s] });
  }
  return out;
}

// Whether bytes hold none of the bytes the reader treats apart and no line as long as a piece.
function plainLines(bytes) {
  if (bytes.includes(CR) || bytes.includes(NUL) || bytes.includes(CTRLZ)) return false;
  let from = 0;
  for (let i = bytes.indexOf(LF); i >= 0; from = i + 1, i = bytes.indexOf(LF, from)) if (i - from >= LINEMAX) return false;
  return bytes.length - from < LINEMAX;
}

// Where each of korlin's line numbers (from 1, over all files in command-line order) stands:
// starts holds each file's readerLines. Gives { file, line, col }, Int32Arrays by the line number
// (file -1 where no file holds it), and where(n), { file: index, line, col } or null.
export function linePlaces(starts) {
  const total = starts.reduce((t, s) => t + s.length, 0);
  const file = new Int32Array(total + 1).fill(-1);
  const line = new Int32Array(total + 1);
  const col = new Int32Array(total + 1);
  let n = 0;
  starts.forEach((s, i) => {
    for (const at of s) {
      ++n;
      file[n] = i;
      line[n] = at.line;
      col[n] = at.col;
    }
  });
  const where = (k) => (Number.isInteger(k) && k >= 1 && k <= total ? { file: file[k], line: line[k], col: col[k] } : null);
  return { file, line, col, where };
}
