// run(): the command line, the board it describes, loading, the run loop and the report at its
// end.
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board.h"
#include "cpu.h"
#include "disasm.h"
#include "korsim.h"
#include "loader.h"
#include "machine.h"
#include "words.h"
#ifdef KORSIM_DAP
#include "dap.h"
#include "dapterminal.h"
#endif

#ifndef KORSIM_VERSION
#define KORSIM_VERSION "0"
#endif
#ifndef KORSIM_MANUAL
#define KORSIM_MANUAL "man korsim"
#endif

namespace korsim {

void (*sayline)(const char *line);

namespace {

// Every message korsim prints on standard error, as printf formats (MSG_ codes), besides those
// made where the page says them too (MSG_TEXT): the board's check, a fault of loading, a stop.
enum : int {
  MSG_USAGE, MSG_OPTION, MSG_VALUE, MSG_ADDRESS, MSG_RANGE, MSG_NUMBER, MSG_TOOMANY, MSG_TEXT,
  MSG_OPEN, MSG_READ, MSG_TOOBIG, MSG_SREC, MSG_BINBIG, MSG_BINSIZE, MSG_NODATA, MSG_UNMAPPED, MSG_LISTING,
  MSG_TRACEFILE, MSG_DUMP, MSG_NODAP, MSG_DAPALONE, MSG_NOTINDAP,
  END_CYCLES, END_CTRLC,
};
const char *const msgtbl[] = {
    "Usage: korsim [options] file... (korsim --help lists the options)",
    "unknown option '%s'",
    "option %s needs a value",
    "%s: '%s' is neither an address ($0000-$FFFF) nor a label of the listing",
    "%s: '%s' is not a range of whole pages, $xx00-$yyFF",
    "%s: '%s' is not a number from %" PRIu64 " to %" PRIu64,
    "%s: given more than %d times",
    "%s",  // words made elsewhere
    "file '%s' cannot be opened",
    "file '%s' cannot be read",
    "file '%s' is larger than 16 MiB",
    "file '%s' line %lu: %s",
    "file '%s' is larger than 64 KiB",
    "file '%s': %zu bytes from $%04X run past $FFFF",
    "file '%s' holds no data",
    "file '%s': %s",
    "file '%s' line %lu: not a korlin listing",
    "trace file '%s' cannot be created",
    "--dump: '%s' is not ADDR or ADDR:COUNT with a COUNT from 1 to 65536",
    "--dap: this korsim was built without the debug adapter",
    "--dap: the options come with the launch request, not on the command line",
    "%s: not available in the debug adapter",
    "stopped: %" PRIu64 " cycles spent",
    "stopped: Ctrl-C at $%04X",
};
static_assert(sizeof msgtbl / sizeof msgtbl[0] == END_CTRLC + 1, "a text for every message");

// Prints message m with its arguments on standard error, as one line (or hands it to sayline).
template <typename... T>
void say(int m, T... v) {
  std::string line;
  if constexpr (sizeof...(T) == 0) {
    line = msgtbl[m];
  } else {
    line.resize(size_t(std::snprintf(nullptr, 0, msgtbl[m], v...)));
    std::snprintf(&line[0], line.size() + 1, msgtbl[m], v...);
  }
  if (sayline) return sayline(line.c_str());
  std::fflush(stdout);
  std::fputs(line.c_str(), stderr);
  std::fputc('\n', stderr);
}

constexpr uint64_t SLICE = 1 << 20;           // cycles between looks at Ctrl-C
constexpr int MAXDUMPS = 64;
constexpr int MAXUNTIL = 256;

// The command line, as given (addresses are resolved once the listing is read).
struct options {
  bool host, raw, regs, trace;
  const char *tracefile, *listing, *start, *clock, *tick, *cycles, *acia, *pia;
  const char *dump[MAXDUMPS];
  int ndump;
  const char *until[MAXUNTIL];
  int nuntil;
  const char *ram[MAXSPANS], *rom[MAXSPANS];
  int nram, nrom;
  struct file {
    const char *name, *load;  // load: the --load in force for a .bin, or nullptr
  };
  std::vector<file> files;
};

options opt;
FILE *tracef;
const std::vector<givenfile> *given;  // prepare's files in memory
bool regularonly;                      // prepare's: only regular files are read
uint64_t maxcycles;                    // --cycles, UINT64_MAX without
uint16_t dumpat[MAXDUMPS];             // --dump, resolved
uint32_t dumpcount[MAXDUMPS];

// A number or an address as the options read one (words.h), labels from the listing.
bool number(const char *s, uint64_t max, uint64_t *v) { return readnumber(s, max, v); }
bool address(const char *s, uint16_t *v) { return readaddress(s, findlabel, v); }

// The address of option name's value s into *v; prints the message when it is none.
bool optaddress(const char *name, const char *s, uint16_t *v) {
  if (address(s, v)) return true;
  say(MSG_ADDRESS, name, s);
  return false;
}

// A range A-B of whole pages.
bool optrange(const char *name, const char *s, span *r) {
  if (readrange(s, findlabel, r)) return true;
  say(MSG_RANGE, name, s);
  return false;
}

bool optnumber(const char *name, const char *s, uint64_t lo, uint64_t hi, uint64_t *v) {
  if (number(s, hi, v) && *v >= lo) return true;
  say(MSG_NUMBER, name, s, lo, hi);
  return false;
}

// Reads a whole file into data (one of prepare's given files as it is given); prints the message
// and returns false when it cannot.
bool readfile(const char *name, std::vector<uint8_t> &data) {
  if (given)
    for (const givenfile &g : *given)
      if (g.name == name) {
        data.assign(g.data.begin(), g.data.end());
        return true;
      }
  switch (readimage(name, regularonly, data)) {
    case RD_OK: return true;
    case RD_OPEN: say(MSG_OPEN, name); break;
    case RD_TOOBIG: say(MSG_TOOBIG, name); break;
    default: say(MSG_READ, name); break;
  }
  return false;
}

bool endswith(const char *s, const char *ext) {
  const size_t n = std::strlen(s), m = std::strlen(ext);
  if (n < m) return false;
  for (size_t i = 0; i < m; ++i)
    if (std::tolower(uint8_t(s[n - m + i])) != ext[i]) return false;
  return true;
}

// Loads one file: a .bin image at its --load address or so that it ends at $FFFF, anything else
// as S-records.
bool load(const options::file &f) {
  std::vector<uint8_t> data;
  if (!readfile(f.name, data)) return false;
  int r;
  unsigned long line = 0;
  if (endswith(f.name, ".bin")) {
    uint16_t at = uint16_t(0x10000 - data.size());
    if (f.load && !optaddress("--load", f.load, &at)) return false;
    if (data.size() > 0x10000) {
      say(MSG_BINBIG, f.name);
      return false;
    }
    if (size_t(at) + data.size() > 0x10000) {
      say(MSG_BINSIZE, f.name, data.size(), unsigned(at));
      return false;
    }
    loadfile();
    for (size_t i = 0; i < data.size(); ++i) place(uint16_t(at + i), data[i]);
    r = loadcheck();
  } else {
    r = loadsrec(data.data(), data.size(), &line);
  }
  switch (r) {
    case LD_OK: return true;
    case LOAD_UNMAPPED: say(MSG_UNMAPPED, f.name, loadwords(r).c_str()); break;
    case LOAD_EMPTY: say(MSG_NODATA, f.name); break;
    default: say(MSG_SREC, f.name, line, loadwords(r).c_str()); break;
  }
  return false;
}

// CC as its letters, a "-" for each clear bit.
void ccletters(uint8_t cc, char *s) {
  const char *const names = "EFHINZVC";
  for (int i = 0; i < 8; ++i) s[i] = cc & (0x80 >> i) ? names[i] : '-';
  s[8] = 0;
}

// Appends to out what printf would print for format and v.
template <typename... T>
void addf(std::string &out, const char *format, T... v) {
  char b[128];
  std::snprintf(b, sizeof b, format, v...);
  out += b;
}

// The registers, the cycles and the PIA's pins, as --regs prints them.
void addregs(std::string &out) {
  char cc[9];
  ccletters(cpu.cc, cc);
  addf(out, "PC=%04X A=%02X B=%02X D=%04X X=%04X Y=%04X U=%04X S=%04X DP=%02X CC=%s\n",
       cpu.pc, cpu.a, cpu.b, cpu.a << 8 | cpu.b, cpu.x, cpu.y, cpu.u, cpu.s, cpu.dp, cc);
  addf(out, "cycles=%" PRIu64 "\n", cpu.cycles);
  if (board.pia != NODEV) addf(out, "PIA PA=%02X PB=%02X\n", piaporta(), piaportb());
}

// Memory from addr, count bytes, 16 a line in hexadecimal and as text (read from the array, so
// device registers are not touched).
void adddump(std::string &out, uint16_t addr, uint32_t count) {
  while (count) {
    const uint32_t n = count < 16 ? count : 16;
    addf(out, "%04X ", addr);
    char text[17];
    for (uint32_t i = 0; i < 16; ++i) {
      if (i < n) {
        const uint8_t v = mem[uint16_t(addr + i)];
        addf(out, " %02X", v);
        text[i] = v >= 0x20 && v < 0x7F ? char(v) : '.';
      } else {
        out += "   ";
        text[i] = 0;
      }
    }
    text[n] = 0;
    addf(out, "  %s\n", text);
    addr = uint16_t(addr + n);
    count -= n;
  }
}

// One trace line for the instruction that started at pc with cycle count cyc; the registers are
// those after it.
void traceline(uint64_t cyc, uint16_t pc, const uint8_t *code) {
  char text[48], bytes[2 * DIS_MAXLEN + 1] = "", cc[9];
  int len = disasm(pc, code, text, sizeof text);
  const int shown = len ? len : 1;
  for (int i = 0; i < shown; ++i) std::snprintf(bytes + 2 * i, 3, "%02X", code[i]);
  ccletters(cpu.cc, cc);
  std::fprintf(tracef, "%10" PRIu64 " %04X %-10s %-20s A=%02X B=%02X X=%04X Y=%04X U=%04X S=%04X DP=%02X CC=%s",
               cyc, pc, bytes, text, cpu.a, cpu.b, cpu.x, cpu.y, cpu.u, cpu.s, cpu.dp, cc);
  if (const char *src = sourceline(pc)) std::fprintf(tracef, "  | %s", src);
  std::fputc('\n', tracef);
}

// The board's hooks and swi3's: bytes to standard output, from standard input (a host call waits
// for its byte at a terminal, the receiver does not).
void transmitbyte(uint8_t v) { outbyte(v); }
int receivebyte() { return inbyte(false); }
int hostbyte() { return inbyte(true); }

// How an option takes its value (OPT_ codes).
enum : uint8_t {
  OPT_FLAG,  // none: the option sets a flag
  OPT_ONE,   // one, the last given kept
  OPT_MANY,  // one each time, listed up to a maximum
};

// An option of the command line: its name, how it takes its value, and where the value goes.
struct optrow {
  const char *name;
  uint8_t kind;
  bool *flag;         // OPT_FLAG
  const char **vals;  // OPT_ONE: the value; OPT_MANY: the list
  int *count;         // OPT_MANY: how many the list holds
  int max;            // OPT_MANY: how many it may hold
};

// Parses argv into opt; returns false (message printed) on a fault.
bool parse(int argc, char **argv) {
  const char *load = nullptr;  // the --load in force for the files that follow
  const optrow rows[] = {
      {"--host", OPT_FLAG, &opt.host, nullptr, nullptr, 0},
      {"--raw-input", OPT_FLAG, &opt.raw, nullptr, nullptr, 0},
      {"--regs", OPT_FLAG, &opt.regs, nullptr, nullptr, 0},
      {"--trace", OPT_FLAG, &opt.trace, nullptr, nullptr, 0},
      {"--trace-file", OPT_ONE, nullptr, &opt.tracefile, nullptr, 0},
      {"--listing", OPT_ONE, nullptr, &opt.listing, nullptr, 0},
      {"--start", OPT_ONE, nullptr, &opt.start, nullptr, 0},
      {"--clock", OPT_ONE, nullptr, &opt.clock, nullptr, 0},
      {"--tick", OPT_ONE, nullptr, &opt.tick, nullptr, 0},
      {"--cycles", OPT_ONE, nullptr, &opt.cycles, nullptr, 0},
      {"--acia", OPT_ONE, nullptr, &opt.acia, nullptr, 0},
      {"--pia", OPT_ONE, nullptr, &opt.pia, nullptr, 0},
      {"--load", OPT_ONE, nullptr, &load, nullptr, 0},
      {"--dump", OPT_MANY, nullptr, opt.dump, &opt.ndump, MAXDUMPS},
      {"--until", OPT_MANY, nullptr, opt.until, &opt.nuntil, MAXUNTIL},
      {"--ram", OPT_MANY, nullptr, opt.ram, &opt.nram, MAXSPANS},
      {"--rom", OPT_MANY, nullptr, opt.rom, &opt.nrom, MAXSPANS},
  };
  bool files = false;  // after "--", everything is a file
  for (int i = 1; i < argc; ++i) {
    const char *a = argv[i];
    if (files || std::strncmp(a, "--", 2) != 0 || std::strcmp(a, "--") == 0) {
      if (!files && std::strcmp(a, "--") == 0) {
        files = true;
        continue;
      }
      opt.files.push_back({a, load});
      continue;
    }
    const optrow *o = nullptr;
    for (const optrow &r : rows)
      if (std::strcmp(a, r.name) == 0) o = &r;
    if (!o) {
      say(MSG_OPTION, a);
      return false;
    }
    if (o->kind == OPT_FLAG) {
      *o->flag = true;
      continue;
    }
    if (i + 1 >= argc) {
      say(MSG_VALUE, a);
      return false;
    }
    const char *val = argv[++i];
    if (o->kind == OPT_ONE) {
      *o->vals = val;
      continue;
    }
    if (*o->count >= o->max) {
      say(MSG_TOOMANY, a, o->max);
      return false;
    }
    o->vals[(*o->count)++] = val;
  }
  return true;
}

// The board as the options describe it; false (message printed) on a fault.
bool makeboard() {
  if (opt.host)
    boardhost();
  else
    boarddefault();
  uint64_t n;
  if (opt.clock) {
    if (!optnumber("--clock", opt.clock, 1, 100000000, &n)) return false;
    board.clock = uint32_t(n);
  }
  if (opt.tick) {
    if (!optnumber("--tick", opt.tick, 0, 10000, &n)) return false;
    board.tick = uint32_t(n);
  }
  if (opt.nram) board.nram = 0;
  for (int i = 0; i < opt.nram; ++i)
    if (!optrange("--ram", opt.ram[i], &board.ram[board.nram++])) return false;
  if (opt.nrom) board.nrom = 0;
  for (int i = 0; i < opt.nrom; ++i) {
    if (!std::strcmp(opt.rom[i], "none")) continue;  // no ROM: the default's replaced by nothing
    if (!optrange("--rom", opt.rom[i], &board.rom[board.nrom++])) return false;
  }
  const struct {
    const char *name, *val;
    int *dev;
  } devs[] = {{"--acia", opt.acia, &board.acia}, {"--pia", opt.pia, &board.pia}};
  for (const auto &d : devs) {
    if (!d.val) continue;
    uint16_t a;
    if (!std::strcmp(d.val, "none")) {
      *d.dev = NODEV;
    } else {
      if (!optaddress(d.name, d.val, &a)) return false;
      *d.dev = a;
    }
  }
  // With the default RAM, an overlap says where RAM fits beside the ROM given.
  const char *m = boardclash(board, opt.nram == 0);
  if (!m) m = boardmap();
  if (m) {
    say(MSG_TEXT, m);
    return false;
  }
  return true;
}

// One slice of a traced run: an instruction, or the interrupt taken before it, with its line (a
// host call's too); while the processor waits, the interrupt that wakes it (its line), else the
// cycles up to the next board event and end at most (no line). Skips no loop to the next
// interrupt. Returns runevent's code.
int tracedslice(uint64_t end) {
  const uint64_t cyc0 = cpu.cycles;
  const uint16_t pc0 = cpu.pc;
  const uint32_t taken0 = cpu.taken;
  if (cpu.wait != W_RUN) {
    if (!cpuwake()) return runevent(runslice(end), cpu.cycles);
    if (cpu.taken != taken0) std::fprintf(tracef, "%10" PRIu64 " interrupt to $%04X\n", cyc0, cpu.pc);
    return RUN_ON;
  }
  uint8_t code[DIS_MAXLEN];
  for (int i = 0; i < DIS_MAXLEN; ++i) code[i] = mem[uint16_t(pc0 + i)];
  const uint8_t ev = runslice(cpu.cycles + 1);
  if (ev != EV_TRAP && ev != EV_BREAK && ev != EV_ILLEGAL) {
    if (cpu.taken != taken0)
      std::fprintf(tracef, "%10" PRIu64 " interrupt to $%04X\n", cyc0, cpu.pc);
    else
      traceline(cyc0, pc0, code);
  }
  if (ev != EV_TRAP) return runevent(ev, cpu.cycles);
  // A trap stops in front of its instruction: a host call made of it is traced from there.
  const uint64_t cyc1 = cpu.cycles;
  const uint16_t pc1 = cpu.pc;
  const uint32_t calls0 = machine.calls;
  for (int i = 0; i < DIS_MAXLEN; ++i) code[i] = mem[uint16_t(pc1 + i)];
  const int r = runevent(ev, cpu.cycles);
  if (machine.calls != calls0) traceline(cyc1, pc1, code);
  return r;
}

}  // namespace

int endrun(int r) {
  if (r == RUN_SPENT)
    say(END_CYCLES, cpu.cycles);
  else
    say(MSG_TEXT, stopwords(r).c_str());
  return r == RUN_ILLEGAL ? STATUS_ILLEGAL : STATUS_OK;
}

namespace {

// Runs the program until something ends it; returns the exit status.
int simulate() {
  for (;;) {
    if (interrupted()) {
      say(END_CTRLC, unsigned(cpu.pc));
      return STATUS_OK;
    }
    if (cpu.cycles >= maxcycles) return endrun(RUN_SPENT);
    const uint64_t end = maxcycles - cpu.cycles > SLICE ? cpu.cycles + SLICE : maxcycles;
    const int r = opt.trace ? tracedslice(end) : runevent(runslice(end), maxcycles);
    // RUN_INPUT never comes: swi3 waits for its byte from standard input.
    if (r != RUN_ON && r != RUN_INPUT) return endrun(r);
  }
}

void help() {
  std::printf(
      "Usage: korsim [options] file...\n"
      "Runs 6809 programs (S-record files, or .bin images) on a simulated board.\n"
      "\n"
      "Board (default: RAM 0000-BFFF, ROM C000-FFFF, ACIA E000, PIA E010, tick 50, clock 1000000):\n"
      "  --ram A-B       RAM at A-B (whole pages; may be given several times)\n"
      "  --rom A-B       ROM at A-B (whole pages; may be given several times), or none\n"
      "  --acia ADDR     the 6850 ACIA at ADDR, or none\n"
      "  --pia ADDR      the 6821 PIA at ADDR, or none\n"
      "  --tick HZ       the signal on the PIA's CA1 (0: none)\n"
      "  --clock HZ      the processor's clock\n"
      "  --host          host calls: swi2 writes B, swi3 reads B, sync ends; all RAM, no devices\n"
      "Loading and starting:\n"
      "  --load ADDR     .bin files after it load at ADDR (default: they end at FFFF)\n"
      "  --start ADDR    start at ADDR instead of the reset vector\n"
      "Ending:\n"
      "  --until ADDR    stop when the program reaches ADDR (may be given several times)\n"
      "  --cycles N      stop after N cycles\n"
      "  --raw-input     pass input bytes unchanged (a line feed stays a line feed)\n"
      "Seeing inside:\n"
      "  --regs          print the registers, the cycles and the PIA's ports at the end\n"
      "  --dump ADDR[:COUNT]  print COUNT bytes (default 16) from ADDR at the end\n"
      "  --trace         a line per instruction on standard error\n"
      "  --trace-file F  the trace into file F\n"
      "  --listing F     korlin's listing F: labels for ADDR, source lines in the trace\n"
      "Debugging in an editor:\n"
      "  --dap           an editor's debugger on standard input and output (the only argument)\n"
      "  --help, --version\n"
      "\n"
      "The manual: " KORSIM_MANUAL "\n");
}

}  // namespace

int run(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    help();
    return STATUS_OK;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("korsim " KORSIM_VERSION "\n");
    return STATUS_OK;
  }
#ifdef KORSIM_DAP
  // The program's terminal in an editor, which the debug adapter has the editor start.
  if (argc == 3 && std::strcmp(argv[1], "--dap-terminal") == 0) return korsimdap::terminalrelay(argv[2]);
#endif
  if (argc >= 2 && std::strcmp(argv[1], "--dap") == 0) {
#ifdef KORSIM_DAP
    if (argc == 2) return korsimdap::serve(0, 1);
    say(MSG_DAPALONE);
#else
    say(MSG_NODAP);
#endif
    return STATUS_FAIL;
  }
  const int ready = prepare(argc, argv, nullptr, false);
  if (ready >= 0) return ready;
  board.transmit = transmitbyte;
  board.receive = receivebyte;
  machine.hostread = hostbyte;
  consolebegin(opt.raw);
  const int status = simulate();
  consoleend();
  const std::string report = endreport();
  std::fputs(report.c_str(), stdout);
  std::fflush(stdout);
  return status;
}

namespace {

// prepare, with the files given to it known to readfile while it runs.
int setup(int argc, char **argv, bool adapter) {
  opt = options{};
  tracef = nullptr;
  machineclear();
  clearlisting();
  breakclear();
  if (!parse(argc, argv)) return STATUS_FAIL;
  if (opt.files.empty()) {
    say(MSG_USAGE);
    return STATUS_FAIL;
  }
  if (adapter && (opt.trace || opt.tracefile)) {
    say(MSG_NOTINDAP, opt.tracefile ? "--trace-file" : "--trace");
    return STATUS_FAIL;
  }
  if (!makeboard()) return STATUS_FAIL;
  if (opt.listing) {
    std::vector<uint8_t> data;
    if (!readfile(opt.listing, data)) return STATUS_FAIL;
    if (unsigned long bad = readlisting(data.data(), data.size())) {
      say(MSG_LISTING, opt.listing, bad);
      return STATUS_FAIL;
    }
  }
  // Everything that names an address, now that labels are known.
  maxcycles = UINT64_MAX;
  if (opt.cycles && !optnumber("--cycles", opt.cycles, 1, uint64_t(1) << 50, &maxcycles))
    return STATUS_FAIL;
  uint16_t start = 0;
  if (opt.start && !optaddress("--start", opt.start, &start)) return STATUS_FAIL;
  for (int i = 0; i < opt.nuntil; ++i) {
    uint16_t a;
    if (!optaddress("--until", opt.until[i], &a)) return STATUS_FAIL;
    breakset(a, true);
  }
  for (int i = 0; i < opt.ndump; ++i) {
    char a[64];
    const char *s = opt.dump[i], *colon = std::strrchr(s, ':');
    const size_t n = colon ? size_t(colon - s) : std::strlen(s);
    uint64_t count = 16;
    if (n >= sizeof a || (colon && !number(colon + 1, 0x10000, &count)) || count == 0) {
      say(MSG_DUMP, s);
      return STATUS_FAIL;
    }
    std::memcpy(a, s, n);
    a[n] = 0;
    if (!optaddress("--dump", a, &dumpat[i])) return STATUS_FAIL;
    dumpcount[i] = uint32_t(count);
  }
  for (const options::file &f : opt.files)
    if (!load(f)) return STATUS_FAIL;
  // A trace file turns the trace on by itself; without one the trace goes to standard error.
  if (opt.tracefile) {
    opt.trace = true;
    if (!(tracef = std::fopen(opt.tracefile, "wb"))) {
      say(MSG_TRACEFILE, opt.tracefile);
      return STATUS_FAIL;
    }
  } else if (opt.trace) {
    tracef = stderr;
  }

  // The start: host programs with every register 0 at their lowest address, others by RESET.
  runstart(opt.host);
  if (opt.start) cpu.pc = start;
  return -1;
}

}  // namespace

int prepare(int argc, char **argv, const std::vector<givenfile> *files, bool adapter) {
  given = files;
  regularonly = adapter;
  const int r = setup(argc, argv, adapter);
  given = nullptr;
  return r;
}

uint64_t cyclelimit() { return maxcycles; }
bool rawinput() { return opt.raw; }

std::string endreport() {
  if (tracef && tracef != stderr) std::fclose(tracef);
  tracef = nullptr;
  std::string out;
  if (opt.regs) addregs(out);
  for (int i = 0; i < opt.ndump; ++i) adddump(out, dumpat[i], dumpcount[i]);
  return out;
}

}  // namespace korsim
