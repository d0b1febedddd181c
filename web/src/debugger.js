// The debugger: the program of the last assembly run on korsim's board in WebAssembly. Run,
// Pause, Step, Step over, Run to cursor and Reset; the run proceeds in slices between frames, in
// real time at the board's clock or as fast as it goes. Where the program is shows as the line
// of its instruction in its file's tab (the address goes through the listing's lines to the file
// and line); breakpoints are set in the editor's gutter on lines that have code.
import { EditorView } from '@codemirror/view';

import { boardOf, openBoardPanel, settings } from './boardpanel.js';
import { decode } from './bytes.js';
import { breakLines, breaksAt, codeLines, setCode, setPcLine, view } from './editor.js';
import { operations } from './fields.js';
import { configureInside, showInside, snapshot } from './inside.js';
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
// why not, its object file; from its listing the address of every code line by korlin's line
// number (addrOf), the line of every address that starts one (lineOf), the file id of each line
// (fileOf), the labels (byAddress, byName).
let program = null;
// The session: the program loaded on the board and started. running while slices go on; ended
// with the words of the stop that ended the program; before, the registers and memory when the
// last run or step began; temp, the address of a breakpoint of Step over or Run to cursor, with
// until(), whether a stop there ends the run.
let session = null;
const speed = { hz: 0, at: 0, cycles: 0 };

// ---- The program, from an assembly.

const CODE = /^(\d{5,}) ([0-9A-F]{4}) ([0-9A-F]{2,})/;
// The operation of a listing line's source text: after the label and its blanks.
const OPERATION = /^[^ \t]*[ \t]+([^ \t]+)/;

// The program of run ({ out, sources, where } as assemble gives it).
function programOf(run) {
  const { out, sources, where } = run;
  const p = {
    sources,
    object: out.object,
    problem: '',
    addrOf: new Map(),
    lineOf: new Map(),
    fileOf: new Map(),
    labels: { byAddress: new Map(), byName: new Map() },
  };
  const total = /^Total errors=(\d+)$/m.exec(out.korlin.console);
  if (!out.object || !out.listing) p.problem = 'korlin made no object file.';
  else if (!total || total[1] !== '0') p.problem = `the program has ${total ? total[1] : 'some'} errors (see the Assembly's console).`;
  if (!out.listing) return p;
  const lines = decode(out.listing.bytes, 'latin1').split('\r\n');
  let i = 0;
  for (; i < lines.length && lines[i] !== 'SYMBOL TABLE'; ++i) {
    const m = CODE.exec(lines[i]);
    if (!m) continue;
    // A line with bytes whose operation is an instruction (not data) is a code line.
    const name = OPERATION.exec(lines[i].slice(m[1].length + 19));
    const op = name && operations.get(name[1].toLowerCase());
    if (!op || op.pseudo) continue;
    const n = Number(m[1]);
    const addr = parseInt(m[2], 16);
    const at = where(n);
    if (!at) continue;
    p.addrOf.set(n, addr);
    if (!p.lineOf.has(addr)) p.lineOf.set(addr, n);
    p.fileOf.set(n, { id: sources[at.file].id, file: at.file, line: at.line });
  }
  for (; i < lines.length && !lines[i].startsWith('Total symbol='); ++i)
    for (const m of lines[i].matchAll(/([0-9A-F]{4}) (\S+)/g)) {
      const v = parseInt(m[1], 16);
      if (!p.labels.byAddress.has(v)) p.labels.byAddress.set(v, m[2]);
      p.labels.byName.set(m[2], v);
    }
  return p;
}

// After each assembly the session of the program before ends; the new program is worked out once
// the results are drawn (or when it is needed first).
let pending = null;
export function assembled(run) {
  stopRunning();
  session = null;
  program = null;
  pending = run;
  requestAnimationFrame(() => setTimeout(settle));
}

// Works the program of the last assembly out: the code lines go into every file, and breakpoints
// on lines that have no code any more are dropped.
function settle() {
  if (!pending) return;
  const run = pending;
  pending = null;
  program = programOf(run);
  const byFile = run.sources.map(() => []);
  for (const [n, at] of program.fileOf) byFile[at.file].push({ key: n, line: at.line });
  const dropped = [];
  work.files.forEach((f, i) => {
    const code = new Set(byFile[i].map((c) => c.line));
    const breaks = breakLines(fileState(i));
    const kept = breaks.filter((l) => code.has(l));
    if (kept.length < breaks.length) dropped.push(`${f.name}: ${breaks.filter((l) => !code.has(l)).join(', ')}`);
    updateFile(i, { effects: [setCode.of(byFile[i]), setPcLine.of([]), breaksAt(kept)] });
  });
  if (dropped.length) save();
  status(
    dropped.length
      ? `Breakpoints on lines without code are removed (${dropped.join('; ')}).`
      : 'Assembled: Run (F8) or Step (F9) starts the program on the board.',
  );
  setState('idle');
}

// ---- The session.

// Loads the program onto the board and starts it from its reset, assembling the files first
// when they have changed since the last assembly. False (with the reason shown) when it cannot
// run.
function start() {
  if (!machine) return false;
  settle();
  if ((!program || !filesAre(program.sources)) && !hooks.assemble()) return false;
  settle();
  if (program.problem) {
    hooks.showView('results');
    say(`Not run: ${program.problem}`);
    return false;
  }
  const { board, start: at, problem } = boardOf(settings, program.labels.byName);
  const why = problem || machine.board(board) || machine.load(program.object.bytes);
  if (why) {
    status(`Not run: ${problem ? why : `${program.object.name}: ${why}`}`);
    return false;
  }
  machine.reset();
  if (at !== null) machine.setReg('PC', at);
  termClear();
  session = { running: false, ended: '', said: '', stop: 'limit', before: null, temp: null, until: null, frame: 0 };
  const b = machine.built();
  $('term-where').textContent = settings.host
    ? 'host calls: swi2 writes, swi3 reads'
    : b.acia < 0 ? 'no ACIA on this board' : `ACIA at $${hex(b.acia, 4)}`;
  applyBreaks();
  return true;
}

// The addresses of every breakpoint of the files, and of the session's temporary one, made the
// machine's breakpoints.
function applyBreaks() {
  if (!session) return;
  const list = [];
  work.files.forEach((_, i) => {
    const state = fileState(i);
    const code = codeLines(state);
    for (const l of breakLines(state)) {
      const c = code.find((x) => x.line === l);
      if (c && program.addrOf.has(c.key)) list.push(program.addrOf.get(c.key));
    }
  });
  if (session.temp !== null) list.push(session.temp);
  machine.setBreaks(list);
}

// The words of a stop (STOP name), as korsim says them where it says one.
function stopWords(stop) {
  const r = machine.regs();
  const mem = machine.mem();
  switch (stop) {
    case 'self':
      return `stopped: branch to itself at $${hex(machine.evpc(), 4)}`;
    case 'vector': {
      const page = mem[r.PC];
      const name = page === 0x10 ? 'swi2' : page === 0x11 ? 'swi3' : 'swi';
      return `stopped: ${name} at $${hex(r.PC, 4)} through a vector nothing loaded ($${hex(machine.vector(), 4)})`;
    }
    case 'wait':
      return `stopped: ${machine.wait()} at $${hex(machine.waitat(), 4)} with no interrupt source enabled`;
    case 'illegal':
      return `illegal instruction ${machine.evbytes().map((b) => `$${hex(b, 2)}`).join(' ')} at $${hex(machine.evpc(), 4)}`;
    case 'hostend':
      return `stopped: sync at $${hex(r.PC, 4)} ends the host run`;
    case 'break':
      return `Breakpoint at $${hex(r.PC, 4)}`;
    default:
      return `Paused at $${hex(r.PC, 4)}`;
  }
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

// Takes the line of the instruction at PC away from every file but file except (-1: from all).
function clearPcLines(except) {
  work.files.forEach((_, k) => k !== except && updateFile(k, { effects: setPcLine.of([]) }));
}

// Shows where the program is: the machine's panes, and when it is not running, the line of the
// instruction at PC in its file's tab, brought forward.
function show() {
  if (!session) return;
  const running = session.running;
  showInside(machine, session.before, program.labels, !running);
  showLeds(machine.built().pia < 0 ? null : machine.portB());
  const cycles = machine.cycles();
  $('dbg-cycles').textContent = `${cycles.toLocaleString('en')} cycles`;
  $('debugger').dataset.cycles = String(cycles);
  if (running) return;
  const pc = machine.regs().PC;
  const n = program.lineOf.get(pc);
  const at = n === undefined ? null : program.fileOf.get(n);
  const i = at ? fileIndex(at.id) : -1;
  clearPcLines(i);
  let where = ` (PC $${hex(pc, 4)} is on no line of the listing)`;
  let place = '';
  if (i >= 0) {
    openTab(i, false);
    const c = codeLines(view.state).find((x) => x.key === n);
    if (c) {
      const pos = view.state.doc.line(c.line).from;
      view.dispatch({ effects: [setPcLine.of([{ key: n, line: c.line }]), EditorView.scrollIntoView(pos, { y: 'center' })] });
      where = `: ${work.files[i].name} line ${c.line}`;
      place = `${work.files[i].name}:${c.line}`;
    } else {
      view.dispatch({ effects: setPcLine.of([]) });
      where = `: its line in ${work.files[i].name} was deleted`;
    }
  }
  $('debugger').dataset.where = place;
  status(`${session.ended || session.said || stopWords(session.stop)}${where}`);
  session.said = '';
}

// Takes what the program transmitted to the terminal.
function drain() {
  termWrite(machine.output());
}

// Ends the program's run after a stop (a STOP name other than limit and input).
function stopped(stop) {
  session.running = false;
  session.stop = stop;
  if (!['break', 'limit', 'input'].includes(stop)) session.ended = stopWords(stop);
  if (stop === 'break' && session.temp !== null) {
    session.temp = null;
    session.until = null;
    applyBreaks();
  }
  setState(session.ended ? 'ended' : 'paused');
  show();
}

// ---- Running in slices.

// The most a frame spends running, and the longest gap a real-time run catches up on.
const FRAME_MS = 12;
const CATCHUP_MS = 100;

function frame(now) {
  if (!session || !session.running) return;
  let stop = 'limit';
  if ($('dbg-speed').value === 'real') {
    // The cycles the board's clock has given since the run began (a long gap not caught up).
    const clock = machine.built().clock;
    if (now - session.last > CATCHUP_MS) session.t0 += now - session.last - 1000 / 60;
    session.last = now;
    const due = session.c0 + ((now - session.t0) * clock) / 1000 - machine.cycles();
    if (due >= 1) stop = machine.run(Math.min(due, (clock * CATCHUP_MS) / 1000));
  } else {
    const t0 = performance.now();
    do {
      const c = machine.cycles();
      const t = performance.now();
      stop = machine.run(session.chunk);
      // Chunks of about a millisecond each.
      const ms = performance.now() - t;
      if (machine.cycles() - c >= session.chunk) session.chunk = Math.max(1000, Math.min(5e6, session.chunk * (ms > 1 ? 0.8 : 1.25)));
    } while (stop === 'limit' && performance.now() - t0 < FRAME_MS);
  }
  drain();
  // A stop at the temporary breakpoint that does not end the step (a call deeper down) runs on.
  if (stop === 'break' && session.temp !== null && machine.regs().PC === session.temp && !session.until()) stop = 'limit';
  if (stop !== 'limit' && stop !== 'input') {
    stopped(stop);
    return;
  }
  measure(now);
  show();
  session.frame = requestAnimationFrame(frame);
}

// The emulated speed over the last half second or so.
function measure(now) {
  if (now - speed.at < 500) return;
  const c = machine.cycles();
  if (speed.at) speed.hz = ((c - speed.cycles) * 1000) / (now - speed.at);
  speed.at = now;
  speed.cycles = c;
  $('dbg-speed-now').textContent = speed.hz ? `${(speed.hz / 1e6).toFixed(2)} MHz` : '';
  $('debugger').dataset.hz = String(Math.round(speed.hz));
}

// Runs the program from where it is (from its reset when it has ended or none is loaded).
function run() {
  hooks.showView('debugger');
  if (session?.running) return;
  if ((!session || session.ended) && !start()) return;
  session.running = true;
  session.stop = 'limit';
  session.before = snapshot(machine);
  session.chunk ??= 20000;
  session.t0 = session.last = performance.now();
  session.c0 = machine.cycles();
  speed.at = 0;
  speed.hz = 0;
  setState('running');
  status(`Running${$('dbg-speed').value === 'real' ? ` in real time at ${machine.built().clock.toLocaleString('en')} Hz` : ', as fast as it goes'}…`);
  clearPcLines(-1);
  session.frame = requestAnimationFrame(frame);
}

function stopRunning() {
  if (session?.running) {
    cancelAnimationFrame(session.frame);
    session.running = false;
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
    status(`${session.ended}: the program has ended. Reset (Shift+F8) starts it again.`);
    return false;
  }
  return true;
}

// One instruction (a waiting processor: up to the interrupt that wakes it, ten seconds of the
// board's clock at most).
function step() {
  if (!readyToStep()) return;
  session.before = snapshot(machine);
  const stop = machine.step(machine.built().clock * 10);
  drain();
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
  applyBreaks();
  run();
}

// Runs until the instruction of the cursor's line in the open file.
function runToCursor() {
  if (!readyToStep()) return;
  const line = view.state.doc.lineAt(view.state.selection.main.head).number;
  const c = codeLines(view.state).find((x) => x.line === line);
  if (!c || !program.addrOf.has(c.key)) {
    status(`Line ${line} of ${work.files[work.active].name} has no instruction of the program to run to.`);
    return;
  }
  session.temp = program.addrOf.get(c.key);
  session.until = () => true;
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
  status('Run (F8) or Step (F9) assembles the files and starts the program on the board.');
  setState('idle');
}

// ---- Breakpoints.

// Sets or clears the breakpoint of line in the open file: only on a line that has code, where
// the file's code lines are known from an assembly.
export function toggleBreakpoint(line) {
  settle();
  const code = codeLines(view.state);
  const breaks = breakLines(view.state);
  if (breaks.includes(line)) {
    view.dispatch({ effects: breaksAt(breaks.filter((l) => l !== line)) });
  } else {
    if (code.length && !code.some((c) => c.line === line)) {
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

// Sets the machine (see machine.js) once the module is loaded.
export function setMachine(m) {
  machine = m;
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
$('dbg-board').addEventListener('click', () =>
  openBoardPanel(outputNames(work.files.map((f) => f.name))[1].name, () => {
    if (session) reset();
  }),
);

// The debugger's keys, from anywhere on the page: F8 runs or pauses, Shift+F8 resets, F9 steps,
// F10 steps over, Ctrl+F10 runs to the cursor, Ctrl+B sets or clears the cursor line's
// breakpoint. (F5 and F11 stay the browser's.)
addEventListener(
  'keydown',
  (e) => {
    if (e.defaultPrevented || e.altKey || e.metaKey || !machine) return;
    const ctrl = e.ctrlKey;
    let act = null;
    if (e.key === 'F8' && !ctrl) act = e.shiftKey ? reset : () => (session?.running ? pause() : run());
    else if (e.key === 'F9' && !ctrl && !e.shiftKey) act = step;
    else if (e.key === 'F10' && !e.shiftKey) act = ctrl ? runToCursor : stepOver;
    else if (ctrl && !e.shiftKey && (e.key === 'b' || e.key === 'B'))
      act = () => toggleBreakpoint(view.state.doc.lineAt(view.state.selection.main.head).number);
    if (!act) return;
    e.preventDefault();
    e.stopPropagation();
    act();
  },
  true,
);

// The terminal's keys go to the receiver.
export function showDebugger() {
  createTerminal((bytes) => {
    if (machine) machine.input(bytes);
  });
}
