// The page's files in headless Chromium: their bytes kept exactly, error links and marks that
// follow their file and line through every tab operation and edit, names that an output would
// overwrite refused, a file opened under a taken name, and work of many megabytes kept.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { start } from './browser.mjs';
import { activeTab, assemble, download, fresh, nameTab, native, paneText, tabNames, text } from './helpers.mjs';

let env;
before(async () => {
  env = await start();
});
after(async () => {
  await env?.close();
});

// Opens files ([{ name, text or bytes }]) with Open…, then removes the tab the page started
// with, so that the work is those files alone.
async function only(page, files) {
  const first = (await tabNames(page))[0];
  await page.setInputFiles(
    '#openfile',
    files.map((f) => ({ name: f.name, mimeType: 'text/plain', buffer: Buffer.from(f.bytes ?? f.text) })),
  );
  await page.waitForFunction((n) => document.querySelectorAll('#tabs .tab').length === n, files.length + 1);
  await page.click('#tab-0');
  await page.click('#tab-remove');
  assert.deepEqual(await tabNames(page), files.map((f) => f.name));
  assert.notEqual((await tabNames(page))[0], first);
}

const links = (page) => page.locator('#console a.errlink');
const whereOf = (page) => links(page).evaluateAll((l) => l.map((a) => a.dataset.where));
// The texts of the editor's marked lines, each with whether its gutter sign stands beside it.
const marked = (page) =>
  page.$$eval('#editor .cm-errorLine', (lines) => {
    const signs = [...document.querySelectorAll('#editor .err-sign')].map((s) => s.getBoundingClientRect());
    return lines.map((l) => {
      const r = l.getBoundingClientRect();
      return [l.textContent, signs.some((s) => s.top >= r.top - 1 && s.bottom <= r.bottom + 1)];
    });
  });

test('error links name their file: they follow moves and renames, and a removed file is said to be gone', async () => {
  const page = await fresh(env);
  const main = { name: 'main.asm', text: ' nop\n ldaa #1\n nop\n' };
  const sub = { name: 'sub.asm', text: '* sub\n nop\n ldaa #2\n' };
  await only(page, [main, sub]);
  await assemble(page);
  assert.equal(await text(page, '#console'), native([main, sub]).korlin);
  assert.deepEqual(await whereOf(page), ['main.asm:2', 'sub.asm:3']);

  // sub.asm moves first: its link still opens it, at its line.
  await page.click('#tab-1');
  await page.click('#tab-left');
  assert.deepEqual(await tabNames(page), ['sub.asm', 'main.asm']);
  await links(page).nth(1).click();
  assert.equal(await activeTab(page), 'sub.asm');
  assert.equal(await text(page, '#where'), 'sub.asm  Ln 3, Col 1');

  // Renamed, the link shows the new name; removed, its link says so and leads nowhere.
  await nameTab(page, '#tab-rename', 'lib');
  assert.deepEqual(await whereOf(page), ['main.asm:2', 'lib.asm:3']);
  await page.click('#tab-1');
  await page.click('#tab-remove');
  assert.deepEqual(await tabNames(page), ['lib.asm']);
  assert.deepEqual(await whereOf(page), ['main.asm (removed)', 'lib.asm:3']);
  await links(page).nth(0).click();
  assert.match(await text(page, '#message'), /main\.asm is no longer among the files/);
  assert.equal(await activeTab(page), 'lib.asm');

  // Nothing broke: typing is kept over a reload, Assemble shows new results, "+" adds a file.
  await page.click('#editor .cm-content');
  await page.keyboard.press('Control+Home');
  await page.keyboard.type(' clra\n');
  await page.waitForTimeout(600);
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  const lib = { name: 'lib.asm', text: ` clra\n${sub.text}` };
  assert.equal((await download(page, '#tab-save')).bytes.toString(), lib.text);
  await assemble(page);
  assert.equal(await text(page, '#console'), native([lib]).korlin);
  await nameTab(page, '#tab-add', 'more');
  assert.deepEqual(await tabNames(page), ['lib.asm', 'more.asm']);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('marks and links follow the edits made after the assembly', async () => {
  const page = await fresh(env);
  const m = { name: 'm.asm', text: '* m\n nop\n ldaa #1\n nop\n' };
  await only(page, [m]);
  await assemble(page);
  assert.deepEqual(await marked(page), [[' ldaa #1', true]]);
  await links(page).first().click();
  assert.equal(await text(page, '#where'), 'm.asm  Ln 3, Col 1');

  // Enter at column 1 of the marked line: the mark stays on its text, one line down.
  await page.keyboard.press('Enter');
  assert.deepEqual(await marked(page), [[' ldaa #1', true]]);
  // Two lines typed above: the link leads to the line's new place, and says which it is.
  await page.keyboard.press('Control+Home');
  await page.keyboard.type('* one\n* two\n');
  await page.waitForTimeout(600);
  assert.deepEqual(await whereOf(page), ['m.asm:6']);
  await page.keyboard.press('Control+Home');
  await links(page).first().click();
  assert.equal(await text(page, '#where'), 'm.asm  Ln 6, Col 1');
  assert.equal(await text(page, '#editor .cm-activeLine'), ' ldaa #1');
  // The line deleted, its mark goes and its link says so.
  await page.keyboard.press('Shift+ArrowDown');
  await page.keyboard.press('Backspace');
  assert.deepEqual(await marked(page), []);
  await links(page).first().click();
  assert.match(await text(page, '#message'), /line of this error in m\.asm was deleted/);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a file that is not UTF-8 keeps its bytes: shown as Latin-1 or code page 437, assembled and saved as read', async () => {
  const page = await fresh(env);
  const lines = [
    '* caf\xe9, in Latin-1, lines ending in CR LF\r\n',
    ' fcc /caf\xe9/\r\n',
    ' fcb $FF\n', // one line end LF alone
    '* a lone \r CR and a \xff\xfe pair\r\n',
    '* \x00 a NUL\r\n',
    ' nop\r\n',
  ];
  const bytes = Buffer.from(lines.join(''), 'latin1');
  const lat = { name: 'lat.asm', bytes };
  await only(page, [lat]);

  // korlin reads the bytes as they are: the page's files are the native ones, é is E9.
  await assemble(page);
  const want = native([lat]);
  assert.equal(await text(page, '#console'), want.korlin);
  assert.ok(want.bin.includes(Buffer.from('caf\xe9\xff', 'latin1')));
  assert.ok((await download(page, '#dl-bin')).bytes.equals(want.bin));
  assert.ok((await download(page, '#dl-s19')).bytes.equals(want.s19));
  assert.ok((await download(page, '#dl-lst')).bytes.equals(want.lst));
  assert.ok((await download(page, '#tab-save')).bytes.equals(bytes));
  // Shown as Latin-1, which the status line says, with the usual line end.
  assert.equal(await text(page, '#editor .cm-line'), '* café, in Latin-1, lines ending in CR LF');
  assert.equal(await page.inputValue('#encoding'), 'latin1');
  assert.equal(await text(page, '#eol'), 'CR LF');

  // An edit changes its line alone; a character Latin-1 has not is refused.
  await page.click('#editor .cm-content');
  await page.keyboard.press('Control+Home');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('End');
  await page.keyboard.type(' \xe0');
  await page.keyboard.type('\u20ac');
  assert.match(await text(page, '#message'), /"€" is not a character of Latin-1/);
  // The next line's LF alone stays so when the line grows.
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('End');
  await page.keyboard.type(' x');
  const edited = Buffer.from(lines.join('').replace('/caf\xe9/', '/caf\xe9/ \xe0').replace('$FF\n', '$FF x\n'), 'latin1');
  assert.ok((await download(page, '#tab-save')).bytes.equals(edited));

  // Shown as code page 437 the same bytes are other characters, kept over a reload.
  await page.selectOption('#encoding', 'cp437');
  assert.equal(await text(page, '#editor .cm-line'), '* cafΘ, in Latin-1, lines ending in CR LF');
  assert.ok((await download(page, '#tab-save')).bytes.equals(edited));
  await page.waitForTimeout(100);
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  assert.equal(await page.inputValue('#encoding'), 'cp437');
  assert.ok((await download(page, '#tab-save')).bytes.equals(edited));

  // Typed into a UTF-8 file, é is UTF-8, and the listing shows it.
  await page.click('#tab-add');
  await page.keyboard.press('Enter');
  await page.click('#editor .cm-content');
  await page.keyboard.type('* \xe9\n');
  assert.equal(await page.inputValue('#encoding'), 'utf-8');
  assert.deepEqual([...(await download(page, '#tab-save')).bytes], [...Buffer.from('* \xe9\n', 'utf8')]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a tab name that an output file has is refused, and a run that would overwrite a source is not made', async () => {
  const page = await fresh(env);
  await nameTab(page, '#tab-rename', 'hello.lst');
  assert.match(await text(page, '#message'), /hello\.lst is the name of korlin's listing/);
  await page.keyboard.press('Escape');
  assert.deepEqual(await tabNames(page), ['hello.asm']);

  await nameTab(page, '#tab-add', 'hello.bin');
  assert.match(await text(page, '#message'), /hello\.bin is the name of dravel's image/);
  await page.keyboard.press('Control+A');
  await page.keyboard.type('b.s19');
  await page.keyboard.press('Enter');
  assert.deepEqual(await tabNames(page), ['hello.asm', 'b.s19']);
  // b.s19 moved first would be korlin's object file of the run.
  await page.click('#tab-left');
  await assemble(page);
  const message = await text(page, '#message');
  assert.doesNotMatch(message, /No errors/);
  assert.match(message, /Not assembled: b\.s19 is the name of korlin's object file/);
  assert.equal(await text(page, '#console'), '');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a file opened under a name that is taken: cancel, keep both or replace', async () => {
  const page = await fresh(env);
  const hello = await download(page, '#tab-save');
  const pick = async () => {
    await page.setInputFiles('#openfile', [{ name: 'hello.asm', mimeType: 'text/plain', buffer: Buffer.from(' nop\n') }]);
    await page.waitForSelector('#taken[open]', { timeout: 3000 });
  };
  // Answers the question; the page goes on once the dialog's close event has come.
  const answer = async (value) => {
    await page.click(`#taken button[value="${value}"]`);
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve)));
  };
  await pick();
  await answer('cancel');
  assert.deepEqual(await tabNames(page), ['hello.asm']);
  assert.ok((await download(page, '#tab-save')).bytes.equals(hello.bytes));
  await pick();
  await answer('both');
  assert.deepEqual(await tabNames(page), ['hello.asm', 'hello2.asm']);
  assert.equal(await activeTab(page), 'hello2.asm');
  assert.equal((await download(page, '#tab-save')).bytes.toString(), ' nop\n');
  await page.click('#tab-0');
  await pick();
  await answer('replace');
  assert.deepEqual(await tabNames(page), ['hello.asm', 'hello2.asm']);
  assert.equal(await activeTab(page), 'hello.asm');
  assert.equal((await download(page, '#tab-save')).bytes.toString(), ' nop\n');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a 10 MB file is kept over a reload, and where nothing can be kept the note stands beside the result', async () => {
  const page = await fresh(env);
  // korlin stops at the Ctrl-Z; the editor holds all of it.
  const filler = '* a line of filler, kept in the browser with the rest of the work\n';
  const big = { name: 'big.asm', bytes: Buffer.from(` nop\n\x1a${filler.repeat(Math.ceil(10e6 / filler.length))}`) };
  await page.setInputFiles('#openfile', [{ name: big.name, mimeType: 'text/plain', buffer: big.bytes }]);
  await page.waitForSelector('#tab-1');
  await assemble(page);
  assert.match(await text(page, '#message'), /^No errors;/);
  await page.waitForTimeout(500);
  assert.equal(await text(page, '#keep'), '');
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  assert.deepEqual(await tabNames(page), ['hello.asm', 'big.asm']);
  assert.ok((await download(page, '#tab-save')).bytes.equals(big.bytes));
  await page.context().close();

  // A browser that keeps nothing: the run's result and, beside it, the note.
  const refusing = await fresh(env, {
    init: () => {
      IDBObjectStore.prototype.put = () => {
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
    },
  });
  await assemble(refusing);
  assert.match(await text(refusing, '#message'), /^No errors;/);
  assert.match(await text(refusing, '#keep'), /does not keep the work/);
  await refusing.context().close();
});

test('no sequence of tab operations breaks the page', async () => {
  const page = await fresh(env);
  let seed = 18;
  const rand = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const names = ['a.asm', 'b.asm', 'hello.lst', 'c.s19', 'a.asm', 'd'];
  const steps = [
    async () => {
      await page.click('#tab-add');
      await page.keyboard.type(names[rand(names.length)]);
      await page.keyboard.press('Enter');
      await page.keyboard.press('Escape');
    },
    async () => (await tabNames(page)).length > 1 && page.click('#tab-remove'),
    async () => page.click(`#tab-${rand((await tabNames(page)).length)}`),
    async () => !(await page.isDisabled('#tab-left')) && page.click('#tab-left'),
    async () => !(await page.isDisabled('#tab-right')) && page.click('#tab-right'),
    async () => {
      await page.click('#tab-rename');
      await page.keyboard.type(names[rand(names.length)]);
      await page.keyboard.press('Enter');
      await page.keyboard.press('Escape');
    },
    async () => {
      await page.click('#editor .cm-content');
      await page.keyboard.type(' ldaa #1\n');
    },
    async () => assemble(page),
    // A link leads to the file its label names, or says its file is gone.
    async () => {
      const n = await links(page).count();
      if (!n) return;
      const link = links(page).nth(rand(n));
      const where = await link.getAttribute('data-where');
      await link.click();
      if (where.endsWith('(removed)')) assert.match(await text(page, '#message'), /no longer among the files/);
      else assert.equal(await activeTab(page), where.replace(/:\d+$| \(line deleted\)$/, ''));
    },
  ];
  for (let i = 0; i < 80; ++i) {
    await steps[rand(steps.length)]();
    assert.deepEqual(page.errors, [], `after step ${i}`);
    assert.equal(await page.locator('#tabs [aria-selected="true"]').count(), 1);
  }
  // Still whole: the files as saved assemble as natively.
  const files = [];
  const count = (await tabNames(page)).length;
  for (let i = 0; i < count; ++i) {
    await page.click(`#tab-${i}`);
    const f = await download(page, '#tab-save');
    files.push({ name: f.name, bytes: f.bytes });
  }
  await assemble(page);
  if (!/Not assembled/.test(await text(page, '#message'))) {
    const want = native(files);
    assert.equal(await text(page, '#console'), want.korlin);
    assert.equal(await paneText(page, '#srec'), want.s19.toString());
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
