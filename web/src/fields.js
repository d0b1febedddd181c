// korlin's source lines split into fields as the assembler's listing sets them into columns
// (label, operation, operand, comment), and each field cut into the parts the editor colours.

// The operations of korlin's instruction table, by the fields their lines have: an operand
// ("operand"; "registers" for an operand of register names), no operand, all after the operation
// being comment ("none"), the characters between two equal delimiters ("string"), or the rest of
// the line ("text"). An operation that is not here has no operand either.
const OPERATIONS = {
  pseudo: {
    operand: 'org fdb fcb equ rmb set setdp nam opt .db .dw .ds .module .globl',
    none: 'pag end spc .end',
    string: 'fcc',
    text: 'ttl .area',
  },
  instruction: {
    none: 'abx asla aslb asra asrb clra clrb coma comb daa deca decb inca incb lsla lslb lsra ' +
      'lsrb mul nega negb nop rola rolb rora rorb rti rts sex swi swi2 swi3 sync tsta tstb psha pula',
    operand: 'adca adcb adda addb anda andb bita bitb cmpa cmpb eora eorb lda ldb ora orb sbca ' +
      'sbcb suba subb addd cmpd cmps cmpu cmpx cmpy ldd lds ldu ldx ldy subd asl asr clr com dec ' +
      'inc lsl lsr neg rol ror tst jmp bcc bcs beq bge bgt bhi bhs ble blo bls blt bmi bne bpl bra ' +
      'brn bsr bvc bvs sta stb std sts stu stx sty jsr leas leau leax leay lbra lbsr lbcc lbcs ' +
      'lbeq lbge lbgt lbhi lbhs lble lblo lbls lblt lbmi lbne lbpl lbrn lbvc lbvs andcc cwai orcc',
    registers: 'pshs pshu puls pulu tfr exg',
  },
};

// Every operation: { pseudo, kind } by its lower-case name.
export const operations = new Map();
for (const [group, kinds] of Object.entries(OPERATIONS))
  for (const [kind, names] of Object.entries(kinds))
    for (const name of names.split(' ')) operations.set(name, { pseudo: group === 'pseudo', kind });

const REGISTERS = new Set(['a', 'b', 'd', 'x', 'y', 'u', 's', 'pc', 'pcr', 'cc', 'dp']);

const blank = (c) => c === ' ' || c === '\t';
const isDigit = (c) => c >= '0' && c <= '9';
const startsSymbol = (c) => /[A-Za-z_.]/.test(c);
const inSymbol = (c) => /[A-Za-z0-9_.$]/.test(c);

// The parts of an operand field, from..to of line, with its operation's entry: numbers,
// character constants, symbols, registers, the location counter, operators and punctuation.
function operandParts(line, from, to, op, out) {
  const registers = op.kind === 'registers' || (!op.pseudo && line.slice(from, to).includes(','));
  let term = false; // the part before was a term, so "*" is an operator
  let p = from;
  const put = (end, style) => {
    out.push({ from: p, to: end, style, field: 'operand' });
    p = end;
  };
  while (p < to) {
    const c = line[p];
    let q = p + 1;
    if (c === "'") {
      put(Math.min(p + 2, to), 'char');
      term = true;
    } else if (c === '$' || c === '%' || isDigit(c)) {
      const digit = c === '$' ? /[0-9A-Fa-f]/ : c === '%' ? /[01]/ : /[0-9]/;
      while (q < to && digit.test(line[q])) ++q;
      put(q, 'number');
      term = true;
    } else if (startsSymbol(c)) {
      while (q < to && inSymbol(line[q])) ++q;
      const word = line.slice(p, q);
      put(q, word === '.' ? 'location' : registers && REGISTERS.has(word.toLowerCase()) ? 'register' : 'symbol');
      term = true;
    } else if (c === '*' && !term) {
      put(q, 'location');
      term = true;
    } else if ('+-*/&|'.includes(c)) {
      put(q, 'operator');
      term = false;
    } else {
      put(q, '#<>[],'.includes(c) ? 'punctuation' : 'plain');
      term = c === ']';
    }
  }
}

// The parts of one source line (without its line end), in order, each { from, to, style, field }:
// field is "label", "operation", "operand" or "comment"; style is what the part is. The fields
// are the listing's: a label from column 1 up to a blank, tab or ":"; after blanks the
// operation; after blanks the operand, whose form the operation gives; the rest is comment. A
// line with "*" or ";" in column 1 is all comment; a NUL ends the text korlin reads.
export function lineParts(line) {
  const out = [];
  const nul = line.indexOf('\0');
  const end = nul < 0 ? line.length : nul;
  const rest = () => {
    if (end < line.length) out.push({ from: end, to: line.length, style: 'ignored', field: 'comment' });
    return out;
  };
  if (line[0] === '*' || line[0] === ';') {
    if (end > 0) out.push({ from: 0, to: end, style: 'linecomment', field: 'comment' });
    return rest();
  }
  let p = 0;
  const skip = () => {
    while (p < end && blank(line[p])) ++p;
  };
  const part = (to, style, field) => {
    if (to > p) out.push({ from: p, to, style, field });
    p = to;
  };
  // Label.
  let q = p;
  while (q < end && !blank(line[q]) && line[q] !== ':') ++q;
  part(q, 'label', 'label');
  if (q < end && line[q] === ':') part(q + 1, 'punctuation', 'label');
  if (p >= end) return rest();
  // Operation.
  skip();
  q = p;
  while (q < end && !blank(line[q])) ++q;
  const name = line.slice(p, q).toLowerCase();
  const op = operations.get(name) || { pseudo: false, kind: 'none', unknown: true };
  part(q, op.unknown ? 'unknown' : op.pseudo ? 'pseudo' : 'operation', 'operation');
  if (p >= end) return rest();
  skip();
  // Operand.
  if (op.kind === 'string') {
    q = line.indexOf(line[p], p + 1);
    q = q < 0 || q >= end ? end : q + 1;
    part(q, 'string', 'operand');
  } else if (op.kind === 'text') {
    part(end, 'text', 'operand');
  } else if (op.kind !== 'none') {
    q = p;
    while (q < end && !blank(line[q])) q += line[q] === "'" && q + 1 < end ? 2 : 1;
    operandParts(line, p, q, op, out);
    p = q;
  }
  // Comment.
  skip();
  part(end, 'comment', 'comment');
  return rest();
}

// The four fields of a line as the listing shows them: { label, operation, operand, comment },
// each the text of its parts ("" when absent); a label's ":" is part of the label.
export function lineFields(line) {
  const f = { label: '', operation: '', operand: '', comment: '' };
  for (const p of lineParts(line)) if (p.style !== 'ignored') f[p.field] += line.slice(p.from, p.to);
  return f;
}
