// A file's bytes as the editor shows them and back. korlin and dravel read bytes, so a file keeps
// exactly the bytes it was opened with: UTF-8 when they are valid UTF-8, else a single-byte
// encoding in which every byte is one character and back (Latin-1, or the DOS code page 437).
// The editor's text has LF line breaks only; which of them were CR LF in the file is kept
// beside the text (see lineEnds), so that Save writes every line end back as it was read.

// The encodings a file can be shown in: the name the status line shows, by key.
export const ENCODINGS = { 'utf-8': 'UTF-8', latin1: 'Latin-1', cp437: 'DOS (CP437)' };

// The characters of bytes 80 to FF in code page 437; bytes 00 to 7F are those of ASCII.
const CP437 =
  'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
  '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
const CP437_BYTE = new Map([...CP437].map((c, i) => [c, 0x80 + i]));

// Whether bytes are valid UTF-8.
export function isUtf8(bytes) {
  try {
    new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
    return true;
  } catch {
    return false;
  }
}

// The encoding a file opened with these bytes is shown in.
export function detect(bytes) {
  return isUtf8(bytes) ? 'utf-8' : 'latin1';
}

// The text of bytes in encoding enc (a key of ENCODINGS); a byte order mark stays in the text.
export function decode(bytes, enc) {
  if (enc === 'utf-8') return new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes);
  let s = '';
  const CHUNK = 8192;
  for (let i = 0; i < bytes.length; i += CHUNK) {
    const part = bytes.subarray(i, i + CHUNK);
    s += enc === 'cp437'
      ? Array.from(part, (b) => (b < 0x80 ? String.fromCharCode(b) : CP437[b - 0x80])).join('')
      : String.fromCharCode.apply(null, part);
  }
  return s;
}

// The byte of character c in a single-byte encoding, or -1 when it has none.
function byteOf(c, enc) {
  const code = c.charCodeAt(0);
  if (code < 0x80) return code;
  if (enc === 'latin1') return code <= 0xff ? code : -1;
  return CP437_BYTE.get(c) ?? -1;
}

// The first character of text that encoding enc cannot hold, or null.
export function unencodable(text, enc) {
  if (enc === 'utf-8') return null;
  for (const c of text) if (byteOf(c, enc) < 0) return c;
  return null;
}

// The bytes of text in encoding enc (text holds only characters enc can hold).
export function encode(text, enc) {
  if (enc === 'utf-8') return new TextEncoder().encode(text);
  const out = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) out[i] = byteOf(text[i], enc);
  return out;
}

// The editor's text of a file's text (decoded): its CR LF pairs as LF, and the line ends that
// differ from the file's usual one. Gives { text, crlf, others }: crlf whether most line ends
// are CR LF (new lines get that end), others the positions in text of the LF breaks whose end
// is the other kind, in order. A CR that is not before an LF stays a character of the text.
export function lineEnds(raw) {
  const breaks = [];
  let crlfs = 0;
  for (let i = raw.indexOf('\n'); i >= 0; i = raw.indexOf('\n', i + 1)) {
    const cr = i > 0 && raw.charCodeAt(i - 1) === 13;
    breaks.push(cr);
    if (cr) ++crlfs;
  }
  const crlf = crlfs * 2 > breaks.length;
  if (crlfs === 0) return { text: raw, crlf, others: [] };
  const others = [];
  const parts = [];
  let from = 0, k = 0, removed = 0;
  for (let i = raw.indexOf('\n'); i >= 0; i = raw.indexOf('\n', i + 1), ++k) {
    const cr = breaks[k];
    if (cr) {
      parts.push(raw.slice(from, i - 1));
      from = i;
      ++removed;
    }
    if (cr !== crlf) others.push(i - removed);
  }
  parts.push(raw.slice(from));
  return { text: parts.join(''), crlf, others };
}

// The file's text again from the editor's text: the reverse of lineEnds.
export function withLineEnds(text, crlf, others) {
  const usual = (from, to) => (crlf ? text.slice(from, to).replaceAll('\n', '\r\n') : text.slice(from, to));
  let out = '', at = 0;
  for (const p of others) {
    out += usual(at, p) + (crlf ? '\n' : '\r\n');
    at = p + 1;
  }
  return out + usual(at, text.length);
}
