// How long the page takes to assemble the 20,000-line benchmark source (bench/gensrc, as the
// benchmark's smoke run makes it), beside the native korlin on the same file; and how fast the
// page's debugger runs korsim's benchmark loop (bench/simloop.asm) as fast as it goes, beside the
// native korsim. Prints the figures and keeps them in KORLIN_OUT/bench.txt. The page's files must
// still equal the native ones, and Assemble, from Ctrl+Enter until every pane is drawn, must take
// at most LIMIT milliseconds (KORLIN_PAGE_LIMIT_MS, for a slower machine than the one it was set
// on). The limit holds on a machine as fast as that one; where the native korlin is slower than it was there (a machine busy
// with other work), the limit grows in the same proportion, so that load alone does not fail it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { openPage, start } from './browser.mjs';

const LINES = 20000;
const LABELS = 1900;
const RUNS = 7;
const LIMIT = Number(process.env.KORLIN_PAGE_LIMIT_MS || 100);
const SIM_SECONDS = 4;
// The native korlin's whole-process time on this source where LIMIT was set (quiet: 7.5-12 ms).
const NATIVE_REF_MS = 12;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const dir = mkdtempSync(path.join(tmpdir(), 'korlin-bench-'));
const env = await start();
try {
  const src = path.join(dir, 'bench.asm');
  writeFileSync(src, execFileSync(process.env.KORLIN_GENSRC, ['asm', String(LINES), String(LABELS), '1']));

  // The native korlin, the whole process each time.
  const nativeMs = [];
  for (let i = 0; i < RUNS; ++i) {
    const t = process.hrtime.bigint();
    execFileSync(process.env.KORLIN_NATIVE, ['bench.asm'], { cwd: dir });
    nativeMs.push(Number(process.hrtime.bigint() - t) / 1e6);
  }

  // The page: the file opened from disk in place of the example, assembled RUNS times.
  const page = await openPage(env);
  await page.setInputFiles('#openfile', src);
  await page.waitForSelector('#tab-1');
  await page.click('#tab-0');
  await page.click('#tab-remove');
  const names = await page.$$eval('#tabs .tab-name', (l) => l.map((e) => e.textContent));
  assert.deepEqual(names, ['bench.asm']);
  const korlinMs = [], dravelMs = [], totalMs = [], drawnMs = [];
  for (let i = 1; i <= RUNS; ++i) {
    await page.keyboard.press('Control+Enter');
    await page.waitForSelector(`#results[data-run="${i}"]`);
    const d = await page.$eval('#results', (e) => ({ ...e.dataset }));
    korlinMs.push(Number(d.korlinMs));
    dravelMs.push(Number(d.dravelMs));
    totalMs.push(Number(d.totalMs));
    drawnMs.push(Number(d.drawnMs));
  }
  const [d] = await Promise.all([page.waitForEvent('download'), page.click('#dl-lst')]);
  assert.ok(readFileSync(await d.path()).equals(readFileSync(path.join(dir, 'bench.lst'))));
  assert.match(await page.textContent('#console'), /^Total errors=0$/m);
  assert.deepEqual(page.errors, []);

  // The debugger on simloop, as fast as it goes, for SIM_SECONDS; the native korsim on as many
  // cycles as the page ran.
  const loop = readFileSync(path.join(process.env.KORLIN_SOURCE, 'bench', 'simloop.asm'));
  writeFileSync(path.join(dir, 'simloop.asm'), loop);
  await page.setInputFiles('#openfile', path.join(dir, 'simloop.asm'));
  await page.click('#tab-0');
  await page.click('#tab-remove');
  await page.click('#view-debugger');
  await page.selectOption('#dbg-speed', 'fast');
  await page.click('#dbg-run');
  await page.waitForSelector('#debugger[data-state="running"]');
  const rates = [];
  for (let i = 0; i < SIM_SECONDS * 2; ++i) {
    await page.waitForTimeout(500);
    rates.push(Number(await page.getAttribute('#debugger', 'data-hz')));
  }
  await page.click('#dbg-pause');
  const pageHz = median(rates.slice(2));
  const cycles = Number(await page.getAttribute('#debugger', 'data-cycles'));
  execFileSync(process.env.KORLIN_NATIVE, ['simloop.asm'], { cwd: dir });
  const t = process.hrtime.bigint();
  execFileSync(process.env.KORSIM_NATIVE, ['--cycles', String(cycles), 'simloop.s19'], { cwd: dir, stdio: 'ignore' });
  const nativeHz = cycles / (Number(process.hrtime.bigint() - t) / 1e9);
  assert.deepEqual(page.errors, []);

  const limit = LIMIT * Math.max(1, median(nativeMs) / NATIVE_REF_MS);
  const ms = (x) => `${x.toFixed(1).padStart(8)} ms`;
  const hz = (x) => `${(x / 1e6).toFixed(1).padStart(8)} million cycles/s, ${(x / 1e6).toFixed(0)} times a 1 MHz 6809`;
  const report = [
    `page benchmark: ${LINES} lines (gensrc asm ${LINES} ${LABELS} 1, ${readFileSync(src).length} bytes), median of ${RUNS} runs`,
    `  korlin in the page (WebAssembly)      ${ms(median(korlinMs))}`,
    `  dravel in the page                    ${ms(median(dravelMs))}`,
    `  Assemble to all panes filled          ${ms(median(totalMs))}`,
    `  Assemble, key to all panes drawn      ${ms(median(drawnMs))}   (at most ${limit.toFixed(0)} ms)`,
    `  native korlin, whole process          ${ms(median(nativeMs))}`,
    `debugger on bench/simloop.asm, as fast as it goes (${cycles} cycles)`,
    `  the page (median of half seconds)  ${hz(pageHz)}`,
    `  native korsim, whole process       ${hz(nativeHz)}`,
  ].join('\n');
  console.log(report);
  writeFileSync(path.join(process.env.KORLIN_OUT, 'bench.txt'), report + '\n');
  assert.ok(median(drawnMs) <= limit, `Assemble took ${median(drawnMs).toFixed(1)} ms from the key to all panes drawn`);
} finally {
  await env.close();
  rmSync(dir, { recursive: true, force: true });
}
