// The driver: passes, the chain of source files, line pieces, exit status and the report of a
// line that moved between the passes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "asmrun.h"

namespace {

using errs = std::vector<int>;
using lines = std::vector<uint64_t>;

TEST(driver, lineNumbersRunOnAcrossFiles) {
  std::string a;
  for (int i = 0; i < 100; ++i) a += " nop\n";
  asmrun r = runkorlin({{"a.asm", a}, {"b.asm", " nop\n nop\n zork\n"}, {"c.asm", "C1 fcb 1\n"}},
                       {"a", "b", "c"});
  EXPECT_EQ(r.errlines, lines{103});
  EXPECT_EQ(r.symbols["C1"], 102);
}

TEST(driver, laterFileLabelIsForwardReference) {
  asmrun r = runkorlin({{"a.asm", " lda LAST\n"}, {"b.asm", "LAST equ $12\n"}}, {"a", "b"});
  EXPECT_EQ(hexbytes(r.bytes()), "B6 00 12");
  EXPECT_TRUE(r.errnums.empty());
}

TEST(driver, sameFileTwiceRedefinesItsLabels) {
  asmrun r = runkorlin({{"a.asm", "L nop\n"}}, {"a", "a"});
  EXPECT_EQ(r.errnums, errs{E_REDEF});
  EXPECT_EQ(hexbytes(r.bytes()), "12 12");
}

// A run stopped in pass 2 keeps what it had made: b.asm opens in pass 1 and is removed at the
// first console line of pass 2, the error of line 1, so pass 2 stops when it comes to b.asm. The
// 40 bytes before it fill one record.
TEST(driver, runStoppedInPass2KeepsItsOutput) {
  std::string a = " zork\n fcb 1";
  for (int i = 2; i <= 40; ++i) a += "," + std::to_string(i);
  asmrun r = runkorlin({{"a.asm", a + "\n"}, {"b.asm", " nop\n"}}, {"a", "b"},
                       [](const std::string &con) {
                         if (con.find(":error ") != std::string::npos) std::remove("b.asm");
                       });
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find("source file 'b.asm' open error\n"), std::string::npos);
  ASSERT_EQ(r.records.size(), 1u);
  EXPECT_EQ(r.records[0].addr, 0);
  EXPECT_EQ(r.records[0].data.size(), 32u);
  EXPECT_EQ(r.records[0].data.back(), 32);
  EXPECT_EQ(r.lst.find("Line 1:error Unknown opcode\r\n"), 0u);
}

TEST(driver, exitStatusIsCappedAt255) {
  std::string src;
  for (int i = 0; i < 256; ++i) src += " zork\n";
  asmrun r = runsource(src);
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.console.find("Total errors=256\n"), std::string::npos);
  src += " zork\n zork\n";
  EXPECT_EQ(runsource(src).status, 255);
}

TEST(driver, longLinesComeInPieces) {
  // 253 characters and a line feed are one line; 254 give a piece and an empty line; the second
  // piece of a longer line is a line of its own.
  std::string c253 = "*" + std::string(252, 'x');
  asmrun r = runsource(c253 + "\n" + c253 + "x\n" + c253 + "x nop\n zork\n");
  EXPECT_EQ(r.errlines, lines{6});
  EXPECT_EQ(hexbytes(r.bytes()), "12");
}

TEST(driver, carriageReturnsDroppedAndCtrlZEnds) {
  asmrun r = runsource(" n\ro\rp\r\n fcb 1\r\n\x1a zork\n");
  EXPECT_EQ(hexbytes(r.bytes()), "12 01");
  EXPECT_TRUE(r.errnums.empty());
  r = runsource(" fcb 2\x1a");
  EXPECT_EQ(hexbytes(r.bytes()), "02");
}

TEST(driver, lastLineWithoutLineFeed) {
  // The end of the text ends every scan as a line feed would.
  const std::pair<const char *, const char *> cases[] = {
      {" lda #1", "86 01"}, {" fcc /AB", "41 42"}, {" fcb 1,2", "01 02"},
      {" pshs a,b", "34 06"}, {" lda ,x", "A6 84"}, {" ldb #'", "C6 20"},
  };
  for (const auto &c : cases) {
    asmrun r = runsource(c.first);
    EXPECT_EQ(hexbytes(r.bytes()), c.second) << c.first;
    EXPECT_TRUE(r.errnums.empty()) << c.first;
  }
  // As after a line feed, an operand missing at the end of the text costs two errors.
  asmrun r = runsource(" lda");
  EXPECT_EQ(hexbytes(r.bytes()), "96 00");
  EXPECT_EQ(r.errnums, (errs{E_SYNTAX, E_SYNTAX}));
}

TEST(driver, nulEndsTheLineText) {
  asmrun r = runsource(std::string(" fcb 1\0,2,3\n fcb 4\n", 20));
  EXPECT_EQ(hexbytes(r.bytes()), "01 04");
  EXPECT_TRUE(r.errnums.empty());
  EXPECT_EQ(r.lst.find('\0'), std::string::npos);
}

// Nothing a run leaves behind reaches the next run: labels, errors, the direct page.
TEST(driver, twoRunsInOneProcessAgree) {
  for (const char *src : {"L1 lda L2\nL2 fcb 1\n zork\n", " lda $1020\n setdp $10\n"}) {
    asmrun a = runsource(src), b = runsource(src);
    EXPECT_EQ(a.lst, b.lst) << src;
    EXPECT_EQ(a.s19, b.s19) << src;
    EXPECT_EQ(a.console, b.console) << src;
  }
}

// A line that leaves the location counter elsewhere in pass 2 than in pass 1 gets E_FWDREF, once.
TEST(driver, lineThatMovedIsReported) {
  // E is 1 in pass 1 (direct form) and F+1 in pass 2 (extended form).
  asmrun r = runsource(" org $100\nE equ F+1\n lda E\n lda E\nL nop\nF equ $300\n");
  EXPECT_EQ(r.errnums, errs{E_FWDREF});
  EXPECT_EQ(r.errlines, lines{3});
  // An org through a label defined further down moves every later line.
  r = runsource("B equ C\n org B\n nop\n nop\nC equ $400\n");
  EXPECT_EQ(r.errnums, errs{E_FWDREF});
  EXPECT_EQ(r.errlines, lines{2});
  // An org that reports E_FWDREF itself is not reported twice.
  r = runsource(" org C\n nop\nC equ $400\n");
  EXPECT_EQ(r.errnums, errs{E_FWDREF});
  EXPECT_EQ(r.errlines, lines{1});
  // Lines that stay where they were are not reported, forward references or not.
  r = runsource(" lda FWD\n bra FWD\n lbra FWD\n lda FWD,x\nFWD nop\n");
  EXPECT_TRUE(r.errnums.empty());
}

}  // namespace

namespace {

// The reading rules, modelled independently: pieces of at most 254 characters, CR dropped, a NUL
// ends a line's text and passes over the rest of its physical line, Ctrl-Z ends the file.
std::vector<std::string> modellines(const std::string &file) {
  std::vector<std::string> out;
  std::string cur;
  bool open = false;
  for (size_t i = 0; i < file.size(); ++i) {
    char c = file[i];
    if (c == '\r') continue;
    if (c == 0x1A) break;
    open = true;
    if (c == '\0') {
      while (i < file.size() && file[i] != '\n' && file[i] != 0x1A) ++i;
      if (i < file.size() && file[i] == 0x1A) {
        out.push_back(cur);
        return out;
      }
      out.push_back(cur);
      cur.clear();
      open = false;
      continue;
    }
    cur += c;
    if (c == '\n') {
      cur.pop_back();
      out.push_back(cur);
      cur.clear();
      open = false;
    } else if (cur.size() == 254) {
      out.push_back(cur);
      cur.clear();
      open = false;
    }
  }
  if (open) out.push_back(cur);
  return out;
}

}  // namespace

TEST(driver, readerAgreesWithTheRulesAcrossBlocks) {
  // Comment lines of every length up to 600, with CRs, tabs and now and then a NUL, over several
  // read blocks; every piece of a long line starts with "*" too, so each is listed as read.
  uint32_t r = 12345;
  auto rnd = [&r](uint32_t n) {
    r = r * 1103515245 + 12345;
    return (r >> 16) % n;
  };
  std::string file;
  while (file.size() < 300000) {
    size_t len = rnd(8) == 0 ? rnd(600) : rnd(60);
    std::string text;
    for (size_t i = 0; i < len; ++i) {
      size_t col = text.size();
      char c = col % 254 == 0 ? '*' : "abc \tXYZ;:'"[rnd(11)];
      text += c;
    }
    std::string raw;
    for (char c : text) {
      if (rnd(20) == 0) raw += '\r';
      raw += c;
    }
    if (rnd(40) == 0 && raw.size() > 3) raw.insert(raw.size() / 2, 1, '\0');
    file += raw + (rnd(2) ? "\r\n" : "\n");
  }
  file += "*last line without line feed";
  std::vector<std::string> want = modellines(file);
  asmrun run = runsource(file);
  std::string expect;
  char num[32];
  for (size_t i = 0; i < want.size(); ++i) {
    std::snprintf(num, sizeof num, "%05zu", i + 1);
    // A piece cut after a NUL may be empty or start with another character: then it is an
    // ordinary line, listed with the address; compare only the comment lines' text.
    if (!want[i].empty() && (want[i][0] == '*' || want[i][0] == ';'))
      expect += std::string(num) + std::string(19, ' ') + want[i] + "\r\n";
  }
  std::string got;
  size_t p = 0;
  while (p < run.lst.size()) {
    size_t e = run.lst.find("\r\n", p);
    std::string l = run.lst.substr(p, e + 2 - p);
    if (l.size() > 24 && l.compare(5, 19, std::string(19, ' ')) == 0) got += l;
    p = e + 2;
  }
  EXPECT_EQ(got, expect);
  std::snprintf(num, sizeof num, "\n%05zu ", want.size());
  EXPECT_NE(run.lst.find(num), std::string::npos);  // the last line has the model's number
  EXPECT_TRUE(run.errnums.empty());
}
