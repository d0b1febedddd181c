// The page's way into korsim's core and board: one session at a time, driven by the page in
// slices. The board is described field by field (as korsim's options do), the S-records of the
// last assembly are loaded, and the page runs, steps and reads the processor between slices. The
// ACIA's receiver takes the bytes typed into the page's terminal; what it transmits is kept for
// the page to collect.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "board.h"
#include "cpu.h"
#include "disasm.h"
#include "loader.h"
#include "optable.h"

using namespace korsim;

namespace {

// Why simrun or simstep came back (SIM_ codes; the page has a text for each).
enum : int {
  SIM_LIMIT,    // the cycles asked for are spent: the program goes on
  SIM_BREAK,    // pc is at a breakpoint, not executed
  SIM_SELF,     // a branch to itself, and nothing can interrupt it: the program is done
  SIM_VECTOR,   // swi, swi2 or swi3 through a vector nothing loaded (at pc, not executed)
  SIM_WAIT,     // cwai or sync with no interrupt source enabled
  SIM_ILLEGAL,  // an undefined instruction at cpu.evpc
  SIM_HOSTEND,  // host calls: sync ends the run
  SIM_INPUT,    // host calls: swi3 waits for a byte typed (at pc, not executed)
};

// A host call, swi2 or swi3: a page prefix and the opcode, the same on pages $10 and $11.
constexpr int HOSTCALL_BYTES = 2;
constexpr uint8_t HOSTCALL_OP = 0x3F;

// Faults of simload beyond the S-record reader's own (LD_ codes).
enum : int { LOAD_UNMAPPED = -1, LOAD_EMPTY = -2, LOAD_FILE = -3 };

// Registers as the page names them (simreg, simsetreg).
enum : int { REG_PC, REG_A, REG_B, REG_D, REG_X, REG_Y, REG_U, REG_S, REG_DP, REG_CC };

// The session: the board's host-call mode, the lists the board description has started anew,
// the bytes typed and not yet received, the bytes transmitted and not yet collected, and what
// loading found.
struct session {
  bool host;
  bool newram, newrom;  // the first simspan of each kind replaces the default list
  std::vector<uint8_t> rx;
  size_t rxpos;
  std::vector<uint8_t> tx;
  bool anyloaded;
  uint16_t lowest;     // the lowest address loaded
  int placefault;      // the first address loaded that is neither RAM nor ROM, or -1
  unsigned long line;  // the S-record line of a load fault
  char text[48];       // simdis's last text
  int last;            // the SIM_ code the last run or step returned
};
session ses;

void transmitbyte(uint8_t v) { ses.tx.push_back(v); }

// The next byte typed, or RX_NONE: typed input never ends.
int receivebyte() {
  if (ses.rxpos == ses.rx.size()) return RX_NONE;
  return ses.rx[ses.rxpos++];
}

// A loaded byte into RAM or ROM (beneath a device too), marked as loaded.
void place(uint16_t addr, uint8_t v) {
  const uint8_t k = pagemap[addr >> 8] == PG_IO ? board.under[addr >> 8] : pagemap[addr >> 8];
  if (k != PG_RAM && k != PG_ROM) {
    if (ses.placefault < 0) ses.placefault = addr;
    return;
  }
  mem[addr] = v;
  markloaded(addr);
  if (!ses.anyloaded || addr < ses.lowest) ses.lowest = addr;
  ses.anyloaded = true;
}

// Whether the vector at v holds an address a program may have put there: loaded, or in RAM.
bool vectorset(uint16_t v) {
  for (uint16_t a = v; a != uint16_t(v + 2); ++a) {
    const uint8_t k = pagemap[a >> 8] == PG_IO ? board.under[a >> 8] : pagemap[a >> 8];
    if (k != PG_RAM && !isloaded(a)) return false;
  }
  return true;
}

uint16_t trapvector(uint8_t t) { return t == TRAP_SWI ? 0xFFFA : t == TRAP_SWI2 ? 0xFFF4 : 0xFFF2; }

// A host call at pc (swi2 writes B, swi3 reads B); false when swi3 finds no byte typed yet, and
// the call waits.
bool hostcall() {
  if (cpu.evop == TRAP_SWI2) {
    ses.tx.push_back(cpu.b);
  } else {
    const int c = receivebyte();
    if (c < 0) return false;
    cpu.b = uint8_t(c);
    cpu.cc &= uint8_t(~CC_C);
  }
  // As the instruction would have: its two bytes and its cycles.
  cpu.pc = uint16_t(cpu.pc + HOSTCALL_BYTES);
  cpu.cycles += optable.row[cpu.evop == TRAP_SWI2 ? 1 : 2][HOSTCALL_OP].cyc;
  return true;
}

// What an event of cpurun means for the session: SIM_LIMIT when the program goes on (a trap
// through a loaded vector is let run, a branch to itself waits for the next interrupt, up to
// end), else the SIM_ code of the stop.
int after(uint8_t ev, uint64_t end) {
  switch (ev) {
    case EV_ILLEGAL: return SIM_ILLEGAL;
    case EV_BREAK: return SIM_BREAK;
    case EV_SELF: {
      if (!caninterrupt()) return SIM_SELF;
      // Nothing changes until the next interrupt: the loop's cycles are counted up to it.
      const uint64_t next = boardnext(end);
      if (next > cpu.cycles) {
        cpu.cycles += (next - cpu.cycles + cpu.evcycles - 1) / cpu.evcycles * cpu.evcycles;
        boardupdate();
      }
      return SIM_LIMIT;
    }
    case EV_TRAP:
      if (ses.host && cpu.evop == TRAP_SYNC) return SIM_HOSTEND;
      if (ses.host && (cpu.evop == TRAP_SWI2 || cpu.evop == TRAP_SWI3))
        return hostcall() ? SIM_LIMIT : SIM_INPUT;
      if (!vectorset(trapvector(cpu.evop))) return SIM_VECTOR;
      cpu.skiptrap = true;
      return SIM_LIMIT;
    default: {
      if (cpu.wait == W_RUN) return SIM_LIMIT;
      // sync wakes on any line, masked or not; cwai only on one its mask lets in.
      const uint8_t cc = cpu.cc;
      cpu.cc = uint8_t(cpu.wait == W_SYNC ? cc & ~CC_I : cc);
      const bool wakes = caninterrupt() || (cpu.lines & LINE_IRQ);
      cpu.cc = cc;
      return wakes ? SIM_LIMIT : SIM_WAIT;
    }
  }
}

// One slice of cpurun up to end at most (and no further than the board's next need), with the
// board brought up to date after it; returns after's code.
int slice(uint64_t end) {
  uint64_t lim = boardnext(end);
  if (lim <= cpu.cycles) lim = cpu.cycles + 1;
  const uint8_t ev = cpurun(lim);
  boardupdate();
  return after(ev, end);
}

// One instruction, or the interrupt taken before it, past a breakpoint at pc; a trap is
// handled as a run handles it (a software interrupt through a loaded vector then executed).
// Returns after's code.
int stepone() {
  const bool breaks = cpu.breaks;
  cpu.breaks = false;
  int r = SIM_LIMIT;
  for (int k = 0; k < 2; ++k) {
    const uint8_t ev = cpurun(cpu.cycles + 1);
    boardupdate();
    r = after(ev, cpu.cycles);
    if (ev != EV_TRAP || !cpu.skiptrap) break;
  }
  cpu.breaks = breaks;
  return r;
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
  ses.anyloaded = false;
  ses.lowest = 0;
  ses.placefault = -1;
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
  if (ses.placefault >= 0) {
    ses.line = unsigned(ses.placefault);
    return LOAD_UNMAPPED;
  }
  return ses.anyloaded ? LD_OK : LOAD_EMPTY;
}
EMSCRIPTEN_KEEPALIVE unsigned long simloadline() { return ses.line; }
// The S-record reader's text of its fault r (an LD_ code).
EMSCRIPTEN_KEEPALIVE const char *simloadfault(int r) { return r > LD_OK && r <= LD_ADDRESS ? ldmsg[r] : ""; }

// Starts the loaded program: through the reset vector, or on the host-call board with every
// register 0 at the lowest address loaded. Typed and transmitted bytes are dropped.
EMSCRIPTEN_KEEPALIVE void simreset() {
  cpuclear();
  if (ses.host) {
    cpu.pc = ses.lowest;
    cpu.traps = TRAP_SWI2 | TRAP_SWI3 | TRAP_SYNC;
  } else {
    cpureset();
    cpu.traps = TRAP_SWI | TRAP_SWI2 | TRAP_SWI3;
  }
  std::memset(breakmap, 0, sizeof breakmap);
  board.transmit = transmitbyte;
  board.receive = receivebyte;
  ses.rx.clear();
  ses.rxpos = 0;
  ses.tx.clear();
  ses.last = SIM_LIMIT;
}

// Runs for cycles cycles at most, or until the program stops; returns a SIM_ code. A program
// that stopped at a breakpoint goes on from there; a host call that waits for a byte tries again.
EMSCRIPTEN_KEEPALIVE int simrun(double cycles) {
  const uint64_t end = cpu.cycles + uint64_t(cycles > 1 ? cycles : 1);
  int r = ses.last == SIM_BREAK ? stepone() : SIM_LIMIT;
  while (r == SIM_LIMIT && cpu.cycles < end) r = slice(end);
  return ses.last = r;
}

// One instruction (a breakpoint at pc does not stop it), or the interrupt taken before it. A
// processor waiting in cwai or sync runs on until an interrupt wakes it, for limit cycles at most.
// Returns a SIM_ code.
EMSCRIPTEN_KEEPALIVE int simstep(double limit) {
  int r = SIM_LIMIT;
  if (cpu.wait == W_RUN) return ses.last = stepone();
  const uint64_t end = cpu.cycles + uint64_t(limit);
  while (r == SIM_LIMIT && cpu.wait != W_RUN && cpu.cycles < end) r = slice(end);
  return ses.last = r;
}

// Marks addr as a breakpoint (on) or not.
EMSCRIPTEN_KEEPALIVE void simbreak(int addr, int on) {
  const uint16_t a = uint16_t(addr);
  if (on)
    breakmap[a >> 3] |= uint8_t(1 << (a & 7));
  else
    breakmap[a >> 3] &= uint8_t(~(1 << (a & 7)));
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
