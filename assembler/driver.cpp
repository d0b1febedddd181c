// The driver: command line, the chain of source files, the two passes in their fixed per-line
// order, and the end of the run.
#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <filesystem>

#include "state.h"

namespace korlin {

namespace {

std::string sfile;  // source file being read
std::string lfile;  // listing file name
int argi;           // argument whose file is being read; 1 is the first source file
FILE *fps;          // the open source file

// Input buffer of the source reader. Bytes are taken by hand so that every host reads alike:
// CR bytes are dropped and a Ctrl-Z byte ends the file.
uint8_t rdbuf[1 << 16];
size_t rdpos, rdlen;
size_t rdclean;  // no CR, NUL or Ctrl-Z stands in rdbuf from rdpos up to this index
bool rdend;      // the file has ended: its end, a Ctrl-Z byte or a read error
bool rderr;      // the file could not be read to its end

bool refill() {
  rdpos = rdclean = rdlen = 0;
  if (rdend) return false;
  rdlen = std::fread(rdbuf, 1, sizeof rdbuf, fps);
  if (rdlen == 0) {
    rdend = true;
    rderr = std::ferror(fps) != 0;
  }
  return rdlen != 0;
}

inline bool special(uint8_t c) { return c == '\r' || c == 0 || c == 0x1A; }

// Finds how far from rdpos the block holds none of the bytes that need handling, looking at
// most 512 bytes ahead.
void scanclean() {
  const uint8_t *p = rdbuf + rdpos;
  size_t c = std::min(rdlen - rdpos, size_t(512));
  for (int b : {int('\r'), 0, 0x1A})
    if (const void *h = std::memchr(p, b, c)) c = size_t(static_cast<const uint8_t *>(h) - p);
  rdclean = rdpos + c;
}

// Reads the next line of the open file into inbuf: up to and including its line feed, at most
// 254 characters (a longer line comes in pieces); CR bytes are dropped and a Ctrl-Z byte ends the
// file. A line that arrives without a line feed, the last one of a file or the first piece of a
// long one, gets one, so every scan ends there. A NUL byte ends the line's text; the rest of its
// physical line is passed over. Returns false at the end of the file.
bool readline() {
  int n = 0;
  bool any = false;
  for (;;) {
    if (rdpos == rdlen && !refill()) break;
    if (rdpos >= rdclean) scanclean();
    // Plain bytes up to the line feed are copied in one piece.
    const uint8_t *p = rdbuf + rdpos;
    size_t lim = std::min(rdclean - rdpos, size_t(LINEMAX - n));
    const uint8_t *lf = static_cast<const uint8_t *>(std::memchr(p, '\n', lim));
    size_t k = lf ? size_t(lf - p) : lim;
    std::memcpy(inbuf + n, p, k);
    n += int(k);
    rdpos += k;
    if (k) any = true;
    if (lf) {
      inbuf[n++] = '\n';
      ++rdpos;
      any = true;
      break;
    }
    if (n >= LINEMAX) break;
    if (rdpos == rdlen || !special(rdbuf[rdpos])) continue;
    uint8_t c = rdbuf[rdpos++];
    if (c == '\r') continue;
    any = true;
    if (c == 0x1A) {  // Ctrl-Z: nothing after it is read
      rdend = true;
      rdpos = rdlen;
      any = n > 0;
      break;
    }
    // NUL: pass over the rest of the physical line, up to its line feed or a Ctrl-Z.
    for (;;) {
      if (rdpos == rdlen && !refill()) break;
      const uint8_t *q = rdbuf + rdpos;
      const uint8_t *nl = static_cast<const uint8_t *>(std::memchr(q, '\n', rdlen - rdpos));
      size_t span = nl ? size_t(nl - q) : rdlen - rdpos;
      if (std::memchr(q, 0x1A, span)) {
        rdend = true;
        rdpos = rdlen;
        break;
      }
      rdpos += span;
      if (nl) {
        ++rdpos;
        break;
      }
    }
    break;
  }
  if (!any) return false;
  if (n == 0 || inbuf[n - 1] != '\n') inbuf[n++] = '\n';
  inbuf[n] = 0;
  inbuflen = n;
  return true;
}

// Directory separators of a path on this host.
#ifdef _WIN32
constexpr const char *PATHSEPS = "/\\:";
#else
constexpr const char *PATHSEPS = "/";
#endif

// Position of the first "." in the file-name part of path (after the last directory separator),
// or npos when that part has none. A "." in a directory name is not an extension.
size_t extpos(const std::string &path) {
  size_t sep = path.find_last_of(PATHSEPS);
  return path.find('.', sep == std::string::npos ? 0 : sep + 1);
}

// The source file an argument names: ".asm" appended when its file name has no extension.
std::string srcname(const char *arg) {
  std::string s = arg;
  if (extpos(s) == std::string::npos) s += ".asm";
  return s;
}

// Whether the file name names one of the source files of the command line.
bool clobbers(const std::string &name, int argc, char **argv) {
  std::error_code ec;
  for (int i = 1; i < argc; ++i)
    if (std::filesystem::equivalent(name, srcname(argv[i]), ec)) return true;
  return false;
}

void con(const char *text) { std::fputs(text, fpcon); }

// Opens the source file of an argument as fps. A name that cannot be opened, or that is a
// directory, is reported on the console and gives false.
bool opensource(const char *arg) {
  sfile = srcname(arg);
  fps = std::fopen(sfile.c_str(), "rb");
  rdpos = rdlen = 0;
  rdend = rderr = false;
  std::error_code ec;
  if (fps && std::filesystem::is_directory(sfile, ec)) {
    std::fclose(fps);
    fps = nullptr;
  }
  if (!fps) std::fprintf(fpcon, "source file '%s' open error\n", sfile.c_str());
  return fps != nullptr;
}

// The source chain. sel 0 restarts it at the first file (false when that cannot be opened);
// sel 1 reads the next line into inbuf, moving on from file to file. Returns 1 for a line, 0 at
// the end of the chain, -1 when a source file cannot be opened or read (reported on the console).
int source(int sel, int argc, char **argv) {
  if (sel == 0) {
    argi = 1;
    return opensource(argv[1]) ? 0 : -1;
  }
  if (sel != 1) return 0;
  for (;;) {
    if (readline()) return 1;
    if (rderr) {
      std::fprintf(fpcon, "source file '%s' read error\n", sfile.c_str());
      return -1;
    }
    std::fclose(fps);
    fps = nullptr;
    if (++argi >= argc) return 0;
    if (!opensource(argv[argi])) return -1;
  }
}

// Where the current line leaves the location counter: after its rmb reservation, or after its
// bytes when it has an operation field.
uint16_t nextlc(int m) {
  if (psudcls == 6) return uint16_t(lc + val);
  if (m) return uint16_t(lc + objbufptr);
  return lc;
}

// The fields, the label step and the operand of a non-comment line; returns the class, m the
// operation-field flag.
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

bool iscomment() { return inbuf[0] == '*' || inbuf[0] == ';'; }

// A run stopped by a source file that cannot be opened: the files keep what was written.
int stop() {
  if (fps) std::fclose(fps);
  fps = nullptr;
  listflush();
  std::fclose(fpl);
  std::fclose(fpo);
  fpl = fpo = nullptr;
  return 1;
}

}  // namespace

int run(int argc, char **argv, FILE *console) {
  reset();
  fpcon = console;
  fps = nullptr;
  const char *usage = "USAGE:korlin sourcefile[.asm] [sourcefile[.asm]...]\n";
  // As the only argument, --help and --version answer and touch no file.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    con(usage);
    con("Assembles the MC6809 source files, in the order given, as one program into a listing\n"
        "(.lst) and an S-record object file (.s19) named after the first file.\n"
        "The manual: " KORLIN_MANUAL "\n");
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    con("korlin " KORLIN_VERSION "\n");
    return 0;
  }
  con("MC6809 cross assembler for MS-DOS Ver" KORLIN_VERSION "\n\n");
  if (argc < 2) {
    con(usage);
    return 1;
  }

  // Output names: the first argument up to the first "." of its file name; the directory part
  // stays, so the outputs go beside the source.
  std::string arg = argv[1];
  std::string base = arg.substr(0, extpos(arg));
  if (!opensource(argv[1])) return 1;
  ofile = base + ".s19";
  lfile = base + ".lst";
  argi = 1;
  // An output file that is one of the sources would destroy it before it is read: it counts as
  // a file that cannot be created, and neither output file is touched.
  bool lclob = clobbers(lfile, argc, argv), oclob = !lclob && clobbers(ofile, argc, argv);
  fpl = lclob || oclob ? nullptr : std::fopen(lfile.c_str(), "wb");
  if (!fpl && !oclob) {
    std::fprintf(fpcon, "listing file '%s' open error\n", lfile.c_str());
    std::fclose(fps);
    return 1;
  }
  if (fpl) std::setvbuf(fpl, nullptr, _IOFBF, 1 << 16);
  if (oclob || !object(0)) {
    std::fprintf(fpcon, "object file '%s' open error\n", ofile.c_str());
    std::fclose(fps);
    if (fpl) std::fclose(fpl);
    return 1;
  }

  // Pass 1: labels get their values; nothing is written or reported. The location each line
  // leaves behind is kept, so pass 2 can tell when a line moved.
  pass = 1;
  int r, m;
  while ((r = source(1, argc, argv)) > 0) {
    inbufptr = 0;
    ++ln;
    if (!iscomment()) {
      assemble(m);
      lc = nextlc(m);
    }
    passlc.push_back(lc);
  }
  if (r < 0) return stop();

  // Pass 2: the same decisions with every label known; all output.
  if (source(0, argc, argv) < 0) return stop();
  ln = 0;
  lc = 0;
  dpage = 0;
  pass = 2;
  while ((r = source(1, argc, argv)) > 0) {
    inbufptr = 0;
    ++ln;
    if (iscomment()) {
      listcomment();
      continue;
    }
    int n = assemble(m);
    uint16_t next = nextlc(m);
    // A line that leaves the location counter elsewhere than in pass 1 moved every later label.
    if (!err5seen && ln <= passlc.size() && passlc[ln - 1] != next)
      error(5);  // Forward reference label
    if (m && n == -1) error(6);  // Unknown opcode
    listline(n);
    object(1);
    lc = next;
  }
  if (r < 0) return stop();

  bool objok = object(2);
  symbollist();
  char buf[48];
  int len = std::snprintf(buf, sizeof buf, "Total errors=%" PRIu64 "\n", errors);
  listwrite(buf, size_t(len));
  std::fwrite(buf, 1, size_t(len), fpcon);
  listflush();
  bool lstok = !std::ferror(fpl);
  lstok = std::fclose(fpl) == 0 && lstok;
  fpl = nullptr;
  if (!lstok) std::fprintf(fpcon, "listing file '%s' write error\n", lfile.c_str());
  if (!objok) std::fprintf(fpcon, "object file '%s' write error\n", ofile.c_str());
  std::fflush(fpcon);
  if (!lstok || !objok) return 1;
  return errors > 255 ? 255 : int(errors);
}

}  // namespace korlin
