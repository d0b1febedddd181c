// The MC6809 core: one loop that fetches, decodes through the opcode table and executes, with the
// flags computed by each operation, and the interrupt sequences.
#include "cpu.h"

#include <cstring>

#include "optable.h"

namespace korsim {

cpustate cpu;
uint8_t mem[0x10000];
uint8_t pagemap[256];
uint8_t breakmap[0x10000];
uint8_t watchmap[0x10000];
callstack calls;

namespace {

// Device routines until a board installs its own: the array's byte, writes ignored.
uint8_t noread(uint16_t addr) { return mem[addr]; }
void nowrite(uint16_t, uint8_t) {}

}  // namespace

uint8_t (*ioread)(uint16_t) = noread;
void (*iowrite)(uint16_t, uint8_t) = nowrite;

namespace {

// An access of kind how to a watched byte: the run stops once the instruction is done. The
// first access of the instruction is the one reported.
[[gnu::noinline, gnu::cold]] void watchhit(uint16_t a, uint8_t how) {
  if (cpu.event == EV_WATCH) return;
  cpu.event = EV_WATCH;
  cpu.watchaddr = a;
  cpu.watchhow = how;
  cpu.watchpc = cpu.at;
  cpu.limit = cpu.cycles;
}

// Reads from a device page or a page watched for reads; writes to anything but plain RAM.
[[gnu::noinline, gnu::cold]] uint8_t slowrd(uint16_t a) {
  const uint8_t k = pagemap[a >> 8];
  if ((k & PG_READW) && (watchmap[a] & WATCH_READ)) watchhit(a, WATCH_READ);
  return pgkind(k) == PG_IO ? ioread(a) : mem[a];
}
[[gnu::noinline, gnu::cold]] void slowwr(uint16_t a, uint8_t v) {
  const uint8_t k = pagemap[a >> 8];
  if ((k & PG_WRITEW) && (watchmap[a] & WATCH_WRITE)) watchhit(a, WATCH_WRITE);
  if (pgkind(k) == PG_RAM)
    mem[a] = v;
  else if (pgkind(k) == PG_IO)
    iowrite(a, v);
}

// Bus access. RAM and ROM are read straight from the array and RAM written there; only device
// pages and watched ones call out.
inline uint8_t rd(uint16_t a) {
  if (__builtin_expect(pagemap[a >> 8] >= PG_SLOWREAD, 0)) return slowrd(a);
  return mem[a];
}
inline void wr(uint16_t a, uint8_t v) {
  if (pagemap[a >> 8] == PG_RAM)
    mem[a] = v;
  else
    slowwr(a, v);
}
[[gnu::always_inline]] inline uint16_t rd16(uint16_t a) {
  return uint16_t(rd(a) << 8 | rd(uint16_t(a + 1)));
}
inline void wr16(uint16_t a, uint16_t v) {
  wr(a, uint8_t(v >> 8));
  wr(uint16_t(a + 1), uint8_t(v));
}
inline uint8_t fetch() { return rd(cpu.pc++); }
inline uint16_t fetch16() {
  uint16_t v = rd16(cpu.pc);
  cpu.pc = uint16_t(cpu.pc + 2);
  return v;
}

inline uint16_t getd() { return uint16_t(cpu.a << 8 | cpu.b); }
inline void setd(uint16_t v) {
  cpu.a = uint8_t(v >> 8);
  cpu.b = uint8_t(v);
}

// Stacks grow down; a 16-bit value is pushed low byte first, so it stands high byte first. These
// helpers and rd16 are always inlined: the compiler's inlining budget would leave some of them out
// of the large cpurun, at a call for every access.
[[gnu::always_inline]] inline void push8(uint16_t &sp, uint8_t v) { wr(--sp, v); }
[[gnu::always_inline]] inline void push16(uint16_t &sp, uint16_t v) {
  wr(--sp, uint8_t(v));
  wr(--sp, uint8_t(v >> 8));
}
[[gnu::always_inline]] inline uint8_t pull8(uint16_t &sp) { return rd(sp++); }
[[gnu::always_inline]] inline uint16_t pull16(uint16_t &sp) {
  uint16_t hi = rd(sp++);
  return uint16_t(hi << 8 | rd(sp++));
}

// Flags of an 8-bit or 16-bit result: N and Z set from r, V cleared; others kept.
inline void nz8(uint8_t r) {
  cpu.cc = uint8_t((cpu.cc & ~(CC_N | CC_Z | CC_V)) | (r & 0x80 ? CC_N : 0) | (r ? 0 : CC_Z));
}
inline void nz16(uint16_t r) {
  cpu.cc = uint8_t((cpu.cc & ~(CC_N | CC_Z | CC_V)) | (r & 0x8000 ? CC_N : 0) | (r ? 0 : CC_Z));
}

// a + m + c with H, N, Z, V and C.
inline uint8_t add8(uint8_t a, uint8_t m, unsigned c) {
  const unsigned r = a + m + c;
  uint8_t f = uint8_t(cpu.cc & ~(CC_H | CC_N | CC_Z | CC_V | CC_C));
  if ((a ^ m ^ r) & 0x10) f |= CC_H;
  if (r & 0x80) f |= CC_N;
  if (!(r & 0xFF)) f |= CC_Z;
  if ((a ^ r) & (m ^ r) & 0x80) f |= CC_V;
  if (r & 0x100) f |= CC_C;
  cpu.cc = f;
  return uint8_t(r);
}
// a - m - c with N, Z, V and C (a borrow); H kept.
inline uint8_t sub8(uint8_t a, uint8_t m, unsigned c) {
  const unsigned r = unsigned(a) - m - c;
  uint8_t f = uint8_t(cpu.cc & ~(CC_N | CC_Z | CC_V | CC_C));
  if (r & 0x80) f |= CC_N;
  if (!(r & 0xFF)) f |= CC_Z;
  if ((a ^ m) & (a ^ r) & 0x80) f |= CC_V;
  if (r & 0x100) f |= CC_C;
  cpu.cc = f;
  return uint8_t(r);
}
inline uint16_t add16(uint16_t a, uint16_t m) {
  const uint32_t r = uint32_t(a) + m;
  uint8_t f = uint8_t(cpu.cc & ~(CC_N | CC_Z | CC_V | CC_C));
  if (r & 0x8000) f |= CC_N;
  if (!(r & 0xFFFF)) f |= CC_Z;
  if ((a ^ r) & (m ^ r) & 0x8000) f |= CC_V;
  if (r & 0x10000) f |= CC_C;
  cpu.cc = f;
  return uint16_t(r);
}
inline uint16_t sub16(uint16_t a, uint16_t m) {
  const uint32_t r = uint32_t(a) - m;
  uint8_t f = uint8_t(cpu.cc & ~(CC_N | CC_Z | CC_V | CC_C));
  if (r & 0x8000) f |= CC_N;
  if (!(r & 0xFFFF)) f |= CC_Z;
  if ((a ^ m) & (a ^ r) & 0x8000) f |= CC_V;
  if (r & 0x10000) f |= CC_C;
  cpu.cc = f;
  return uint16_t(r);
}

// The read-modify-write operations (OP_NEG to OP_CLR) on m, with their flags; returns the result.
// (This and the stack's pushes and pulls of registers are always inlined into the loop: a call
// costs the WebAssembly of the page far more than it costs the host.)
[[gnu::always_inline]] inline uint8_t rmw(uint8_t o, uint8_t m) {
  uint8_t r, f = cpu.cc;
  const auto nzv = [&](uint8_t v, bool ovf) {
    f = uint8_t((f & ~(CC_N | CC_Z | CC_V)) | (v & 0x80 ? CC_N : 0) | (v ? 0 : CC_Z) |
                (ovf ? CC_V : 0));
  };
  const auto carry = [&](bool c) { f = uint8_t(c ? f | CC_C : f & ~CC_C); };
  switch (o) {
    case OP_NEG:
      r = uint8_t(-m);
      nzv(r, m == 0x80);
      carry(m != 0);
      break;
    case OP_COM:
      r = uint8_t(~m);
      nzv(r, false);
      carry(true);
      break;
    case OP_LSR:  // V kept
      r = uint8_t(m >> 1);
      f = uint8_t((f & ~(CC_N | CC_Z)) | (r ? 0 : CC_Z));
      carry(m & 1);
      break;
    case OP_ROR:  // V kept
      r = uint8_t((f & CC_C) << 7 | m >> 1);
      f = uint8_t((f & ~(CC_N | CC_Z)) | (r & 0x80 ? CC_N : 0) | (r ? 0 : CC_Z));
      carry(m & 1);
      break;
    case OP_ASR:  // V kept
      r = uint8_t((m & 0x80) | m >> 1);
      f = uint8_t((f & ~(CC_N | CC_Z)) | (r & 0x80 ? CC_N : 0) | (r ? 0 : CC_Z));
      carry(m & 1);
      break;
    case OP_ASL:  // V is bit 7 xor bit 6 of the operand
      r = uint8_t(m << 1);
      nzv(r, (m ^ (m << 1)) & 0x80);
      carry(m & 0x80);
      break;
    case OP_ROL:
      r = uint8_t(m << 1 | (f & CC_C));
      nzv(r, (m ^ (m << 1)) & 0x80);
      carry(m & 0x80);
      break;
    case OP_DEC:  // C kept
      r = uint8_t(m - 1);
      nzv(r, m == 0x80);
      break;
    case OP_INC:  // C kept
      r = uint8_t(m + 1);
      nzv(r, m == 0x7F);
      break;
    case OP_TST:  // C kept
      r = m;
      nzv(r, false);
      break;
    default:  // OP_CLR
      r = 0;
      nzv(0, false);
      carry(false);
      break;
  }
  cpu.cc = f;
  return r;
}

// The condition of a conditional branch, by the low four bits of its opcode.
inline bool cond(uint8_t c) {
  const uint8_t f = cpu.cc;
  const bool n = f & CC_N, z = f & CC_Z, v = f & CC_V, cy = f & CC_C;
  switch (c & 0x0F) {
    case 0x0: return true;          // bra
    case 0x1: return false;         // brn
    case 0x2: return !(cy || z);    // bhi
    case 0x3: return cy || z;       // bls
    case 0x4: return !cy;           // bcc
    case 0x5: return cy;            // bcs
    case 0x6: return !z;            // bne
    case 0x7: return z;             // beq
    case 0x8: return !v;            // bvc
    case 0x9: return v;             // bvs
    case 0xA: return !n;            // bpl
    case 0xB: return n;             // bmi
    case 0xC: return n == v;        // bge
    case 0xD: return n != v;        // blt
    case 0xE: return !z && n == v;  // bgt
    default: return z || n != v;    // ble
  }
}

// A 16-bit register by R_ code (R_D composed of A and B).
inline uint16_t get16(uint8_t r) {
  switch (r) {
    case R_D: return getd();
    case R_X: return cpu.x;
    case R_Y: return cpu.y;
    case R_U: return cpu.u;
    default: return cpu.s;
  }
}
inline void set16(uint8_t r, uint16_t v) {
  switch (r) {
    case R_D: setd(v); break;
    case R_X: cpu.x = v; break;
    case R_Y: cpu.y = v; break;
    case R_U: cpu.u = v; break;
    default:
      cpu.s = v;
      cpu.nmiarmed = true;
      break;
  }
}

// Transfer/exchange register codes: 0 D, 1 X, 2 Y, 3 U, 4 S, 5 PC, 8 A, 9 B, 10 CC, 11 DP; the
// others are undefined. An 8-bit register read as 16 bits has $FF above it (but see tfrfirst);
// a 16-bit one written into an 8-bit register gives its low byte.
enum : uint8_t { TFR_CC = 10, TFR_DP = 11 };
inline bool tfrcode(uint8_t c) { return c <= 5 || (c >= 8 && c <= TFR_DP); }
uint16_t tfrget(uint8_t c) {
  switch (c) {
    case 0: return getd();
    case 1: return cpu.x;
    case 2: return cpu.y;
    case 3: return cpu.u;
    case 4: return cpu.s;
    case 5: return cpu.pc;
    case 8: return uint16_t(0xFF00 | cpu.a);
    case 9: return uint16_t(0xFF00 | cpu.b);
    case 10: return uint16_t(0xFF00 | cpu.cc);
    default: return uint16_t(0xFF00 | cpu.dp);
  }
}
// The value of the first register of a tfr or exg, which goes to the second: as tfrget, but CC
// and DP read as 16 bits stand in both bytes, as the processor gives them.
uint16_t tfrfirst(uint8_t c) {
  const uint16_t v = tfrget(c);
  return c == TFR_CC || c == TFR_DP ? uint16_t(v << 8 | (v & 0xFF)) : v;
}
void tfrset(uint8_t c, uint16_t v) {
  switch (c) {
    case 0: setd(v); break;
    case 1: cpu.x = v; break;
    case 2: cpu.y = v; break;
    case 3: cpu.u = v; break;
    case 4:
      cpu.s = v;
      cpu.nmiarmed = true;
      break;
    case 5: cpu.pc = v; break;
    case 8: cpu.a = uint8_t(v); break;
    case 9: cpu.b = uint8_t(v); break;
    case 10: cpu.cc = uint8_t(v); break;
    default: cpu.dp = uint8_t(v); break;
  }
}

// Pushes the entire state on S (PC, U, Y, X, DP, B, A, CC), as swi, cwai, IRQ and NMI do.
void pushall() {
  push16(cpu.s, cpu.pc);
  push16(cpu.s, cpu.u);
  push16(cpu.s, cpu.y);
  push16(cpu.s, cpu.x);
  push8(cpu.s, cpu.dp);
  push8(cpu.s, cpu.b);
  push8(cpu.s, cpu.a);
  push8(cpu.s, cpu.cc);
}

// Push and pull by a postbyte (bits PC, U or S, Y, X, DP, B, A, CC from high to low) on stack
// sp; other is the stack pointer that bit 6 names. Their cycles are stackextra's. Always
// inlined, as the stack's helpers are.
[[gnu::always_inline]] inline void pushregs(uint16_t &sp, uint16_t other, uint8_t pb) {
  if (pb & 0x80) push16(sp, cpu.pc);
  if (pb & 0x40) push16(sp, other);
  if (pb & 0x20) push16(sp, cpu.y);
  if (pb & 0x10) push16(sp, cpu.x);
  if (pb & 0x08) push8(sp, cpu.dp);
  if (pb & 0x04) push8(sp, cpu.b);
  if (pb & 0x02) push8(sp, cpu.a);
  if (pb & 0x01) push8(sp, cpu.cc);
}
[[gnu::always_inline]] inline void pullregs(uint16_t &sp, uint16_t &other, uint8_t pb) {
  if (pb & 0x01) cpu.cc = pull8(sp);
  if (pb & 0x02) cpu.a = pull8(sp);
  if (pb & 0x04) cpu.b = pull8(sp);
  if (pb & 0x08) cpu.dp = pull8(sp);
  if (pb & 0x10) cpu.x = pull16(sp);
  if (pb & 0x20) cpu.y = pull16(sp);
  if (pb & 0x40) other = pull16(sp);
  if (pb & 0x80) cpu.pc = pull16(sp);
}

// The call stack: a routine entered at entry from the instruction at from, S now holding its
// return address or stacked state.
[[gnu::noinline]] void callenter(uint16_t entry, uint16_t from, uint8_t kind) {
  if (calls.depth - calls.lost == CALLMAX) ++calls.lost;  // the outermost kept frame is lost
  calls.frame[calls.depth % CALLMAX] = {entry, from, cpu.s, kind};
  ++calls.depth;
}
// A return has pulled PC from S: every frame whose sp now lies below S ends (at least the lost
// frame under an empty kept stack). Stops the run when that leaves fewer than cpu.outdepth.
[[gnu::noinline]] void callreturn() {
  bool ended = false;
  while (calls.depth > calls.lost) {
    const callframe &f = calls.frame[(calls.depth - 1) % CALLMAX];
    const uint16_t above = uint16_t(cpu.s - f.sp);  // how far S has passed the frame's sp
    if (above == 0 || above >= 0x8000) break;
    --calls.depth;
    ended = true;
  }
  if (!ended && calls.depth && calls.depth == calls.lost) --calls.depth, --calls.lost;
  if (calls.depth < cpu.outdepth && cpu.event == EV_NONE) {
    cpu.event = EV_OUT;
    cpu.limit = cpu.cycles;
  }
}

// Ends the instruction that started at start as undefined: its bytes read so far into evbytes,
// PC back at start.
void illegal(uint16_t start) {
  cpu.event = EV_ILLEGAL;
  cpu.evpc = start;
  uint16_t n = uint16_t(cpu.pc - start);
  if (n > sizeof cpu.evbytes) n = sizeof cpu.evbytes;
  cpu.evlen = uint8_t(n);
  for (uint16_t i = 0; i < n; ++i) cpu.evbytes[i] = mem[uint16_t(start + i)];
  cpu.pc = start;
}

// The effective address of an indexed postbyte at PC, with its offset bytes; adds the form's
// cycles to cyc. Returns false for an undefined postbyte, which changes no register.
inline bool indexed(uint16_t &ea, unsigned &cyc) {
  const uint8_t pb = fetch();
  uint16_t *const regs[4] = {&cpu.x, &cpu.y, &cpu.u, &cpu.s};
  uint16_t &r = *regs[(pb >> 5) & 3];
  if (!(pb & 0x80)) {  // 5-bit offset
    ea = uint16_t(r + ((pb & 0x1F) ^ 0x10) - 0x10);
    cyc += idxextra(pb);
    return true;
  }
  if (!idxdefined(pb)) return false;
  cyc += idxextra(pb);
  switch (pb & 0x0F) {
    case 0x0: ea = r; r = uint16_t(r + 1); break;  // ,R+
    case 0x1: ea = r; r = uint16_t(r + 2); break;  // ,R++
    case 0x2: r = uint16_t(r - 1); ea = r; break;  // ,-R
    case 0x3: r = uint16_t(r - 2); ea = r; break;  // ,--R
    case 0x4: ea = r; break;                       // ,R
    case 0x5: ea = uint16_t(r + int8_t(cpu.b)); break;
    case 0x6: ea = uint16_t(r + int8_t(cpu.a)); break;
    case 0x8: ea = uint16_t(r + int8_t(fetch())); break;
    case 0x9: ea = uint16_t(r + fetch16()); break;
    case 0xB: ea = uint16_t(r + getd()); break;
    case 0xC: {
      const int8_t o = int8_t(fetch());
      ea = uint16_t(cpu.pc + o);
      break;
    }
    case 0xD: {
      const uint16_t o = fetch16();
      ea = uint16_t(cpu.pc + o);
      break;
    }
    default: ea = fetch16(); break;  // [n16]
  }
  if (pb & 0x10) ea = rd16(ea);
  return true;
}

// Takes the interrupt that the lines and masks let in, and wakes a waiting processor. Returns
// false while the processor goes on waiting (cycles then spent up to the limit).
bool interrupts() {
  if ((cpu.lines & LINE_NMI) && !cpu.nmiarmed) cpu.lines &= uint8_t(~LINE_NMI);  // lost
  const uint8_t l = cpu.lines;
  const bool nmi = l & LINE_NMI, firq = (l & LINE_FIRQ) && !(cpu.cc & CC_F),
             irq = (l & LINE_IRQ) && !(cpu.cc & CC_I);
  if (cpu.wait == W_SYNC) {
    if (!l) {
      cpu.cycles = cpu.limit;
      return false;
    }
    cpu.wait = W_RUN;  // any line ends sync; a masked one lets the next instruction run
  }
  if (!nmi && !firq && !irq) {
    if (cpu.wait == W_CWAI) {
      cpu.cycles = cpu.limit;
      return false;
    }
    return true;
  }
  // After cwai the entire state is on the stack already; cwai's cycles cover the vector fetch.
  const bool stacked = cpu.wait == W_CWAI;
  cpu.wait = W_RUN;
  ++cpu.taken;
  const uint16_t from = cpu.pc;
  if (nmi) {
    cpu.lines &= uint8_t(~LINE_NMI);
    if (!stacked) {
      cpu.cc |= CC_E;
      pushall();
      cpu.cycles += CYC_NMI;
    }
    cpu.cc |= CC_I | CC_F;
    cpu.intvec = VEC_NMI;
    cpu.pc = rd16(VEC_NMI);
  } else if (firq) {
    if (!stacked) {
      cpu.cc &= uint8_t(~CC_E);
      push16(cpu.s, cpu.pc);
      push8(cpu.s, cpu.cc);
      cpu.cycles += CYC_FIRQ;
    }
    cpu.cc |= CC_I | CC_F;
    cpu.intvec = VEC_FIRQ;
    cpu.pc = rd16(VEC_FIRQ);
  } else {
    if (!stacked) {
      cpu.cc |= CC_E;
      pushall();
      cpu.cycles += CYC_IRQ;
    }
    cpu.cc |= CC_I;
    cpu.intvec = VEC_IRQ;
    cpu.pc = rd16(VEC_IRQ);
  }
  if (cpu.track) callenter(cpu.pc, from, nmi ? FR_NMI : firq ? FR_FIRQ : FR_IRQ);
  return true;
}

}  // namespace

uint8_t busread(uint16_t addr) { return rd(addr); }
void buswrite(uint16_t addr, uint8_t v) { wr(addr, v); }

void cpuclear() {
  cpu = cpustate{};
  calls.depth = calls.lost = 0;
}

void watchset(uint16_t addr, uint8_t how) {
  watchmap[addr] = how;
  if (how & WATCH_READ) pagemap[addr >> 8] |= PG_READW | PG_SLOWREAD;
  if (how & WATCH_WRITE) pagemap[addr >> 8] |= PG_WRITEW;
  if (how) cpu.breaks = true;
}

void watchclear() {
  for (uint8_t &k : pagemap) k = pgkind(k);
  std::memset(watchmap, 0, sizeof watchmap);
}

void cpureset() {
  cpu.dp = 0;
  cpu.cc = CC_I | CC_F;
  cpu.nmiarmed = false;
  cpu.wait = W_RUN;
  cpu.lines &= uint8_t(~LINE_NMI);
  cpu.pc = rd16(VEC_RESET);
}

bool cpuwake() {
  if (cpu.wait == W_RUN) return true;
  // A wait that goes on spends the cycles up to the limit: here, none.
  const uint64_t limit = cpu.limit;
  cpu.limit = cpu.cycles;
  cpu.event = EV_NONE;
  const bool woke = interrupts();
  cpu.limit = limit;
  return woke;
}

uint8_t cpurun(uint64_t limit) {
  cpu.limit = limit;
  cpu.event = EV_NONE;
  // The instruction at the starting PC runs even if it is a trap or a breakpoint (unless an
  // interrupt comes first).
  bool skip = cpu.skiptrap;
  const uint16_t skipat = cpu.pc;
  cpu.skiptrap = false;
  while (cpu.cycles < cpu.limit) {
    // An interrupt taken spends cycles of its own, which may reach the limit.
    if (cpu.lines || cpu.wait) {
      if (!interrupts()) break;
      if (cpu.cycles >= cpu.limit) break;
    }
    const uint16_t start = cpu.pc;
    if (__builtin_expect(cpu.breaks, 0)) {
      cpu.at = start;
      if (__builtin_expect(breakmap[start], 0) && !(skip && start == skipat)) {
        cpu.event = EV_BREAK;
        return cpu.event;
      }
    }
    uint8_t op = fetch();
    const oprow *rows = optable.row[0];
    bool page = false;  // a page $10 or $11 opcode
    if (op == 0x10 || op == 0x11) {
      rows = optable.row[op - 0x0F];
      page = true;
      op = fetch();
    }
    const oprow o = rows[op];
    unsigned cyc = o.cyc;
    uint16_t ea = 0;
    switch (o.m) {
      case M_INH: break;
      case M_IMM8: ea = cpu.pc++; break;
      case M_IMM16:
        ea = cpu.pc;
        cpu.pc = uint16_t(cpu.pc + 2);
        break;
      case M_DIR: ea = uint16_t(cpu.dp << 8 | fetch()); break;
      case M_IDX:
        if (!indexed(ea, cyc)) {
          illegal(start);
          return cpu.event;
        }
        break;
      case M_EXT: ea = fetch16(); break;
      case M_REL8: {
        const int8_t off = int8_t(fetch());
        ea = uint16_t(cpu.pc + off);
        break;
      }
      default: {  // M_REL16
        const uint16_t off = fetch16();
        ea = uint16_t(cpu.pc + off);
        break;
      }
    }
    uint8_t &acc = o.r == R_B ? cpu.b : cpu.a;
    // Whether this instruction is trap t, to stop in front of (t into evop).
    const auto trapped = [&](uint8_t t) {
      if (!(cpu.traps & t) || (skip && start == skipat)) return false;
      cpu.evop = t;
      return true;
    };
    switch (o.o) {
      case OP_ILL: illegal(start); return cpu.event;
      case OP_NEG: case OP_COM: case OP_LSR: case OP_ROR: case OP_ASR: case OP_ASL: case OP_ROL:
      case OP_DEC: case OP_INC: case OP_CLR:
        if (o.m == M_INH)
          acc = rmw(o.o, acc);
        else
          wr(ea, rmw(o.o, rd(ea)));
        break;
      case OP_TST: rmw(OP_TST, o.m == M_INH ? acc : rd(ea)); break;
      case OP_JMP:
        cpu.pc = ea;
        if (ea == start) goto self;
        break;
      case OP_NOP: break;
      case OP_SYNC:
        if (trapped(TRAP_SYNC)) goto trap;
        cpu.wait = W_SYNC;
        cpu.waitat = start;
        goto waits;
      case OP_DAA: {
        const uint8_t a = cpu.a, hi = a >> 4, lo = a & 0x0F;
        uint8_t adj = 0;
        if ((cpu.cc & CC_H) || lo > 9) adj |= 0x06;
        if ((cpu.cc & CC_C) || hi > 9 || (hi > 8 && lo > 9)) adj |= 0x60;
        const unsigned r = a + adj;
        cpu.a = uint8_t(r);
        nz8(cpu.a);  // V cleared
        if (r & 0x100) cpu.cc |= CC_C;  // a carry out sets C; a C already set stays
        break;
      }
      case OP_ORCC: cpu.cc |= rd(ea); break;
      case OP_ANDCC: cpu.cc &= rd(ea); break;
      case OP_SEX: {
        cpu.a = cpu.b & 0x80 ? 0xFF : 0x00;
        const uint16_t d = getd();  // V kept
        cpu.cc = uint8_t((cpu.cc & ~(CC_N | CC_Z)) | (d & 0x8000 ? CC_N : 0) | (d ? 0 : CC_Z));
        break;
      }
      case OP_TFR: case OP_EXG: {
        const uint8_t pb = rd(ea), r1 = pb >> 4, r2 = pb & 0x0F;
        if (!tfrcode(r1) || !tfrcode(r2)) {
          illegal(start);
          return cpu.event;
        }
        const uint16_t v1 = tfrfirst(r1);
        if (o.o == OP_EXG) tfrset(r1, tfrget(r2));
        tfrset(r2, v1);
        break;
      }
      case OP_BRA:
        if ((op & 0xF0) != 0x20 || cond(op)) {
          if (page) cyc += CYC_LONGTAKEN;  // a long conditional branch taken
          cpu.pc = ea;
          if (ea == start) goto self;
        }
        break;
      case OP_BSR:
      case OP_JSR:
        push16(cpu.s, cpu.pc);
        cpu.pc = ea;
        if (__builtin_expect(cpu.track, 0)) callenter(ea, start, FR_CALL);
        break;
      case OP_LEA:
        set16(o.r, ea);
        if (o.r == R_X || o.r == R_Y)
          cpu.cc = uint8_t(ea ? cpu.cc & ~CC_Z : cpu.cc | CC_Z);
        break;
      case OP_PSH: {
        const uint8_t pb = rd(ea);
        cyc += stackextra(pb);
        if (o.r == R_S)
          pushregs(cpu.s, cpu.u, pb);
        else
          pushregs(cpu.u, cpu.s, pb);
        break;
      }
      case OP_PUL: {
        const uint8_t pb = rd(ea);
        cyc += stackextra(pb);
        if (o.r == R_S) {
          pullregs(cpu.s, cpu.u, pb);
          if (__builtin_expect(cpu.track, 0) && (pb & 0x80)) callreturn();  // puls pc
        } else {
          const uint16_t s = cpu.s;
          pullregs(cpu.u, cpu.s, pb);
          if (cpu.s != s) cpu.nmiarmed = true;
        }
        break;
      }
      case OP_RTS:
        cpu.pc = pull16(cpu.s);
        if (__builtin_expect(cpu.track, 0)) callreturn();
        break;
      case OP_ABX: cpu.x = uint16_t(cpu.x + cpu.b); break;
      case OP_RTI:
        cpu.cc = pull8(cpu.s);
        if (cpu.cc & CC_E) {
          cpu.a = pull8(cpu.s);
          cpu.b = pull8(cpu.s);
          cpu.dp = pull8(cpu.s);
          cpu.x = pull16(cpu.s);
          cpu.y = pull16(cpu.s);
          cpu.u = pull16(cpu.s);
          cyc += CYC_RTIENTIRE;
        }
        cpu.pc = pull16(cpu.s);
        if (__builtin_expect(cpu.track, 0)) callreturn();
        break;
      case OP_CWAI:
        cpu.cc = uint8_t((cpu.cc & rd(ea)) | CC_E);
        pushall();
        cpu.wait = W_CWAI;
        cpu.waitat = start;
        goto waits;
      case OP_MUL: {
        const uint16_t d = uint16_t(cpu.a * cpu.b);
        setd(d);
        cpu.cc = uint8_t((cpu.cc & ~(CC_Z | CC_C)) | (d ? 0 : CC_Z) | (d & 0x80 ? CC_C : 0));
        break;
      }
      case OP_SWI:
        if (trapped(TRAP_SWI)) goto trap;
        cpu.cc |= CC_E;
        pushall();
        cpu.cc |= CC_I | CC_F;
        cpu.pc = rd16(VEC_SWI);
        if (__builtin_expect(cpu.track, 0)) callenter(cpu.pc, start, FR_SWI);
        break;
      case OP_SWI2:
        if (trapped(TRAP_SWI2)) goto trap;
        cpu.cc |= CC_E;
        pushall();
        cpu.pc = rd16(VEC_SWI2);
        if (__builtin_expect(cpu.track, 0)) callenter(cpu.pc, start, FR_SWI2);
        break;
      case OP_SWI3:
        if (trapped(TRAP_SWI3)) goto trap;
        cpu.cc |= CC_E;
        pushall();
        cpu.pc = rd16(VEC_SWI3);
        if (__builtin_expect(cpu.track, 0)) callenter(cpu.pc, start, FR_SWI3);
        break;
      case OP_SUB8: acc = sub8(acc, rd(ea), 0); break;
      case OP_CMP8: sub8(acc, rd(ea), 0); break;
      case OP_SBC8: acc = sub8(acc, rd(ea), cpu.cc & CC_C); break;
      case OP_AND8: nz8(acc &= rd(ea)); break;
      case OP_BIT8: nz8(uint8_t(acc & rd(ea))); break;
      case OP_LD8: nz8(acc = rd(ea)); break;
      case OP_ST8:
        wr(ea, acc);
        nz8(acc);
        break;
      case OP_EOR8: nz8(acc ^= rd(ea)); break;
      case OP_ADC8: acc = add8(acc, rd(ea), cpu.cc & CC_C); break;
      case OP_OR8: nz8(acc |= rd(ea)); break;
      case OP_ADD8: acc = add8(acc, rd(ea), 0); break;
      case OP_SUB16: setd(sub16(getd(), rd16(ea))); break;
      case OP_ADD16: setd(add16(getd(), rd16(ea))); break;
      case OP_CMP16: sub16(get16(o.r), rd16(ea)); break;
      case OP_LD16: {
        const uint16_t v = rd16(ea);
        set16(o.r, v);
        nz16(v);
        break;
      }
      default: {  // OP_ST16
        const uint16_t v = get16(o.r);
        wr16(ea, v);
        nz16(v);
        break;
      }
    }
    cpu.cycles += cyc;
    skip = false;
    continue;
  waits:  // the front end judges at once whether anything will wake it
    cpu.cycles += cyc;
    return cpu.event;
  self:
    cpu.cycles += cyc;
    if (cpu.event == EV_WATCH) return cpu.event;  // the loop is found again on the next run
    cpu.event = EV_SELF;
    cpu.evpc = start;
    cpu.evcycles = uint8_t(cyc);
    return cpu.event;
  trap:
    cpu.pc = start;
    cpu.event = EV_TRAP;
    return cpu.event;
  }
  return cpu.event;
}

}  // namespace korsim
