// The page in headless Chromium, served on 127.0.0.1, against the native programs built from the
// same sources: what the page shows and lets download must be the bytes korlin and dravel write.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { start } from './browser.mjs';
import {
  activeTab, assemble, download, example, fresh as freshPage, native, openExample, out, paneText, scrollPaneTo, sumProgram,
  tabNames, text,
} from './helpers.mjs';

let env;
const requests = [];
before(async () => {
  env = await start();
});
after(async () => {
  await env?.close();
});

// A page in a new context, with every request it makes recorded.
const fresh = (viewport) => freshPage(env, { viewport, requests });

test("the README's program, typed and assembled with Ctrl+Enter, gives the native files", async () => {
  const page = await fresh();
  const program = sumProgram();
  // A user names the file, clears the example and types the program.
  await page.click('#tab-rename');
  await page.keyboard.type('sum');
  await page.keyboard.press('Enter');
  assert.deepEqual(await tabNames(page), ['sum.asm']);
  await page.click('.cm-content');
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  await page.keyboard.type(program);
  await assemble(page);

  const want = native([{ name: 'sum.asm', text: program }]);
  assert.match(want.korlin, /Total errors=0/);
  // The listing pane holds the .lst as korlin writes it, CR LF line ends and all.
  assert.equal(await paneText(page, '#listing'), want.lst.toString('utf8'));
  assert.ok(want.lst.includes('\r\n'));
  assert.equal(await text(page, '#console'), want.korlin);
  assert.equal(await paneText(page, '#srec'), want.s19.toString('utf8'));
  assert.equal(await text(page, '#dravel-console'), want.dravel);
  assert.equal(await text(page, '#cmd-korlin'), '$ korlin sum.asm');

  const lst = await download(page, '#dl-lst');
  const s19 = await download(page, '#dl-s19');
  const bin = await download(page, '#dl-bin');
  assert.deepEqual([lst.name, s19.name, bin.name], ['sum.lst', 'sum.s19', 'sum.bin']);
  assert.ok(lst.bytes.equals(want.lst), 'sum.lst differs from the native one');
  assert.ok(s19.bytes.equals(want.s19), 'sum.s19 differs from the native one');
  assert.ok(bin.bytes.equals(want.bin), 'sum.bin differs from the native one');
  assert.equal(bin.bytes.length, 25);
  // The source as saved is what was typed.
  const saved = await download(page, '#tab-save');
  assert.equal(saved.name, 'sum.asm');
  assert.equal(saved.bytes.toString('utf8'), program);

  await page.screenshot({ path: path.join(out, 'page-sum.png') });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('an error in the second file of two links to its line there, and a reload keeps the files', async () => {
  const page = await fresh();
  await openExample(page, 'hexdump.asm + board.asm');
  assert.deepEqual(await tabNames(page), ['hexdump.asm', 'board.asm']);
  // In board.asm, a faulty line after line 9.
  await page.click('#tab-1');
  await page.click('.cm-content');
  await page.keyboard.press('Control+Home');
  for (let i = 1; i < 9; ++i) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('End');
  await page.keyboard.press('Enter');
  await page.keyboard.type('\tldaa\t#1\t\tno such operation');
  await page.click('#tab-0');
  await assemble(page, 'button');

  const board = example('board.asm');
  const lines = board.text.split('\n');
  lines.splice(9, 0, '\tldaa\t#1\t\tno such operation');
  const files = [example('hexdump.asm'), { name: 'board.asm', text: lines.join('\n') }];
  const want = native(files);
  assert.equal(await text(page, '#console'), want.korlin);
  const hexdumpLines = files[0].text.split('\n').length - 1;
  const errors = [...want.korlin.matchAll(/^Line (\d+):error (.*)$/gm)];
  assert.deepEqual(errors.map((m) => [Number(m[1]), m[2]]), [[hexdumpLines + 10, 'Unknown opcode']]);

  // The console's link opens board.asm with the cursor on line 10; the listing's does the same.
  for (const pane of ['#console', '#listing']) {
    await page.click('#tab-0');
    assert.equal(await activeTab(page), 'hexdump.asm');
    if (pane === '#listing') await scrollPaneTo(page, pane, ':error ');
    const link = page.locator(`${pane} a.errlink`);
    await link.first().waitFor();
    assert.equal(await link.count(), 1);
    assert.equal(await link.getAttribute('data-where'), 'board.asm:10');
    await link.click();
    assert.equal(await activeTab(page), 'board.asm');
    assert.equal(await text(page, '#where'), 'board.asm  Ln 10, Col 1');
    assert.equal(await text(page, '.cm-activeLine'), '\tldaa\t#1\t\tno such operation');
    assert.ok(await page.evaluate(() => document.activeElement.classList.contains('cm-content')));
  }
  // The line is marked in the gutter and the tab counts its error.
  assert.equal(await page.locator('.cm-errorGutter .err-sign').count(), 1);
  assert.equal(await page.getAttribute('.cm-errorGutter .err-sign', 'title'), errors[0][0]);
  assert.equal(await text(page, '#tab-1 .tab-errors'), '1');
  await page.screenshot({ path: path.join(out, 'page.png') });

  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  assert.deepEqual(await tabNames(page), ['hexdump.asm', 'board.asm']);
  assert.equal(await activeTab(page), 'board.asm');
  await assemble(page);
  assert.equal(await text(page, '#console'), want.korlin);
  assert.equal(await paneText(page, '#listing'), want.lst.toString('utf8'));
  assert.deepEqual(page.errors, []);

  // Reset brings back the example as shipped.
  await page.click('#reset');
  await assemble(page);
  assert.equal(await text(page, '#console'), native([example('hexdump.asm'), example('board.asm')]).korlin);
  await page.context().close();
});

test("the work opened at the start is coloured by korlin's fields, an edit's lines too", async () => {
  const page = await fresh();
  // The texts of the editor's parts drawn in the colour of the style given (a CSS variable).
  const inColour = (v) =>
    page.$$eval(
      '#editor .cm-content span',
      (spans, name) => {
        const probe = document.createElement('span');
        probe.style.color = `var(${name})`;
        document.body.append(probe);
        const want = getComputedStyle(probe).color;
        probe.remove();
        return spans.filter((s) => getComputedStyle(s).color === want).map((s) => s.textContent);
      },
      v,
    );
  const ops = await inColour('--tok-operation');
  assert.ok(ops.length > 0, 'no operation is coloured');
  for (const t of ops) assert.match(t, /^[a-z][a-z0-9]*$/i);
  await page.click('.cm-content');
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('LOOP    bogus   1\n');
  assert.deepEqual(await inColour('--tok-invalid'), ['bogus']);
  assert.deepEqual(await inColour('--tok-label'), ['LOOP']);
});

test('the tab order is the command-line order: add, rename, move and remove files', async () => {
  const page = await fresh();
  await openExample(page, 'messages.asm + board.asm');
  // board.asm first: korlin board.asm messages.asm, named after board.asm.
  await page.click('#tab-1');
  await page.click('#tab-left');
  assert.deepEqual(await tabNames(page), ['board.asm', 'messages.asm']);
  await assemble(page, 'button');
  const files = [example('board.asm'), example('messages.asm')];
  let want = native(files);
  assert.equal(await text(page, '#cmd-korlin'), '$ korlin board.asm messages.asm');
  assert.equal(await text(page, '#console'), want.korlin);
  assert.equal((await download(page, '#dl-lst')).name, 'board.lst');
  assert.ok((await download(page, '#dl-bin')).bytes.equals(want.bin));

  // A new file, named at once, with one line that uses a label of the others.
  await page.click('#tab-add');
  await page.keyboard.type('extra');
  await page.keyboard.press('Enter');
  await page.click('.cm-content');
  await page.keyboard.type('\tfdb\tSTART\n');
  assert.deepEqual(await tabNames(page), ['board.asm', 'messages.asm', 'extra.asm']);
  // With the keyboard: to the tab list, the file moves left with Alt+Shift+Left.
  await page.focus('#tab-2');
  await page.keyboard.press('Alt+Shift+ArrowLeft');
  assert.deepEqual(await tabNames(page), ['board.asm', 'extra.asm', 'messages.asm']);
  // The arrow keys go from file to file.
  await page.keyboard.press('ArrowRight');
  assert.equal(await activeTab(page), 'messages.asm');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await activeTab(page), 'extra.asm');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'tab-1');
  await assemble(page);
  want = native([files[0], { name: 'extra.asm', text: '\tfdb\tSTART\n' }, files[1]]);
  assert.equal(await text(page, '#console'), want.korlin);
  assert.equal(await paneText(page, '#srec'), want.s19.toString('utf8'));

  // F2 renames, and a name that is taken is refused.
  await page.focus('#tab-1');
  await page.keyboard.press('F2');
  await page.keyboard.type('board');
  await page.keyboard.press('Enter');
  assert.match(await text(page, '#message'), /already is a file board\.asm/);
  // The typed name stays to be corrected; Escape keeps the old one.
  assert.equal(await page.inputValue('#tab-1 input'), 'board');
  await page.keyboard.press('Escape');
  assert.deepEqual(await tabNames(page), ['board.asm', 'extra.asm', 'messages.asm']);
  // Removing it (the page asks first; the test says yes).
  await page.focus('#tab-1');
  await page.keyboard.press('Delete');
  assert.deepEqual(await tabNames(page), ['board.asm', 'messages.asm']);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('keyboard only: Ctrl+Enter from anywhere, Escape and Tab leave the editor', async () => {
  const page = await fresh();
  await page.click('.cm-content');
  await page.keyboard.press('Control+Home');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.classList.contains('cm-content')), true);
  await page.keyboard.press('Escape');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.closest('.cm-editor') === null), true);
  await assemble(page);
  // The Tab before Escape put a tab into the text, before the first line's "*".
  const hello = { name: 'hello.asm', text: '\t' + example('hello.asm').text };
  assert.equal((await download(page, '#tab-save')).bytes.toString('utf8'), hello.text);
  assert.equal(await text(page, '#console'), native([hello]).korlin);
  await page.context().close();
});

test('on a phone-sized screen the page fits its width and still assembles, offline too', async () => {
  const page = await fresh({ width: 390, height: 844 });
  await page.context().setOffline(true);
  await assemble(page, 'button');
  assert.match(await text(page, '#console'), /Total errors=0/);
  const fits = await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth);
  assert.ok(fits, 'the page is wider than the screen');
  await page.screenshot({ path: path.join(out, 'page-phone.png'), fullPage: true });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("nothing was fetched from anywhere but the page's own folder", () => {
  assert.ok(requests.length > 0);
  const foreign = requests.filter((u) => !u.startsWith(env.server.url) && !u.startsWith('blob:'));
  assert.deepEqual(foreign, []);
  assert.ok(env.server.requests.includes('/tools.wasm'));
});
