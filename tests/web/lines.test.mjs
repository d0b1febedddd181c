// The page's reading of korlin's lines, through the module as the page loads it (korlin's own
// routines), checked against the native korlin: the fields the editor colours must be the
// listing's columns, and every line number korlin reports must map back to the file, line and
// column it came from.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import vm from 'node:vm';

import { codeLines, errorLines, errorTotal, labelKey, lineParts, operations as operationsOf, setFormats, symbols } from '../../web/src/formats.js';
import { linePlaces, readerLines } from '../../web/src/lines.js';
import { machine } from '../../web/src/machine.js';

// The page's module (KORLIN_SITE), loaded in node: it was built for the web, which a window
// object and the WebAssembly bytes handed over stand in for.
const site = process.env.KORLIN_SITE;
globalThis.window = globalThis;
vm.runInThisContext(readFileSync(path.join(site, 'tools.js'), 'utf8'));
const tools = await globalThis.createTools({ wasmBinary: readFileSync(path.join(site, 'tools.wasm')) });
setFormats(tools);
const operations = operationsOf();

const korlin = process.env.KORLIN_NATIVE;
const source = process.env.KORLIN_SOURCE;

// Runs the native korlin on files ([{ name, text or bytes }]) in a new folder; gives its console text and
// its listing.
function assemble(files) {
  const dir = mkdtempSync(path.join(tmpdir(), 'korlin-lines-'));
  try {
    for (const f of files) writeFileSync(path.join(dir, f.name), f.bytes ?? f.text);
    let console = '';
    try {
      console = execFileSync(korlin, files.map((f) => f.name), { cwd: dir, encoding: 'latin1' });
    } catch (e) {
      console = e.stdout; // the exit status is the error count
    }
    const base = files[0].name.replace(/\..*$/, '');
    return { console, listing: readFileSync(path.join(dir, `${base}.lst`), 'latin1') };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The listing's text column of each source line, by line number.
function listingTexts(listing) {
  const texts = new Map();
  for (const line of listing.split('\r\n')) {
    if (line === 'SYMBOL TABLE') break;
    const m = /^(\d{5,}) /.exec(line);
    if (m) texts.set(Number(m[1]), line.slice(m[1].length + 19));
  }
  return texts;
}

// The listing's columns of a line built from the parts the editor found: label at 0, operation at
// 9, operand at 17, comment at 31, each pushed right by a longer field, cut to 253 characters.
function columns(line) {
  if (line[0] === '*' || line[0] === ';') return line.replace(/\0.*/s, '');
  const parts = lineParts(line);
  const end = line.includes('\0') ? line.indexOf('\0') : line.length;
  const text = (p) => line.slice(p.from, p.to);
  const label = parts.find((p) => p.style === 'label');
  const colon = parts.find((p) => p.field === 'label' && p.style === 'punctuation');
  const op = parts.find((p) => p.field === 'operation');
  const operand = parts.filter((p) => p.field === 'operand');
  const comment = parts.find((p) => p.field === 'comment' && p.style !== 'ignored');
  let q = '';
  const pad = (k) => {
    q += ' ';
    while (q.length < k) q += ' ';
  };
  const done = () => q.slice(0, 253);
  if (!label) pad(9);
  else {
    q += text(label);
    if (label.to >= end) return done();
    if (colon) {
      q += ':';
      while (q.length < 9) q += ' ';
    } else pad(9);
  }
  if (!op) return done();
  q += text(op);
  if (op.to >= end) return done();
  pad(17);
  const kind = (operations.get(text(op).toLowerCase()) || { kind: 'none' }).kind;
  if (kind === 'none') {
    pad(30);
  } else {
    const from = operand.length ? operand[0].from : -1;
    const to = operand.length ? operand[operand.length - 1].to : -1;
    const o = operand.map(text).join('');
    q += o;
    if (kind === 'text') return done();
    if (kind === 'string' && !(o.length >= 2 && o[0] === o[o.length - 1])) return done();
    if (kind !== 'string' && (from < 0 ? end : to) >= end) return done();
    // Nothing but blanks may stand between the operand and the comment.
    assert.match(line.slice(to < 0 ? 0 : to, comment ? comment.from : end), /^[ \t]*$/);
  }
  pad(31);
  if (comment) q += text(comment);
  return done();
}

test('the editor finds every operation of the instruction table, and no other', () => {
  const table = readFileSync(path.join(source, 'assembler/fields.cpp'), 'utf8');
  // The rows of a table: each begins with its name, then a byte count or a pseudo-op code.
  const rowsof = (t) => table.slice(table.indexOf(`${t}[] = {`), table.indexOf('};', table.indexOf(`${t}[] = {`)));
  const names = ['psudtbl', 'opctbl'].flatMap((t) => [...rowsof(t).matchAll(/\{"([^"]+)",\s*(\d|P_)/g)].map((m) => m[1]));
  assert.ok(names.length > 100, `only ${names.length} rows read from the instruction table`);
  assert.deepEqual([...operations.keys()].sort(), [...names].sort());
});

test('the fields of each line are those of the listing, for every operation', () => {
  const lines = [];
  for (const name of operations.keys()) {
    lines.push(` ${name} /a b/ c`, `L${lines.length} ${name}\t'  x,y  z`, `\t${name.toUpperCase()}`, ` ${name}  `);
  }
  lines.push(
    '', ' ', 'START', 'START:', 'START:lda #1', 'LOOP: nop  spare', 'LONGLABELNAME equ 5 the value',
    ' lda #1', ' lda #1 ', ' lda', ' lda  ', " lda #'", " lda #' ,x  a blank", " lda #'a+1 done",
    ' ldaa #1 unknown', 'X fcc /abc/ more', 'X fcc /abc/more', 'X fcc /abc', 'X fcc', ' fcc  ', ' fcc /',
    ' fcc ////', ' ttl  Title  with  blanks', ' .area  CODE', ' fcb 1,2,3  the table', ' pshs a,b,x save',
    ' rts\treturn', ' nop\t\tcomment\twith\ttabs', '* comment line', '; another', ' lda #1\0 zz hidden',
    'L\0abc', ` ldx ${'A'.repeat(40)} long operand`, ` fcc /${'w'.repeat(230)}/ cut at 253`,
    ' equ 5', 'EIGHTCHR set *+2', ' lda [,x] ind', ' ldd #$7F+%101', ' bra *',
  );
  const { listing } = assemble([{ name: 'fields.asm', text: lines.join('\n') + '\n' }]);
  const texts = listingTexts(listing);
  lines.forEach((line, i) => {
    assert.equal(columns(line), texts.get(i + 1), `line ${i + 1}: ${JSON.stringify(line)}`);
  });
});

test('the parts of a line are coloured by what they are', () => {
  const styles = (line) => lineParts(line).map((p) => `${p.style}:${line.slice(p.from, p.to)}`);
  assert.deepEqual(styles("LOOP: lda #$1F+%101-'A,x get it"), [
    'label:LOOP', 'punctuation::', 'operation:lda', 'punctuation:#', 'number:$1F', 'operator:+',
    'number:%101', 'operator:-', "char:'A", 'punctuation:,', 'register:x', 'comment:get it',
  ]);
  assert.deepEqual(styles(' ldx #*-TABLE*2'), [
    'operation:ldx', 'punctuation:#', 'location:*', 'operator:-', 'symbol:TABLE', 'operator:*', 'number:2',
  ]);
  assert.deepEqual(styles(' pshs a,b,pc'), [
    'operation:pshs', 'register:a', 'punctuation:,', 'register:b', 'punctuation:,', 'register:pc',
  ]);
  assert.deepEqual(styles(' fcb a,b'), ['pseudo:fcb', 'symbol:a', 'punctuation:,', 'symbol:b']);
  assert.deepEqual(styles(' lda [.]'), ['operation:lda', 'punctuation:[', 'location:.', 'punctuation:]']);
  assert.deepEqual(styles(' bogus 1 two'), ['unknown:bogus', 'comment:1 two']);
  assert.deepEqual(styles(' rts ret'), ['operation:rts', 'comment:ret']);
  assert.deepEqual(styles('X fcc "a b" c'), ['label:X', 'pseudo:fcc', 'string:"a b"', 'comment:c']);
  assert.deepEqual(styles(' ttl My program'), ['pseudo:ttl', 'text:My program']);
  assert.deepEqual(styles('* all comment'), ['linecomment:* all comment']);
  assert.deepEqual(styles(' nop\0 after'), ['operation:nop', 'ignored:\0 after']);
  // A character beyond ASCII is no blank to korlin's fields, and keeps its place in the string.
  assert.deepEqual(styles('\u00e9t\u00e9 fcc /\u20ac \u{1F600}/ d\u00e9j\u00e0'), [
    'label:\u00e9t\u00e9', 'pseudo:fcc', 'string:/\u20ac \u{1F600}/', 'comment:d\u00e9j\u00e0',
  ]);
  assert.deepEqual(styles(' lda \u00e9+1'), ['operation:lda', 'plain:\u00e9', 'operator:+', 'number:1']);
});

test('every line number korlin reports maps back to its file, line and column', () => {
  const long = (n) => '*' + 'c'.repeat(n - 1);
  // Each " zzN" is an unknown operation, reported with the number of the line it stands on.
  const files = [
    {
      name: 'first.asm',
      text: [
        ' nop',
        long(253),
        long(254), // two lines to korlin: the 254 characters, then an empty one
        ' zz1',
        long(254) + ' zz2', // the mark is on the second piece
        long(600) + '\tzz3', // and on the third
        '*' + '\u00e9'.repeat(126) + '\u00e9 zz4', // a piece that starts inside a character
        'ab\rcd zz5', // a CR byte is dropped
        ' zz6\r',
        'x\0 zzA', // after a NUL nothing of the line is read
        ' zz7\0 junk',
        '\u{1F600}\u{1F600} zz8',
        '*' + 'c'.repeat(250) + '\r'.repeat(5) + 'ccc zzH', // CR bytes take no place in a piece
        ' zz9', // the file ends without a line feed
      ].join('\n'),
    },
    { name: 'empty.asm', text: '' },
    { name: 'crlf.asm', text: '* lines end in CR LF\r\n zzB\r\n\r\n zzC\r\n\r zzJ\r\n' },
    { name: 'last.asm', text: ' nop\n zzD\n\u001a zzE\n zzF\n' }, // a Ctrl-Z ends the file
    { name: 'after.asm', text: `\n${long(254)}` },
    { name: 'nulz.asm', text: ' nop\nx\0 a\u001a b\n zzI\n' }, // a Ctrl-Z after a NUL ends the file too
    { name: 'end.asm', text: ' zzG' },
    // Shown as Latin-1, a byte is a character: the second piece starts in column 255.
    { name: 'latin.asm', bytes: Buffer.from(`*${'\xe9'.repeat(253)} zzK\r\n zzL\n`, 'latin1') },
    // A character of four bytes is two UTF-16 units: the second piece starts inside the 64th.
    { name: 'astral.asm', text: `*${'\u{1F600}'.repeat(70)} zzM\n` },
  ];
  // file, line, column (from 1) of the piece each mark is on
  const expected = {
    zz1: [0, 4, 1], zz2: [0, 5, 255], zz3: [0, 6, 509], zz4: [0, 7, 128], zz5: [0, 8, 1],
    zz6: [0, 9, 1], zz7: [0, 11, 1], zz8: [0, 12, 1], zzH: [0, 13, 260], zz9: [0, 14, 1],
    zzB: [2, 2, 1], zzC: [2, 4, 1], zzJ: [2, 5, 2], zzD: [3, 2, 1], zzG: [6, 1, 1], zzK: [7, 1, 255],
    zzL: [7, 2, 1], zzM: [8, 1, 128],
  };
  const { console, listing } = assemble(files);
  const starts = files.map((f) => (f.bytes ? readerLines(f.bytes, true) : readerLines(new TextEncoder().encode(f.text))));
  const counts = starts.map((s) => s.length);
  const { where } = linePlaces(starts);

  const texts = listingTexts(listing);
  const reported = {};
  for (const m of console.matchAll(/^Line (\d+):error Unknown opcode$/gm)) {
    const n = Number(m[1]);
    const mark = /zz\w/.exec(texts.get(n));
    assert.ok(mark, `line ${n} of the listing holds no mark: ${texts.get(n)}`);
    reported[mark[0]] = n;
  }
  assert.deepEqual(Object.keys(reported).sort(), Object.keys(expected).sort());
  for (const [mark, [file, line, col]] of Object.entries(expected))
    assert.deepEqual(where(reported[mark]), { file, line, col }, `${mark}, korlin's line ${reported[mark]}`);

  // korlin read as many lines as the page counts, and no more.
  assert.deepEqual(counts, [20, 0, 5, 2, 2, 2, 1, 3, 2]);
  const last = Math.max(...texts.keys());
  assert.equal(counts.reduce((a, b) => a + b, 0), last);
  assert.equal(where(last + 1), null);
  assert.equal(where(0), null);
});

test("the listing's code lines and the console's error lines, as korlin's readers find them", () => {
  const { console, listing } = assemble([
    {
      name: 'code.asm',
      text: [
        '* a comment', // 1
        '        org     $1000', // 2
        'START   lda     #1', // 3: code at $1000
        'LONGLABEL:ldb   #2', // 4: code at $1002, the operation right after the colon
        'DATA    fcb     1,2', // 5: data, no code
        'COUNT   equ     3', // 6
        '        nop', // 7: code at $1006
        '        bogus', // 8: an error line before its entry
        '        pshs    a,b,x,y,u,pc,cc,dp', // 9: code at $1007
      ].join('\n') + '\n',
    },
  ]);
  const { lines, table } = codeLines(Buffer.from(listing, 'latin1'));
  assert.deepEqual([...lines], [3, 0x1000, 4, 0x1002, 7, 0x1006, 9, 0x1007]);
  assert.equal(listing.split('\r\n')[table], 'SYMBOL TABLE');
  assert.deepEqual(new Map(symbols(Buffer.from(listing, 'latin1')).map((l) => [l.name, l.value])),
    new Map([['START', 0x1000], ['LONGLABE', 0x1002], ['DATA', 0x1004], ['COUNT', 3]]));
  assert.deepEqual([...errorLines(console)], [[2, 8]]); // after the banner and a blank line
  const errs = errorLines(Buffer.from(listing, 'latin1'));
  assert.deepEqual([...errs.values()], [8]);
  assert.match(listing.split('\r\n')[[...errs.keys()][0]], /^Line 8:error Unknown opcode$/);
});

test("the console's error total and the symbol table's label keys, as korlin's readers find them", () => {
  const names = ['START', 'loop', 'averylongname', 'Mixed_9', 'x\xe9t\xe9'];
  const source = names.map((n) => `${n} nop`).concat([' bogus', ' nop', ' bogus']).join('\n') + '\n';
  const { console, listing } = assemble([{ name: 'keys.asm', bytes: Buffer.from(source, 'latin1') }]);
  assert.equal(errorTotal(console), 2);
  assert.equal(errorTotal(assemble([{ name: 'ok.asm', text: ' nop\n' }]).console), 0);
  // A total stands alone on its line.
  for (const [text, total] of [
    ['Total errors=7\r\n', 7], ['a\nTotal errors=12', 12], ['Total errors=\n', null], ['Total errors=3 \n', null],
    [' Total errors=1\n', null], ["Source file 'x.asm' open error\n", null],
  ])
    assert.equal(errorTotal(text), total, JSON.stringify(text));
  // Each label stands in the symbol table under the key the page looks it up by.
  const table = listing.slice(listing.indexOf('SYMBOL TABLE'), listing.indexOf('Total symbol='));
  const keys = [...table.matchAll(/[0-9A-F]{4} (\S+)/g)].map((m) => m[1]);
  assert.deepEqual(names.map(labelKey).sort(), keys.sort());
  assert.equal(labelKey('AVERYLONGNAME'), labelKey('averylon'));
  assert.equal(labelKey('\u20ac'), null);
});

test("korsim's entries: the machine takes its names from the module, and a module without one is refused", () => {
  const m = machine(tools);
  assert.deepEqual(m.registers, ['PC', 'A', 'B', 'D', 'X', 'Y', 'U', 'S', 'DP', 'CC']);
  assert.throws(() => machine({ ...tools, _simstopwords: undefined }), /the module has no _simstopwords/);
  assert.throws(() => setFormats({ ...tools, _weberrortotal: undefined }), /the module has no _weberrortotal/);
  // A board, a load and a run in korsim's words: swi2 through a vector nothing loaded.
  assert.equal(m.board({ host: false, acia: null, pia: null, tick: null, clock: null, ram: null, rom: null }), '');
  assert.equal(m.load(Buffer.from('S104C0001229\nS1040000FFFF\n')), 'line 2: bad checksum');
  assert.equal(m.load(Buffer.from('S106C00012103FD8\nS105FFFEC0003D\nS9030000FC\n')), '');
  m.reset();
  assert.equal(m.run(1000, true), 'vector');
  assert.equal(m.stopWords(), 'stopped: swi2 at $C001 through a vector nothing loaded ($FFF4)');
  assert.equal(m.wait(), '');
});
