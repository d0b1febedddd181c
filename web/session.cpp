// The page's way into korsim's core and board: one session at a time, driven by the page in
// slices. The board is described field by field (as korsim's options do), the S-records of the
// last assembly are loaded, and the page runs, steps and reads the processor between slices, the
// run's rules being korsim's own (machine.h). The ACIA's receiver takes the bytes typed into the
// page's terminal; what it transmits is kept for the page to collect.
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#define EMSCRIPTEN_KEEPALIVE  // the native unit tests call the entries directly
#endif

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board.h"
#include "cpu.h"
#include "disasm.h"
#include "loader.h"
#include "machine.h"
#include "session.h"
#include "words.h"

using namespace korsim;

namespace {

// Faults of simload beyond loadsrec's (LD_ and LOAD_ codes): the file cannot be read.
enum : int { LOAD_FILE = -3 };

// The session: the board described (built by simmap) and its host-call mode, the lists the
// description has started anew, the bytes typed and not yet received, the bytes transmitted and
// not yet collected, where loading failed, and the cycles the processor spent waiting.
struct session {
  boardstate desc;  // the board as simboard and simspan describe it
  bool host;
  bool newram, newrom;  // the first simspan of each kind replaces the default list
  std::vector<uint8_t> rx;
  size_t rxpos;
  std::vector<uint8_t> tx;
  int loaded;          // simload's last result
  unsigned long line;  // the S-record line of a load fault
  char text[48];       // simdis's last text
  uint64_t idle;       // cycles run since simreset while waiting for an interrupt (simidle)
};
session ses;

void transmitbyte(uint8_t v) { ses.tx.push_back(v); }

// The next byte typed, or RX_NONE: typed input never ends.
int receivebyte() {
  if (ses.rxpos == ses.rx.size()) return RX_NONE;
  return ses.rx[ses.rxpos++];
}

// One slice of a run up to end (runslice, runevent): the cycles that pass while the processor
// waits in cwai or sync, or loops on itself up to the next interrupt, are counted in ses.idle (a
// slice that begins waiting either waits to its end or is woken at once by an interrupt).
// Returns runevent's code.
int slice(uint64_t end) {
  const bool waiting = cpu.wait != W_RUN;
  const uint32_t taken = cpu.taken;
  const uint64_t c0 = cpu.cycles;
  const uint8_t ev = runslice(end);
  if (waiting && cpu.wait != W_RUN && cpu.taken == taken) ses.idle += cpu.cycles - c0;
  const uint64_t c1 = cpu.cycles;
  const int r = runevent(ev, end);
  if (ev == EV_SELF) ses.idle += cpu.cycles - c1;
  return r;
}

// The page's names of the RUN_ codes (simstopname).
const struct {
  int code;
  const char *name;
} stopnames[] = {
    {RUN_ON, "limit"},     {RUN_BREAK, "break"},     {RUN_SELF, "self"},   {RUN_VECTOR, "vector"},
    {RUN_WAIT, "wait"},    {RUN_ILLEGAL, "illegal"}, {RUN_HOSTEND, "hostend"}, {RUN_INPUT, "input"},
    {RUN_ENDED, "ended"},  {RUN_WATCH, "watch"},     {RUN_OUT, "out"},
};

// The registers' names, by their REG_ codes (simregname).
const struct {
  int code;
  const char *name;
} regnames[] = {
    {REG_PC, "PC"}, {REG_A, "A"}, {REG_B, "B"}, {REG_D, "D"},   {REG_X, "X"},
    {REG_Y, "Y"},   {REG_U, "U"}, {REG_S, "S"}, {REG_DP, "DP"}, {REG_CC, "CC"},
};

// Why the last simload failed, after the file's name, as the page says it: the S-record
// reader's fault with its line, korsim's words for a byte outside RAM and ROM.
const char *loadwordsof(int r) {
  static std::string text;
  switch (r) {
    case LOAD_EMPTY: return "it holds no data";
    case LOAD_FILE: return "it cannot be read";
    case LOAD_UNMAPPED: text = loadwords(r); break;
    default:
      text = loadwords(r);
      if (text.empty()) return "it cannot be loaded";
      text = "line " + std::to_string(ses.line) + ": " + text;
  }
  return text.c_str();
}

// The interrupts a step can take, by their vectors, as the page names them.
const struct {
  uint16_t vector;
  const char *name;
} intnames[] = {{VEC_NMI, "NMI"}, {VEC_FIRQ, "FIRQ"}, {VEC_IRQ, "IRQ"}};

// Why the board described cannot be built (boardclash), or nullptr.
const char *clash() { return boardclash(ses.desc, ses.newram); }

// Texts the page hands to a reader longer than this are none of its values.
constexpr size_t WORDMAX = 64;

}  // namespace

extern "C" {

// Starts describing the board: korsim's default board, or with host the host-call board (all
// RAM, no devices, no tick). acia and pia are an address, NODEV for none or -2 for the board's
// own; tick and clock in Hz, -1 for the board's own. The board in use stays as it is until simmap.
EMSCRIPTEN_KEEPALIVE void simboard(int host, int acia, int pia, int tick, int clock) {
  ses.host = host != 0;
  ses.newram = ses.newrom = true;
  boarddescribe(ses.desc, ses.host);
  if (acia != -2) ses.desc.acia = acia;
  if (pia != -2) ses.desc.pia = pia;
  if (tick >= 0) ses.desc.tick = uint32_t(tick);
  if (clock > 0) ses.desc.clock = uint32_t(clock);
}

// A RAM (rom 0) or ROM range lo-hi of whole pages; the first of each kind replaces the board's
// own. Returns 0, or 1 when the kind has MAXSPANS ranges already.
EMSCRIPTEN_KEEPALIVE int simspan(int rom, int lo, int hi) {
  bool &fresh = rom ? ses.newrom : ses.newram;
  int &n = rom ? ses.desc.nrom : ses.desc.nram;
  span *s = rom ? ses.desc.rom : ses.desc.ram;
  if (fresh) n = 0;
  fresh = false;
  if (n >= MAXSPANS) return 1;
  s[n++] = {uint16_t(lo), uint16_t(hi)};
  return 0;
}

// No RAM (rom 0) or no ROM: the kind's list emptied, the board's own replaced by nothing (as
// korsim's --rom none). Ranges may follow with simspan.
EMSCRIPTEN_KEEPALIVE void simnone(int rom) {
  (rom ? ses.newrom : ses.newram) = false;
  (rom ? ses.desc.nrom : ses.desc.nram) = 0;
}

// Why the board described cannot be built, in korsim's words (its RAM and ROM or its devices
// overlap; with the board's own RAM, where RAM fits beside its ROM), or "": the check
// of simmap, with the board in use left as it is.
EMSCRIPTEN_KEEPALIVE const char *simcheck() {
  const char *m = clash();
  return m ? m : "";
}

// Builds the board described (the core cleared, memory cleared, nothing loaded, devices reset).
// Returns "" or why it cannot be (nothing built then).
EMSCRIPTEN_KEEPALIVE const char *simmap() {
  if (const char *m = clash()) return m;
  cpuclear();
  machineclear();
  board = ses.desc;
  boardmap();
  return "";
}

// Loads the S-record file name (of the module's file system) onto the built board. Returns
// LD_OK, an LD_ code, or LOAD_UNMAPPED when a byte falls outside RAM and ROM, LOAD_EMPTY when
// the file holds no data, LOAD_FILE when it cannot be read (simloadwords says which and where).
EMSCRIPTEN_KEEPALIVE int simload(const char *name) {
  machineclear();
  std::vector<uint8_t> data;
  if (readimage(name, false, data) != RD_OK) return ses.loaded = LOAD_FILE;
  ses.loaded = loadsrec(data.data(), data.size(), &ses.line);
  return ses.loaded;
}
// Why the last simload failed, as the page says it after the file's name ("line 3: checksum
// error", "$1234 is neither RAM nor ROM", "it holds no data", "it cannot be read"); "" when it
// did not.
EMSCRIPTEN_KEEPALIVE const char *simloadwords() { return ses.loaded == LD_OK ? "" : loadwordsof(ses.loaded); }

// Starts the loaded program: through the reset vector, or on the host-call board with every
// register 0 at the lowest address loaded. Typed and transmitted bytes are dropped.
EMSCRIPTEN_KEEPALIVE void simreset() {
  breakclear();
  runstart(ses.host);
  board.transmit = transmitbyte;
  board.receive = receivebyte;
  machine.hostread = receivebyte;
  ses.rx.clear();
  ses.rxpos = 0;
  ses.tx.clear();
  ses.idle = 0;
}

// Runs for cycles cycles at most, or until the program stops; returns a RUN_ code. With pass,
// the instruction at pc runs first even when it is a breakpoint: a run starts by executing it,
// wherever it stands. A host call that waits for a byte tries again.
EMSCRIPTEN_KEEPALIVE int simrun(double cycles, int pass) {
  const uint64_t end = cpu.cycles + uint64_t(cycles > 1 ? cycles : 1);
  int r = pass ? runstep(cpu.cycles + 1) : RUN_ON;
  while (r == RUN_ON && cpu.cycles < end) r = slice(end);
  return r;
}

// One instruction (a breakpoint at pc does not stop it), or the interrupt taken before it. A
// processor waiting in cwai or sync runs on until an interrupt wakes it, for limit cycles at most.
// Returns a RUN_ code.
EMSCRIPTEN_KEEPALIVE int simstep(double limit) { return runstep(cpu.cycles + uint64_t(limit)); }

// The page's name of the RUN_ code r ("limit" for RUN_ON: the cycles given are spent; "break",
// "self", "vector", "wait", "illegal", "hostend", "input", "ended", "watch", "out"); "" for no
// code.
EMSCRIPTEN_KEEPALIVE const char *simstopname(int r) {
  for (const auto &s : stopnames)
    if (s.code == r) return s.name;
  return "";
}
// korsim's words for the stop r (a RUN_ code) that the last run or step ended with (stopwords).
EMSCRIPTEN_KEEPALIVE const char *simstopwords(int r) {
  static std::string text;
  text = stopwords(r);
  return text.c_str();
}

// Marks addr as a breakpoint (on) or not.
EMSCRIPTEN_KEEPALIVE void simbreak(int addr, int on) {
  breakset(uint16_t(addr), on != 0);
}

// The name of the register of REG_ code r, "" for none: the codes run from 0 up to the first
// without a name.
EMSCRIPTEN_KEEPALIVE const char *simregname(int r) {
  for (const auto &g : regnames)
    if (g.code == r) return g.name;
  return "";
}

// A register's value (REG_ code), and setting one (D sets A and B).
EMSCRIPTEN_KEEPALIVE int simreg(int r) {
  switch (r) {
    case REG_PC: return cpu.pc;
    case REG_A: return cpu.a;
    case REG_B: return cpu.b;
    case REG_D: return cpu.a << 8 | cpu.b;
    case REG_X: return cpu.x;
    case REG_Y: return cpu.y;
    case REG_U: return cpu.u;
    case REG_S: return cpu.s;
    case REG_DP: return cpu.dp;
    default: return cpu.cc;
  }
}
EMSCRIPTEN_KEEPALIVE void simsetreg(int r, int v) {
  switch (r) {
    case REG_PC: cpu.pc = uint16_t(v); break;
    case REG_A: cpu.a = uint8_t(v); break;
    case REG_B: cpu.b = uint8_t(v); break;
    case REG_D:
      cpu.a = uint8_t(v >> 8);
      cpu.b = uint8_t(v);
      break;
    case REG_X: cpu.x = uint16_t(v); break;
    case REG_Y: cpu.y = uint16_t(v); break;
    case REG_U: cpu.u = uint16_t(v); break;
    case REG_S: cpu.s = uint16_t(v); break;
    case REG_DP: cpu.dp = uint8_t(v); break;
    default: cpu.cc = uint8_t(v); break;
  }
}

// Cycles spent, interrupts taken, what the processor waits in (W_ code).
EMSCRIPTEN_KEEPALIVE double simcycles() { return double(cpu.cycles); }
EMSCRIPTEN_KEEPALIVE unsigned simtaken() { return cpu.taken; }
EMSCRIPTEN_KEEPALIVE int simwait() { return cpu.wait; }
// What the processor waits in, as korsim names it: "cwai", "sync", or "" while it executes.
EMSCRIPTEN_KEEPALIVE const char *simwaitname() { return waitname(cpu.wait); }
// The vector of the software interrupt at pc that the last trap stopped in front of.
EMSCRIPTEN_KEEPALIVE int simvector() { return trapvector(cpu.evop); }

// The cycles spent waiting for an interrupt since simreset (see slice).
EMSCRIPTEN_KEEPALIVE double simidle() { return double(ses.idle); }
// The name of the interrupt taken last ("IRQ", "FIRQ", "NMI"), "" before the first.
EMSCRIPTEN_KEEPALIVE const char *simintname() {
  for (const auto &i : intnames)
    if (cpu.intvec == i.vector) return i.name;
  return "";
}
// Whether the program loaded both bytes of the reset vector.
EMSCRIPTEN_KEEPALIVE int simresetloaded() { return isloaded(VEC_RESET) && isloaded(uint16_t(VEC_RESET + 1)); }

// korsim's readers of its options' values (words.h), for the page's fields: an address (labels
// are the page's to look up) or -1, a number up to max or -1, a range of whole pages as
// lo * 65536 + hi or -1.
EMSCRIPTEN_KEEPALIVE int simaddress(const char *s) {
  uint16_t v;
  return std::strlen(s) <= WORDMAX && readaddress(s, nullptr, &v) ? v : -1;
}
EMSCRIPTEN_KEEPALIVE double simnumber(const char *s, double max) {
  uint64_t v;
  return std::strlen(s) <= WORDMAX && max >= 0 && readnumber(s, uint64_t(max), &v) ? double(v) : -1;
}
EMSCRIPTEN_KEEPALIVE double simrange(const char *s) {
  span r;
  return std::strlen(s) <= WORDMAX && readrange(s, nullptr, &r) ? r.lo * 65536.0 + r.hi : -1;
}

// The address space (64 KiB, read without touching the devices).
EMSCRIPTEN_KEEPALIVE uint8_t *simmem() { return mem; }

// The board as built: the ACIA's and the PIA's address (NODEV when absent), the tick and clock.
EMSCRIPTEN_KEEPALIVE int simacia() { return board.acia; }
EMSCRIPTEN_KEEPALIVE int simpia() { return board.pia; }
EMSCRIPTEN_KEEPALIVE unsigned simtick() { return board.tick; }
EMSCRIPTEN_KEEPALIVE unsigned simclock() { return board.clock; }

// PIA port B: its output register in the low byte, its data direction register in the high one.
EMSCRIPTEN_KEEPALIVE int simportb() { return board.port[PIA_B].ddr << 8 | board.port[PIA_B].out; }

// The instruction at addr disassembled (its text; "???" for an undefined one); returns its
// length in bytes, 0 for an undefined one. The text is in simdistext.
EMSCRIPTEN_KEEPALIVE int simdis(int addr) {
  uint8_t code[DIS_MAXLEN];
  for (int i = 0; i < DIS_MAXLEN; ++i) code[i] = mem[uint16_t(addr + i)];
  return disasm(uint16_t(addr), code, ses.text, sizeof ses.text);
}
EMSCRIPTEN_KEEPALIVE const char *simdistext() { return ses.text; }

// A byte typed into the terminal, for the receiver (or a host call).
EMSCRIPTEN_KEEPALIVE void siminput(int v) {
  if (ses.rxpos == ses.rx.size()) {
    ses.rx.clear();
    ses.rxpos = 0;
  }
  ses.rx.push_back(uint8_t(v));
}

// The bytes transmitted not yet collected: their address and count, then dropped by
// simtxdone.
EMSCRIPTEN_KEEPALIVE const uint8_t *simtx() { return ses.tx.data(); }
EMSCRIPTEN_KEEPALIVE int simtxlen() { return int(ses.tx.size()); }
EMSCRIPTEN_KEEPALIVE void simtxdone() { ses.tx.clear(); }

}  // extern "C"
