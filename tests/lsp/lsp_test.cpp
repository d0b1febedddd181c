// The server's routines whose rules are easiest to see directly: the message framing, the
// korlin.programs rule, URIs and editor positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "cpu.h"
#include "cpurun.h"
#include "cycles.h"
#include "frame.h"
#include "optable.h"
#include "programs.h"
#include "server.h"
#include "text.h"
#include "uris.h"

using namespace korlinlsp;

namespace {

// What framenext gives for a stream: "M:body" for a message, "BAD" for a passed-over header.
std::vector<std::string> frames(const std::string &in, size_t chunk) {
  framer f;
  std::vector<std::string> out;
  std::string body;
  for (size_t i = 0; i <= in.size(); i += chunk) {
    if (i < in.size()) framefeed(f, in.data() + i, std::min(chunk, in.size() - i));
    for (int r; (r = framenext(f, body)) != FRAME_NEED;) out.push_back(r == FRAME_MESSAGE ? "M:" + body : "BAD");
  }
  return out;
}

}  // namespace

TEST(Frame, MessagesAndBadHeaders) {
  struct row {
    std::string in;
    std::vector<std::string> want;
  };
  const std::string big(HEADERMAX + 10, 'h');
  // A header block of exactly n bytes, its empty line included, before the body "q".
  auto block = [](size_t n) {
    const std::string head = "Content-Length: 1\r\nX-Pad: ", end = "\r\n\r\n";
    return head + std::string(n - head.size() - end.size(), 'p') + end + "q";
  };
  const row rows[] = {
      {"Content-Length: 2\r\n\r\n{}", {"M:{}"}},
      {"content-length:2\r\nContent-Type: x\r\n\r\n{}Content-Length: 1\r\n\r\n1", {"M:{}", "M:1"}},
      {"Content-Length: 0\r\n\r\n", {"M:"}},
      {"\r\n\r\nContent-Length: 1\n\n5", {"M:5"}},  // blank lines between, LF alone
      {"Content-Type: x\r\n\r\nContent-Length: 1\r\n\r\nz", {"BAD", "M:z"}},
      {"Content-Length: 1x\r\n\r\nContent-Length: -1\r\n\r\n", {"BAD", "BAD"}},
      {"Content-Length: 99999999999999999999\r\n\r\n", {"BAD"}},
      {"Content-Length: 268435457\r\n\r\n", {"BAD"}},
      // A body cut short by a wrong length: the rest goes before the next header, which is found.
      {"Content-Length: 3\r\n\r\n{\"a\":1}Content-Length: 2\r\n\r\n{}", {"M:{\"a", "M:{}"}},
      {"Content-Length: 5\r\n\r\nabc", {}},  // waits for the rest
      // A block at the limit is read; one byte more is dropped (up to its line end), and the next
      // header is found after the body left behind.
      {block(HEADERMAX), {"M:q"}},
      {block(HEADERMAX + 1) + "Content-Length: 1\r\n\r\nz", {"BAD", "M:z"}},
  };
  for (const row &r : rows) {
    EXPECT_EQ(frames(r.in, r.in.size() + 1), r.want) << r.in.substr(0, 80);
    EXPECT_EQ(frames(r.in, 1), r.want) << "byte by byte: " << r.in.substr(0, 80);
  }
  // A header line beyond the limit is dropped, however it arrives, and the next message is read.
  for (size_t chunk : {size_t(1), size_t(100), big.size() * 2}) {
    std::vector<std::string> got = frames(big + "\r\n\r\nContent-Length: 1\r\n\r\nq", chunk);
    ASSERT_GE(got.size(), 2u) << chunk;
    EXPECT_EQ(got.front(), "BAD") << chunk;
    EXPECT_EQ(got.back(), "M:q") << chunk;
  }
  EXPECT_EQ(frameout("{}"), "Content-Length: 2\r\n\r\n{}");
}

TEST(Programs, LinesArgumentsAndNames) {
  std::vector<program> ps = parseprograms("/w/ex", "# comment\nhexdump board  # the dump\n\n  \t\n"
                                                   "messages.a09 ../lib/board\r\n/abs/x.s\n");
  ASSERT_EQ(ps.size(), 3u);
  EXPECT_EQ(ps[0].line, 1);
  EXPECT_EQ(ps[0].files, (std::vector<std::string>{"/w/ex/hexdump.asm", "/w/ex/board.asm"}));
  EXPECT_EQ(ps[1].line, 4);
  EXPECT_EQ(ps[1].files, (std::vector<std::string>{"/w/ex/messages.a09", "/w/lib/board.asm"}));
  EXPECT_EQ(ps[2].files, (std::vector<std::string>{"/abs/x.s"}));
  EXPECT_NE(ps[0].key, ps[1].key);
  EXPECT_EQ(sourcename("v1.2/prog"), "v1.2/prog.asm");
  EXPECT_EQ(sourcename("my.prog"), "my.prog");
  program lone = loneprogram("/w/ex/solo.asm");
  EXPECT_EQ(lone.files, std::vector<std::string>{"/w/ex/solo.asm"});
  EXPECT_EQ(lone.line, -1);
}

// The folders whose korlin.programs may name a source: up to the outermost workspace folder that
// holds it, its own alone outside every one.
TEST(Programs, FoldersUpToTheWorkspace) {
  struct row {
    const char *path;
    std::vector<std::string> roots, want;
  };
  const row rows[] = {
      {"/w/ex/lib/board.asm", {"/w/ex"}, {"/w/ex/lib", "/w/ex"}},
      {"/w/ex/lib/board.asm", {"/w/ex/", "/w/ex/lib"}, {"/w/ex/lib", "/w/ex"}},  // the outermost
      {"/w/ex/board.asm", {"/w/ex"}, {"/w/ex"}},
      {"/w/exe/board.asm", {"/w/ex"}, {"/w/exe"}},  // not inside: a name that only begins alike
      {"/w/ex/board.asm", {}, {"/w/ex"}},
      {"/a/b.asm", {"/"}, {"/a", "/"}},
  };
  for (const row &r : rows) EXPECT_EQ(programdirs(r.path, r.roots), r.want) << r.path;
  std::vector<program> ps = parseprograms("/w", "  hexdump\tlib/board # x\n");
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0].argat, (std::vector<uint32_t>{2, 10}));
  EXPECT_EQ(programname(ps[0]), "hexdump lib/board");
}

// Which bytes are UTF-8, and the bytes of an 8-bit file that holds an editor's text.
TEST(Text, EncodingsOfAFile) {
  const std::pair<std::string, bool> utf8[] = {
      {"plain", true},         {"\xC3\xA9t\xC3\xA9", true}, {"\xF0\x9F\x98\x80", true},
      {"\xE9t\xE9", false},    {"\xC0\x80", false},         {"\xED\xA0\x80", false},  // overlong, a surrogate
      {"\xF4\x90\x80\x80", false}, {"\xE2\x82", false},     {"\x80", false},  // above U+10FFFF, cut short
  };
  for (const auto &[text, valid] : utf8) EXPECT_EQ(isutf8(text), valid) << ::testing::PrintToString(text);
  struct row {
    std::string text, bytes;
    std::vector<uint32_t> bad;  // from, n, code of each
  };
  const row rows[] = {
      {"d\xC3\xA9j\xC3\xA0 \xC3\xBF", "d\xE9j\xE0 \xFF", {}},
      {"a\xE2\x82\xAC" "b", "a?b", {1, 1, 0x20AC}},
      {"\xF0\x9F\x98\x80z", "??z", {0, 2, 0x1F600}},  // two UTF-16 units, two bytes
      {"x\xFFy", "x?y", {1, 1, 0xFFFD}},                // no UTF-8 at all
  };
  for (const row &r : rows) {
    std::vector<nobyte> bad;
    EXPECT_EQ(eightbit(r.text, bad), r.bytes);
    std::vector<uint32_t> got;
    for (const nobyte &b : bad) got.insert(got.end(), {b.from, b.n, b.code});
    EXPECT_EQ(got, r.bad);
  }
  EXPECT_EQ(utf8of(0xE9) + utf8of(0x20AC) + utf8of(0x1F600) + utf8of('A'), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "A");
  EXPECT_EQ(editortext("\xE9t\xE9", true), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(editortext("\xE9", false), "\xE9");
}

TEST(Uri, PathsBothWays) {
  const std::pair<const char *, const char *> topath[] = {
      {"file:///a/b%20c/d%25.asm", "/a/b c/d%.asm"},
      {"file:///a/./x/../y.asm", "/a/y.asm"},
      {"file://host/a.asm", "/a.asm"},  // the host is dropped
      {"untitled:1", "untitled:1"},     // not a file: kept as it is
  };
  for (const auto &[uri, path] : topath) EXPECT_EQ(uritopath(uri), path) << uri;
  EXPECT_EQ(pathtouri("/a/b c/\xc3\xa9.asm"), "file:///a/b%20c/%C3%A9.asm");
  EXPECT_EQ(uritopath(pathtouri("/x/#1 [y]%.asm")), "/x/#1 [y]%.asm");
}

TEST(Text, PositionsInUtf16) {
  const std::string t = "ab\n\xc3\xa9x\xf0\x9f\x98\x80y\n";  // é is one unit, the emoji two
  std::vector<uint32_t> s = linestarts(t);
  ASSERT_EQ(s, (std::vector<uint32_t>{0, 3, 12}));
  struct row {
    uint32_t off, line, col;
  };
  for (row r : {row{0, 0, 0}, row{2, 0, 2}, row{3, 1, 0}, row{5, 1, 1}, row{6, 1, 2}, row{10, 1, 4},
                row{11, 1, 5}, row{12, 2, 0}}) {
    position p = positionof(t, s, r.off);
    EXPECT_EQ(p.line, r.line) << r.off;
    EXPECT_EQ(p.col, r.col) << r.off;
    EXPECT_EQ(offsetat(t, s, p), r.off) << r.off;
  }
  EXPECT_EQ(offsetat(t, s, {0, 99}), 2u);   // past the end of its line
  EXPECT_EQ(offsetat(t, s, {9, 0}), 12u);   // past the last line
  EXPECT_EQ(offsetat(t, s, {1, 3}), 6u);    // inside the emoji: before it
  // The bytes of an 8-bit file: each one character of one unit.
  const std::string b = "ab\r\n\xE9\xF0x\n";
  s = linestarts(b);
  for (row r : {row{2, 0, 2}, row{4, 1, 0}, row{5, 1, 1}, row{6, 1, 2}, row{7, 1, 3}, row{8, 2, 0}}) {
    position p = positionof(b, s, r.off, true);
    EXPECT_EQ(p.line, r.line) << r.off;
    EXPECT_EQ(p.col, r.col) << r.off;
    EXPECT_EQ(offsetat(b, s, p, true), r.off) << r.off;
  }
}

// Cycle counts typed from the MC6809 datasheet's tables (base cycles, indexed-mode additions, one
// a byte for push and pull), never taken from the simulator's table.
TEST(Cycles, FromTheInstructionsBytes) {
  struct row {
    std::vector<uint8_t> bytes;
    const char *want;
  };
  const row rows[] = {
      {{0x12}, "2 cycles"},                                   // nop
      {{0x86, 0x10}, "2 cycles"},                             // lda #$10
      {{0x8E, 0xC0, 0x0F}, "3 cycles"},                       // ldx #
      {{0x10, 0x8E, 0x12, 0x34}, "4 cycles"},                 // ldy #
      {{0x11, 0x83, 0x00, 0x01}, "5 cycles"},                 // cmpu #
      {{0x9D, 0x10}, "7 cycles"},                             // jsr <$10
      {{0xBD, 0xC0, 0xB1}, "8 cycles"},                       // jsr $C0B1
      {{0xA6, 0x84}, "4 cycles"},                             // lda ,x
      {{0xA6, 0x05}, "5 cycles"},                             // lda 5,x
      {{0xA6, 0x80}, "6 cycles"},                             // lda ,x+
      {{0xA6, 0x81}, "7 cycles"},                             // lda ,x++
      {{0xA6, 0x88, 0x10}, "5 cycles"},                       // lda 16,x
      {{0xA6, 0x89, 0x01, 0x00}, "8 cycles"},                 // lda 256,x
      {{0xA6, 0x86}, "5 cycles"},                             // lda a,x
      {{0xA6, 0x9F, 0x12, 0x34}, "9 cycles"},                 // lda [$1234]
      {{0x30, 0x8C, 0x10}, "5 cycles"},                       // leax 16,pcr
      {{0x34, 0x16}, "9 cycles"},                             // pshs a,b,x
      {{0x35, 0x80}, "7 cycles"},                             // puls pc
      {{0x3D}, "11 cycles"},                                  // mul
      {{0x16, 0x00, 0x10}, "5 cycles"},                       // lbra
      {{0x10, 0x27, 0x00, 0x10}, "5 cycles, 6 when taken"},   // lbeq
      {{0x10, 0x21, 0x00, 0x10}, "5 cycles"},                 // lbrn
      {{0x27, 0xFE}, "3 cycles"},                             // beq
      {{0x3B}, "6 cycles, 15 with the entire state"},         // rti
      {{0x10, 0x3F}, "20 cycles"},                            // swi2
      {{0x01}, ""},                                           // no instruction
      {{}, ""},
      {{0x10}, ""},                                           // a prefix alone
      {{0xA6, 0x87}, ""},                                     // an undefined indexed postbyte
      {{0xA6, 0xBF, 0x12, 0x34}, ""},                         // [n16] with register bits set
  };
  for (const row &r : rows) EXPECT_EQ(cycles(r.bytes), r.want) << ::testing::PrintToString(r.bytes);
}

namespace {

// Runs the instruction code at $1000 on the core, with CC set to cc and the byte at S (where rti
// and the pulls read) to stacked: the cycles it spent, or -1 when the core finds it undefined.
int corecycles(const std::vector<uint8_t> &code, uint8_t cc, uint8_t stacked) {
  cpusetup(code);
  korsim::cpu.s = 0x8000;
  korsim::cpu.u = 0x7000;
  korsim::cpu.x = korsim::cpu.y = 0x2000;
  korsim::cpu.cc = cc;
  korsim::mem[0x8000] = stacked;
  return korsim::cpurun(1) == korsim::EV_ILLEGAL ? -1 : int(korsim::cpu.cycles);
}

std::string counted(int n) { return std::to_string(n) + (n == 1 ? " cycle" : " cycles"); }

}  // namespace

// The hover against the core: every opcode of the three pages run on the core, with every
// postbyte where it has one (indexed, push and pull, tfr and exg), the others under every N Z V C
// and with rti's stacked CC without E and with it. Where the core's count depends on the run
// (by the flags: a branch taken or not; by E), the hover gives both counts, the smaller first.
TEST(Cycles, AsTheCoreCountsThem) {
  using namespace korsim;
  for (int page = 0; page < 3; ++page)
    for (int op = 0; op < 256; ++op) {
      if (page == 0 && (op == 0x10 || op == 0x11)) continue;
      std::vector<uint8_t> code;
      if (page) code.push_back(uint8_t(0x0F + page));
      code.push_back(uint8_t(op));
      const size_t at = code.size();
      code.insert(code.end(), {0, 0, 0});
      SCOPED_TRACE("page " + std::to_string(page) + " opcode " + std::to_string(op));
      const oprow &row = optable.row[page][op];
      if (row.m == M_IDX || row.o == OP_PSH || row.o == OP_PUL || row.o == OP_TFR || row.o == OP_EXG) {
        for (int pb = 0; pb < 256; ++pb) {
          code[at] = uint8_t(pb);
          const int n = corecycles(code, 0, 0);
          // The hover does not judge the register codes of a transfer.
          if (n < 0 && (row.o == OP_TFR || row.o == OP_EXG)) continue;
          EXPECT_EQ(cycles(code), n < 0 ? "" : counted(n)) << "postbyte " << pb;
        }
        continue;
      }
      int n[2][16];  // by E of the stacked CC, by N Z V C
      std::set<int> seen;
      for (int e = 0; e < 2; ++e)
        for (int f = 0; f < 16; ++f) seen.insert(n[e][f] = corecycles(code, uint8_t(f), e ? CC_E : 0));
      const int lo = *seen.begin(), hi = *seen.rbegin();
      if (lo < 0) {
        EXPECT_EQ(seen.size(), 1u);
        EXPECT_EQ(cycles(code), "");
      } else if (seen.size() == 1) {
        EXPECT_EQ(cycles(code), counted(lo));
      } else {
        ASSERT_EQ(seen.size(), 2u);
        const bool byflags = std::equal(n[0], n[0] + 16, n[1]);
        const bool bye = std::set<int>(n[0], n[0] + 16).size() == 1 && std::set<int>(n[1], n[1] + 16).size() == 1;
        ASSERT_TRUE(byflags || bye);
        EXPECT_EQ(cycles(code), counted(lo) + ", " + std::to_string(hi) +
                                    (byflags ? " when taken" : " with the entire state"));
      }
    }
}
