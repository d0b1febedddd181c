// The debugger in headless Chromium against the native korsim: the same programs on the same
// board give the same terminal text, registers, memory and stops; breakpoints, stepping across
// files, the terminal's input, the LEDs in real time, Pause and Reset of a program that runs
// forever.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test as nodetest } from 'node:test';

import { start } from './browser.mjs';
import { ECHO, ENDINGS, SPIN, endingSource, sumProgram } from '../debugging.mjs';
import { activeTab, assemble, example, fresh, inShell, korsim, openExample, out, text, walkFocus } from './helpers.mjs';

// KORLIN_DEBUG_PART chooses the tests of this run, so that the suite can run the untimed ones in
// shards side by side and the timed ones with nothing beside them: "timed", or "K/N" (every N-th
// untimed test from the K-th, counted from 0); unset, all of them.
const part = process.env.KORLIN_DEBUG_PART ?? '';
let untimed = 0;
function chosen(timed) {
  if (!part) return true;
  if (part === 'timed') return timed;
  const [k, n] = part.split('/').map(Number);
  return !timed && untimed++ % n === k;
}
const test = (name, fn) => nodetest(name, { skip: !chosen(false) }, fn);
// A test that measures time against the wall clock.
const timedtest = (name, fn) => nodetest(name, { skip: !chosen(true) }, fn);

let env;
before(async () => {
  env = await start();
});
after(async () => {
  await env?.close();
});

// The registers as korsim --regs prints them (its first two lines), read from the page's panes.
async function regsLine(page) {
  return page.evaluate(() => {
    const v = (n) => document.getElementById(`reg-${n}`).value;
    const cc = [...'EFHINZVC'].map((f) => (document.getElementById(`flag-${f}`).checked ? f : '-')).join('');
    return (
      `PC=${v('PC')} A=${v('A')} B=${v('B')} D=${v('D')} X=${v('X')} Y=${v('Y')} U=${v('U')} S=${v('S')} ` +
      `DP=${v('DP')} CC=${cc}\ncycles=${document.getElementById('debugger').dataset.cycles}\n`
    );
  });
}
const state = (page) => page.getAttribute('#debugger', 'data-state');
const waitState = (page, s) => page.waitForSelector(`#debugger[data-state="${s}"]`);
// The terminal's text: its rows, trailing blanks and empty rows dropped. The terminal draws only
// while it is in sight, so it is brought there first, and read after a frame.
async function terminal(page) {
  await page.locator('#terminal').scrollIntoViewIfNeeded();
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  return page.$$eval('#terminal .xterm-rows > div', (rows) =>
    rows.map((r) => r.textContent.replace(/[\s\u00a0]+$/, '')).join('\n').replace(/\n+$/, ''),
  );
}
// The source of the open file replaced by text, typed in at once.
async function replaceSource(page, text) {
  await page.click('.cm-content');
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  await page.keyboard.insertText(text);
}
// Clicks the breakpoint gutter of line n of the open file.
async function clickGutter(page, n) {
  const line = await page.locator('.cm-content .cm-line').nth(n - 1).boundingBox();
  const gutter = await page.locator('.cm-debugGutter').boundingBox();
  await page.mouse.click(gutter.x + gutter.width / 2, line.y + line.height / 2);
}
const breakLinesShown = (page) =>
  page.$$eval('#editor .cm-debugGutter .dbg-sign.break', (signs) =>
    signs.map((s) => {
      const top = s.getBoundingClientRect().top;
      const lines = [...document.querySelectorAll('#editor .cm-lineNumbers .cm-gutterElement')];
      const l = lines.find((g) => Math.abs(g.getBoundingClientRect().top - top) < 8 && g.textContent);
      return Number(l?.textContent);
    }),
  );
// The breakpoints of the work the browser keeps: their line numbers in each file.
const keptBreaks = (page) =>
  page.evaluate(
    () =>
      new Promise((resolve) => {
        const r = indexedDB.open('korlin', 1);
        r.onsuccess = () => {
          const get = r.result.transaction('work').objectStore('work').get('work');
          get.onsuccess = () => resolve(get.result.files.map((f) => f.breaks));
        };
      }),
  );
// The line of the editor's highlighted instruction: "file:line".
const pcLine = (page) => page.getAttribute('#debugger', 'data-where');
const lineOf = (source, prefix) => source.split('\n').findIndex((l) => l.startsWith(prefix)) + 1;

test('hello prints its message in the terminal and stops at its swi, as korsim does', async () => {
  const page = await fresh(env);
  const want = korsim([example('hello.asm')], ['--regs', '@']);
  assert.equal(want.status, 0);
  await page.keyboard.press('F8');
  await waitState(page, 'ended');
  const [message, regs] = want.stdout.split(/(?=PC=)/);
  assert.equal(await terminal(page), message.replace(/\r\n$/, ''));
  assert.match(message, /^Hello, 6809!\r\n$/);
  assert.equal(await regsLine(page), regs.split('\n').slice(0, 2).join('\n') + '\n');
  // The stop in korsim's words, and the swi's line in sight.
  assert.equal((await text(page, '#dbg-status')).split(':').slice(0, 2).join(':'), want.stderr.trim().split(':').slice(0, 2).join(':'));
  assert.equal(await pcLine(page), `hello.asm:${lineOf(example('hello.asm').text, 'DONE')}`);
  assert.equal(await page.locator('#editor .cm-pcLine').textContent(), 'DONE\tswi');
  await page.screenshot({ path: path.join(out, 'debug-hello.png') });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a breakpoint in sum.asm stops there, survives a re-assembly and a reload; run on, $0010 is $37", async () => {
  const page = await fresh(env);
  const program = sumProgram();
  const file = { name: 'sum.asm', text: program };
  await page.click('#tab-rename');
  await page.keyboard.type('sum');
  await page.keyboard.press('Enter');
  await replaceSource(page, program);
  await assemble(page);
  await page.waitForSelector('#editor .dbg-sign.code');
  // A line without code takes no breakpoint; `sta SUM` does, and so does `clra`.
  const sta = lineOf(program, '        sta');
  const clra = lineOf(program, '        clra');
  await clickGutter(page, 2);
  assert.match(await text(page, '#message'), /^Line 2 has no instruction/);
  await clickGutter(page, sta);
  await clickGutter(page, clra);
  assert.deepEqual(await breakLinesShown(page), [clra, sta]);

  // clra's line made a comment: its breakpoint goes at the next assembly, sta's moves with
  // the line typed above it.
  await page.click('.cm-content');
  await page.keyboard.press('Control+Home');
  await page.keyboard.insertText('* the sum of ten bytes\n');
  for (let i = 1; i < clra; ++i) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Home'); // after the indentation,
  await page.keyboard.press('Home'); // then column 1
  await page.keyboard.insertText('*');
  const edited = `* the sum of ten bytes\n${program.replace('        clra', '*        clra')}`;
  await assemble(page);
  await page.waitForFunction(() => /removed/.test(document.getElementById('dbg-status').textContent));
  assert.deepEqual(await breakLinesShown(page), [sta + 1]);
  while (JSON.stringify(await keptBreaks(page)) !== JSON.stringify([[sta + 1]])) await page.waitForTimeout(50);
  assert.match(await text(page, '#dbg-status'), new RegExp(`Breakpoints on lines without code are removed \\(sum\\.asm: ${clra + 1}\\)`));
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  assert.deepEqual(await breakLinesShown(page), [sta + 1]);

  await page.keyboard.press('F8');
  await waitState(page, 'paused');
  assert.equal(await pcLine(page), `sum.asm:${sta + 1}`);
  // sta SUM stands at $C00A now that clra is gone.
  assert.equal(await text(page, '#dbg-status'), `Breakpoint at $C00A: sum.asm line ${sta + 1}`);
  const atBreak = korsim([{ name: 'sum.asm', text: edited }], ['--regs', '--until', 'C00A', '@']);
  assert.equal(await regsLine(page), atBreak.stdout.split('\n').slice(0, 2).join('\n') + '\n');
  // The registers the loop changed are marked; the memory pane follows a label.
  assert.equal(await page.$eval('#reg-A', (e) => e.classList.contains('changed')), true);
  await page.fill('#mem-at', 'sum');
  await page.screenshot({ path: path.join(out, 'debug-breakpoint.png') });

  await page.keyboard.press('F8');
  await waitState(page, 'ended');
  const done = korsim([{ name: 'sum.asm', text: edited }], ['--dump', '0010:1', '@']);
  assert.match(done.stdout, /^0010  37 /);
  assert.equal(await page.textContent('#memory [data-addr="0010"]'), '37');
  assert.equal(await page.$eval('#memory [data-addr="0010"]', (e) => e.className), 'changed at');
  assert.match(await text(page, '#dbg-status'), new RegExp(`^${done.stderr.trim().replace(/\$/g, '\\$')}: sum\\.asm line ${lineOf(edited, 'DONE')}$`));
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("stepping hexdump enters board.asm's tab at the routine's line; after N steps the registers are korsim's; Run to cursor ends the dump", async () => {
  const page = await fresh(env);
  await openExample(page, 'hexdump.asm + board.asm');
  const files = [example('hexdump.asm'), example('board.asm')];
  await page.click('#dbg-reset');
  await waitState(page, 'paused');
  assert.equal(await pcLine(page), `hexdump.asm:${lineOf(files[0].text, 'START')}`);
  await page.keyboard.press('F9'); // lds
  assert.equal(await activeTab(page), 'hexdump.asm');
  await page.keyboard.press('F9'); // jsr ACINIT
  assert.equal(await activeTab(page), 'board.asm');
  assert.equal(await pcLine(page), `board.asm:${lineOf(files[1].text, 'ACINIT')}`);
  assert.match(await page.locator('#editor .cm-pcLine').textContent(), /^ACINIT\tlda\t#MRESET/);
  // Step over a call runs it whole: jsr PUTS comes back to the next line of hexdump.asm.
  for (let k = 0; k < 6; ++k) await page.keyboard.press('F9'); // through ACINIT, back, ldx #TITLE
  assert.equal(await pcLine(page), `hexdump.asm:${lineOf(files[0].text, '\tjsr\tPUTS')}`);
  await page.keyboard.press('F10');
  await waitState(page, 'paused');
  assert.equal(await pcLine(page), `hexdump.asm:${lineOf(files[0].text, '\tjsr\tPUTS') + 1}`);
  const title = korsim(files, ['--until', await page.inputValue('#reg-PC'), '@']).stdout;
  assert.equal(title, 'Memory from the start of the program:');
  assert.equal(await terminal(page), title);
  // Then 300 steps more, and the registers and cycles are those of korsim --cycles.
  for (let k = 0; k < 300; ++k) await page.keyboard.press('F9');
  const cycles = await page.getAttribute('#debugger', 'data-cycles');
  const want = korsim(files, ['--regs', '--cycles', cycles, '@']);
  const at = want.stdout.lastIndexOf('PC=');
  assert.equal(await regsLine(page), want.stdout.slice(at).split('\n').slice(0, 2).join('\n') + '\n');
  assert.equal(await terminal(page), want.stdout.slice(0, at).replace(/\r\n/g, '\n').trimEnd());
  // Run to cursor: the cursor on DONE's line of hexdump.asm, Ctrl+F10, and the dump is done.
  await page.click('#tab-0');
  const done = lineOf(files[0].text, 'DONE');
  await page.click('.cm-content');
  await page.keyboard.press('Control+Home');
  for (let i = 1; i < done; ++i) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Control+F10');
  await page.waitForFunction((w) => document.getElementById('debugger').dataset.where === w, `hexdump.asm:${done}`);
  assert.equal(await state(page), 'paused');
  const dump = korsim(files, ['--until', await page.inputValue('#reg-PC'), '@']).stdout;
  assert.match(dump, /^C040 {2}34 02 A6 86 BD C0 EA 35 {26}\|4......5\|$/m);
  assert.equal(await terminal(page), dump.replace(/\r\n/g, '\n').trimEnd());
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a Step at a wait ends with the interrupt that wakes it, at the cycle korsim traces for it', async () => {
  const page = await fresh(env);
  await openExample(page, 'irqcount.asm');
  const files = [example('irqcount.asm')];
  const loop = `irqcount.asm:${lineOf(files[0].text, 'LOOP')}`;
  await page.click('#dbg-reset');
  await waitState(page, 'paused');
  for (let k = 0; k < 100 && (await pcLine(page)) !== loop; ++k) await page.keyboard.press('F9');
  assert.equal(await pcLine(page), loop);
  await page.keyboard.press('F9'); // the cwai: the processor waits
  await page.keyboard.press('F9'); // the wait, up to the tick's interrupt
  await waitState(page, 'paused');
  assert.equal(await pcLine(page), `irqcount.asm:${lineOf(files[0].text, 'IRQ\t')}`);
  const woke = korsim(files, ['--trace', '--cycles', '30000', '@']).stderr.match(/^ *(\d+) interrupt to/m);
  assert.ok(woke, 'korsim traces the interrupt');
  assert.equal(await page.getAttribute('#debugger', 'data-cycles'), woke[1]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});


test('a line typed into the terminal reaches the program, and its answer appears there', async () => {
  const page = await fresh(env);
  await replaceSource(page, ECHO);
  await page.keyboard.press('F8');
  await waitState(page, 'running');
  await page.click('#terminal');
  await page.keyboard.type('hello, 6809');
  await page.keyboard.press('Enter');
  await waitState(page, 'ended');
  const want = korsim([{ name: 'hello.asm', text: ECHO }], ['@'], 'hello, 6809\n');
  assert.equal(want.stdout, 'You typed: hello, 6809\r\n');
  assert.equal(await terminal(page), want.stdout.trim());
  assert.equal((await text(page, '#dbg-status')).split(': hello.asm')[0], want.stderr.trim());
  await page.screenshot({ path: path.join(out, 'debug-terminal.png') });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

timedtest('irqcount in real time shows 2 on the LEDs after two seconds', async () => {
  const page = await fresh(env);
  await openExample(page, 'irqcount.asm');
  await page.click('#view-debugger');
  assert.equal(await page.inputValue('#dbg-speed'), 'real');
  await page.click('#dbg-run');
  const t0 = Date.now();
  const leds = () => page.getAttribute('#leds', 'data-value');
  await page.waitForFunction(() => document.getElementById('leds').dataset.value === '1');
  const one = Date.now() - t0;
  await page.waitForFunction(() => document.getElementById('leds').dataset.value === '2');
  const two = Date.now() - t0;
  // The second LED count comes at two seconds of the board's clock, which runs at the wall's.
  assert.ok(one > 800 && one < 1300, `1 after ${one} ms`);
  assert.ok(two > 1800 && two < 2300, `2 after ${two} ms`);
  assert.equal(await leds(), '2');
  const hz = Number(await page.getAttribute('#debugger', 'data-hz'));
  assert.ok(hz > 0.9e6 && hz < 1.1e6, `real time ran at ${hz} Hz`);
  await page.click('#dbg-pause');
  await waitState(page, 'paused');
  const cycles = Number(await page.getAttribute('#debugger', 'data-cycles'));
  assert.ok(cycles >= 2e6 && cycles < 2.5e6, `${cycles} cycles`);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});


test('every kind of end stops the page where and as korsim stops, on the board set in the Board dialog', async () => {
  const page = await fresh(env);
  for (const e of ENDINGS) {
    const source = endingSource(e);
    await replaceSource(page, source);
    await page.click('#view-debugger');
    await page.click('#dbg-board');
    if ((await page.isChecked('#bd-host')) !== Boolean(e.host)) await page.click('#bd-host');
    await page.fill('#bd-start', e.start || '');
    const command = (await text(page, '#bd-command')).split(' ');
    const options = e.host ? ['--host'] : e.start ? ['--listing', 'hello.lst', '--start', e.start] : [];
    assert.deepEqual(command, ['korsim', ...options, 'hello.s19']);
    await page.click('#bd-apply');
    await page.keyboard.press('F8');
    await waitState(page, 'ended');
    const want = korsim([{ name: 'hello.asm', text: source }], [...command.slice(1, -1), '--regs', '@']);
    const status = await text(page, '#dbg-status');
    assert.ok(status.startsWith(want.stderr.trim()), `${e.what}: "${status}", korsim: "${want.stderr.trim()}"`);
    const at = want.stdout.indexOf('PC=');
    const regs = want.stdout.slice(at).split('\n');
    assert.equal(await regsLine(page), `${regs[0]}\n${regs[1]}\n`, e.what);
    assert.equal(await terminal(page), want.stdout.slice(0, at), e.what);
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});


test('Pause and Reset work while a program loops forever, and the page stays responsive', async () => {
  const page = await fresh(env);
  await replaceSource(page, SPIN);
  await page.click('#view-debugger');
  await page.selectOption('#dbg-speed', 'fast');
  await page.keyboard.press('F8');
  await waitState(page, 'running');
  // The editor takes typing while the program runs.
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type('* typed while running');
  assert.match(await page.locator('.cm-activeLine').textContent(), /typed while running/);
  await page.waitForFunction(() => Number(document.getElementById('debugger').dataset.hz) > 2e6);
  assert.equal(await state(page), 'running');
  await page.keyboard.press('F8');
  await waitState(page, 'paused');
  const pc = await page.inputValue('#reg-PC');
  assert.ok(['C006', 'C008'].includes(pc), `paused at ${pc}`);
  assert.ok(Number(await page.getAttribute('#debugger', 'data-cycles')) > 1e6);
  // A register set while paused is the machine's: X, followed by the memory pane.
  await page.fill('#reg-X', '1234');
  await page.press('#reg-X', 'Enter');
  await page.fill('#mem-at', 'x');
  assert.equal(await page.getAttribute('#memory .at', 'data-addr'), '1234');
  assert.equal(await page.textContent('#memory div'), '1230  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  ................');
  // Reset assembles the edited file and starts it again from its reset vector.
  await page.keyboard.press('F8');
  await waitState(page, 'running');
  await page.keyboard.press('Shift+F8');
  await waitState(page, 'paused');
  assert.equal(await page.inputValue('#reg-PC'), 'C000');
  assert.equal(await page.getAttribute('#debugger', 'data-cycles'), '0');
  assert.equal(await page.inputValue('#reg-X'), '0000');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("the keyboard reaches the debugger's controls and panes, each showing its focus; Escape, Tab leaves the terminal", async () => {
  const page = await fresh(env);
  await page.keyboard.press('F9');
  await waitState(page, 'paused');
  const seen = await walkFocus(page, '#editor .cm-content, #terminal', 80);
  const names = seen.map((f) => f.name);
  for (const n of ['dbg-run', 'dbg-step', 'dbg-reset', 'dbg-speed', 'dbg-board', 'reg-PC', 'flag-C', 'mem-at'])
    assert.ok(names.includes(n), `${n} is not reached by the keyboard: ${names.join(', ')}`);
  assert.ok(names.some((n) => n.startsWith('Terminal')), `the terminal is not reached: ${names.join(', ')}`);
  assert.deepEqual(seen.filter((f) => !f.shown || f.clippedBy), []);
  await page.context().close();
});

test('the phone layout shows the debugger under the editor', async () => {
  const page = await fresh(env, { viewport: { width: 390, height: 844 } });
  await page.keyboard.press('F8');
  await waitState(page, 'ended');
  assert.equal(await terminal(page), 'Hello, 6809!');
  // Nothing wider than the screen but the terminal's and the panes' own scrolling.
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth), 'the page scrolls sideways');
  await page.screenshot({ path: path.join(out, 'debug-phone.png'), fullPage: true });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// ---- The controls on programs that stand where a run has not stopped, and the board's faults.

// slow.asm: a loop around a call that counts X down from 0 (half a second at 1 MHz).
const SLOW = `	org	$C000
START	lds	#$0400
LOOP	jsr	SLOW
	inc	$10
	bra	LOOP
SLOW	ldx	#0
SLOW1	leax	-1,x
	bne	SLOW1
	rts
	org	$FFFE
	fdb	START
`;
// never.asm: a call that never returns.
const NEVER = `	org	$C000
START	lds	#$0400
	jsr	FOREVER
	bra	START
FOREVER	leax	1,x
	bra	FOREVER
	org	$FFFE
	fdb	START
`;
const cycles = async (page) => Number(await page.getAttribute('#debugger', 'data-cycles'));
const stoppedState = (page) => page.waitForSelector('#debugger:is([data-state="paused"], [data-state="ended"])');

// The open file renamed name and holding text.
async function useProgram(page, name, text) {
  await page.click('#tab-rename');
  await page.keyboard.type(name.replace(/\.asm$/, ''));
  await page.keyboard.press('Enter');
  await replaceSource(page, text);
}
// The cursor put on line n of the open file.
const cursorTo = (page, n) => page.locator('.cm-content .cm-line').nth(n - 1).click();
// Types text into field selector with the keyboard, as a person does (its length limit holds).
async function typeInto(page, selector, text, enter = true) {
  await page.click(selector);
  await page.keyboard.press('Control+A');
  await page.keyboard.type(text);
  if (enter) await page.keyboard.press('Enter');
}

// Where korsim's trace of files says each instruction began, up to limit cycles: [{ cycles, pc }].
function traceOf(files, limit) {
  const dir = mkdtempSync(path.join(tmpdir(), 'korlin-trace-'));
  try {
    const file = path.join(dir, 'trace.txt');
    korsim(files, ['--cycles', String(limit), '--trace-file', file, '@']);
    return readFileSync(file, 'latin1')
      .split('\n')
      .map((l) => /^ *(\d+) ([0-9A-F]{4}) /.exec(l))
      .filter(Boolean)
      .map((m) => ({ cycles: Number(m[1]), pc: parseInt(m[2], 16) }));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test('Run, Step over and Run to cursor on a breakpoint they did not stop at execute it first, and stop where korsim says', async () => {
  const page = await fresh(env);
  const files = [{ name: 'slow.asm', text: SLOW }];
  const trace = traceOf(files, 1100000);
  const at = (cyc) => trace.find((t) => t.cycles === cyc);
  // The first arrival at one of addrs after cycle from, in korsim's run from the reset.
  const next = (from, addrs) => trace.find((t) => t.cycles > from && addrs.includes(t.pc));
  const C004 = 0xc004;
  const first = next(-1, [C004]);
  await useProgram(page, 'slow.asm', SLOW);
  await page.click('#view-debugger');
  await page.selectOption('#dbg-speed', 'fast');
  // Ways to come to stand on a breakpoint: each leaves the program at pc with breakpoints on lines
  // (at addrs); from is the cycle of korsim's run from the reset that stands for the same state,
  // same whether the page's registers are those of that run (not with a PC typed in).
  const ways = {
    async 'a Step onto it'() {
      await clickGutter(page, 3);
      await page.keyboard.press('Shift+F8');
      await page.keyboard.press('F9');
      return { pc: C004, lines: [3], addrs: [C004], from: first.cycles, same: true };
    },
    async 'a PC typed in'() {
      await clickGutter(page, 3);
      await page.keyboard.press('Shift+F8');
      await page.keyboard.press('F9');
      await page.keyboard.press('F9'); // into SLOW, the return address on the stack
      await page.fill('#reg-PC', 'C004');
      await page.press('#reg-PC', 'Enter');
      return { pc: C004, lines: [3], addrs: [C004], from: first.cycles, same: false };
    },
    async 'a Pause there'() {
      // In real time, to pause within the first call.
      await page.selectOption('#dbg-speed', 'real');
      await page.keyboard.press('Shift+F8');
      await page.keyboard.press('F8');
      await page.waitForFunction(() => Number(document.getElementById('debugger').dataset.cycles) > 100000);
      await page.keyboard.press('F8');
      await waitState(page, 'paused');
      await page.selectOption('#dbg-speed', 'fast');
      const pc = parseInt(await page.inputValue('#reg-PC'), 16);
      const line = Number((await pcLine(page)).split(':')[1]);
      await clickGutter(page, line);
      const c = await cycles(page);
      assert.deepEqual(at(c), { cycles: c, pc }, 'the pause is on korsim\'s path');
      return { pc, lines: [line], addrs: [pc], from: c, same: true };
    },
    async 'a Reset onto it'() {
      await clickGutter(page, 2);
      await clickGutter(page, 3);
      await page.keyboard.press('Shift+F8');
      return { pc: 0xc000, lines: [2, 3], addrs: [0xc000, C004], from: 0, same: true };
    },
  };
  // What is done there: its key, and where the run may stop besides the breakpoints.
  const acts = {
    F8: { key: 'F8', target: () => [] },
    'F10 on the jsr': { key: 'F10', target: () => [0xc007] },
    'Ctrl+F10 on the same line': { key: 'Control+F10', target: (w) => [w.pc] },
  };
  const rows = [
    ['a Step onto it', 'F8'], ['a Step onto it', 'F10 on the jsr'], ['a Step onto it', 'Ctrl+F10 on the same line'],
    ['a PC typed in', 'F8'], ['a PC typed in', 'F10 on the jsr'], ['a PC typed in', 'Ctrl+F10 on the same line'],
    ['a Pause there', 'F8'], ['a Pause there', 'Ctrl+F10 on the same line'],
    ['a Reset onto it', 'F8'],
  ];
  for (const [way, act] of rows) {
    const what = `${act} after ${way}`;
    const w = await ways[way]();
    assert.equal(parseInt(await page.inputValue('#reg-PC'), 16), w.pc, what);
    const lineOfPc = Number((await pcLine(page)).split(':')[1]);
    if (act.startsWith('Ctrl')) await cursorTo(page, lineOfPc);
    const before = await cycles(page);
    await page.keyboard.press(acts[act].key);
    await stoppedState(page);
    const stop = next(w.from, [...w.addrs, ...acts[act].target(w)]);
    assert.ok(stop, what);
    assert.equal(parseInt(await page.inputValue('#reg-PC'), 16), stop.pc, `${what}: the stop`);
    assert.equal((await cycles(page)) - before, stop.cycles - w.from, `${what}: the cycles spent`);
    if (w.same) {
      const want = korsim(files, ['--regs', '--cycles', String(stop.cycles), '@']);
      assert.equal(await regsLine(page), want.stdout.split('\n').slice(0, 2).join('\n') + '\n', what);
    }
    // The breakpoints go for the next row.
    for (const l of w.lines) await clickGutter(page, l);
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

timedtest('a switch of speed during a run takes effect at once, and the status says which', async () => {
  const page = await fresh(env);
  await useProgram(page, 'never.asm', NEVER);
  await page.click('#view-debugger');
  await page.selectOption('#dbg-speed', 'fast');
  await page.keyboard.press('F8');
  await page.waitForFunction(() => Number(document.getElementById('debugger').dataset.cycles) > 20e6);
  assert.match(await text(page, '#dbg-status'), /^Running, as fast as it goes/);
  // To real time, after far more cycles than the wall's time gives: the board's clock from now.
  await page.selectOption('#dbg-speed', 'real');
  assert.match(await text(page, '#dbg-status'), /^Running in real time at 1,000,000 Hz/);
  await page.waitForTimeout(300);
  const c0 = await cycles(page);
  const t0 = Date.now();
  await page.waitForTimeout(1000);
  const rate = ((await cycles(page)) - c0) / ((Date.now() - t0) / 1000);
  assert.ok(rate > 0.85e6 && rate < 1.15e6, `${rate} cycles a second after the switch`);
  // And back.
  await page.selectOption('#dbg-speed', 'fast');
  assert.match(await text(page, '#dbg-status'), /^Running, as fast as it goes/);
  const c1 = await cycles(page);
  await page.waitForTimeout(500);
  assert.ok((await cycles(page)) - c1 > 5e6, 'fast again');
  await page.keyboard.press('F8');
  await waitState(page, 'paused');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a paused Step over leaves no breakpoint behind; a stop says what ended: the call, the line, an interrupt', async () => {
  const page = await fresh(env);
  await useProgram(page, 'slow.asm', SLOW);
  await page.click('#view-debugger');
  assert.equal(await page.inputValue('#dbg-speed'), 'real');
  await page.keyboard.press('Shift+F8');
  await page.keyboard.press('F9');
  // Over jsr SLOW (half a second in real time), paused within it: its return is no breakpoint.
  await page.keyboard.press('F10');
  await waitState(page, 'running');
  await page.waitForTimeout(150);
  await page.keyboard.press('F8');
  await waitState(page, 'paused');
  assert.match(await text(page, '#dbg-status'), /^Paused at \$C0(0E: slow\.asm line 7|10: slow\.asm line 8)$/);
  await page.keyboard.press('F8');
  await waitState(page, 'running');
  await page.waitForTimeout(800);
  assert.equal(await state(page), 'running', `stopped: ${await text(page, '#dbg-status')}`);
  await page.keyboard.press('F8');
  await waitState(page, 'paused');
  // A Step over that ends, and a Run to cursor.
  await page.keyboard.press('Shift+F8');
  await page.keyboard.press('F9');
  await page.keyboard.press('F10');
  await waitState(page, 'paused');
  assert.equal(await text(page, '#dbg-status'), 'Stepped over jsr SLOW: slow.asm line 4');
  await cursorTo(page, 5);
  await page.keyboard.press('Control+F10');
  await waitState(page, 'paused');
  assert.equal(await text(page, '#dbg-status'), 'Reached line 5: slow.asm line 5');
  // A Step that takes an interrupt names it and its routine.
  await openExample(page, 'irqcount.asm');
  const irq = example('irqcount.asm').text;
  await page.keyboard.press('Shift+F8');
  const loop = `irqcount.asm:${lineOf(irq, 'LOOP')}`;
  for (let k = 0; k < 100 && (await pcLine(page)) !== loop; ++k) await page.keyboard.press('F9');
  await page.keyboard.press('F9'); // cwai: it waits
  await page.keyboard.press('F9'); // the tick's interrupt
  await waitState(page, 'paused');
  assert.equal(await text(page, '#dbg-status'), `IRQ taken: at IRQ: irqcount.asm line ${lineOf(irq, 'IRQ\t')}`);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("Board… refuses the boards korsim refuses, in korsim's words beside the fields, and a board that cannot load leaves nothing to step", async () => {
  const page = await fresh(env);
  const hello = [example('hello.asm')];
  await page.click('#view-debugger');
  await page.click('#dbg-board');
  // Fields that korsim's options refuse as a board, with the fields marked.
  const rows = [
    { fields: { ram: '0000-FFFF' }, marked: ['ram', 'rom'] },
    { fields: { ram: '0000-7FFF,C000-DFFF' }, marked: ['ram', 'rom'] },
    { fields: { rom: '$8000-$FFFF' }, marked: ['ram', 'rom'] },
    { fields: { rom: '$4000-$7FFF' }, marked: ['ram', 'rom'] },
    { fields: { acia: 'E010' }, marked: ['acia', 'pia'] },
    { fields: { pia: '$DFFF' }, marked: ['acia', 'pia'] },
  ];
  for (const r of rows) {
    for (const f of ['ram', 'rom', 'acia', 'pia']) await page.fill(`#bd-${f}`, r.fields[f] || '');
    const command = (await text(page, '#bd-command')).split(' ');
    const want = korsim(hello, [...command.slice(1, -1), '@']);
    assert.equal(want.status, 1);
    assert.equal(await text(page, '#bd-problem'), want.stderr.trim(), JSON.stringify(r.fields));
    assert.equal(await page.isDisabled('#bd-apply'), true);
    const marked = await page.$$eval('.board-fields input.bad', (l) => l.map((e) => e.id.slice(3)));
    assert.deepEqual(marked, r.marked, JSON.stringify(r.fields));
  }
  // A board that is one, but where the program cannot load: nothing runs, and Step says why.
  await page.fill('#bd-ram', '');
  await page.fill('#bd-acia', '');
  await page.fill('#bd-pia', '');
  await page.fill('#bd-rom', 'E000-FFFF');
  assert.equal(await text(page, '#bd-problem'), '');
  const command = (await text(page, '#bd-command')).split(' ');
  await page.click('#bd-apply');
  await page.keyboard.press('F9');
  const want = korsim(hello, [...command.slice(1, -1), '@']);
  assert.equal(want.stderr.trim(), "file 'hello.s19': $C000 is neither RAM nor ROM");
  assert.equal(await text(page, '#dbg-status'), 'Not run: hello.s19: $C000 is neither RAM nor ROM.');
  await page.keyboard.press('F9');
  assert.equal(await state(page), 'idle');
  assert.equal(await text(page, '#dbg-cycles'), '');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the korsim command of Board… runs the same board when sh or bash reads it', async () => {
  const rows = [
    // Addresses and numbers typed with "$", a file name with a blank.
    { name: 'my prog.asm', fields: { ram: '$0000-$BFFF', acia: '$E000', clock: '$F4240', start: '$C000' } },
    // A start by its label, with the listing named.
    { name: 'hello.asm', fields: { rom: '$C000-$FFFF', pia: '$E010', tick: '$32', start: 'START' } },
    // No ROM, RAM over all of memory (over the default ROM, which would clash with it).
    { name: 'ramonly.asm', source: ' org $C000\nSTART bra START\n org $FFFE\n fdb START\n', fields: { ram: '0000-FFFF', rom: 'none' } },
  ];
  for (const r of rows) {
    const page = await fresh(env);
    const source = r.source ?? example('hello.asm').text;
    await useProgram(page, r.name, source);
    await page.click('#view-debugger');
    await page.click('#dbg-board');
    for (const [f, v] of Object.entries(r.fields)) await page.fill(`#bd-${f}`, v);
    const command = await text(page, '#bd-command');
    await page.click('#bd-apply');
    await page.keyboard.press('F8');
    await waitState(page, 'ended');
    for (const shell of ['sh', 'bash']) {
      const got = inShell([{ name: r.name, text: source }], shell, command.replace(/^korsim /, 'korsim --regs '));
      assert.equal(got.status, 0, `${shell} -c '${command}': ${got.stderr}`);
      const at = got.stdout.indexOf('PC=');
      assert.equal(await regsLine(page), got.stdout.slice(at).split('\n').slice(0, 2).join('\n') + '\n', command);
    }
    assert.deepEqual(page.errors, []);
    await page.context().close();
  }
});

test('a register typed with the keyboard takes its $ or % and all its digits', async () => {
  const page = await fresh(env);
  await page.keyboard.press('Shift+F8');
  await waitState(page, 'paused');
  const rows = [
    { field: 'A', typed: '$FF', shown: { A: 'FF', D: 'FF00' } },
    { field: 'X', typed: '$FFFF', shown: { X: 'FFFF' } },
    { field: 'D', typed: '1234', shown: { D: '1234', A: '12', B: '34' } },
    { field: 'CC', typed: '%11010000', shown: { CC: '$D0' }, flags: 'EF-I----' },
    { field: 'DP', typed: '$1', shown: { DP: '01' } },
  ];
  for (const r of rows) {
    await typeInto(page, `#reg-${r.field}`, r.typed);
    for (const [f, v] of Object.entries(r.shown)) assert.equal(await page.inputValue(`#reg-${f}`), v, `${r.typed} into ${r.field}`);
    if (r.flags) assert.match(await regsLine(page), new RegExp(` CC=${r.flags}\n`));
  }
  // The machine's: a step (lds) keeps them.
  await page.keyboard.press('F9');
  assert.match(await regsLine(page), /^PC=C004 A=12 B=34 D=1234 X=FFFF Y=0000 U=0000 S=0400 DP=01 CC=EF-I----\n/);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('an edit while paused is said at once, and the highlight stays with the code that is loaded', async () => {
  const page = await fresh(env);
  await useProgram(page, 'slow.asm', SLOW);
  await page.keyboard.press('Shift+F8');
  await page.keyboard.press('F9');
  assert.equal(await pcLine(page), 'slow.asm:3');
  // A line typed above the call.
  await cursorTo(page, 2);
  await page.keyboard.press('Home');
  await page.keyboard.press('Home');
  await page.keyboard.insertText('\tnop\n');
  const changed = 'the files changed since the program was loaded: Reset (Shift+F8) loads the new one';
  assert.equal(await text(page, '#dbg-status'), `Paused at $C004: slow.asm line 3; ${changed}`);
  assert.equal(await page.locator('#editor .cm-pcLine').textContent(), 'LOOP\tjsr\tSLOW');
  // The loaded program steps on: into SLOW at $C00B, its line now the 7th.
  await page.keyboard.press('F9');
  assert.equal(await page.inputValue('#reg-PC'), 'C00B');
  assert.equal(await pcLine(page), 'slow.asm:7');
  assert.equal(await page.locator('#editor .cm-pcLine').textContent(), 'SLOW\tldx\t#0');
  assert.equal(await text(page, '#dbg-status'), `Paused at $C00B: slow.asm line 7; ${changed}`);
  // Reset loads the edited files: START is the nop's next.
  await page.keyboard.press('Shift+F8');
  assert.equal(await text(page, '#dbg-status'), 'Reset: PC $C001, from the reset vector: slow.asm line 3');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('F8, F9, F10 and Ctrl+F10 take a register typed and not yet entered first', async () => {
  const page = await fresh(env);
  await useProgram(page, 'slow.asm', SLOW);
  await page.click('#view-debugger');
  await page.selectOption('#dbg-speed', 'fast');
  // At SLOW1 (leax -1,x) with X 0, then X typed as 3: the key runs with X 3.
  const rows = [
    { key: 'F9', pc: 'C010', x: '0002', most: 5 },
    { key: 'F10', pc: 'C010', x: '0002', most: 5 },
    { key: 'F8', breakAt: 4, pc: 'C007', x: '0000', most: 100 },
    { key: 'Control+F10', cursor: 4, pc: 'C007', x: '0000', most: 100 },
  ];
  for (const r of rows) {
    await page.keyboard.press('Shift+F8');
    for (let k = 0; k < 3; ++k) await page.keyboard.press('F9');
    assert.equal(await page.inputValue('#reg-PC'), 'C00E');
    if (r.breakAt) await clickGutter(page, r.breakAt);
    if (r.cursor) await cursorTo(page, r.cursor);
    await typeInto(page, '#reg-X', '0003', false);
    const before = await cycles(page);
    await page.keyboard.press(r.key);
    await stoppedState(page);
    assert.equal(await page.inputValue('#reg-PC'), r.pc, r.key);
    assert.equal(await page.inputValue('#reg-X'), r.x, r.key);
    assert.ok((await cycles(page)) - before <= r.most, `${r.key}: ${(await cycles(page)) - before} cycles`);
    if (r.breakAt) await clickGutter(page, r.breakAt);
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("a program with errors is not run, and the debugger's status says why", async () => {
  const page = await fresh(env);
  await replaceSource(page, '\torg\t$C000\nSTART\tlda\t#NOWHERE\n');
  await page.keyboard.press('F8');
  await page.waitForSelector('#results[data-run="1"]');
  assert.equal(await text(page, '#dbg-status'), "Not run: the program has 1 error (see the Assembly's console).");
  assert.equal(await state(page), 'idle');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("the speed shown: a program waiting for its interrupts says so, and the header's controls keep their line", async () => {
  const page = await fresh(env);
  await openExample(page, 'irqcount.asm');
  await page.click('#view-debugger');
  await page.selectOption('#dbg-speed', 'fast');
  await page.keyboard.press('F8');
  await page.waitForFunction(() => document.getElementById('dbg-speed-now').textContent !== '');
  // Its cycles run into the hundreds of billions: the Board… button stays on the speed's line.
  const places = [];
  for (let k = 0; k < 3; ++k) {
    await page.waitForTimeout(600);
    assert.equal(await text(page, '#dbg-speed-now'), 'waiting for an interrupt');
    places.push([(await page.locator('#dbg-speed').boundingBox()).y, (await page.locator('#dbg-board').boundingBox()).y]);
  }
  for (const [speed, board] of places) assert.ok(Math.abs(board - speed) < 4 && board === places[0][1], JSON.stringify(places));
  await page.keyboard.press('F8');
  await waitState(page, 'paused');
  // A program that never waits: its speed in MHz.
  await replaceSource(page, NEVER);
  await page.keyboard.press('Shift+F8');
  await page.keyboard.press('F8');
  await page.waitForFunction(() => document.getElementById('dbg-speed-now').textContent !== '');
  assert.match(await text(page, '#dbg-speed-now'), /^\d+\.\d\d MHz$/);
  await page.keyboard.press('F8');
  await waitState(page, 'paused');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("the Board… dialog takes the debugger's keys while it is open", async () => {
  const page = await fresh(env);
  await page.click('#view-debugger');
  await page.click('#dbg-board');
  for (const key of ['F8', 'F9', 'F10', 'Shift+F8']) await page.keyboard.press(key);
  await page.waitForTimeout(200);
  assert.equal(await state(page), 'idle');
  assert.equal(await terminal(page), '');
  await page.keyboard.press('Control+Enter');
  await page.waitForTimeout(200);
  assert.equal(await page.getAttribute('#results', 'data-run'), null);
  assert.equal(await page.isVisible('#board'), true);
  await page.keyboard.press('Escape');
  await page.keyboard.press('F8');
  await waitState(page, 'ended');
  assert.equal(await terminal(page), 'Hello, 6809!');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the memory pane marks bytes it cannot follow as stale and the wrap round $FFFF; a start with no reset vector is said', async () => {
  const page = await fresh(env);
  await page.keyboard.press('Shift+F8');
  await waitState(page, 'paused');
  const rows = [
    { at: 'zz', stale: true },
    { at: '$FFF0', stale: false, wrap: '0000' },
    { at: 'X', stale: false, wrap: null },
    { at: '$', stale: true },
    { at: 'FFFF', stale: false, wrap: '0000' },
  ];
  for (const r of rows) {
    await page.fill('#mem-at', r.at);
    assert.equal(await page.$eval('#memory', (e) => e.classList.contains('stale')), r.stale, r.at);
    assert.equal(await page.$eval('#mem-at', (e) => e.classList.contains('bad')), r.stale, r.at);
    if (r.stale) continue;
    const wraps = await page.$$eval('#memory .wrap', (l) => l.map((e) => e.textContent.slice(0, 4)));
    assert.deepEqual(wraps, r.wrap ? [r.wrap] : [], r.at);
  }
  // A program without a reset vector starts from what the vector's bytes hold, as korsim does,
  // and the start says so.
  const source = '\torg\t$C000\nSTART\tbra\tSTART\n';
  await replaceSource(page, source);
  await page.keyboard.press('Shift+F8');
  await waitState(page, 'paused');
  assert.equal(await text(page, '#dbg-status'), 'Reset: PC $FFFF, from the reset vector (PC $FFFF is on no line of the listing); no reset vector loaded: set Start in Board…');
  await page.click('#view-debugger');
  await page.selectOption('#dbg-speed', 'fast');
  await page.keyboard.press('F8');
  await waitState(page, 'ended');
  const want = korsim([{ name: 'hello.asm', text: source }], ['--regs', '@']);
  assert.ok((await text(page, '#dbg-status')).startsWith(want.stderr.trim()), await text(page, '#dbg-status'));
  const at = want.stdout.indexOf('PC=');
  assert.equal(await regsLine(page), want.stdout.slice(at).split('\n').slice(0, 2).join('\n') + '\n');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
