// Pseudo-operations: data, constants, reservations, origins and the direct page, assembled as
// small whole programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asmrun.h"

namespace {

struct pseudocase {
  const char *source;
  const char *bytes;         // all object bytes of the program
  std::vector<int> errnums;  // error numbers, in order
};

std::ostream &operator<<(std::ostream &o, const pseudocase &c) { return o << c.source; }

class pseudos : public ::testing::TestWithParam<pseudocase> {};

TEST_P(pseudos, assemble) {
  const pseudocase &c = GetParam();
  asmrun r = runsource(c.source);
  EXPECT_EQ(hexbytes(r.bytes()), c.bytes);
  EXPECT_EQ(r.errnums, c.errnums);
}

// clang-format off
const pseudocase pseudocases[] = {
    {" fcc /ABC/\n", "41 42 43", {}},
    {" fcc /abc/\n", "61 62 63", {}},
    {" fcc \"a b\"\n", "61 20 62", {}},
    {" fcc xABx\n", "41 42", {}},
    {" fcc /AB\n", "41 42", {}},
    {" fcc //\n", "", {}},
    {" fcc /A/B\n", "41", {E_SYNTAX}},
    {" fcc /A/ comment\n", "41", {}},
    {" fcc\n", "", {E_SYNTAX}},
    {" fcc /AB", "41 42", {}},
    {" fcb 1,2,3\n", "01 02 03", {}},
    {" fcb 1, 2\n", "01 00", {E_SYNTAX, E_SYNTAX}},
    {" fcb 1 ,2\n", "01", {}},
    {" fcb 300\n", "2C", {}},
    {" fcb -1\n", "FF", {}},
    {" fdb 300\n", "01 2C", {}},
    {" fdb -1\n", "FF FF", {}},
    {" fdb 1,$abcd\n", "00 01 AB CD", {}},
    {" fcb 'A,'B\n", "41 42", {}},
    {" fcb 'A'\n", "41", {E_SYNTAX}},
    {" fcb 1,\n", "01 00", {E_SYNTAX, E_SYNTAX}},
    {" .db 1,2\n", "01 02", {}},
    {" .dw 1\n", "00 01", {}},
    {"x equ 5\n fcb x\n", "05", {}},
    {" equ 5\n", "", {E_NOLABEL}},
    {" set 5\n", "", {E_NOLABEL}},
    {"x equ 5;\n", "", {E_SYNTAX}},
    {" org 0;x\n", "", {E_SYNTAX}},
    {" org 0 ;x\n", "", {}},
    {" org FWD\nFWD nop\n", "12", {E_FWDREF}},
    {"START org $1234\n lda START\n", "B6 12 34", {}},
    {" rmb FWD\nFWD nop\n", "12", {E_FWDREF}},
    {" setdp FWD\nFWD equ 1\n", "", {E_FWDREF}},
    {" setdp 256\n", "", {E_RANGE}},
    {" setdp 255\n lda $FF12\n", "96 12", {}},
    {" lda $1020\n setdp $10\n", "B6 10 20", {}},
    {" setdp UNDEF\n", "", {E_UNDEF, E_FWDREF}},
    {" rmb 2 x\n", "", {}},
    {" rmb 2x\n", "", {E_SYNTAX}},
    {" rmb 255\n rmb 1000\n nop\n", "12", {}},
    {" ttl any text, (even) this\n nam ??\n pag x\n spc !\n opt ;\n", "", {}},
    {" .area a b\n .module m\n .globl g\n .end\n end x\n", "", {}},
    {" end\n nop\n", "12", {}},
    {"A equ B\nB equ $1234\n lda A\n", "B6 12 34", {E_FWDREF}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(table, pseudos, ::testing::ValuesIn(pseudocases));

TEST(fcb, sixtyFourItemsAtMost) {
  std::string items;
  for (int i = 1; i <= 65; ++i) items += (i > 1 ? "," : "") + std::to_string(i);
  asmrun r = runsource(" fcb " + items + "\n");
  EXPECT_EQ(r.bytes().size(), 64u);
  EXPECT_EQ(r.bytes().back(), 64);
  EXPECT_EQ(r.errnums, std::vector<int>{E_SYNTAX});

  std::string first64 = items.substr(0, items.rfind(','));
  r = runsource(" fcb " + first64 + "\n");
  EXPECT_EQ(r.bytes().size(), 64u);
  EXPECT_TRUE(r.errnums.empty());

  r = runsource(" fdb " + items + "\n");
  EXPECT_EQ(r.bytes().size(), 64u);
  EXPECT_EQ(r.bytes()[63], 32);
  EXPECT_EQ(r.errnums, std::vector<int>{E_SYNTAX});
}

TEST(fcc, longStringsAreStoredWhole) {
  std::string s(200, 'x');
  asmrun r = runsource(" fcc /" + s + "/\nafter nop\n");
  EXPECT_EQ(r.bytes().size(), 201u);
  EXPECT_EQ(r.symbols["AFTER"], 200);
  EXPECT_TRUE(r.errnums.empty());
}

TEST(org, labelNamesTheNewOrigin) {
  asmrun r = runsource("START org $1000\n nop\nNEXT nop\n");
  EXPECT_EQ(r.symbols["START"], 0x1000);
  EXPECT_EQ(r.symbols["NEXT"], 0x1001);
  ASSERT_EQ(r.records.size(), 1u);
  EXPECT_EQ(r.records[0].addr, 0x1000);
}

TEST(org, forwardOriginIsZeroInPass1) {
  // Pass 1 puts the nop at 0; pass 2 at 0005 and reports E_FWDREF. The label keeps the pass-1 value.
  asmrun r = runsource(" org FWD\nHERE nop\nFWD equ 5\n");
  EXPECT_EQ(r.errnums, std::vector<int>{E_FWDREF});
  EXPECT_EQ(r.symbols["HERE"], 0);
  ASSERT_EQ(r.records.size(), 1u);
  EXPECT_EQ(r.records[0].addr, 5);
}

TEST(rmb, reservesWithoutBytes) {
  asmrun r = runsource(" org $100\nBUF rmb 10\nNEXT fcb 1\n rmb -1\nLAST fcb 2\n rmb 0\n fcb 3\n");
  EXPECT_EQ(r.symbols["BUF"], 0x100);
  EXPECT_EQ(r.symbols["NEXT"], 0x10A);
  EXPECT_EQ(r.symbols["LAST"], 0x10A);
  ASSERT_EQ(r.records.size(), 2u);
  EXPECT_EQ(r.records[0].addr, 0x10A);
  EXPECT_EQ(r.records[1].addr, 0x10A);
  EXPECT_EQ(hexbytes(r.records[1].data), "02 03");
}

TEST(set, redefinesWithoutError) {
  asmrun r = runsource("X set 1\n fcb X\nX set X+1\n fcb X\n");
  EXPECT_EQ(hexbytes(r.bytes()), "01 02");
  EXPECT_TRUE(r.errnums.empty());
  EXPECT_EQ(r.symbols["X"], 2);
}

TEST(set, firstDefinitionStartsAtZero) {
  // Pass 1 computes 0+1; pass 2 starts from that value and computes 2.
  asmrun r = runsource(" org $100\nX set X+1\n fcb X\n");
  EXPECT_EQ(hexbytes(r.bytes()), "02");
  EXPECT_EQ(r.symbols["X"], 2);
  EXPECT_TRUE(r.errnums.empty());
}

TEST(equ, forwardValueSeenBeforeTheLine) {
  // Lines before the equ see its pass-1 value (FWD as 0 there); no error is reported.
  asmrun r = runsource(" fcb E\nE equ FWD+1\n fcb E\nFWD equ 7\n");
  EXPECT_EQ(hexbytes(r.bytes()), "01 08");
  EXPECT_TRUE(r.errnums.empty());
}

TEST(setdp, choosesDirectAddressing) {
  asmrun r = runsource(" setdp $20\n lda $2012\n setdp 0\n lda $2012\n");
  EXPECT_EQ(hexbytes(r.bytes()), "96 12 B6 20 12");
  EXPECT_TRUE(r.errnums.empty());
}

TEST(setdp, outOfRangeKeepsLowByte) {
  asmrun r = runsource(" setdp 256\n lda $0012\n");
  EXPECT_EQ(hexbytes(r.bytes()), "96 12");
  EXPECT_EQ(r.errnums, std::vector<int>{E_RANGE});
}

}  // namespace
