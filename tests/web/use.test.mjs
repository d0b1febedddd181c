// The page in use, in headless Chromium: the Examples menu by keyboard, focus that shows on every
// element, status messages that belong to their action, the layout on a laptop screen, the dark
// colours, Reset and the editor's key hint.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { start } from './browser.mjs';
import { assemble, fresh, nameTab, openExample, tabNames, text, walkFocus } from './helpers.mjs';

let env;
before(async () => {
  env = await start();
});
after(async () => {
  await env?.close();
});

test('the Examples menu: moving through it by keyboard loads nothing, Enter loads', async () => {
  const page = await fresh(env);
  let asked = 0;
  page.on('dialog', () => ++asked);
  // An edit, so that opening an example asks first: any load shows as a question.
  await page.click('#editor .cm-content');
  await page.keyboard.type('x');
  await page.focus('#examples');
  for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowUp', 'End', 'Home']) await page.keyboard.press(key);
  assert.equal(asked, 0);
  await page.keyboard.type('mes');
  assert.equal(asked, 0);
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'messages.asm + board.asm');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'examples');
  assert.deepEqual(await tabNames(page), ['hello.asm']);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.type('mes');
  await page.keyboard.press('Enter');
  assert.equal(asked, 1);
  assert.deepEqual(await tabNames(page), ['messages.asm', 'board.asm']);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('every element the keyboard reaches shows its focus, and nothing clips it', async () => {
  const page = await fresh(env);
  await openExample(page, 'hexdump.asm + board.asm');
  await assemble(page, 'button');
  const seen = await walkFocus(page, '#editor .cm-content', 40);
  const names = seen.map((f) => f.name.toLowerCase());
  for (const n of ['examples', 'assemble', 'tab-0', 'tab-add', 'source text', 'console', 'listing'])
    assert.ok(names.includes(n), `${n} is not reached by the keyboard: ${names.join(', ')}`);
  assert.deepEqual(seen.filter((f) => !f.shown || f.clippedBy), []);
  await page.context().close();
});

test("a status message belongs to its action: a rejected rename's reason goes with the next one", async () => {
  const page = await fresh(env);
  await nameTab(page, '#tab-add', 'hello');
  assert.match(await text(page, '#message'), /There already is a file hello\.asm/);
  assert.equal(await page.inputValue('#tab-1 input'), 'hello');
  await page.keyboard.type('2');
  await page.keyboard.press('Enter');
  assert.deepEqual(await tabNames(page), ['hello.asm', 'hello2.asm']);
  assert.doesNotMatch(await text(page, '#message'), /already/);
  await page.context().close();
});

test('at 1280x800 the console shows ten lines and more, and the listing its whole width', async () => {
  const page = await fresh(env);
  await openExample(page, 'hexdump.asm + board.asm');
  await assemble(page, 'button');
  // The listing's longest line brought into sight, as the view measures the lines it draws.
  await page.$eval('#listing .cm-content', (e) => {
    const v = e.cmTile.root.view;
    let longest = 1;
    for (let i = 1; i <= v.state.doc.lines; ++i) if (v.state.doc.line(i).length > v.state.doc.line(longest).length) longest = i;
    v.scrollDOM.scrollTop = v.lineBlockAt(v.state.doc.line(longest).from).top;
  });
  await page.waitForTimeout(100);
  const fit = await page.evaluate(() => {
    const con = document.querySelector('.pane-console .panebody');
    const line = parseFloat(getComputedStyle(document.getElementById('console')).lineHeight);
    const lst = document.querySelector('#listing .cm-scroller');
    return { lines: (con.clientHeight - 16) / line, wide: lst.scrollWidth - lst.clientWidth };
  });
  assert.ok(fit.lines >= 10, `the console shows ${fit.lines.toFixed(1)} lines`);
  assert.ok(fit.wide <= 0, `the listing is ${fit.wide} px wider than its pane`);
  await page.context().close();
});

test('in the dark scheme the search panel is dark too', async () => {
  const page = await fresh(env, { colorScheme: 'dark' });
  await page.click('#editor .cm-content');
  await page.keyboard.press('Control+f');
  await page.waitForSelector('#editor .cm-panels');
  const lum = await page.$$eval('#editor .cm-panels, #editor .cm-panels input, #editor .cm-panels button', (l) =>
    l.map((e) => {
      const [r, g, b] = getComputedStyle(e).backgroundColor.match(/\d+(\.\d+)?/g).map(Number);
      return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
    }),
  );
  assert.ok(lum.length >= 3);
  assert.ok(lum.every((x) => x < 0.3), `light backgrounds in the dark scheme: ${lum.map((x) => x.toFixed(2))}`);
  await page.context().close();
});

test('Reset asks only when there is something to lose; the editor keys stay in sight', async () => {
  const page = await fresh(env);
  let asked = 0;
  page.on('dialog', () => ++asked);
  await page.click('#reset');
  assert.equal(asked, 0);
  assert.match(await text(page, '#message'), /is back/);
  await page.click('#editor .cm-content');
  await page.keyboard.type('x');
  await page.click('#reset');
  assert.equal(asked, 1);

  // After an Assemble, the hint that Enter starts a line in column 1 is still shown.
  await assemble(page);
  assert.ok(await page.locator('text=/Enter.*column 1/').isVisible());
  await page.context().close();
});
