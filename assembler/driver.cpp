// The driver: command line, the chain of source files, the two passes in their fixed per-line
// order, and the end of the run.
#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "names.h"
#include "state.h"

#ifdef KORLIN_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace korlin {

namespace {

std::string sfile;  // source file being read; opensource
std::string lfile;  // listing file name; openoutputs -> finish
int argi;           // argument whose file is being read, 1 for the first source file; source
stream fps;         // the open source file (closed when none is); opensource, source

// The source reader (formats.h) over fps, a block at a time into rdbuf.
constexpr size_t RDBLOCK = 1 << 16;
uint8_t rdbuf[RDBLOCK + SLACK];  // a block; a line in it can be read a whole word past its end
reader rd;                       // the reader over fps; opensource, source
bool rderr;                      // fps could not be read to its end

// A line that cannot be used where it stands in rdbuf is put together here.
uint8_t linebuf[INBUFSZ];

// The reader's block source: the next block of fps into rdbuf. Sets rderr on a read error.
bool fillblock(reader &r) {
  r.blk = rdbuf;
  r.len = readstream(fps, rdbuf, RDBLOCK);
  if (r.len == 0) rderr = readfailed(fps);
  return r.len != 0;
}

#ifdef KORLIN_ASAN
// The guard: in a build with AddressSanitizer every line is handed out from here, with every
// byte after its line feed poisoned. copyword, the one routine allowed into the SLACK bytes
// behind a line, reads them unchecked; any other read past the line stops the run with a report,
// where in the reader's block it would see the next line's bytes unnoticed.
alignas(8) uint8_t guardbuf[INBUFSZ];

void guardline() {
  ASAN_UNPOISON_MEMORY_REGION(guardbuf, sizeof guardbuf);
  std::memcpy(guardbuf, inbuf, size_t(inbuflen));
  inbuf = guardbuf;
  ASAN_POISON_MEMORY_REGION(guardbuf + inbuflen, sizeof guardbuf - size_t(inbuflen));
}
#else
inline void guardline() {}
#endif

// The source file an argument names: ".asm" appended when its file name has no extension.
std::string srcname(const char *arg) { return common::inname(arg, ".asm"); }

// Whether the file name names one of the source files of the command line.
bool clobbers(const std::string &name, int argc, char **argv) {
  for (int i = 1; i < argc; ++i)
    if (fio->samefile(name, srcname(argv[i]))) return true;
  return false;
}

// The host's files (hostfiles). A source: the file opened for reading in binary mode; a folder
// is refused.
bool hostsource(const std::string &name, stream &s) {
  FILE *f = std::fopen(name.c_str(), "rb");
  std::error_code ec;
  if (f && std::filesystem::is_directory(name, ec)) {
    std::fclose(f);
    f = nullptr;
  }
  s = stream{f};
  return f != nullptr;
}
// An output: the file created in binary mode, unbuffered.
bool hostoutput(const std::string &name, stream &s) {
  FILE *f = std::fopen(name.c_str(), "wb");
  if (f) std::setvbuf(f, nullptr, _IONBF, 0);  // written a block at a time
  s = stream{f};
  return f != nullptr;
}
// The same file: both names lead to one file that exists.
bool hostsame(const std::string &a, const std::string &b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

// Prints text on the console.
void con(const std::string &text) { writestream(*fpcon, text.data(), text.size()); }

// The words of the console line of a file that failed: what file, and how it failed.
enum { FILE_SOURCE, FILE_LISTING, FILE_OBJECT, FILE_KINDS };
enum { FAIL_OPEN, FAIL_READ, FAIL_WRITE, FAIL_KINDS };
const char *const filewhat[FILE_KINDS] = {"source file", "listing file", "object file"};
const char *const failhow[FAIL_KINDS] = {"open", "read", "write"};

// Prints the console line of a file that failed: "WHAT 'NAME' HOW error".
void fileerror(int what, const std::string &name, int how) {
  con(std::string(filewhat[what]) + " '" + name + "' " + failhow[how] + " error\n");
}

// Creates the listing and, through object(OBJ_OPEN), the object file, named after the first
// source file: its name up to the first "." of its file-name part, with ".lst" and ".s19". An
// output file that is one of the sources would destroy it before it is read: it counts as a file
// that cannot be created, and neither output file is touched. A file that cannot be created is
// reported on the console and gives false, with neither output open.
bool openoutputs(int argc, char **argv) {
  lfile = common::outname(argv[1], ".lst");
  ofile = common::outname(argv[1], ".s19");
  bool lclob = clobbers(lfile, argc, argv), oclob = !lclob && clobbers(ofile, argc, argv);
  if (!oclob && (lclob || !openoutput(lfile, fpl))) {
    fileerror(FILE_LISTING, lfile, FAIL_OPEN);
    return false;
  }
  if (oclob || !object(OBJ_OPEN)) {
    fileerror(FILE_OBJECT, ofile, FAIL_OPEN);
    closestream(fpl);
    return false;
  }
  return true;
}

// Opens the source file of argument arg as fps, with sfile its name, and empties the reader's
// block. A name that cannot be opened, or that is a directory, is reported on the console and
// gives false.
bool opensource(const char *arg) {
  sfile = srcname(arg);
  bool ok = fio->opensource(sfile, fps);
  readerstart(rd, rdbuf, 0, linebuf, fillblock);
  rderr = false;
  if (!ok) fileerror(FILE_SOURCE, sfile, FAIL_OPEN);
  return ok;
}

// Actions and results of source.
enum { SRC_RESTART, SRC_NEXT };
enum { SRC_FAIL = -1, SRC_END = 0, SRC_LINE = 1 };

// The source chain of the files argv[1] to argv[argc - 1]. SRC_RESTART reopens it at the first
// file (SRC_END, or SRC_FAIL when that cannot be opened); SRC_NEXT reads the next line into inbuf,
// moving on from file to file (SRC_LINE, SRC_END at the end of the chain, SRC_FAIL when a source
// file cannot be opened or read, reported on the console). Changes argi, fps and the reader's
// block.
int source(int sel, int argc, char **argv) {
  if (sel == SRC_RESTART) {
    argi = 1;
    return opensource(argv[1]) ? SRC_END : SRC_FAIL;
  }
  if (sel != SRC_NEXT) return SRC_END;
  for (;;) {
    const uint8_t *line;
    if (readline(rd, &line, &inbuflen)) {
      inbuf = const_cast<uint8_t *>(line);  // in rdbuf or linebuf, both the driver's own
      guardline();
      return SRC_LINE;
    }
    if (rderr) {
      fileerror(FILE_SOURCE, sfile, FAIL_READ);
      return SRC_FAIL;
    }
    closestream(fps);
    if (++argi >= argc) return SRC_END;
    if (!opensource(argv[argi])) return SRC_FAIL;
  }
}

// How far each line of pass 1 moved the location counter (modulo 65536), by line number - 1:
// one byte a line, 255 standing for an advance of 255 or more, which big then holds with its
// line. Kept in blocks, so that it grows without ever being copied. The driver compares pass 2's
// lines with it to report a line that moved with E_FWDREF: while every earlier line agreed, a
// line starts where it started in pass 1, so equal advances mean equal locations after the line.
struct advances {
  static constexpr int BLOCKBITS = 16;
  static constexpr uint64_t BLOCKMASK = (1 << BLOCKBITS) - 1;
  std::vector<std::unique_ptr<uint8_t[]>> blk;
  std::vector<std::pair<uint64_t, uint16_t>> big;  // (line - 1, advance) in line order
  uint64_t n = 0;                                  // lines recorded
  size_t bignext = 0;                              // where read looks for the next large advance
  // Records the advance of the next line.
  void push(uint16_t adv) {
    if ((n & BLOCKMASK) == 0) blk.emplace_back(new uint8_t[1 << BLOCKBITS]);
    blk[n >> BLOCKBITS][n & BLOCKMASK] = uint8_t(adv < 255 ? adv : 255);
    if (adv >= 255) big.emplace_back(n, adv);
    ++n;
  }
  // The advance of line i (0, 1, ... up to n - 1), for lines read in ascending order.
  uint16_t read(uint64_t i) {
    uint8_t a = blk[i >> BLOCKBITS][i & BLOCKMASK];
    if (a < 255) return a;
    while (big[bignext].first < i) ++bignext;
    return big[bignext].second;
  }
  void clear() {
    blk.clear();
    big.clear();
    n = bignext = 0;
  }
};
advances passadv;  // kept by pass 1, read by pass 2

// Where the current line leaves the location counter: after its rmb reservation, or after its
// bytes when it has an operation field (m). Reads the operation's advance column, lc, val and
// objbufptr.
uint16_t nextlc(int m) {
  if (psudform().advance == AD_VALUE) return uint16_t(lc + val);
  if (m) return uint16_t(lc + objbufptr);
  return lc;
}

// The fields, the label step and the operand of a non-comment line, in the fixed order, from
// the cursor at 0; returns the class, m the operation-field flag. Sets labelflg.
int assemble(int &m) {
  labelflg = getlabel();
  skipspc();
  m = getopc();
  int n = srchopc();
  if (labelflg) labelstep();
  skipspc();
  operand(m, n);
  return n;
}

// Whether the current line is a comment line: "*" or ";" in the first column.
bool iscomment() { return inbuf[0] == '*' || inbuf[0] == ';'; }

// A run stopped by a source file that cannot be opened or read: the files keep what was
// written. Closes every open file and returns STATUS_FAIL.
int stop() {
  closestream(fps);
  listflush();
  srecflush();
  closestream(fpl);
  closestream(fpo);
  return STATUS_FAIL;
}

// The result of startup for a run that goes on into the passes.
constexpr int RUNNING = -1;

// The start of a run: --help and --version answered when they are the only argument, the banner,
// the command line checked, the first source file opened and the output files created beside it.
// Returns RUNNING, or the exit status of a run that ends here (every file closed).
int startup(int argc, char **argv) {
  fps = stream{};
  const char *usage = "USAGE:korlin sourcefile[.asm] [sourcefile[.asm]...]\n";
  // As the only argument, --help and --version answer and touch no file.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    con(usage);
    con("Assembles the MC6809 source files, in the order given, as one program into a listing\n"
        "(.lst) and an S-record object file (.s19) named after the first file.\n"
        "The manual: " KORLIN_MANUAL "\n");
    return STATUS_OK;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    con("korlin " KORLIN_VERSION "\n");
    return STATUS_OK;
  }
  con("MC6809 cross assembler for MS-DOS Ver" KORLIN_VERSION "\n\n");
  if (argc < 2) {
    con(usage);
    return STATUS_FAIL;
  }
  if (!opensource(argv[1])) return STATUS_FAIL;
  argi = 1;
  if (!openoutputs(argc, argv)) {
    closestream(fps);
    return STATUS_FAIL;
  }
  return RUNNING;
}

// Sets up pass p (1 or 2): line number, location counter and direct page back to 0.
void startpass(int p) {
  pass = p;
  ln = 0;
  lc = 0;
  dpage = 0;
}

// The first steps of every line: the cursor to its start, the line counted.
void newline() {
  inbufptr = 0;
  ++ln;
}

// One line of pass 1: assembled for its labels; how far it moved the location counter is kept.
void pass1line() {
  newline();
  uint16_t start = lc;
  if (!iscomment()) {
    int m;
    assemble(m);
    lc = nextlc(m);
  }
  passadv.push(uint16_t(lc - start));
}

// Reports E_FWDREF for a line of pass 2 that moves the location counter from start to next by
// another amount than in pass 1: it moved every later label. Once a run, and only for lines that
// pass 1 saw.
void checkmoved(uint16_t start, uint16_t next) {
  if (!fwdrefseen && ln <= passadv.n && passadv.read(ln - 1) != uint16_t(next - start)) error(E_FWDREF);
}

// One line of pass 2: assembled with every label known, checked against pass 1, listed, and its
// bytes handed to the object file.
void pass2line() {
  newline();
  if (iscomment()) {
    listcomment();
    return;
  }
  int m;
  uint16_t start = lc;
  int n = assemble(m);
  uint16_t next = nextlc(m);
  checkmoved(start, next);
  if (m && n == C_UNKNOWN) error(E_OPCODE);
  listline(n);
  object(OBJ_LINE);
  lc = next;
}

// The end of a run after pass 2: the object file closed, the symbol table and the error total
// written, the listing closed, a file that could not be written whole reported. Returns the exit
// status: the error count (at most STATUS_MAX), or STATUS_FAIL after a write error.
int finish() {
  bool objok = object(OBJ_CLOSE);
  symbollist();
  char buf[48];
  int len = std::snprintf(buf, sizeof buf, "%s%" PRIu64 "\n", ERRORTOTAL, errors);
  listwrite(buf, size_t(len));
  writestream(*fpcon, buf, size_t(len));
  listflush();
  bool lstok = closestream(fpl);
  if (!lstok) fileerror(FILE_LISTING, lfile, FAIL_WRITE);
  if (!objok) fileerror(FILE_OBJECT, ofile, FAIL_WRITE);
  if (!lstok || !objok) return STATUS_FAIL;
  return errors > STATUS_MAX ? STATUS_MAX : int(errors);
}

// The run itself, on the console fpcon and the files of fio.
int passes(int argc, char **argv) {
  int status = startup(argc, argv);
  if (status != RUNNING) return status;

  // Pass 1: labels get their values; nothing is written or reported.
  int r;
  startpass(1);
  while ((r = source(SRC_NEXT, argc, argv)) == SRC_LINE) pass1line();
  if (r == SRC_FAIL) return stop();

  // Pass 2: the same decisions with every label known; all output.
  if (source(SRC_RESTART, argc, argv) == SRC_FAIL) return stop();
  startpass(2);
  while ((r = source(SRC_NEXT, argc, argv)) == SRC_LINE) pass2line();
  if (r == SRC_FAIL) return stop();

  return finish();
}

}  // namespace

void advreset() { passadv.clear(); }

const fileio hostfiles = {hostsource, hostoutput, hostsame};

bool openoutput(const std::string &name, stream &s) { return fio->openoutput(name, s); }

size_t readstream(stream &s, void *buf, size_t n) {
  if (s.f) return std::fread(buf, 1, n, s.f);
  if (!s.in) return 0;
  size_t k = std::min(n, s.in->size() - s.pos);
  std::memcpy(buf, s.in->data() + s.pos, k);
  s.pos += k;
  return k;
}

bool readfailed(const stream &s) { return s.f && std::ferror(s.f); }

void writestream(stream &s, const void *p, size_t n) {
  if (s.f) {
    std::fwrite(p, 1, n, s.f);
  } else if (s.out && !s.failed) {
    try {
      s.out->append(static_cast<const char *>(p), n);
    } catch (const std::bad_alloc &) {  // as a host stream reports a full device
      s.failed = true;
    }
  }
}

bool closestream(stream &s) {
  bool ok = !s.failed;
  if (s.f) {
    bool err = std::ferror(s.f) != 0;
    ok = std::fclose(s.f) == 0 && !err && ok;
  }
  s = stream{};
  return ok;
}

inline namespace formats {

bool readfailure(const char *s, size_t n) {
  const std::string line(s, n);
  for (const char *w : filewhat)
    for (const char *h : failhow) {
      const std::string head = std::string(w) + " '", tail = std::string("' ") + h + " error";
      if (n >= head.size() + tail.size() && line.compare(0, head.size(), head) == 0 &&
          line.compare(n - tail.size(), tail.size(), tail) == 0)
        return true;
    }
  return false;
}

bool readtotal(const char *s, size_t n, uint64_t &errors) {
  const size_t head = sizeof ERRORTOTAL - 1;
  if (n <= head || std::memcmp(s, ERRORTOTAL, head) != 0) return false;
  uint64_t v = 0;
  for (size_t i = head; i < n; ++i) {
    if (!chis(uint8_t(s[i]), CH_DEC)) return false;
    v = v > (UINT64_MAX - 9) / 10 ? UINT64_MAX : v * 10 + uint64_t(s[i] - '0');
  }
  errors = v;
  return true;
}

}  // namespace formats

int run(int argc, char **argv, stream &console, const fileio &io) {
  reset();
  stream *was = fpcon;
  fpcon = &console;
  fio = &io;
  int status = passes(argc, argv);
  fpcon = was;
  return status;
}

int run(int argc, char **argv, FILE *console, const fileio &io) {
  stream s{console};
  int status = run(argc, argv, s, io);
  std::fflush(console);
  return status;
}


inline namespace formats {

int hostrun(int argc, char **argv, std::FILE *con) { return run(argc, argv, con); }

const std::string &objectname() { return ofile; }

}  // namespace formats

}  // namespace korlin
