// Programs that both debuggers' tests run against the native korsim, the page's
// (tests/web/debug.test.mjs) and korsim --dap's (tests/dap/dap.test.mjs): the README's first
// program, a line read and answered over the ACIA, one that never ends, one of every kind of end.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

// The README's first program, as it stands there (its indented lines).
export function sumProgram() {
  const readme = readFileSync(new URL('../README.md', import.meta.url), 'utf8').split('\n');
  let i = readme.findIndex((l) => l.startsWith('Put this into `sum.asm`'));
  assert.ok(i >= 0, 'README.md has no sum.asm');
  while (!readme[i].startsWith('    ')) ++i;
  const lines = [];
  for (; readme[i].startsWith('    '); ++i) lines.push(readme[i].slice(4));
  return lines.join('\n') + '\n';
}

// Reads a line from the ACIA up to CR and answers it, then stays in a loop.
export const ECHO = `* echo.asm: read a line, answer it
ACIA	equ	$E000
ACIAD	equ	ACIA+1
	org	$C000
START	lds	#$0400
	ldx	#$0100
GET	lda	ACIA
	bita	#$01		a byte received?
	beq	GET
	lda	ACIAD
	cmpa	#13
	beq	ANSWER
	sta	,x+
	bra	GET
ANSWER	clr	,x
	ldx	#YOU
	bsr	PUTS
	ldx	#$0100
	bsr	PUTS
	ldx	#CRLF
	bsr	PUTS
DONE	bra	DONE
PUTS	lda	,x+
	beq	PUTS9
PUTS1	ldb	ACIA
	bitb	#$02
	beq	PUTS1
	sta	ACIAD
	bra	PUTS
PUTS9	rts
YOU	fcc	/You typed: /
	fcb	0
CRLF	fcb	13,10,0
	org	$FFFE
	fdb	START
`;

// A program that never ends: it counts at $10 for ever.
export const SPIN = `	org	$C000
START	lds	#$0400
	clr	$10
LOOP	inc	$10
	bra	LOOP
	org	$FFFE
	fdb	START
`;

// Programs that end, each its own way, and the board each runs on (host: the host-call board).
export const ENDINGS = [
  { what: 'a branch to itself', source: 'START\tbra\tSTART' },
  { what: 'cwai with nothing to wake it', source: 'START\tcwai\t#$EF' },
  // The count at such an end is where the wait began, whatever the slices: this one runs for
  // several of the page's frames and korsim's board events first.
  { what: 'sync with nothing to wake it, after a loop', source: 'START\tldx\t#$2000\nLOOP\tleax\t-1,x\n\tbne\tLOOP\n\tsync' },
  { what: 'an undefined opcode', source: 'START\tnop\n\tfcb\t$10,$01' },
  { what: 'swi3 through a vector nothing loaded', source: 'START\tswi3' },
  { what: 'a start set by its label, with no reset vector', start: 'LOOP', noVector: true, source: 'START\tbra\tSTART\nLOOP\tldb\t#1\nSELF\tbra\tSELF' },
  { what: 'host calls: swi2 writes, sync ends', host: true, source: "\tldb\t#'H\n\tswi2\n\tldb\t#'i\n\tswi2\n\tsync" },
];

// The whole source of an ending: at $C000 with a reset vector to START, or at its start (host
// calls at $0100) without one.
export function endingSource(e) {
  return e.host || e.noVector
    ? `\torg\t${e.host ? '$0100' : '$C000'}\n${e.source}\n`
    : `\torg\t$C000\n${e.source}\n\torg\t$FFFE\n\tfdb\tSTART\n`;
}
