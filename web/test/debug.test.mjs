// The debugger in headless Chromium against the native korsim: the same programs on the same
// board give the same terminal text, registers, memory and stops; breakpoints, stepping across
// files, the terminal's input, the LEDs in real time, Pause and Reset of a program that runs
// forever.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { start } from './browser.mjs';
import { ECHO, ENDINGS, SPIN, endingSource, sumProgram } from '../../tests/debugging.mjs';
import { activeTab, assemble, example, fresh, korsim, openExample, out, text, walkFocus } from './helpers.mjs';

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

test('irqcount in real time shows 2 on the LEDs after two seconds', async () => {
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
