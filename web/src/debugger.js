// The debugger: the program of the last assembly run on korsim's board in WebAssembly. Run,
// Pause, Step, Step over, Run to cursor and Reset; the run proceeds in slices, in real time at the
// board's clock (a slice each frame) or as fast as it goes (slices back to back, between which the
// browser draws and takes input). Where the program is shows as the line of its instruction in
// its file's tab (the address goes through the listing's lines to the file and line); breakpoints
// are set in the editor's gutter on lines that have code.
import { EditorView } from '@codemirror/view';

import { boardOf, openBoardPanel, settings } from './boardpanel.js';
import { breakLines, breaksAt, codeKeyAt, codeLineOf, hasCode, setCode, setPcLine, view } from './editor.js';
import { codeLines, errorTotal, symbols } from './formats.js';
import { commitRegister, configureInside, createRegisters, showInside, snapshot } from './inside.js';
import { hex } from './machine.js';
import { say } from './status.js';
import { fileIndex, fileState, filesAre, openTab, save, updateFile, work } from './tabs.js';
import { outputNames } from './workspace.js';
import { createTerminal, showLeds, termClear, termWrite } from './terminal.js';

const $ = (id) => document.getElementById(id);

// What the page does for the debugger: assemble() as results.js runs it, showView(name) to bring
// the results ('results') or the debugger ('debugger') into sight. Set by configureDebugger.
let hooks = { assemble: () => null, showView() {} };
export function configureDebugger(h) {
  hooks = h;
}

let machine = null;
// The program of the last assembly: the sources (as currentFiles gave them), whether it can run,
// why not, its object file; from its listing, the code lines' korlin line numbers in order
// (codeLines) and by each such number n its address (addrOf[n]), its file's index in sources and
// its line there (fileOf[n], lineIn[n]); korlin's line of every address that starts one (lineOf,
// 0 for none); the labels (byAddress, byName). Arrays rather than maps: a program has tens of
// thousands of lines.
let program = null;
// The session: the program loaded on the board and started. running while slices go on, mode
// 'real' or 'fast' (the speed); pass, whether the next slice starts by executing the instruction
// at PC (a run's first, breakpoint or not); ended with the words of the stop that ended the
// program, said with those of the last stop when they are not the stop's own, main the status's
// words before its notes (changed: the files were edited since the program was loaded; noVector:
// it started from a reset vector nothing loaded); before, the registers and memory when the last
// run or step began; breaks, the addresses of the breakpoints; temp, the address of the
// breakpoint of a Step over or Run to cursor, with until() whether a stop there ends it and done
// the words that say so; the run's clock (t0, c0, last: see rebase), the cycles of a slice
// (chunk), the frame asked for (frame), the task of a fast run asked for (posted, 0 for none) and
// when the panes were drawn last (drawn).
let session = null;
const speed = { hz: 0, at: 0, cycles: 0, idle: 0 };
// The file (by id) whose line at PC is highlighted, or null.
let pcFile = null;

// ---- The program, from an assembly.

// The 6809's addresses.
const ADDRESSES = 0x10000;

// The program of run ({ out, sources, places, listing } as assemble gives it). The listing's code
// lines are read by korlin's listing reader in the module, in one call: a 20,000-line program is
// read while the results are drawn.
function programOf(run) {
  const { out, sources } = run;
  const p = {
    sources,
    object: out.object,
    problem: '',
    addrOf: [],
    lineOf: new Int32Array(ADDRESSES),
    fileOf: [],
    lineIn: [],
    codeLines: [],
    labels: { byAddress: new Map(), byName: new Map() },
  };
  const total = errorTotal(out.korlin.console);
  const errors = total !== null ? `${total} error${total === 1 ? '' : 's'}` : 'errors';
  if (!out.object || !out.listing) p.problem = 'korlin made no object file.';
  else if (total !== 0) p.problem = `the program has ${errors} (see the Assembly's console).`;
  if (!out.listing) return p;
  const placed = run.places();
  const code = codeLines(out.listing.bytes);
  for (let k = 0; k < code.lines.length; k += 2) {
    const n = code.lines[k], addr = code.lines[k + 1];
    if (!(n < placed.file.length && placed.file[n] >= 0)) continue;
    p.addrOf[n] = addr;
    if (!p.lineOf[addr]) p.lineOf[addr] = n;
    p.fileOf[n] = placed.file[n];
    p.lineIn[n] = placed.line[n];
    p.codeLines.push(n);
  }
  // The symbol table follows the entries.
  for (const { value, name } of symbols(out.listing.bytes)) {
    if (!p.labels.byAddress.has(value)) p.labels.byAddress.set(value, name);
    p.labels.byName.set(name, value);
  }
  return p;
}

// After each assembly the session of the program before ends, and the new program is worked out
// at once: its code lines go into every file, and breakpoints on lines that have no code any more
// are dropped.
let pending = null;
export function assembled(run) {
  stopRunning();
  session = null;
  program = null;
  pending = run;
  settle();
}

// Works the program of the last assembly out, when that is still to be done (settles counts the
// programs worked out).
let settles = 0;
function settle() {
  if (!pending) return;
  const run = pending;
  pending = null;
  program = programOf(run);
  pcFile = null;
  const byFile = run.sources.map(() => []);
  for (const n of program.codeLines) byFile[program.fileOf[n]].push({ key: n, line: program.lineIn[n] });
  const dropped = [];
  work.files.forEach((f, i) => {
    const code = new Set(byFile[i].map((c) => c.line));
    const breaks = breakLines(fileState(i));
    const kept = breaks.filter((l) => code.has(l));
    if (kept.length < breaks.length) dropped.push(`${f.name}: ${breaks.filter((l) => !code.has(l)).join(', ')}`);
    updateFile(i, { effects: [setCode.of(byFile[i]), setPcLine.of([]), breaksAt(kept)] });
  });
  if (dropped.length) save();
  // When the program was worked out, for the benchmark.
  $('debugger').dataset.settled = String(++settles);
  $('debugger').dataset.settledAt = performance.now().toFixed(2);
  status(
    dropped.length
      ? `Breakpoints on lines without code are removed (${dropped.join('; ')}).`
      : program.problem
        ? `Assembled, but ${program.problem.replace(/\.$/, '')}: it does not run until they are mended.`
        : 'Assembled: Run (F8) or Step (F9) starts the program on the board.',
  );
  setState('idle');
}

// ---- The session.

// Loads the program onto the board and starts it from its reset, assembling the files first
// when they have changed since the last assembly. False (with the reason shown, and no session
// left) when it cannot run.
function start() {
  if (!machine) return false;
  settle();
  if ((!program || !filesAre(program.sources)) && !hooks.assemble()) return refused('the files were not assembled (the status line says why).');
  settle();
  if (program.problem) {
    hooks.showView('results');
    say(`Not run: ${program.problem}`);
    return refused(program.problem);
  }
  const { board, start: at, problem } = boardOf(settings, program.labels.byName);
  if (problem) return refused(`${problem} (Board…).`);
  const unbuilt = machine.board(board);
  if (unbuilt) return refused(`the board set in Board… is not one: ${unbuilt}.`);
  const unloaded = machine.load(program.object.bytes);
  if (unloaded) return refused(`${program.object.name}: ${unloaded}.`);
  machine.reset();
  if (at !== null) machine.setReg('PC', at);
  termClear();
  session = {
    running: false, mode: 'real', pass: false, ended: '', said: '', main: '', stop: 'limit', before: null,
    breaks: new Set(), temp: null, until: null, done: '', frame: 0, posted: 0,
    changed: false, noVector: at === null && !settings.host && !machine.resetLoaded(),
  };
  const b = machine.built();
  $('term-where').textContent = settings.host
    ? 'host calls: swi2 writes, swi3 reads'
    : b.acia < 0 ? 'no ACIA on this board' : `ACIA at $${hex(b.acia, 4)}`;
  applyBreaks();
  return true;
}

// Says why the program does not run, and ends the session there was: false.
function refused(why) {
  stopRunning();
  session = null;
  status(`Not run: ${why}`);
  setState('idle');
  return false;
}

// The addresses of every breakpoint of the files (into session.breaks), and of the session's
// temporary one, made the machine's breakpoints.
function applyBreaks() {
  if (!session) return;
  const list = [];
  work.files.forEach((_, i) => {
    const state = fileState(i);
    for (const l of breakLines(state)) {
      const key = codeKeyAt(state, l);
      if (key !== null && program.addrOf[key] !== undefined) list.push(program.addrOf[key]);
    }
  });
  session.breaks = new Set(list);
  if (session.temp !== null) list.push(session.temp);
  machine.setBreaks(list);
}

// The words of a stop (as machine.run names it): a breakpoint's and a pause's the page's own,
// those of a stop that ends the program korsim's.
function stopWords(stop) {
  const pc = `$${hex(machine.regs().PC, 4)}`;
  if (stop === 'break') return `Breakpoint at ${pc}`;
  if (stop === 'limit' || stop === 'input') return `Paused at ${pc}`;
  return machine.stopWords();
}

// The debugger's state on the page: idle (no session), running, paused or ended.
function setState(s) {
  $('debugger').dataset.state = s;
  const ready = machine !== null;
  $('dbg-run').disabled = !ready || s === 'running';
  $('dbg-pause').disabled = s !== 'running';
  for (const id of ['dbg-step', 'dbg-over', 'dbg-cursor']) $(id).disabled = !ready || s === 'running';
  $('dbg-reset').disabled = !ready;
}
function status(text) {
  $('dbg-status').textContent = text;
}
// What the session's status adds to its words: that the files changed since the program was
// loaded, that it started from a reset vector nothing loaded.
const CHANGED = 'the files changed since the program was loaded: Reset (Shift+F8) loads the new one';
const NOVECTOR = 'no reset vector loaded: set Start in Board…';
// Shows main as the session's status, with its notes.
function sessionStatus(main) {
  session.main = main;
  const notes = [session.noVector && NOVECTOR, session.changed && CHANGED].filter(Boolean);
  status([main, ...notes].join('; '));
}

// The label of addr in the listing, or $addr.
const labelOf = (addr) => program.labels.byAddress.get(addr) ?? `$${hex(addr, 4)}`;

// Highlights line (of the code line key) in file i, the open one, and takes the highlight away
// from the file that had it; i -1 or line null: no highlight.
function showPcLine(i, key, line) {
  const id = i >= 0 && line !== null ? work.files[i].id : null;
  const had = pcFile === null ? -1 : fileIndex(pcFile);
  if (had >= 0 && pcFile !== id) updateFile(had, { effects: setPcLine.of([]) });
  pcFile = id;
  if (id === null) return;
  // Brought into the middle of the editor when it is not in sight already.
  const { from, to } = view.state.doc.line(line);
  const seen = view.visibleRanges.some((r) => r.from <= from && to <= r.to);
  const effects = [setPcLine.of([{ key, line }])];
  if (!seen) effects.push(EditorView.scrollIntoView(from, { y: 'center' }));
  view.dispatch({ effects });
}

// Shows where the program is: the machine's panes, and when it is not running, the line of the
// instruction at PC in its file's tab, brought forward (showWhere).
function show() {
  if (!session) return;
  if (!session.running) showWhere();
  showInside(machine, session.before, program.labels, !session.running);
  showLeds(machine.built().pia < 0 ? null : machine.portB());
  const cycles = machine.cycles();
  $('dbg-cycles').textContent = `${cycles.toLocaleString('en')} cycles`;
  $('debugger').dataset.cycles = String(cycles);
}

// The line of the instruction at PC in its file's tab, brought forward, and the status. It goes
// before the panes: the editor reads the page's layout, which they would have changed.
function showWhere() {
  const pc = machine.regs().PC;
  const n = program.lineOf[pc];
  const i = n ? fileIndex(program.sources[program.fileOf[n]].id) : -1;
  let where = ` (PC $${hex(pc, 4)} is on no line of the listing)`;
  let place = '';
  let line = null;
  if (i >= 0) {
    openTab(i, false);
    line = codeLineOf(view.state, n);
    if (line !== null) {
      where = `: ${work.files[i].name} line ${line}`;
      place = `${work.files[i].name}:${line}`;
    } else {
      where = `: its line in ${work.files[i].name} was deleted`;
    }
  }
  showPcLine(i, n, line);
  $('debugger').dataset.where = place;
  sessionStatus(`${session.ended || session.said || stopWords(session.stop)}${where}`);
  session.said = '';
}

// Takes what the program transmitted to the terminal.
function drain() {
  termWrite(machine.output());
}

// Ends the program's run after a stop (as machine.run names it): the temporary breakpoint goes, whatever
// stopped the run, and a stop at it says what ended. The note of a start from a reset vector
// nothing loaded goes with the status of the start: after a Reset, the first run until it stops,
// a first step.
function stopped(stop) {
  if (session.running) session.noVector = false;
  stopRunning();
  session.stop = stop;
  if (!['break', 'limit', 'input'].includes(stop)) session.ended = stopWords(stop);
  if (session.temp !== null) {
    if (stop === 'break' && machine.regs().PC === session.temp) session.said = session.done;
    session.temp = null;
    session.until = null;
    applyBreaks();
  }
  setState(session.ended ? 'ended' : 'paused');
  show();
  session.noVector = false;
}

// ---- Running in slices.

// A fast run's task (slices back to back, the browser drawing and taking input between tasks), the
// longest gap a real-time run catches up on, and the time over which the speed is measured.
const TASK_MS = 24;
const DRAW_MS = 100;
const CATCHUP_MS = 100;
const MEASURE_MS = 500;
// What a fast run waits on between its tasks.
const tasks = new MessageChannel();

// Runs the program for cycles at most; gives the stop's name (machine.run). A stop at the temporary breakpoint
// that does not end the step (a call deeper down) runs on, and is 'limit' here.
function slice(cycles) {
  let stop = machine.run(cycles, session.pass);
  session.pass = false;
  if (stop === 'break' && session.temp !== null) {
    const pc = machine.regs().PC;
    if (pc === session.temp && !session.breaks.has(pc) && !session.until()) {
      stop = 'limit';
      session.pass = true;
    }
  }
  return stop;
}

// Whether stop ends the run (and ends it so).
function ends(stop) {
  if (stop === 'limit' || stop === 'input') return false;
  drain();
  stopped(stop);
  return true;
}

// Starts the clock of a run from now: a real-time run gives the cycles of the board's clock from
// here, and the speed is measured anew.
function rebase() {
  session.t0 = session.last = performance.now();
  session.c0 = machine.cycles();
  speed.at = 0;
  speed.hz = 0;
}

// A frame of a run: in real time the cycles the board's clock has given since the run's clock
// began (a long gap not caught up); then the panes are drawn.
function frame(now) {
  if (!session || !session.running) return;
  if (session.mode === 'real') {
    const clock = machine.built().clock;
    if (now - session.last > CATCHUP_MS) session.t0 += now - session.last - 1000 / 60;
    session.last = now;
    const due = session.c0 + ((now - session.t0) * clock) / 1000 - machine.cycles();
    if (due >= 1 && ends(slice(Math.min(due, (clock * CATCHUP_MS) / 1000)))) return;
  }
  draw(now);
  if (session.mode === 'real') session.frame = requestAnimationFrame(frame);
}

// Draws a running program: the terminal, the speed, the panes.
function draw(now) {
  session.drawn = now;
  drain();
  measure(now);
  show();
}

// Asks for the next task of a fast run, unless one is asked for already; each request is
// numbered, and a task whose number is not the last one asked for (one left from a session
// before) does nothing: one chain of tasks at a time.
let requests = 0;
function post() {
  if (session.posted) return;
  session.posted = ++requests;
  tasks.port2.postMessage(requests);
}

// A task of a fast run: slices of about a millisecond for TASK_MS.
tasks.port1.onmessage = (e) => {
  if (!session || session.posted !== e.data) return;
  session.posted = 0;
  if (!session.running || session.mode !== 'fast') return;
  const t0 = performance.now();
  let stop;
  do {
    const c = machine.cycles();
    const t = performance.now();
    stop = slice(session.chunk);
    const ms = performance.now() - t;
    if (machine.cycles() - c >= session.chunk) session.chunk = Math.max(1000, Math.min(5e6, session.chunk * (ms > 1 ? 0.8 : 1.25)));
  } while (stop === 'limit' && performance.now() - t0 < TASK_MS);
  if (ends(stop)) return;
  // The panes a few times a second (a frame asked for would hold the next task back until it is
  // drawn).
  const now = performance.now();
  if (now - (session.drawn || 0) >= DRAW_MS) draw(now);
  // A host call waiting for a byte tries again after the next frame, not at once.
  if (stop === 'input') setTimeout(post, 1000 / 60);
  else post();
};

// The emulated speed over the last half second or so: cycles against the wall's time, or, when
// the processor spent most of them waiting (and while it waits), that it waits.
function measure(now) {
  if (now - speed.at < MEASURE_MS) return;
  const c = machine.cycles();
  const idle = machine.idle();
  let waiting = machine.wait() !== '';
  if (speed.at) {
    speed.hz = ((c - speed.cycles) * 1000) / (now - speed.at);
    waiting ||= 2 * (idle - speed.idle) > c - speed.cycles;
  }
  speed.at = now;
  speed.cycles = c;
  speed.idle = idle;
  $('dbg-speed-now').textContent = waiting ? 'waiting for an interrupt' : speed.hz ? `${(speed.hz / 1e6).toFixed(2)} MHz` : '';
  $('debugger').dataset.hz = String(Math.round(speed.hz));
}

// The status of a running program.
const runningWords = () =>
  session.mode === 'real' ? `Running in real time at ${machine.built().clock.toLocaleString('en')} Hz…` : 'Running, as fast as it goes…';

// Runs the program from where it is (from its reset when it has ended or none is loaded),
// executing the instruction at PC first even on a breakpoint.
function run() {
  hooks.showView('debugger');
  if (session?.running) return;
  if ((!session || session.ended) && !start()) return;
  session.running = true;
  session.pass = true;
  session.mode = $('dbg-speed').value;
  session.stop = 'limit';
  session.before = snapshot(machine);
  session.chunk ??= 20000;
  rebase();
  setState('running');
  sessionStatus(runningWords());
  showPcLine(-1, 0, null);
  $('debugger').dataset.where = '';
  if (session.mode === 'fast') post();
  else session.frame = requestAnimationFrame(frame);
}

// A change of speed takes effect at once: the real-time clock counts from now.
$('dbg-speed').addEventListener('change', () => {
  if (!session?.running) return;
  session.mode = $('dbg-speed').value;
  rebase();
  sessionStatus(runningWords());
  cancelAnimationFrame(session.frame);
  if (session.mode === 'fast') post();
  else session.frame = requestAnimationFrame(frame);
});

// Ends the slices of a run; the speed shown goes with it.
function stopRunning() {
  if (session?.running) {
    cancelAnimationFrame(session.frame);
    session.running = false;
    $('dbg-speed-now').textContent = '';
  }
}

function pause() {
  if (!session?.running) return;
  stopRunning();
  drain();
  stopped('limit');
}

// Whether a step can be made now: a session that runs is paused first; one that has ended says so.
function readyToStep() {
  hooks.showView('debugger');
  if (session?.running) pause();
  if (!session && !start()) return false;
  if (session.ended) {
    sessionStatus(`${session.ended}: the program has ended. Reset (Shift+F8) starts it again.`);
    return false;
  }
  return true;
}

// One instruction (a waiting processor: up to the interrupt that wakes it, ten seconds of the
// board's clock at most); an interrupt taken is said with the label of its routine.
function step() {
  if (!readyToStep()) return;
  session.before = snapshot(machine);
  const taken = machine.taken();
  const stop = machine.step(machine.built().clock * 10);
  drain();
  if (machine.taken() !== taken) session.said = `${machine.interrupt()} taken: at ${labelOf(machine.regs().PC)}`;
  stopped(stop === 'break' ? 'limit' : stop);
}

// Steps over a call (jsr, bsr, lbsr): runs until it returns to the next instruction with the
// stack where it was; any other instruction is one step.
function stepOver() {
  if (!readyToStep()) return;
  const { PC, S } = machine.regs();
  const { len, text } = machine.dis(PC);
  if (!/^(jsr|bsr|lbsr) /.test(text)) {
    step();
    return;
  }
  session.temp = (PC + len) & 0xffff;
  session.until = () => machine.regs().S >= S;
  // The call's target by its label, where the listing has one.
  session.done = `Stepped over ${text.replace(/>?\$([0-9A-F]{4})$/, (t, a) => program.labels.byAddress.get(parseInt(a, 16)) ?? t)}`;
  applyBreaks();
  run();
}

// Runs until the instruction of the cursor's line in the open file.
function runToCursor() {
  if (!readyToStep()) return;
  const line = view.state.doc.lineAt(view.state.selection.main.head).number;
  const key = codeKeyAt(view.state, line);
  if (key === null || program.addrOf[key] === undefined) {
    sessionStatus(`Line ${line} of ${work.files[work.active].name} has no instruction of the program to run to.`);
    return;
  }
  session.temp = program.addrOf[key];
  session.until = () => true;
  session.done = `Reached line ${line}`;
  applyBreaks();
  run();
}

// Resets the board: the program loaded again (assembled again when the files changed) and
// started from its reset.
function reset() {
  hooks.showView('debugger');
  stopRunning();
  if (!start()) return;
  session.before = null;
  setState('paused');
  session.stop = 'limit';
  const { board, start: at } = boardOf(settings, program.labels.byName);
  const from = at !== null ? 'the start set in Board…' : board.host ? 'the lowest address loaded' : 'the reset vector';
  session.said = `Reset: PC $${hex(machine.regs().PC, 4)}, from ${from}`;
  show();
}

// Ends the session: the files it ran are replaced.
export function endSession() {
  stopRunning();
  session = null;
  program = null;
  pending = null;
  pcFile = null;
  status('Run (F8) or Step (F9) assembles the files and starts the program on the board.');
  setState('idle');
}

// Says at the first edit of the files that the program running or paused is the one loaded
// before.
export function edited() {
  if (!session || session.changed) return;
  session.changed = true;
  sessionStatus(session.main);
}

// ---- Breakpoints.

// Sets or clears the breakpoint of line in the open file: only on a line that has code, where
// the file's code lines are known from an assembly.
export function toggleBreakpoint(line) {
  settle();
  const breaks = breakLines(view.state);
  if (breaks.includes(line)) {
    view.dispatch({ effects: breaksAt(breaks.filter((l) => l !== line)) });
  } else {
    if (hasCode(view.state) && codeKeyAt(view.state, line) === null) {
      say(`Line ${line} has no instruction: a breakpoint goes on a line with code.`);
      return;
    }
    view.dispatch({ effects: breaksAt([...breaks, line]) });
  }
  say('');
  save();
  applyBreaks();
}

// ---- Wiring.

// Sets the machine (see machine.js) once the module is loaded, and makes the registers' fields
// for its registers.
export function setMachine(m) {
  machine = m;
  createRegisters(m.registers);
  setState('idle');
}

configureInside({
  setReg(name, v) {
    if (!session || session.running) return;
    machine.setReg(name, v);
    show();
  },
  refused: (why) => status(why),
});

$('dbg-run').addEventListener('click', run);
$('dbg-pause').addEventListener('click', pause);
$('dbg-step').addEventListener('click', step);
$('dbg-over').addEventListener('click', stepOver);
$('dbg-cursor').addEventListener('click', runToCursor);
$('dbg-reset').addEventListener('click', reset);
$('mem-at').addEventListener('input', () => session && show());
// The Board dialog checks its board with the machine, and looks a start up among the labels of
// the program assembled from the files as they are.
$('dbg-board').addEventListener('click', () => {
  settle();
  const labels = program && filesAre(program.sources) ? program.labels.byName : null;
  openBoardPanel(outputNames(work.files.map((f) => f.name))[1].name, labels, machine && machine.check, () => {
    if (session) reset();
  });
});

// The debugger's keys, from anywhere on the page: F8 runs or pauses, Shift+F8 resets, F9 steps,
// F10 steps over, Ctrl+F10 runs to the cursor, Ctrl+B sets or clears the cursor line's
// breakpoint. (F5 and F11 stay the browser's.)
addEventListener(
  'keydown',
  (e) => {
    // A modal dialog (Board…) takes the keys while it is open.
    if (e.defaultPrevented || e.altKey || e.metaKey || !machine || document.querySelector('dialog:modal')) return;
    const ctrl = e.ctrlKey;
    let act = null;
    // Run, Step, Step over and Run to cursor take a register typed and not yet entered first.
    const go = (f) => () => {
      commitRegister();
      f();
    };
    if (e.key === 'F8' && !ctrl) act = e.shiftKey ? reset : go(() => (session?.running ? pause() : run()));
    else if (e.key === 'F9' && !ctrl && !e.shiftKey) act = go(step);
    else if (e.key === 'F10' && !e.shiftKey) act = go(ctrl ? runToCursor : stepOver);
    else if (ctrl && !e.shiftKey && (e.key === 'b' || e.key === 'B'))
      act = () => toggleBreakpoint(view.state.doc.lineAt(view.state.selection.main.head).number);
    if (!act) return;
    e.preventDefault();
    e.stopPropagation();
    // The page's work for the key, into #debugger's data (the benchmark reads it).
    const t = performance.now();
    act();
    $('debugger').dataset.keyMs = (performance.now() - t).toFixed(2);
  },
  true,
);

// The terminal's keys go to the receiver.
export function showDebugger() {
  createTerminal((bytes) => {
    if (machine) machine.input(bytes);
  });
}
