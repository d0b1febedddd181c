// korsim's core and board in the page: the session entries of the WebAssembly module
// (session.cpp) as plain calls. One session at a time: the board built, the program loaded, and
// the processor run, stepped, read and set between slices.

import { labelKey, requireEntries } from './formats.js';

const PROGRAM = '/program.s19'; // the object file loaded, in the module's file system

export const hex = (v, n) => v.toString(16).toUpperCase().padStart(n, '0');

// The module, once loaded: korsim's readers of its option values are its own (words.h).
let mod = null;
// ccall copies a text onto the module's stack: one far longer than any value is not handed over.
const TEXTMAX = 256;
const read = (fn, t, ...more) =>
  mod && t.length <= TEXTMAX ? mod.ccall(fn, 'number', ['string', ...more.map(() => 'number')], [t, ...more]) : -1;
// An address as korsim reads one ("$" or "0x" and hexadecimal digits, or up to four hexadecimal
// digits; the page looks labels up itself); NaN if not, or before the module is loaded.
export function address(t) {
  const v = read('simaddress', t);
  return v < 0 ? NaN : v;
}
// A number as korsim reads one (decimal digits, or hexadecimal after "$" or "0x"), at most max;
// NaN if not.
export function number(t, max) {
  const v = read('simnumber', t, max);
  return v < 0 ? NaN : v;
}
// A range of whole pages as korsim's --ram and --rom read one: [lo, hi], or null if not.
export function range(t) {
  const v = read('simrange', t);
  return v < 0 ? null : [Math.floor(v / 65536), v % 65536];
}
// The value of label name in labels (the listing's, by the key korlin's label table knows each
// by); undefined when the listing has none.
export function labelValue(labels, name) {
  const key = labelKey(name);
  return key === null ? undefined : labels.get(key);
}

// The module's entry points the machine calls; one that is missing stops the page's start.
const ENTRIES = ['_simboard', '_simspan', '_simnone', '_simcheck', '_simmap', '_simacia', '_simpia', '_simtick',
  '_simclock', '_simportb', '_simload', '_simloadwords', '_simresetloaded', '_simreset', '_simrun', '_simstep',
  '_simstopname', '_simstopwords', '_simbreak', '_simregname', '_simreg', '_simsetreg', '_simcycles', '_simidle',
  '_simtaken', '_simintname', '_simwaitname', '_simmem', '_simdis', '_simdistext', '_siminput', '_simtx', '_simtxlen',
  '_simtxdone', '_simaddress', '_simnumber', '_simrange'];

// The machine of module m; throws when one of its entry points is missing.
export function machine(m) {
  requireEntries(m, ENTRIES);
  mod = m;
  let breaks = [];
  // The registers' names, by the module's codes (from 0 up to the first without a name).
  const registers = [];
  for (let r = 0, n; (n = m.UTF8ToString(m._simregname(r))); ++r) registers.push(n);
  // The page's name of each of korsim's RUN_ codes that a run or a step gave, and the last code.
  const stopNames = new Map();
  let last = 0;
  const stop = (r) => {
    last = r;
    if (!stopNames.has(r)) stopNames.set(r, m.UTF8ToString(m._simstopname(r)));
    return stopNames.get(r);
  };
  // Describes the board b (see board); returns '' or why it cannot be described.
  const describe = (b) => {
    const or = (v, d) => (v === null ? d : v);
    m._simboard(b.host ? 1 : 0, or(b.acia, -2), or(b.pia, -2), or(b.tick, -1), or(b.clock, -1));
    for (const [kind, list] of [[0, b.ram], [1, b.rom]]) {
      if (list && !list.length) m._simnone(kind);
      for (const [lo, hi] of list || []) if (m._simspan(kind, lo, hi)) return 'more than 16 ranges';
    }
    return '';
  };
  return {
    // Builds the board: { host, acia, pia, tick, clock, ram: [[lo, hi]], rom } where null is the
    // board's own value (acia and pia -1 for none, an empty list no ranges). Returns '' or why it cannot be (in korsim's
    // words), the board in use then left as it was.
    board(b) {
      const why = describe(b) || m.UTF8ToString(m._simmap());
      if (!why) breaks = [];
      return why;
    },
    // Why the board b cannot be built, as board would say, without touching the board in use.
    check: (b) => describe(b) || m.UTF8ToString(m._simcheck()),
    // Loads the S-record bytes onto the board built; returns '' or why they cannot be.
    load(bytes) {
      m.FS.writeFile(PROGRAM, bytes);
      m.ccall('simload', 'number', ['string'], [PROGRAM]);
      return m.UTF8ToString(m._simloadwords());
    },
    reset: () => {
      m._simreset();
      breaks = [];
    },
    // Runs for cycles at most (with pass, the instruction at PC first, breakpoint or not), or
    // steps one instruction (a waiting processor: until an interrupt, limit cycles at most);
    // gives the name of why it came back: 'limit' (the cycles are spent), 'break', 'self',
    // 'vector', 'wait', 'illegal', 'hostend', 'input' (a host call waits for a byte typed),
    // 'ended'.
    run: (cycles, pass) => stop(m._simrun(cycles, pass ? 1 : 0)),
    step: (limit) => stop(m._simstep(limit)),
    // korsim's words for the stop that ended the last run or step ('self' to 'ended').
    stopWords: () => m.UTF8ToString(m._simstopwords(last)),
    // The registers' names, as regs names them.
    registers,
    // Makes the addresses of list the breakpoints.
    setBreaks(list) {
      for (const a of breaks) m._simbreak(a, 0);
      breaks = [...new Set(list)];
      for (const a of breaks) m._simbreak(a, 1);
    },
    regs() {
      const r = {};
      registers.forEach((n, i) => (r[n] = m._simreg(i)));
      return r;
    },
    setReg: (name, v) => m._simsetreg(registers.indexOf(name), v),
    cycles: () => m._simcycles(),
    // The cycles spent waiting for an interrupt since the reset.
    idle: () => m._simidle(),
    taken: () => m._simtaken(),
    // The name of the interrupt taken last ('IRQ', 'FIRQ', 'NMI'; '' before one).
    interrupt: () => m.UTF8ToString(m._simintname()),
    // Whether the program loaded the reset vector.
    resetLoaded: () => m._simresetloaded() !== 0,
    // What the processor waits in: 'cwai', 'sync', or '' while it executes.
    wait: () => m.UTF8ToString(m._simwaitname()),
    // The 64 KiB of the address space (a view valid until the module runs again).
    mem: () => m.HEAPU8.subarray(m._simmem(), m._simmem() + 0x10000),
    // The board as built: device addresses (-1 for none), tick and clock in Hz.
    built: () => ({ acia: m._simacia(), pia: m._simpia(), tick: m._simtick(), clock: m._simclock() }),
    // PIA port B: { out, dir }, the output and data direction registers.
    portB() {
      const v = m._simportb();
      return { out: v & 0xff, dir: v >> 8 };
    },
    // The instruction at addr: { len, text } (len 0 for an undefined one).
    dis(addr) {
      const len = m._simdis(addr);
      return { len, text: m.UTF8ToString(m._simdistext()) };
    },
    // Bytes typed, for the receiver; the bytes transmitted since the last call.
    input(bytes) {
      for (const b of bytes) m._siminput(b);
    },
    output() {
      const n = m._simtxlen();
      const out = m.HEAPU8.slice(m._simtx(), m._simtx() + n);
      m._simtxdone();
      return out;
    },
  };
}
