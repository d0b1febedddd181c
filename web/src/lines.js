// Where each line number of korlin's messages stands in the page's files. korlin numbers its
// lines on across all source files; its reader (in the module) says where each line starts in a
// file's bytes, so a number maps back to its file, line and column.
import { readerStarts } from './formats.js';

const LF = 0x0a, CR = 0x0d;

// The lines korlin reads from bytes (a file's contents), which start at the byte offsets starts:
// for each, the line of the file it starts in and the column there, both from 1, as the editor
// counts them: in UTF-16 units of the text the bytes are shown as (one a byte when singleByte,
// else the UTF-8 characters'), a CR before an LF not counted (the editor shows that pair as a line
// break). A piece that starts inside a character starts at that character.
export function readerLines(bytes, singleByte = false, starts = readerStarts(bytes)) {
  const out = [];
  let line = 1, col = 1, b = 0;
  for (const s of starts) {
    // The text position of every byte up to the start, a character's bytes at its first.
    while (b < s) {
      const c = bytes[b];
      const n = singleByte || c < 0xc0 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
      if (b + n > s) break; // the start lies inside this character: it starts at the character
      b += n;
      if (c === LF) {
        ++line;
        col = 1;
      } else if (c !== CR || bytes[b] !== LF) {
        col += n === 4 ? 2 : 1;
      }
    }
    out.push({ line, col });
  }
  return out;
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
