// The page's way into korsim's core and board: one session at a time, driven by the page in
// slices. The board is described field by field (as korsim's options do), the S-records of the
// last assembly are loaded, and the page runs, steps and reads the processor between slices, the
// run's rules being korsim's own (machine.h). The ACIA's receiver takes the bytes typed into the
// page's terminal; what it transmits is kept for the page to collect.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "board.h"
#include "cpu.h"
#include "disasm.h"
#include "loader.h"
#include "machine.h"

using namespace korsim;

namespace {

// Faults of simload beyond the S-record reader's own (LD_ codes).
enum : int { LOAD_UNMAPPED = -1, LOAD_EMPTY = -2, LOAD_FILE = -3 };

// Registers as the page names them (simreg, simsetreg).
enum : int { REG_PC, REG_A, REG_B, REG_D, REG_X, REG_Y, REG_U, REG_S, REG_DP, REG_CC };

// The session: the board's host-call mode, the lists the board description has started anew,
// the bytes typed and not yet received, the bytes transmitted and not yet collected, and where
// loading failed.
struct session {
  bool host;
  bool newram, newrom;  // the first simspan of each kind replaces the default list
  std::vector<uint8_t> rx;
  size_t rxpos;
  std::vector<uint8_t> tx;
  unsigned long line;  // the S-record line of a load fault
  char text[48];       // simdis's last text
  int last;            // the RUN_ code the last run or step returned
};
session ses;

void transmitbyte(uint8_t v) { ses.tx.push_back(v); }

// The next byte typed, or RX_NONE: typed input never ends.
int receivebyte() {
  if (ses.rxpos == ses.rx.size()) return RX_NONE;
  return ses.rx[ses.rxpos++];
}

}  // namespace

extern "C" {

// Starts describing the board: korsim's default board, or with host the host-call board (all
// RAM, no devices, no tick). acia and pia are an address, NODEV for none or -2 for the board's
// own; tick and clock in Hz, -1 for the board's own.
EMSCRIPTEN_KEEPALIVE void simboard(int host, int acia, int pia, int tick, int clock) {
  ses.host = host != 0;
  ses.newram = ses.newrom = true;
  if (ses.host)
    boardhost();
  else
    boarddefault();
  if (acia != -2) board.acia = acia;
  if (pia != -2) board.pia = pia;
  if (tick >= 0) board.tick = uint32_t(tick);
  if (clock > 0) board.clock = uint32_t(clock);
}

// A RAM (rom 0) or ROM range lo-hi of whole pages; the first of each kind replaces the board's
// own. Returns 0, or 1 when the kind has MAXSPANS ranges already.
EMSCRIPTEN_KEEPALIVE int simspan(int rom, int lo, int hi) {
  bool &fresh = rom ? ses.newrom : ses.newram;
  int &n = rom ? board.nrom : board.nram;
  span *s = rom ? board.rom : board.ram;
  if (fresh) n = 0;
  fresh = false;
  if (n >= MAXSPANS) return 1;
  s[n++] = {uint16_t(lo), uint16_t(hi)};
  return 0;
}

// Builds the board described (memory cleared, devices reset). Returns "" or why it cannot be.
EMSCRIPTEN_KEEPALIVE const char *simmap() {
  const char *m = boardmap();
  return m ? m : "";
}

// Loads the S-record file name (of the module's file system) onto the built board. Returns
// LD_OK, an LD_ code (the line in simloadline), or LOAD_UNMAPPED when a byte falls outside RAM
// and ROM (its address in simloadline), LOAD_EMPTY when the file holds no data, LOAD_FILE when
// it cannot be read.
EMSCRIPTEN_KEEPALIVE int simload(const char *name) {
  machineclear();
  std::vector<uint8_t> data;
  if (std::FILE *f = std::fopen(name, "rb")) {
    uint8_t buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
  } else {
    return LOAD_FILE;
  }
  const int r = srecload(data.data(), data.size(), place, &ses.line);
  if (r != LD_OK) return r;
  if (machine.placefault >= 0) {
    ses.line = unsigned(machine.placefault);
    return LOAD_UNMAPPED;
  }
  return machine.anyloaded ? LD_OK : LOAD_EMPTY;
}
EMSCRIPTEN_KEEPALIVE unsigned long simloadline() { return ses.line; }
// The S-record reader's text of its fault r (an LD_ code).
EMSCRIPTEN_KEEPALIVE const char *simloadfault(int r) { return r > LD_OK && r <= LD_ADDRESS ? ldmsg[r] : ""; }

// Starts the loaded program: through the reset vector, or on the host-call board with every
// register 0 at the lowest address loaded. Typed and transmitted bytes are dropped.
EMSCRIPTEN_KEEPALIVE void simreset() {
  runstart(ses.host);
  std::memset(breakmap, 0, sizeof breakmap);
  board.transmit = transmitbyte;
  board.receive = receivebyte;
  machine.hostread = receivebyte;
  ses.rx.clear();
  ses.rxpos = 0;
  ses.tx.clear();
  ses.last = RUN_ON;
}

// Runs for cycles cycles at most, or until the program stops; returns a RUN_ code. A program
// that stopped at a breakpoint goes on from there; a host call that waits for a byte tries again.
EMSCRIPTEN_KEEPALIVE int simrun(double cycles) {
  const uint64_t end = cpu.cycles + uint64_t(cycles > 1 ? cycles : 1);
  int r = ses.last == RUN_BREAK ? runstep(cpu.cycles + 1) : RUN_ON;
  while (r == RUN_ON && cpu.cycles < end) r = runevent(runslice(end), end);
  return ses.last = r;
}

// One instruction (a breakpoint at pc does not stop it), or the interrupt taken before it. A
// processor waiting in cwai or sync runs on until an interrupt wakes it, for limit cycles at most.
// Returns a RUN_ code.
EMSCRIPTEN_KEEPALIVE int simstep(double limit) { return ses.last = runstep(cpu.cycles + uint64_t(limit)); }

// Marks addr as a breakpoint (on) or not.
EMSCRIPTEN_KEEPALIVE void simbreak(int addr, int on) {
  breakmap[uint16_t(addr)] = on != 0;
  cpu.breaks = false;
  for (uint8_t b : breakmap) cpu.breaks |= b != 0;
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

// Cycles spent, interrupts taken, what the processor waits in (W_ code) and the address of the
// cwai or sync it waits in, and the address of the last undefined instruction.
EMSCRIPTEN_KEEPALIVE double simcycles() { return double(cpu.cycles); }
EMSCRIPTEN_KEEPALIVE unsigned simtaken() { return cpu.taken; }
EMSCRIPTEN_KEEPALIVE int simwait() { return cpu.wait; }
EMSCRIPTEN_KEEPALIVE int simwaitat() { return cpu.waitat; }
EMSCRIPTEN_KEEPALIVE int simevpc() { return cpu.evpc; }
// The bytes of the last undefined instruction, and their count.
EMSCRIPTEN_KEEPALIVE const uint8_t *simevbytes() { return cpu.evbytes; }
EMSCRIPTEN_KEEPALIVE int simevlen() { return cpu.evlen; }
// The vector of the software interrupt at pc that the last trap stopped in front of.
EMSCRIPTEN_KEEPALIVE int simvector() { return trapvector(cpu.evop); }

// The address space (64 KiB, read without touching the devices).
EMSCRIPTEN_KEEPALIVE uint8_t *simmem() { return mem; }

// The board as built: the ACIA's and the PIA's address (NODEV when absent), the tick and clock.
EMSCRIPTEN_KEEPALIVE int simacia() { return board.acia; }
EMSCRIPTEN_KEEPALIVE int simpia() { return board.pia; }
EMSCRIPTEN_KEEPALIVE unsigned simtick() { return board.tick; }
EMSCRIPTEN_KEEPALIVE unsigned simclock() { return board.clock; }

// PIA port B: its output register in the low byte, its data direction register in the high one.
EMSCRIPTEN_KEEPALIVE int simportb() { return board.ddrb << 8 | board.orb; }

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
