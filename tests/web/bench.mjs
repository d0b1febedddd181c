// How long the page takes to assemble the 20,000-line benchmark source (bench/gensrc, as the
// benchmark's smoke run makes it), beside the native korlin on the same file; what a Step costs
// the page in a file as long; and how fast the page's debugger runs korsim's benchmark loop
// (bench/simloop.asm) as fast as it goes, side by side with the native korsim. Prints the figures
// and keeps them in KORLIN_OUT/bench.txt.
//
// What it holds the page to: its files still equal the native ones; Assemble, from Ctrl+Enter
// until every pane is drawn (the debugger's marks of the code lines too), takes at most LIMIT
// milliseconds, and so do all the long tasks of that time together (KORLIN_PAGE_LIMIT_MS, for a
// slower machine than the one it was set on); a Step in a file of as many lines costs at most
// STEP_MS of the page's own work for its key (the machine, the panes, the editor); and the
// debugger runs at least SPEED_SHARE of the native korsim's cycles a second, the two measured
// over the same seconds (in up to SPEED_SETS sets of rounds). The limits hold on a machine as
// fast as the one they were set on; where the native korlin is slower than it was there (a
// machine busy with other work, which slows the browser's processes more than one native one),
// the limits of time grow and the share shrinks in the same proportion, so that load alone does
// not fail them.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { openPage, start } from './browser.mjs';

const LINES = 20000;
const LABELS = 1900;
const RUNS = 7;
const LIMIT = Number(process.env.KORLIN_PAGE_LIMIT_MS || 100);
const STEPS = 40;
const STEP_MS = 5;
const SPEED_ROUNDS = 7;
const SPEED_SETS = 3;
// The share is set for a machine of two processors, where the page and korsim side by side share
// them with the browser's other processes and the page ran at 0.74 to 0.79 of korsim (0.8 to 0.9
// with processors to spare): low enough for that, high enough to catch a run loop gone slow (the
// page ran at 0.43 when it ran in a slice a frame).
const SPEED_SHARE = 0.65;
// The cycles of each native run beside the page (about two seconds of the native korsim's).
const NATIVE_CYCLES = 800e6;
// The native korlin's whole-process time on this source where LIMIT was set (quiet: 7.5-12 ms).
const NATIVE_REF_MS = 12;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Collects the page's long tasks (over 50 ms of the main thread at once) as [start, duration].
function watchLongTasks() {
  window.longTasks = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.longTasks.push([e.startTime, e.duration]);
  }).observe({ type: 'longtask', buffered: true });
}

const dir = mkdtempSync(path.join(tmpdir(), 'korlin-bench-'));
mkdirSync(process.env.KORLIN_OUT, { recursive: true });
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
  const load = Math.max(1, median(nativeMs) / NATIVE_REF_MS);
  const limit = LIMIT * load;
  const stepLimit = STEP_MS * load;
  const shareLimit = SPEED_SHARE / load;

  // The page: the file opened from disk in place of the example, assembled RUNS times.
  const ctx = await env.browser.newContext({ viewport: { width: 1280, height: 800 }, acceptDownloads: true });
  await ctx.addInitScript(watchLongTasks);
  const page = await openPage(env, undefined, ctx);
  await page.setInputFiles('#openfile', src);
  await page.waitForSelector('#tab-1');
  await page.click('#tab-0');
  await page.click('#tab-remove');
  const names = await page.$$eval('#tabs .tab-name', (l) => l.map((e) => e.textContent));
  assert.deepEqual(names, ['bench.asm']);
  const korlinMs = [], dravelMs = [], totalMs = [], drawnMs = [], blockedMs = [], longestMs = [];
  for (let i = 1; i <= RUNS; ++i) {
    await page.keyboard.press('Control+Enter');
    await page.waitForSelector(`#results[data-run="${i}"]`);
    await page.waitForSelector(`#debugger[data-settled="${i}"]`, { state: 'attached' });
    const d = await page.$eval('#results', (e) => ({ ...e.dataset }));
    const settledAt = Number(await page.getAttribute('#debugger', 'data-settled-at'));
    korlinMs.push(Number(d.korlinMs));
    dravelMs.push(Number(d.dravelMs));
    totalMs.push(Number(d.totalMs));
    // The last pane is the results' or the debugger's marks of the code lines, whichever is
    // drawn later (the marks a frame after the program was worked out).
    const t0 = Number(d.t0);
    const end = Math.max(t0 + Number(d.drawnMs), settledAt + 1000 / 60);
    drawnMs.push(end - t0);
    // Every long task from the key to the last pane drawn.
    const tasks = await page.evaluate(([from, to]) => window.longTasks.filter(([s, ms]) => s + ms > from && s < to), [t0, end]);
    blockedMs.push(tasks.reduce((sum, [, ms]) => sum + ms, 0));
    longestMs.push(Math.max(0, ...tasks.map(([, ms]) => ms)));
  }
  assert.match(await page.textContent('#dbg-status'), /^Assembled: Run \(F8\)/);
  assert.ok((await page.$$('#editor .dbg-sign.code')).length > 0, 'the code lines are marked');
  const [d] = await Promise.all([page.waitForEvent('download'), page.click('#dl-lst')]);
  assert.ok(readFileSync(await d.path()).equals(readFileSync(path.join(dir, 'bench.lst'))));
  assert.match(await page.textContent('#console'), /^Total errors=0$/m);
  assert.deepEqual(page.errors, []);

  // Steps in a file as long: 20,000 lines of code one after the other (the benchmark source
  // wraps round the address space, so its code does not run line after line). The step's work is
  // the page's for the key, as it keeps it in #debugger's data (the machine, the panes, the
  // editor, the layout these read); the main thread's time for the step, its drawing included,
  // is reported beside it.
  const straight = ['* a straight run of code, for stepping', '\torg\t$1000'];
  for (let k = 2; k < LINES; ++k) straight.push(k % 5 ? '\tleax\t1,x' : `L${k}\tleax\t1,x\t\tthe next line`);
  writeFileSync(path.join(dir, 'steps.asm'), straight.join('\n') + '\n');
  await page.setInputFiles('#openfile', path.join(dir, 'steps.asm'));
  await page.click('#tab-0');
  await page.click('#tab-remove');
  await page.keyboard.press('Control+Enter');
  await page.waitForSelector(`#results[data-run="${RUNS + 1}"]`);
  const cdp = await ctx.newCDPSession(page);
  await cdp.send('Performance.enable');
  const taskSeconds = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const frame = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r))));
  await page.keyboard.press('Shift+F8');
  await page.waitForSelector('#debugger[data-state="paused"]');
  const from = Math.floor(LINES * 0.9);
  await page.fill('#reg-PC', (0x1000 + 2 * (from - 3)).toString(16));
  await page.press('#reg-PC', 'Enter');
  // The keys pressed as after a click on the page: no register field holds the focus.
  await page.evaluate(() => document.activeElement.blur());
  await frame();
  assert.equal(await page.getAttribute('#debugger', 'data-where'), `steps.asm:${from}`);
  const stepMs = [];
  const stepTaskMs = [];
  for (let i = 0; i < STEPS; ++i) {
    const before = await taskSeconds();
    await page.keyboard.press('F9');
    await frame();
    stepTaskMs.push(((await taskSeconds()) - before) * 1000);
    stepMs.push(Number(await page.getAttribute('#debugger', 'data-key-ms')));
  }
  assert.equal(await page.getAttribute('#debugger', 'data-where'), `steps.asm:${from + STEPS}`);
  assert.deepEqual(page.errors, []);

  // The debugger on simloop, as fast as it goes; beside it, the native korsim on the same
  // machine at the same time, round after round. The page's rate is its cycles over the time
  // the native run took.
  const loop = readFileSync(path.join(process.env.KORLIN_SOURCE, 'bench', 'simloop.asm'));
  writeFileSync(path.join(dir, 'simloop.asm'), loop);
  execFileSync(process.env.KORLIN_NATIVE, ['simloop.asm'], { cwd: dir });
  await page.setInputFiles('#openfile', path.join(dir, 'simloop.asm'));
  await page.click('#tab-0');
  await page.click('#tab-remove');
  await page.click('#view-debugger');
  await page.selectOption('#dbg-speed', 'fast');
  await page.click('#dbg-reset');
  await page.waitForSelector('#debugger[data-state="paused"]');
  await page.click('#dbg-run');
  await page.waitForSelector('#debugger[data-state="running"]');
  await page.waitForTimeout(1000);
  const pageCycles = () => page.evaluate(() => Number(document.getElementById('debugger').dataset.cycles));
  // A set of rounds: the page's rates, the native korsim's, the page's share in each, and over
  // all of them (the page's cycles against the native korsim's in the same seconds).
  const rounds = async () => {
    const set = { pageHz: [], nativeHz: [], shares: [], share: 0 };
    let pageTotal = 0;
    for (let i = 0; i < SPEED_ROUNDS; ++i) {
      const c0 = await pageCycles();
      const t = process.hrtime.bigint();
      execFileSync(process.env.KORSIM_NATIVE, ['--cycles', String(NATIVE_CYCLES), 'simloop.s19'], { cwd: dir, stdio: 'ignore' });
      const seconds = Number(process.hrtime.bigint() - t) / 1e9;
      const c1 = await pageCycles();
      pageTotal += c1 - c0;
      set.pageHz.push((c1 - c0) / seconds);
      set.nativeHz.push(NATIVE_CYCLES / seconds);
      set.shares.push(set.pageHz[i] / set.nativeHz[i]);
    }
    set.share = pageTotal / (NATIVE_CYCLES * SPEED_ROUNDS);
    return set;
  };
  // On a machine busy with other work one process or the other is slowed for seconds at a time:
  // up to SPEED_SETS sets are run, and the first that shows the share ends them.
  const sets = [];
  do sets.push(await rounds());
  while (sets.length < SPEED_SETS && sets.at(-1).share < shareLimit);
  const { pageHz, nativeHz, share } = sets.at(-1);
  await page.click('#dbg-pause');
  assert.deepEqual(page.errors, []);

  const ms = (x) => `${x.toFixed(1).padStart(8)} ms`;
  const hz = (x) => `${(x / 1e6).toFixed(1).padStart(8)} million cycles/s, ${(x / 1e6).toFixed(0)} times a 1 MHz 6809`;
  const report = [
    `page benchmark: ${LINES} lines (gensrc asm ${LINES} ${LABELS} 1, ${readFileSync(src).length} bytes), median of ${RUNS} runs`,
    `  korlin in the page (WebAssembly)      ${ms(median(korlinMs))}`,
    `  dravel in the page                    ${ms(median(dravelMs))}`,
    `  Assemble to all panes filled          ${ms(median(totalMs))}`,
    `  Assemble, key to all panes drawn      ${ms(median(drawnMs))}   (at most ${limit.toFixed(0)} ms)`,
    `    long tasks in that time, together   ${ms(median(blockedMs))}   (at most ${limit.toFixed(0)} ms; the longest ${median(longestMs).toFixed(1)} ms)`,
    `  native korlin, whole process          ${ms(median(nativeMs))}`,
    `a Step in a file of ${LINES} lines of code (median of ${STEPS})`,
    `  the page's work for the key           ${ms(median(stepMs))}   (at most ${stepLimit.toFixed(1)} ms; the most ${Math.max(...stepMs).toFixed(1)} ms)`,
    `  the main thread, drawing included     ${ms(median(stepTaskMs))}`,
    `debugger on bench/simloop.asm, as fast as it goes, beside the native korsim (sets of ${SPEED_ROUNDS} rounds of ${NATIVE_CYCLES / 1e6} million cycles; the last set's medians)`,
    `  the page                           ${hz(median(pageHz))}`,
    `  native korsim, whole process       ${hz(median(nativeHz))}`,
    ...sets.map((set, k) => `  the page's share of native, set ${k + 1}  ${set.share.toFixed(2).padStart(5)}   (at least ${shareLimit.toFixed(2)}; by round ${set.shares.map((x) => x.toFixed(2)).join(' ')})`),
  ].join('\n');
  console.log(report);
  writeFileSync(path.join(process.env.KORLIN_OUT, 'bench.txt'), report + '\n');
  assert.ok(median(drawnMs) <= limit, `Assemble took ${median(drawnMs).toFixed(1)} ms from the key to all panes drawn`);
  assert.ok(median(blockedMs) <= limit, `Assemble's long tasks took ${median(blockedMs).toFixed(1)} ms`);
  assert.ok(median(stepMs) <= stepLimit, `a Step took ${median(stepMs).toFixed(1)} ms of the page's work`);
  assert.ok(share >= shareLimit, `the page ran at ${share.toFixed(2)} of the native korsim's speed`);
} finally {
  await env.close();
  rmSync(dir, { recursive: true, force: true });
}
