// What the page's tests share: the native programs run on the same files, and the steps and
// readings of the page that every test makes.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { openPage } from './browser.mjs';

export { sumProgram } from '../debugging.mjs';

export const source = process.env.KORLIN_SOURCE;
export const out = process.env.KORLIN_OUT;
mkdirSync(out, { recursive: true });

// Writes files ([{ name, text or bytes }]) into a new temporary folder and gives what work(dir)
// gives; the folder goes after.
function inFolder(files, work) {
  const dir = mkdtempSync(path.join(tmpdir(), 'korlin-page-'));
  try {
    for (const f of files) writeFileSync(path.join(dir, f.name), f.bytes ?? f.text);
    return work(dir);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Runs the native korlin on files ([{ name, text or bytes }], in this order), then dravel on its object
// file; gives the console texts and every file the two wrote, by name.
export function native(files) {
  return inFolder(files, (dir) => {
    const run = (prog, args) => {
      try {
        return execFileSync(prog, args, { cwd: dir, encoding: 'utf8' });
      } catch (e) {
        return e.stdout; // korlin's exit status is its error count
      }
    };
    const korlin = run(process.env.KORLIN_NATIVE, files.map((f) => f.name));
    const base = files[0].name.replace(/\..*$/, '');
    const dravel = run(process.env.DRAVEL_NATIVE, [`${base}.s19`]);
    const file = (ext) => readFileSync(path.join(dir, `${base}.${ext}`));
    return { korlin, dravel, lst: file('lst'), s19: file('s19'), bin: file('bin') };
  });
}

// Runs the native korlin on files, then the native korsim with args on its object file (its name
// stands for "@"), with input as standard input; gives korsim's { stdout, stderr, status }.
export function korsim(files, args, input = '') {
  return inFolder(files, (dir) => {
    try {
      execFileSync(process.env.KORLIN_NATIVE, files.map((f) => f.name), { cwd: dir });
    } catch {
      // its exit status is its error count; the tests assemble programs without errors
    }
    const object = `${files[0].name.replace(/\..*$/, '')}.s19`;
    const r = spawnSync(process.env.KORSIM_NATIVE, args.map((a) => (a === '@' ? object : a)), { cwd: dir, input, encoding: 'latin1' });
    return { stdout: r.stdout, stderr: r.stderr, status: r.status };
  });
}

// Runs the native korlin on files, then command (a korsim command as the page shows it, which
// names the korsim of the native build) through shell ('sh', 'bash') in the files' folder; gives
// { stdout, stderr, status }.
export function inShell(files, shell, command) {
  return inFolder(files, (dir) => {
    try {
      execFileSync(process.env.KORLIN_NATIVE, files.map((f) => f.name), { cwd: dir });
    } catch {
      // its exit status is its error count
    }
    const PATH = `${path.dirname(process.env.KORSIM_NATIVE)}${path.delimiter}${process.env.PATH}`;
    const r = spawnSync(shell, ['-c', command], { cwd: dir, encoding: 'latin1', env: { ...process.env, PATH } });
    return { stdout: r.stdout, stderr: r.stderr, status: r.status };
  });
}

export const example = (name) => ({ name, text: readFileSync(path.join(source, 'examples', name), 'utf8') });


// Assembles with Ctrl+Enter and waits for the results of that run.
export async function assemble(page, how = 'key') {
  const run = Number((await page.getAttribute('#results', 'data-run')) || 0);
  if (how === 'key') await page.keyboard.press('Control+Enter');
  else await page.click('#assemble');
  await page.waitForSelector(`#results[data-run="${run + 1}"]`);
}

// The bytes of a download link's file, with the name the page gives it.
export async function download(page, selector) {
  const [d] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
  return { name: d.suggestedFilename(), bytes: readFileSync(await d.path()) };
}

export const text = (page, selector) => page.$eval(selector, (e) => e.textContent);
// The whole text of a pane drawn by an editor view (which draws only the lines in sight), found
// from its element as CodeMirror's EditorView.findFromDOM finds it.
export const paneText = (page, selector) =>
  page.$eval(`${selector} .cm-content`, (e) => e.cmTile.root.view.state.sliceDoc());
// Scrolls the pane drawn by an editor view to the first line holding needle.
export const scrollPaneTo = (page, selector, needle) =>
  page.$eval(
    `${selector} .cm-content`,
    (e, n) => {
      const v = e.cmTile.root.view;
      v.scrollDOM.scrollTop = v.lineBlockAt(v.state.doc.toString().indexOf(n)).top;
    },
    needle,
  );
// Opens the example of that label from the Examples menu.
export async function openExample(page, label) {
  await page.click('#examples');
  await page.click(`#examples-menu [role="menuitem"]:text-is("${label}")`);
}
// Clicks selector (a button that opens a tab's name field) and types name into the field, Enter.
export async function nameTab(page, selector, name) {
  await page.click(selector);
  await page.keyboard.type(name);
  await page.keyboard.press('Enter');
}
export const tabNames = (page) => page.$$eval('#tabs .tab-name', (l) => l.map((e) => e.textContent));
export const activeTab = (page) => page.$eval('#tabs [aria-selected="true"] .tab-name', (e) => e.textContent);

// A page of its own context at viewport size (options: colorScheme, init, a script run in the
// page before its own), the programs ready; requests, when given, collects every URL asked for.
export async function fresh(env, { viewport = { width: 1280, height: 800 }, colorScheme, init, requests } = {}) {
  const ctx = await env.browser.newContext({ viewport, colorScheme, acceptDownloads: true });
  if (requests) ctx.on('request', (r) => requests.push(r.url()));
  if (init) await ctx.addInitScript(init);
  return openPage(env, viewport, ctx);
}

// The focused element: its name, whether an outline of 2 px or more shows its focus (the
// editor's box for the editor's text, the terminal's for its input), and what clips that outline,
// if anything does. Run in the page.
function focusSeen() {
  const e = document.activeElement;
  if (!e || e === document.body) return null;
  const shown = e.closest('.cm-editor') || e.closest('.xterm') || e;
  const cs = getComputedStyle(shown);
  const width = parseFloat(cs.outlineWidth) || 0;
  const grow = width + (parseFloat(cs.outlineOffset) || 0); // how far the outline stands out
  const r = shown.getBoundingClientRect();
  let clippedBy = '';
  for (let p = shown.parentElement; p && !clippedBy; p = p.parentElement) {
    const pc = getComputedStyle(p);
    if (pc.overflowX === 'visible' && pc.overflowY === 'visible') continue;
    const q = p.getBoundingClientRect();
    if (r.left - grow < q.left - 0.5 || r.top - grow < q.top - 0.5 || r.right + grow > q.right + 0.5 || r.bottom + grow > q.bottom + 0.5)
      clippedBy = p.id || p.className;
  }
  const name = e.id || e.getAttribute('aria-label') || e.className || e.tagName;
  return { name, shown: cs.outlineStyle !== 'none' && width >= 2, clippedBy, width, grow };
}

// Walks the page with Tab from its start, at most steps times, until an element comes round
// again; gives what focusSeen says of each element reached. Inside an element of within (the
// editor, the terminal), where Tab is a character, Escape first lets it leave.
export async function walkFocus(page, within, steps) {
  await page.evaluate(() => document.activeElement.blur());
  const seen = [];
  for (let i = 0; i < steps; ++i) {
    if (await page.evaluate((w) => !!document.activeElement.closest(w), within)) await page.keyboard.press('Escape');
    await page.keyboard.press('Tab');
    await page.waitForTimeout(30); // the editor marks its focus a moment later
    const f = await page.evaluate(focusSeen);
    if (!f) continue;
    if (seen.some((s) => s.name === f.name)) break;
    seen.push(f);
  }
  return seen;
}
