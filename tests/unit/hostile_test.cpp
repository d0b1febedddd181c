// Hostile input for korlin: every byte value in every field, huge lines and sources, many
// labels, long strings, operands that end at the very end of the text. Each run must keep every
// property the checker knows (see asmcheck.h); where the outcome is fixed, it is checked too.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "asmcheck.h"
#include "asmrun.h"

namespace {

using files = std::vector<std::pair<std::string, std::string>>;

// Runs korlin on the files (named on the command line in order) and checks every property.
asmrun checked(const files &f) {
  asmrun r = runkorlin(f);
  asmcheck::korlinrun k;
  for (const auto &file : f) k.sources.push_back(file.second);
  k.status = r.status;
  k.console = r.console;
  k.lst = r.lst;
  k.s19 = r.s19;
  std::string broken = asmcheck::check(k);
  EXPECT_EQ(broken, "") << "source begins: " << f[0].second.substr(0, 80);
  return r;
}

asmrun checked(const std::string &src) { return checked(files{{"prog.asm", src}}); }

std::string byte(int b) { return std::string(1, char(b)); }

// One source per byte value, the byte standing in each field of a line and inside operands of
// each kind; lines with a label before and after, so a line that moves shows in their values.
TEST(hostile, everyByteInEveryField) {
  const std::vector<std::string> forms = {
      "L@B nop",          // label
      " n@p",             // operation
      " @",               // operation alone
      " lda #@",          // immediate
      " lda @,x",         // indexed offset
      " lda [@]",         // indirect
      " lda ,@",          // after the comma
      " ldx 1@2",         // inside a number
      " fcb 1,@,2",       // data list
      " fdb @",           // word
      " fcc @abc@",       // delimiter
      " fcc /a@b/",       // string
      " pshs a,@",        // register list
      " tfr a@b",         // register pair
      " bra @",           // branch target
      " andcc #@",        // condition-code immediate
      "V equ @",          // equ
      " setdp @",         // direct page
      " rmb @",           // reservation
      " org $1000+@",     // origin
      " nop @ comment",   // comment
      "*@ comment line",  // comment line
      "@",                // a line of the byte alone
  };
  for (int b = 0; b < 256; ++b) {
    std::string src = "BEFORE nop\n";
    for (const std::string &form : forms) {
      std::string line = form;
      for (size_t p = 0; (p = line.find('@', p)) != std::string::npos; ++p) line[p] = char(b);
      src += line + "\nA" + std::to_string(src.size()) + " nop\n";
    }
    src += "AFTER nop\n";
    SCOPED_TRACE(b);
    checked(src);
  }
}

// A character constant is the byte's code, whatever the byte; the bytes that end a line or the
// file make it a blank.
TEST(hostile, characterConstantOfEveryByte) {
  for (int b = 0; b < 256; ++b) {
    asmrun r = checked(" fcb '" + byte(b) + "\nE nop\n");
    std::vector<uint8_t> want;
    if (b == 0 || b == '\n' || b == '\r' || b == 0x1A) want.push_back(0x20);
    else want.push_back(uint8_t(b));
    if (b != 0x1A) want.push_back(0x12);  // a Ctrl-Z ends the file: no nop
    EXPECT_EQ(hexbytes(r.bytes()), hexbytes(want)) << "byte " << b;
    EXPECT_EQ(r.status, 0) << "byte " << b;
  }
}

// A NUL byte in any field ends the line there; what follows it on the physical line is gone.
TEST(hostile, nulEndsTheLineInEveryField) {
  struct row {
    std::string line;  // NUL at '@'
    const char *bytes;
    std::vector<int> errnums;
  };
  const std::vector<row> rows = {
      {"L@ nop", "", {}},            // the label alone
      {" ld@a #1", "", {E_OPCODE}},         // "ld": unknown
      {" lda @#1", "96 00", {E_SYNTAX, E_SYNTAX}},  // no operand: the line end is no term, nor the terminator a blank
      {" lda #@1", "86 00", {E_SYNTAX, E_SYNTAX}},
      {" fcb 1@,2", "01", {}},
      {" fcc /ab@c/", "61 62", {}},
      {" nop @ comment", "12", {}},
  };
  for (const row &w : rows) {
    std::string line = w.line;
    line.replace(line.find('@'), 1, std::string(1, '\0'));
    asmrun r = checked(line + "\n nop\n");
    std::string want = std::string(w.bytes) + (*w.bytes ? " 12" : "12");
    EXPECT_EQ(hexbytes(r.bytes()), want) << w.line;
    EXPECT_EQ(r.errnums, w.errnums) << w.line;
  }
}

// Physical lines of 100,000 characters come in pieces of 254; each piece is a line of its own.
TEST(hostile, linesOfAHundredThousandCharacters) {
  const std::string big(100000, 'x');
  std::string digits;
  while (digits.size() < 100000) digits += "1,";
  const std::vector<std::string> lines = {
      "*" + big,                   // comment line
      big + " nop",                // label
      " " + big,                   // operation
      " fcb " + digits,            // data list
      " fcc /" + big + "/",        // string
      " nop " + big,               // comment
      " lda " + std::string(99990, '+') + "1",  // expression of signs
  };
  for (const std::string &l : lines) {
    asmrun r = checked(l + "\nEND nop\n");
    std::vector<listentry> e = listing(r.lst);
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.back().line, (l.size() + 253) / 254 + 1) << l.substr(0, 10);
  }
}

// A source of a million lines: line numbers beyond five digits, every line listed.
TEST(hostile, aMillionLines) {
  std::string src;
  src.reserve(8000000);
  for (int i = 0; i < 1000000; ++i) src += i % 1000 == 0 ? "* block\n" : i % 7 == 0 ? "L" + std::to_string(i) + " nop\n" : " nop\n";
  src += " zork\n";
  asmrun r = checked(src);
  EXPECT_EQ(r.errlines, std::vector<uint64_t>{1000001});
  EXPECT_NE(r.lst.find("\r\n1000000 "), std::string::npos);
  EXPECT_NE(r.lst.find("\r\n1000001 "), std::string::npos);
}

// 100,000 distinct labels, the first used by the last line and the last by the first.
TEST(hostile, aHundredThousandLabels) {
  std::string src = " fdb L99999,L0\n";
  for (int i = 0; i < 100000; ++i) src += "L" + std::to_string(i) + " fcb " + std::to_string(i & 255) + "\n";
  src += " fdb L0,L99999\n";
  asmrun r = checked(src);
  EXPECT_TRUE(r.errnums.empty());
  EXPECT_EQ(r.symbols.size(), 100000u);
  EXPECT_EQ(r.symbols["L0"], 4);
  EXPECT_EQ(r.symbols["L99999"], uint16_t(100003));  // the location counter wraps at FFFF
  EXPECT_NE(r.lst.find("Total symbol=100000\r\n"), std::string::npos);
  std::vector<uint8_t> b = r.bytes();
  ASSERT_EQ(b.size(), 100008u);
  EXPECT_EQ(hexbytes({b.begin(), b.begin() + 4}), "86 A3 00 04");
  EXPECT_EQ(hexbytes({b.end() - 4, b.end()}), "00 04 86 A3");
}

// fcc strings: one of 246 characters that fits its line is stored whole; one of 250 does not
// fit in a line of 254 characters, so the string ends with the first piece.
TEST(hostile, longFccStrings) {
  std::string s;
  for (int i = 0; i < 250; ++i) s += char('!' + i % 90);  // no "~" among them
  asmrun r = checked(" fcc ~" + s.substr(0, 246) + "~\nE nop\n");
  std::vector<uint8_t> want(s.begin(), s.begin() + 246);
  want.push_back(0x12);
  EXPECT_EQ(hexbytes(r.bytes()), hexbytes(want));
  EXPECT_TRUE(r.errnums.empty());
  EXPECT_EQ(r.symbols["E"], 246);

  r = checked(" fcc ~" + s + "~\nE nop\n");
  std::vector<uint8_t> b = r.bytes();
  ASSERT_GE(b.size(), 248u);
  EXPECT_EQ(hexbytes({b.begin(), b.begin() + 248}), hexbytes({s.begin(), s.begin() + 248}));
}

// An operand that ends at the very end of the text, without a line feed, assembles exactly as
// the same operand with one: same bytes, errors, listing and object file.
TEST(hostile, operandsEndingAtTheEndOfTheText) {
  const std::vector<std::string> ops = {
      " lda #1", " lda #", " lda", " lda ,", " lda ,x", " lda ,x+", " lda ,--s", " lda [,x", " lda [,x]",
      " lda [$1234", " lda 5,pcr", " lda <$12", " lda >$12", " lda a,", " lda d,y", " ldx L+", " ldx 'A",
      " ldx '", " fcb 1,", " fcb 1,2", " fdb $1234,", " fcc /abc", " fcc /abc/", " fcc /", " fcc",
      " pshs a,", " pshs a,b,x", " tfr a,", " tfr x", " exg a,b", " bra *", " lbra L", " andcc #",
      " orcc #$50", " setdp 1", " rmb 2", " org $100", "V equ 5", "V set", " lda %101", " lda $",
      " lda 1/0", " leax [,y]", " jmp [L,pcr]",
  };
  for (const std::string &op : ops) {
    asmrun a = checked("L nop\n" + op + "\n");
    asmrun b = checked("L nop\n" + op);
    EXPECT_EQ(b.lst, a.lst) << op;
    EXPECT_EQ(b.s19, a.s19) << op;
    EXPECT_EQ(b.console, a.console) << op;
    // The same operand at the end of the first piece of a long physical line: a long label fills
    // the piece up to 254 characters.
    asmrun c = checked("L nop\nM" + op + "\n");
    asmrun d = checked("L nop\nM" + std::string(253 - op.size(), 'x') + op + "; rest\n");
    EXPECT_EQ(hexbytes(d.bytes()), hexbytes(c.bytes())) << op;
    EXPECT_EQ(d.errnums, c.errnums) << op;
  }
}

// A file of only Ctrl-Z bytes, a source of only CR bytes, and files without any line: nothing
// is assembled and the run is clean.
TEST(hostile, filesWithoutLines) {
  for (const std::string &s : {std::string("\x1a"), std::string(1000, '\x1a'), std::string(1000, '\r'),
                               std::string(""), std::string("\r\x1a\n nop\n")}) {
    asmrun r = checked(files{{"a.asm", s}, {"b.asm", s}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.s19, "S9030000FC\r\n");
    EXPECT_EQ(r.lst, "Total errors=0\r\n");
  }
}

// Time grows linearly with the source: ten times the lines take about ten times as long
// (measured in the same run; the bound is generous so a busy machine does not fail it).
TEST(hostile, timeIsLinearInTheSource) {
  auto program = [](int n) {
    std::string s = " org $100\n";
    for (int i = 0; i < n; ++i) {
      std::string k = std::to_string(i);
      switch (i % 6) {
        case 0: s += "L" + k + " lda L" + std::to_string(i + 6) + ",pcr\n"; break;
        case 1: s += " ldx #L" + std::to_string(i - 1) + "\n"; break;
        case 2: s += " fcc /text " + k + "/\n"; break;
        case 3: s += " pshs a,b,x ; comment " + k + "\n"; break;
        case 4: s += "* comment line " + k + "\n"; break;
        default: s += " bne L" + std::to_string(i - 5) + "\n"; break;
      }
    }
    return s + "L" + std::to_string(n) + " rts\n";
  };
  auto seconds = [](const std::string &src) {
    double best = 1e9;
    for (int k = 0; k < 3; ++k) {
      auto t0 = std::chrono::steady_clock::now();
      asmrun r = runsource(src);
      std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
      EXPECT_EQ(r.status, 0);
      best = std::min(best, d.count());
    }
    return best;
  };
  std::string small = program(30000), large = program(300000);
  double ts = seconds(small), tl = seconds(large);
  EXPECT_LT(tl / ts, 20.0) << ts << " s for 30,000 lines, " << tl << " s for 300,000";
}

}  // namespace
