// Deterministic generator of benchmark inputs.
//
//   gensrc asm LINES LABELS SEED   an assembler source of LINES lines defining LABELS labels
//   gensrc text LINES LABELS SEED  the same with long lines: comment lines, fcc strings and
//                                  trailing comments of up to 200 characters
//   gensrc srec BYTES SEED         an S-record file of S2 records: BYTES data bytes in two runs
//                                  with one large gap between them, then S9
//
// The source uses every addressing form, every data pseudo-operation, comment lines and
// trailing comments, backward and forward references, and org blocks that reuse the address
// space. It assembles without errors. The same arguments give the same bytes on every host.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

uint64_t rng;
uint32_t rnd(uint32_t n) {  // xorshift64*, reduced without host-dependent distributions
  rng ^= rng >> 12;
  rng ^= rng << 25;
  rng ^= rng >> 27;
  return uint32_t(((rng * 0x2545F4914F6CDD1Dull) >> 32) % n);
}

// Instruction lines; {B} is a label defined earlier, {F} one defined later.
const char *const forms[] = {
    "\tlda\t#$12", "\tldx\t#{F}\t\tforward immediate", "\tldd\t#1234", "\tcmpx\t#{B}",
    "\tsta\t<$20", "\tlda\t$10\t\tdirect page", "\tldb\t>$0010", "\tstx\t$1234",
    "\tjsr\t{B}", "\tjsr\t{F}", "\tlda\t,x", "\tldb\t5,y", "\tsta\t-100,u", "\tstd\t200,s",
    "\tlda\ta,x", "\tldb\tb,y", "\tleax\td,u", "\tldd\t,x++", "\tsta\t,-y", "\tldu\t,--s",
    "\tleax\t1,x", "\tlda\t[,y]", "\tldy\t[{B}]", "\tldx\t[4,u]", "\tlda\t{F},pcr",
    "\tleax\t{B},pcr", "\tldd\t[{B},pcr]", "\tclr\t,x+", "\tinc\t<$30", "\tneg\t{B}",
    "\tbne\t*+4", "\tbra\t*", "\tbeq\t*-2", "\tlbra\t{F}", "\tlbsr\t{B}", "\tlbeq\t{F}",
    "\tpshs\ta,b,x\tsave", "\tpuls\ta,b,x", "\tpshu\tcc,dp,y", "\ttfr\tx,y", "\texg\ta,b",
    "\tandcc\t#$FE", "\torcc\t#$50", "\tnop", "\tclra", "\tmul\t\tinherent with a remark",
    "\tswi2", "\tfcb\t1,2,3,$FF", "\tfdb\t{B},{F}", "\tfcc\t/hello, world/", "\tfcc\t\"x y\"\t\tstring",
    "\trmb\t4", "\t.db\t'A,'B", "\t.dw\t-1", "\tldd\tVAR", "VAR\tset\tVAR+1", "\tsetdp\t0",
    "* a comment line", "; another comment line", "",
};
constexpr int NFORMS = sizeof forms / sizeof forms[0];

const char *const comments[] = {
    "\t\tnext byte", "\t\tloop until done", "\t\tsave the pointer", "\t\tcount it",
    "\t\tset up the stack frame", "\t\tfall through",
};
constexpr int NCOMMENTS = sizeof comments / sizeof comments[0];

// Words of the long comments and strings.
const char *const words[] = {
    "the", "pointer", "count", "buffer", "next", "byte", "table", "entry", "stack", "frame",
    "loop", "until", "done", "carry", "flag", "interrupt", "vector", "clear", "set", "keep",
    "register", "value", "address", "page", "return", "to", "caller", "with", "result", "in",
};
constexpr int NWORDS = sizeof words / sizeof words[0];

// Appends words to s until it is about len characters long (never longer).
void words_to(std::string &s, size_t len) {
  while (s.size() < len) {
    const char *w = words[rnd(NWORDS)];
    size_t n = std::char_traits<char>::length(w);
    if (s.size() + 1 + n > len) break;
    if (!s.empty() && s.back() != ' ' && s.back() != '\t' && s.back() != '/') s += ' ';
    s += w;
  }
}

// A long line of the text source: a comment line, an fcc string with a remark, or the
// instruction line given with a long trailing comment; each at most 200 characters before its
// line feed.
std::string wordy(const std::string &line, uint32_t kind) {
  constexpr size_t LONGEST = 200;
  bool labelled = !line.empty() && line[0] != '\t';
  std::string s;
  if (line.empty() || (kind == 0 && !labelled)) {  // a labelled line stays one, the label defined
    s = "* ";
    words_to(s, 40 + rnd(LONGEST - 40 + 1));
    return s;
  }
  if (kind == 1) {
    s = line.substr(0, line.find('\t')) + "\tfcc\t/";
    words_to(s, s.size() + 8 + rnd(40));
    s += "/\t\t";
  } else {
    s = line.substr(0, line.find("\t\t", 1));
    if (s.size() > 60) return line;
    s += "\t\t";
  }
  size_t len = 60 + rnd(LONGEST - 60 + 1);
  words_to(s, len < s.size() + 10 ? s.size() + 10 : len);
  return s;
}

void asmgen(long lines, long labels, bool text) {
  std::string out;
  long defined = 0, n = 0;
  auto emit = [&](const std::string &s) {
    out += s;
    out += '\n';
    ++n;
    if (out.size() > (1 << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  };
  emit("* benchmark source");
  emit("VAR\tset\t0");
  emit("\torg\t$1000");
  long orgevery = lines / 16 > 100 ? lines / 16 : 100;
  long body = lines - 3;
  if (labels > body) labels = body;
  for (long i = 0; i < body; ++i) {
    std::string pre;
    // Labels spread evenly over the source: label k on body line k * body / labels.
    if (defined < labels && i >= defined * body / labels) pre = "L" + std::to_string(defined++);
    if (i % orgevery == orgevery - 1) {
      emit(pre + "\torg\t$1000\t\tnext block reuses the space");
      continue;
    }
    const char *f = forms[rnd(NFORMS)];
    if (!pre.empty() && (f[0] == '*' || f[0] == ';' || f[0] == 'V' || f[0] == 0)) f = "\tnop";
    std::string line = pre;
    long back = defined > 1 ? long(rnd(uint32_t(defined - 1))) : -1;
    long fwd = defined + long(rnd(64));
    for (const char *p = f; *p; ++p) {
      if (p[0] == '{' && (p[1] == 'B' || p[1] == 'F') && p[2] == '}') {
        if (p[1] == 'B') line += back >= 0 ? "L" + std::to_string(back) : "$1000";
        else line += fwd < labels ? "L" + std::to_string(fwd) : "$2000";
        p += 2;
      } else {
        line += *p;
      }
    }
    // A trailing comment on every third instruction line.
    if (f[0] == '\t' && rnd(3) == 0) line += comments[rnd(NCOMMENTS)];
    // The text source: a quarter comment lines, a quarter fcc strings, the rest with long
    // trailing comments.
    if (text && (f[0] == '\t' || f[0] == 0)) line = wordy(line, rnd(4) < 2 ? rnd(2) : 2);
    emit(line);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
}

// S2 records of 32 data bytes: the first half of the bytes from 000000, the second half after a
// gap, ending at FFFFFF.
void srecgen(long bytes) {
  long half = bytes / 2;
  long starts[2] = {0, 0x1000000 - (bytes - half)};
  long counts[2] = {half, bytes - half};
  char rec[128];
  for (int r = 0; r < 2; ++r) {
    for (long done = 0; done < counts[r];) {
      int k = counts[r] - done < 32 ? int(counts[r] - done) : 32;
      long a = starts[r] + done;
      int sum = k + 4 + int((a >> 16) & 255) + int((a >> 8) & 255) + int(a & 255);
      int p = std::snprintf(rec, sizeof rec, "S2%02X%06lX", k + 4, a);
      for (int j = 0; j < k; ++j) {
        int b = int(rnd(256));
        sum += b;
        p += std::snprintf(rec + p, sizeof rec - size_t(p), "%02X", b);
      }
      std::snprintf(rec + p, sizeof rec - size_t(p), "%02X\r\n", 0xFF - (sum & 255));
      std::fputs(rec, stdout);
      done += k;
    }
  }
  std::fputs("S9030000FC\r\n", stdout);
}

}  // namespace

int main(int argc, char **argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if ((mode == "asm" || mode == "text") && argc == 5) {
    rng = std::strtoull(argv[4], nullptr, 10) * 2654435761u + 1;
    asmgen(std::atol(argv[2]), std::atol(argv[3]), mode == "text");
    return 0;
  }
  if (mode == "srec" && argc == 4) {
    rng = std::strtoull(argv[3], nullptr, 10) * 2654435761u + 1;
    srecgen(std::atol(argv[2]));
    return 0;
  }
  std::fprintf(stderr, "usage: gensrc asm|text LINES LABELS SEED | gensrc srec BYTES SEED\n");
  return 2;
}
