// korsim's core and board in the page: the session entries of the WebAssembly module
// (session.cpp) as plain calls. One session at a time: the board built, the program loaded, and
// the processor run, stepped, read and set between slices.

// Why a run or a step came back, by korsim's RUN_ codes ('ended', input used up, never comes:
// typed input does not end).
export const STOP = ['limit', 'break', 'self', 'vector', 'wait', 'illegal', 'hostend', 'input', 'ended'];
// The registers, by the module's REG_ codes.
export const REGISTERS = ['PC', 'A', 'B', 'D', 'X', 'Y', 'U', 'S', 'DP', 'CC'];
// What the processor waits in, by korsim's W_ codes.
export const WAITS = ['', 'cwai', 'sync'];
// Faults of loading besides the S-record reader's own, by the module's LOAD_ codes.
const LOADFAULTS = { '-1': '$% is neither RAM nor ROM', '-2': 'it holds no data', '-3': 'it cannot be read' };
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
// The value of label name in labels (the listing's, by name), as korsim looks one up: upper case,
// eight significant characters; undefined when the listing has none.
export const labelValue = (labels, name) => labels.get(name.toUpperCase().slice(0, 8));

// The machine of module m.
export function machine(m) {
  mod = m;
  let breaks = [];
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
      const r = m.ccall('simload', 'number', ['string'], [PROGRAM]);
      if (r === 0) return '';
      const at = m._simloadline();
      if (r > 0) return `line ${at}: ${m.UTF8ToString(m._simloadfault(r))}`;
      return (LOADFAULTS[r] || 'it cannot be loaded').replace('%', hex(at, 4));
    },
    reset: () => {
      m._simreset();
      breaks = [];
    },
    // Runs for cycles at most (with pass, the instruction at PC first, breakpoint or not), or
    // steps one instruction (a waiting processor: until an interrupt, limit cycles at most);
    // gives the STOP name.
    run: (cycles, pass) => STOP[m._simrun(cycles, pass ? 1 : 0)],
    step: (limit) => STOP[m._simstep(limit)],
    // Makes the addresses of list the breakpoints.
    setBreaks(list) {
      for (const a of breaks) m._simbreak(a, 0);
      breaks = [...new Set(list)];
      for (const a of breaks) m._simbreak(a, 1);
    },
    regs() {
      const r = {};
      REGISTERS.forEach((n, i) => (r[n] = m._simreg(i)));
      return r;
    },
    setReg: (name, v) => m._simsetreg(REGISTERS.indexOf(name), v),
    cycles: () => m._simcycles(),
    // The cycles spent waiting for an interrupt since the reset.
    idle: () => m._simidle(),
    taken: () => m._simtaken(),
    // The name of the interrupt taken last ('IRQ', 'FIRQ', 'NMI'; '' before one).
    interrupt: () => m.UTF8ToString(m._simintname()),
    // Whether the program loaded the reset vector.
    resetLoaded: () => m._simresetloaded() !== 0,
    wait: () => WAITS[m._simwait()],
    waitat: () => m._simwaitat(),
    evpc: () => m._simevpc(),
    // The vector of the swi, swi2 or swi3 of a 'vector' stop.
    vector: () => m._simvector(),
    evbytes: () => [...m.HEAPU8.subarray(m._simevbytes(), m._simevbytes() + m._simevlen())],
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
