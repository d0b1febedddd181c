// The readers of korlin's text formats held against what korlin writes: every line of a listing
// and of a console, from a run in-process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asmrun.h"
#include "formats.h"

namespace {

// The lines of text, without their CR LF or LF.
std::vector<std::string> linesof(const std::string &text) {
  std::vector<std::string> v;
  for (size_t i = 0; i < text.size();) {
    size_t e = text.find('\n', i);
    if (e == std::string::npos) e = text.size();
    std::string l = text.substr(i, e - i);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    v.push_back(l);
    i = e + 1;
  }
  return v;
}

}  // namespace

TEST(Formats, ListingLinesReadBack) {
  asmrun r = runsource(
      "* a comment\n"
      "        org     $1000\n"
      "START   lda     #$10\n"
      "COUNT   equ     $1234\n"
      "        fcb     1,2,3,4,5,6,7,8\n"
      "        rmb     2\n"
      "        ldq     #1\n");
  const std::vector<std::string> lines = linesof(r.lst);
  struct want {
    uint8_t kind;
    uint64_t ln;
    uint16_t addr;
    const char *bytes;
    const char *text;
  };
  const want wants[] = {
      {korlin::LS_COMMENT, 1, 0, "", "* a comment"},
      {korlin::LS_CODE, 2, 0x1000, "", "         org     $1000"},
      {korlin::LS_CODE, 3, 0x1000, "8610", "START    lda     #$10"},
      {korlin::LS_VALUE, 4, 0x1234, "", "COUNT    equ     $1234"},
      {korlin::LS_CODE, 5, 0x1002, "010203040506", "         fcb     1,2,3,4,5,6,7,8"},
      {korlin::LS_MORE, 0, 0x1008, "0708", ""},
      {korlin::LS_CODE, 6, 0x100A, "", "         rmb     2"},
      {korlin::LS_OTHER, 0, 0, "", ""},  // the error line of the unknown opcode
      {korlin::LS_CODE, 7, 0x100C, "", "         ldq                   #1"},
  };
  ASSERT_GE(lines.size(), std::size(wants) + 2) << r.lst;
  for (size_t i = 0; i < std::size(wants); ++i) {
    const std::string &l = lines[i];
    const korlin::listentry e = korlin::listentryof(l.data(), l.size());
    const want &w = wants[i];
    EXPECT_EQ(e.kind, w.kind) << l;
    if (w.kind != korlin::LS_OTHER) {
      EXPECT_EQ(e.ln, w.ln) << l;
      EXPECT_EQ(e.addr, w.addr) << l;
      EXPECT_EQ(l.substr(e.bytes, e.nbytes), w.bytes) << l;
    }
    if (w.kind != korlin::LS_MORE && w.kind != korlin::LS_OTHER) {
      std::string text = l.substr(e.text);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      EXPECT_EQ(text, w.text) << l;
    }
  }
  // The symbol table and the totals are no entries; a numbered line without its head is a short one.
  for (size_t i = std::size(wants); i < lines.size(); ++i)
    EXPECT_EQ(korlin::listentryof(lines[i].data(), lines[i].size()).kind, korlin::LS_OTHER) << lines[i];
  const std::string shortline = "00012";
  EXPECT_EQ(korlin::listentryof(shortline.data(), shortline.size()).kind, korlin::LS_COMMENT);
  for (const std::string bad : {"0001 1000 86", "00012X1000", "     1000 86", "Line 3:error Syntax"})
    EXPECT_EQ(korlin::listentryof(bad.data(), bad.size()).kind, korlin::LS_OTHER) << bad;
}

// Six labels, so the symbol table takes two lines: every label read back with its value, in the
// table's order; a line with anything else is refused.
TEST(Formats, SymbolTableReadBack) {
  asmrun r = runsource(
      "        org     $C000\n"
      "A       nop\n"
      "LONGNAME nop\n"
      "b.2     equ     $FFFF\n"
      "C$      nop\n"
      "D_      equ     0\n"
      "E       nop\n");
  std::vector<korlin::symbolentry> got;
  std::vector<std::string> names;
  bool table = false;
  for (const std::string &l : linesof(r.lst)) {
    if (l == korlin::SYMBOLHEAD) {
      table = true;
    } else if (table && l.rfind(korlin::SYMBOLTOTAL, 0) == 0) {
      break;
    } else if (table) {
      const size_t before = got.size();
      EXPECT_TRUE(korlin::symbolentries(l.data(), l.size(), got)) << l;
      for (size_t i = before; i < got.size(); ++i) names.push_back(l.substr(got[i].name, got[i].len));
    }
  }
  ASSERT_EQ(names, (std::vector<std::string>{"A", "LONGNAME", "B.2", "C$", "D_", "E"})) << r.lst;
  const uint16_t values[] = {0xC000, 0xC001, 0xFFFF, 0xC002, 0, 0xC003};
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].value, values[i]) << names[i];
  for (const std::string bad : {"C000", "C00G NAME", "C000  ", "C000 A   junk", "C000-NAME"}) {
    std::vector<korlin::symbolentry> none;
    EXPECT_FALSE(korlin::symbolentries(bad.data(), bad.size(), none)) << bad;
  }
}

TEST(Formats, ConsoleLinesReadBack) {
  asmrun r = runsource(" lda NOPE\n ldq #1\n fcb 1, 2\n");
  std::vector<uint64_t> lns;
  std::vector<int> codes;
  for (const std::string &l : linesof(r.console)) {
    uint64_t ln;
    size_t text;
    if (!korlin::readerror(l.data(), l.size(), ln, text)) continue;
    lns.push_back(ln);
    codes.push_back(korlin::errorcode(l.data() + text, l.size() - text));
  }
  EXPECT_EQ(lns, r.errlines);
  EXPECT_EQ(codes, r.errnums);
  EXPECT_EQ(korlin::errorcode("Syntax ", 7), -1);
  EXPECT_EQ(korlin::errorfield(-1), korlin::F_NONE);
  for (const char *no : {"Line :error Syntax", "Line 12 error Syntax", "Line 12:eror Syntax", "Total errors=3"}) {
    uint64_t ln;
    size_t text;
    EXPECT_FALSE(korlin::readerror(no, std::strlen(no), ln, text)) << no;
  }

  // The lines of a file that stopped the run, as korlin prints them, and lines that only look so.
  asmrun missing = runkorlin({}, {"nothere"});
  const std::vector<std::string> cl = linesof(missing.console);
  bool found = false;
  for (const std::string &l : cl) found = found || korlin::readfailure(l.data(), l.size());
  EXPECT_TRUE(found) << missing.console;
  for (const char *yes : {"listing file 'a.lst' write error", "object file 'it's' open error", "source file 'x' read error"})
    EXPECT_TRUE(korlin::readfailure(yes, std::strlen(yes))) << yes;
  for (const char *no : {"source file ' open error", "Line 1:error a 'b' open error", "source file 'x' opened error",
                         "source file 'x' open error "})
    EXPECT_FALSE(korlin::readfailure(no, std::strlen(no))) << no;
}
