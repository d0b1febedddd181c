// The run of a loaded program on the board: loading a byte, the start, the vectors, host calls,
// events, waking.
#include "machine.h"

#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "board.h"
#include "cpu.h"
#include "loader.h"
#include "optable.h"

namespace korsim {

machinestate machine;

namespace {

// A host call, swi2 or swi3: a page prefix and the opcode, the same on pages $10 and $11.
constexpr int HOSTCALL_BYTES = 2;
constexpr uint8_t HOSTCALL_OP = 0x3F;

// The kind of memory beneath addr: a device page's own, else the page map's (PG_ code).
uint8_t kindat(uint16_t addr) {
  const uint8_t k = pgkind(pagemap[addr >> 8]);
  return k == PG_IO ? board.under[addr >> 8] : k;
}

// Whether the vector at v holds an address a program may have put there: loaded, or in RAM.
bool vectorset(uint16_t v) {
  for (uint16_t a = v; a != uint16_t(v + 2); ++a)
    if (kindat(a) != PG_RAM && !isloaded(a)) return false;
  return true;
}

// Whether a processor waiting in cwai or sync can ever be woken: sync by any interrupt line,
// masked or not; cwai only by one its mask lets in.
bool canwake() {
  const uint8_t cc = cpu.cc;
  if (cpu.wait == W_SYNC) cpu.cc &= uint8_t(~CC_I);
  // An IRQ line already asserted wakes sync; cwai only when its mask lets IRQ in, which
  // caninterrupt() has then said already.
  const bool can = caninterrupt() || (cpu.wait == W_SYNC && (cpu.lines & LINE_IRQ));
  cpu.cc = cc;
  return can;
}

// The host call at pc (cpu.evop, swi2 or swi3), as the instruction would be: RUN_ON once made,
// RUN_INPUT when swi3 finds no byte yet (pc left at the call), RUN_ENDED when input has ended
// and has been polled for long enough.
int hostcall() {
  if (cpu.evop == TRAP_SWI2) {
    if (board.transmit) board.transmit(cpu.b);
    transmitted();
  } else {
    const int c = machine.hostread ? machine.hostread() : RX_END;
    if (c == RX_NONE) return RUN_INPUT;
    if (c == RX_END) {
      if (endedpoll()) return RUN_ENDED;
      cpu.cc |= CC_C;
    } else {
      cpu.b = uint8_t(c);
      cpu.cc &= uint8_t(~CC_C);
    }
  }
  cpu.pc = uint16_t(cpu.pc + HOSTCALL_BYTES);
  cpu.cycles += optable.row[cpu.evop == TRAP_SWI2 ? 1 : 2][HOSTCALL_OP].cyc;
  ++machine.calls;
  return RUN_ON;
}

// korsim's words for the stops of a run, as printf formats (stopwords).
constexpr char SELFWORDS[] = "stopped: branch to itself at $%04X";
constexpr char VECTORWORDS[] = "stopped: %s at $%04X through a vector nothing loaded ($%04X)";
constexpr char WAITWORDS[] = "stopped: %s at $%04X with no interrupt source enabled";
constexpr char UNTILWORDS[] = "stopped: reached $%04X";
constexpr char ENDEDWORDS[] = "stopped: input used up, the program polls the receiver at $%04X";
constexpr char HOSTENDWORDS[] = "stopped: sync at $%04X ends the host run";
constexpr char ILLEGALWORDS[] = "illegal instruction %s at $%04X";
// A byte outside RAM and ROM (loadwords).
constexpr char UNMAPPEDWORDS[] = "$%04X is neither RAM nor ROM";

// printf's text of format and v.
template <typename... T>
std::string words(const char *format, T... v) {
  std::string s(size_t(std::snprintf(nullptr, 0, format, v...)), '\0');
  std::snprintf(&s[0], s.size() + 1, format, v...);
  return s;
}

// Whether breakmap marks any address.
bool anybreak() {
  for (uint8_t b : breakmap)
    if (b) return true;
  return false;
}

}  // namespace

void machineclear() {
  machine = machinestate{};
  machine.placefault = -1;
}

void loadfile() {
  machine.placefault = -1;
  machine.placed = 0;
}

int readimage(const char *name, bool regularonly, std::vector<uint8_t> &data) {
  struct stat st;
  std::FILE *f = regularonly && (::stat(name, &st) != 0 || !S_ISREG(st.st_mode)) ? nullptr : std::fopen(name, "rb");
  if (!f) return RD_OPEN;
  data.clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    if (data.size() + n > IMAGEMAX) {
      std::fclose(f);
      return RD_TOOBIG;
    }
    data.insert(data.end(), buf, buf + n);
  }
  const bool bad = std::ferror(f) != 0;
  std::fclose(f);
  return bad ? RD_READ : RD_OK;
}

int loadsrec(const uint8_t *data, size_t size, unsigned long *line) {
  loadfile();
  const int r = srecload(data, size, place, line);
  return r != LD_OK ? r : loadcheck();
}

int loadcheck() {
  if (machine.placefault >= 0) return LOAD_UNMAPPED;
  return machine.placed ? int(LD_OK) : int(LOAD_EMPTY);
}

bool isloaded(uint16_t addr) { return machine.loaded[addr >> 3] >> (addr & 7) & 1; }
void markloaded(uint16_t addr) { machine.loaded[addr >> 3] |= uint8_t(1 << (addr & 7)); }

void breakset(uint16_t addr, bool on) {
  breakmap[addr] = on;
  cpu.breaks = on || anybreak();
}

void breakclear() {
  std::memset(breakmap, 0, sizeof breakmap);
  cpu.breaks = false;
}

void place(uint16_t addr, uint8_t v) {
  const uint8_t k = kindat(addr);
  if (k != PG_RAM && k != PG_ROM) {
    if (machine.placefault < 0) machine.placefault = addr;
    return;
  }
  mem[addr] = v;
  markloaded(addr);
  if (!machine.anyloaded || addr < machine.lowest) machine.lowest = addr;
  machine.anyloaded = true;
  ++machine.placed;
}

void runstart(bool host) {
  cpuclear();
  cpu.breaks = anybreak();
  machine.host = host;
  machine.calls = 0;
  if (host) {
    cpu.pc = machine.lowest;
    cpu.traps = TRAP_SWI2 | TRAP_SWI3 | TRAP_SYNC;
  } else {
    cpureset();
    cpu.traps = TRAP_SWI | TRAP_SWI2 | TRAP_SWI3;
  }
}

uint16_t trapvector(uint8_t trap) {
  return trap == TRAP_SWI ? VEC_SWI : trap == TRAP_SWI2 ? VEC_SWI2 : VEC_SWI3;
}

const char *trapname(uint8_t trap) {
  return trap == TRAP_SWI ? "swi" : trap == TRAP_SWI2 ? "swi2" : trap == TRAP_SWI3 ? "swi3" : "sync";
}

const char *waitname(uint8_t wait) { return wait == W_SYNC ? "sync" : wait == W_CWAI ? "cwai" : ""; }

std::string stopwords(int r) {
  switch (r) {
    case RUN_ENDED: return words(ENDEDWORDS, unsigned(cpu.pc));
    case RUN_ILLEGAL: {
      char bytes[4 * sizeof cpu.evbytes + 1] = "";
      for (int i = 0; i < cpu.evlen; ++i)
        std::snprintf(bytes + std::strlen(bytes), 5, i ? " $%02X" : "$%02X", cpu.evbytes[i]);
      return words(ILLEGALWORDS, bytes, unsigned(cpu.evpc));
    }
    case RUN_BREAK: return words(UNTILWORDS, unsigned(cpu.pc));
    case RUN_SELF: return words(SELFWORDS, unsigned(cpu.evpc));
    case RUN_HOSTEND: return words(HOSTENDWORDS, unsigned(cpu.pc));
    case RUN_VECTOR:
      return words(VECTORWORDS, trapname(cpu.evop), unsigned(cpu.pc), unsigned(trapvector(cpu.evop)));
    default: return words(WAITWORDS, cpu.wait == W_SYNC ? "sync" : "cwai", unsigned(cpu.waitat));
  }
}

std::string loadwords(int r) {
  if (r == LOAD_UNMAPPED) return words(UNMAPPEDWORDS, unsigned(machine.placefault));
  return r > LD_OK && r <= LD_ADDRESS ? ldmsg[r] : "";
}

uint8_t runslice(uint64_t end) {
  uint64_t lim = boardnext(end);
  if (lim <= cpu.cycles) lim = cpu.cycles + 1;
  const uint8_t ev = cpurun(lim);
  boardupdate();
  return ev;
}

int runstep(uint64_t end) {
  if (cpu.wait != W_RUN) {
    // The wait goes on up to the next board event at a time; the interrupt that ends it is the step.
    int r = RUN_ON;
    while (r == RUN_ON) {
      if (cpuwake()) return cpu.event == EV_WATCH ? RUN_WATCH : RUN_ON;
      if (cpu.cycles >= end) break;
      r = runevent(runslice(end), end);
    }
    return r;
  }
  const bool breaks = cpu.breaks;
  cpu.breaks = false;
  cpu.at = cpu.pc;
  int r = RUN_ON;
  for (int k = 0; k < 2; ++k) {
    const uint8_t ev = runslice(cpu.cycles + 1);
    r = runevent(ev, cpu.cycles);
    if (ev != EV_TRAP || !cpu.skiptrap) break;
  }
  cpu.breaks = breaks;
  return r;
}

int runevent(uint8_t ev, uint64_t upto) {
  if (board.input.stop == STOP_INPUT) return RUN_ENDED;
  switch (ev) {
    case EV_ILLEGAL: return RUN_ILLEGAL;
    case EV_BREAK: return RUN_BREAK;
    case EV_WATCH: return RUN_WATCH;
    case EV_OUT: return RUN_OUT;
    case EV_SELF: {
      if (!caninterrupt()) return RUN_SELF;
      // Nothing changes until the next interrupt: the loop's cycles are counted up to it.
      const uint64_t next = boardnext(upto);
      if (next > cpu.cycles) {
        cpu.cycles += (next - cpu.cycles + cpu.evcycles - 1) / cpu.evcycles * cpu.evcycles;
        boardupdate();
      }
      return RUN_ON;
    }
    case EV_TRAP:
      if (machine.host && cpu.evop == TRAP_SYNC) return RUN_HOSTEND;
      if (machine.host && (cpu.evop == TRAP_SWI2 || cpu.evop == TRAP_SWI3)) return hostcall();
      if (!vectorset(trapvector(cpu.evop))) return RUN_VECTOR;
      cpu.skiptrap = true;
      return RUN_ON;
    default: return cpu.wait == W_RUN || canwake() ? RUN_ON : RUN_WAIT;
  }
}

}  // namespace korsim
