// The label table: first definitions, redefinitions by line, set lines and large tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asmrun.h"

namespace {

using errs = std::vector<int>;
using lines = std::vector<uint64_t>;

TEST(labels, sameNameInAnyCaseIsOneLabel) {
  asmrun r = runsource("Loop nop\nLOOP nop\n");
  EXPECT_EQ(r.errnums, errs{E_REDEF});
  EXPECT_EQ(r.errlines, lines{1});
  EXPECT_EQ(r.symbols.size(), 1u);
  EXPECT_EQ(r.symbols["LOOP"], 0);
}

TEST(labels, eightSignificantCharacters) {
  asmrun r = runsource("COUNTER1 nop\nCOUNTER12 nop\n lda COUNTER123\n");
  EXPECT_EQ(r.errnums, errs{E_REDEF});
  EXPECT_EQ(hexbytes(r.bytes()), "12 12 96 00");
}

TEST(labels, thriceDefinedReportsAllButTheLast) {
  asmrun r = runsource("L nop\nL nop\nL nop\n");
  EXPECT_EQ(r.errnums, (errs{E_REDEF, E_REDEF}));
  EXPECT_EQ(r.errlines, (lines{1, 2}));
  EXPECT_EQ(r.symbols["L"], 0);
}

TEST(labels, setThenOrdinary) {
  asmrun r = runsource("X set 1\nX nop\n");
  EXPECT_EQ(r.errnums, errs{E_REDEF});
  EXPECT_EQ(r.errlines, lines{2});
  EXPECT_EQ(r.symbols["X"], 1);
}

TEST(labels, ordinaryThenSet) {
  asmrun r = runsource("X nop\nX set 5\n");
  EXPECT_EQ(r.errnums, errs{E_REDEF});
  EXPECT_EQ(r.errlines, lines{1});
  EXPECT_EQ(r.symbols["X"], 5);
}

TEST(labels, definedByEveryKindOfLine) {
  asmrun r = runsource(" org $200\nA zork\nB\nC rmb 4\nD nop\nE end\n");
  EXPECT_EQ(r.symbols["A"], 0x200);
  EXPECT_EQ(r.symbols["B"], 0x200);
  EXPECT_EQ(r.symbols["C"], 0x200);
  EXPECT_EQ(r.symbols["D"], 0x204);
  EXPECT_EQ(r.symbols["E"], 0x205);
  EXPECT_EQ(r.errnums, errs{E_OPCODE});
}

TEST(labels, noLimitOnTheirNumber) {
  // Far more labels than the historical 2000 slots, each used before and after its definition.
  std::string src = " fdb L0,L4999\n";
  for (int i = 0; i < 5000; ++i) src += "L" + std::to_string(i) + " fcb " + std::to_string(i & 255) + "\n";
  src += " fdb L0,L2500,L4999\n";
  asmrun r = runsource(src);
  EXPECT_TRUE(r.errnums.empty());
  ASSERT_EQ(r.symbols.size(), 5000u);
  EXPECT_EQ(r.symbols["L0"], 4);
  EXPECT_EQ(r.symbols["L4999"], 4 + 4999);
  std::vector<uint8_t> b = r.bytes();
  ASSERT_EQ(b.size(), 4u + 5000 + 6);
  EXPECT_EQ(hexbytes({b.begin(), b.begin() + 4}), "00 04 13 8B");
  EXPECT_EQ(hexbytes({b.end() - 6, b.end()}), "00 04 09 C8 13 8B");
  EXPECT_NE(r.lst.find("Total symbol=5000\r\n"), std::string::npos);
  // Definition order: L0 first, L4999 last.
  size_t st = r.lst.find("SYMBOL TABLE");
  ASSERT_NE(st, std::string::npos);
  EXPECT_LT(r.lst.find(" L0 ", st), r.lst.find(" L4999 ", st));
}

}  // namespace
