// The core against the MC6809 datasheet: results, flags and cycles of every instruction on edge
// operands, every opcode's cycles and definedness on all three pages, every indexed postbyte,
// the register transfers, the stacks and the interrupts. Every expected value is typed from the
// datasheet's tables, never taken from the core's own opcode table.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "cpu.h"
#include "cpurun.h"

using namespace korsim;

namespace {

// One instruction at $1000: its bytes, the state before, what must hold after, its cycles.
struct step {
  const char *code, *before, *after;
  unsigned cycles;
};

void check(const step &s) {
  SCOPED_TRACE(std::string(s.code) + " from " + s.before);
  cpusetup(hexcode(s.code));
  ASSERT_EQ(cpuapply(s.before), "");
  EXPECT_EQ(cpurun(1), EV_NONE);
  EXPECT_EQ(cpucompare(s.after), "");
  EXPECT_EQ(cpu.cycles, s.cycles);
}

// clang-format off
const step arithmetic[] = {
    // 8-bit additions: H from bit 3, V on a sign change of like signs, C from bit 7.
    {"8B 01", "A=7F", "A=80 CC=--H-N-V-", 2},
    {"8B 01", "A=FF", "A=00 CC=--H--Z-C", 2},
    {"8B 80", "A=80", "A=00 CC=-----ZVC", 2},
    {"8B 0F", "A=01 CC=----N-VC", "A=10 CC=--H-----", 2},
    {"89 00", "A=FF CC=-------C", "A=00 CC=--H--Z-C", 2},
    {"89 7F", "A=00 CC=-------C", "A=80 CC=--H-N-V-", 2},
    {"CB 10", "B=F0", "B=00 CC=-----Z-C", 2},
    {"C9 01", "B=0E CC=-------C", "B=10 CC=--H-----", 2},
    // H is the carry out of bit 3 alone, whatever the bits around it do; a set H is not kept.
    {"8B 08", "A=08", "A=10 CC=--H-----", 2},
    {"8B 04", "A=04", "A=08 CC=--------", 2},
    {"8B 10", "A=10 CC=--H-----", "A=20 CC=--------", 2},
    {"8B 48", "A=48", "A=90 CC=--H-N-V-", 2},
    {"89 08", "A=07 CC=-------C", "A=10 CC=--H-----", 2},
    {"C9 03", "B=04 CC=--H----C", "B=08 CC=--------", 2},
    // Subtractions: C is the borrow, H is left as it was.
    {"80 01", "A=80", "A=7F CC=------V-", 2},
    {"80 01", "A=00", "A=FF CC=----N--C", 2},
    {"80 01", "A=00 CC=--H-----", "A=FF CC=--H-N--C", 2},
    {"82 00", "A=00 CC=-------C", "A=FF CC=----N--C", 2},
    {"82 7F", "A=80 CC=-------C", "A=00 CC=-----ZV-", 2},
    {"C2 01", "B=01 CC=-------C", "B=FF CC=----N--C", 2},
    {"C0 FF", "B=FF", "B=00 CC=-----Z--", 2},
    {"81 05", "A=05", "A=05 CC=-----Z--", 2},
    {"81 06", "A=05", "A=05 CC=----N--C", 2},
    {"C1 80", "B=00", "B=00 CC=----N-VC", 2},
    {"C1 01", "B=80", "B=80 CC=------V-", 2},
    // Logic, loads and stores: N and Z, V cleared, C kept.
    {"84 0F", "A=F0 CC=------V-", "A=00 CC=-----Z--", 2},
    {"C4 81", "B=FF CC=-------C", "B=81 CC=----N--C", 2},
    {"85 80", "A=80", "A=80 CC=----N---", 2},
    {"C5 01", "B=FE", "B=FE CC=-----Z--", 2},
    {"88 FF", "A=0F", "A=F0 CC=----N---", 2},
    {"C8 FF", "B=FF", "B=00 CC=-----Z--", 2},
    {"8A 80", "A=01 CC=------VC", "A=81 CC=----N--C", 2},
    {"CA 00", "B=00", "B=00 CC=-----Z--", 2},
    {"86 00", "A=55 CC=----N-V-", "A=00 CC=-----Z--", 2},
    {"C6 80", "", "B=80 CC=----N---", 2},
    {"97 10", "A=80 CC=------V-", "[0010]=80 CC=----N---", 4},
    {"D7 10", "B=00 DP=20", "[2010]=00 CC=-----Z--", 4},
    {"F6 20 00", "[2000]=7F", "B=7F CC=--------", 5},
    {"B7 20 00", "A=01", "[2000]=01", 5},
    // Read-modify-write on A and B.
    {"40", "A=80", "A=80 CC=----N-VC", 2},
    {"40", "A=00 CC=-------C", "A=00 CC=-----Z--", 2},
    {"40", "A=01", "A=FF CC=----N--C", 2},
    {"50", "B=7F", "B=81 CC=----N--C", 2},
    {"43", "A=00 CC=------V-", "A=FF CC=----N--C", 2},
    {"53", "B=FF", "B=00 CC=-----Z-C", 2},
    {"44", "A=01 CC=----N-V-", "A=00 CC=-----ZVC", 2},
    {"54", "B=80", "B=40 CC=--------", 2},
    {"46", "A=01 CC=-------C", "A=80 CC=----N--C", 2},
    {"56", "B=02 CC=------V-", "B=01 CC=------V-", 2},
    {"47", "A=81", "A=C0 CC=----N--C", 2},
    {"57", "B=01 CC=------V-", "B=00 CC=-----ZVC", 2},
    {"48", "A=40", "A=80 CC=----N-V-", 2},
    {"48", "A=C0", "A=80 CC=----N--C", 2},
    {"58", "B=80", "B=00 CC=-----ZVC", 2},
    {"49", "A=80 CC=-------C", "A=01 CC=------VC", 2},
    {"59", "B=40", "B=80 CC=----N-V-", 2},
    {"4A", "A=80", "A=7F CC=------V-", 2},
    {"4A", "A=01 CC=-------C", "A=00 CC=-----Z-C", 2},
    {"5A", "B=00", "B=FF CC=----N---", 2},
    {"4C", "A=7F", "A=80 CC=----N-V-", 2},
    {"4C", "A=FF CC=-------C", "A=00 CC=-----Z-C", 2},
    {"5C", "B=00", "B=01 CC=--------", 2},
    {"4D", "A=80 CC=------VC", "A=80 CC=----N--C", 2},
    {"5D", "B=00", "B=00 CC=-----Z--", 2},
    {"4F", "A=55 CC=----N-VC", "A=00 CC=-----Z--", 2},
    {"5F", "B=80 CC=--H-----", "B=00 CC=--H--Z--", 2},
    // Read-modify-write on memory, direct, indexed and extended.
    {"00 10", "[0010]=80", "[0010]=80 CC=----N-VC", 6},
    {"03 10", "[0010]=0F", "[0010]=F0 CC=----N--C", 6},
    {"04 10", "[0010]=03", "[0010]=01 CC=-------C", 6},
    {"06 10", "[0010]=00 CC=-------C", "[0010]=80 CC=----N---", 6},
    {"07 10", "[0010]=80", "[0010]=C0 CC=----N---", 6},
    {"08 10", "[0010]=81", "[0010]=02 CC=------VC", 6},
    {"09 10", "[0010]=7F", "[0010]=FE CC=----N-V-", 6},
    {"0A 10", "[0010]=00", "[0010]=FF CC=----N---", 6},
    {"0C 10", "[0010]=FF", "[0010]=00 CC=-----Z--", 6},
    {"0D 10", "[0010]=00 CC=------V-", "[0010]=00 CC=-----Z--", 6},
    {"0F 10", "[0010]=55 CC=----N-VC", "[0010]=00 CC=-----Z--", 6},
    {"6C 84", "X=2000 [2000]=7F", "[2000]=80 CC=----N-V-", 6},
    {"63 84", "X=2000 [2000]=FF", "[2000]=00 CC=-----Z-C", 6},
    {"78 20 00", "[2000]=81", "[2000]=02 CC=------VC", 7},
    {"7F 20 00", "[2000]=55", "[2000]=00 CC=-----Z--", 7},
    {"7A 20 00", "[2000]=01", "[2000]=00 CC=-----Z--", 7},
    {"7D 20 00", "[2000]=80", "[2000]=80 CC=----N---", 7},
    // daa: a decimal digit above 9 or H adds 6, a high digit above 9 (or 9 with a low above 9)
    // or C adds $60; C is set by that carry or stays set; V is cleared; H is kept.
    {"19", "A=0A", "A=10 CC=--------", 2},
    {"19", "A=9A", "A=00 CC=-----Z-C", 2},
    {"19", "A=00 CC=--H-----", "A=06 CC=--H-----", 2},
    {"19", "A=12 CC=-------C", "A=72 CC=-------C", 2},
    {"19", "A=F0", "A=50 CC=-------C", 2},
    {"19", "A=99 CC=------V-", "A=99 CC=----N---", 2},
    // mul: Z of D, C is bit 7 of the result.
    {"3D", "A=FF B=FF", "D=FE01 CC=--------", 11},
    {"3D", "A=0C B=0C", "D=0090 CC=-------C", 11},
    {"3D", "A=00 B=55 CC=-------C", "D=0000 CC=-----Z--", 11},
    // sex: N and Z of D; V and C kept.
    {"1D", "A=00 B=80", "D=FF80 CC=----N---", 2},
    {"1D", "A=55 B=00 CC=------VC", "D=0000 CC=-----ZVC", 2},
    {"1D", "A=FF B=7F", "D=007F CC=--------", 2},
    // abx: unsigned, no flags.
    {"3A", "X=10F0 B=FF CC=-----Z--", "X=11EF CC=-----Z--", 3},
    // 16-bit additions and subtractions.
    {"C3 00 01", "D=7FFF", "D=8000 CC=----N-V-", 4},
    {"C3 80 00", "D=8000", "D=0000 CC=-----ZVC", 4},
    {"D3 10", "D=0001 [0010]=FFFF", "D=0000 CC=-----Z-C", 6},
    {"83 00 01", "D=0000", "D=FFFF CC=----N--C", 4},
    {"83 00 01", "D=8000", "D=7FFF CC=------V-", 4},
    {"B3 20 00", "D=1234 [2000]=1234", "D=0000 CC=-----Z--", 7},
    {"8C 10 00", "X=1000", "X=1000 CC=-----Z--", 4},
    {"8C 80 00", "X=0000", "X=0000 CC=----N-VC", 4},
    {"9C 10", "X=7FFF [0010]=FFFF", "CC=----N-VC", 6},
    {"10 83 00 01", "D=0001", "CC=-----Z--", 5},
    {"10 8C 00 02", "Y=0001", "CC=----N--C", 5},
    {"11 83 80 00", "U=7FFF", "CC=----N-VC", 5},
    {"11 8C 00 01", "S=8000", "CC=------V-", 5},
    // 16-bit loads and stores.
    {"CC 80 00", "CC=------V-", "D=8000 CC=----N---", 3},
    {"8E 00 00", "X=1234", "X=0000 CC=-----Z--", 3},
    {"10 8E 12 34", "", "Y=1234 CC=--------", 4},
    {"CE FF FF", "", "U=FFFF CC=----N---", 3},
    {"10 CE 04 00", "", "S=0400 CC=--------", 4},
    {"DC 10", "[0010]=ABCD", "D=ABCD CC=----N---", 5},
    {"FC 20 00", "[2000]=0102", "D=0102", 6},
    {"EC 84", "X=2000 [2000]=0000", "D=0000 CC=-----Z--", 5},
    {"DD 10", "D=1234", "[0010]=1234", 5},
    {"BF 20 00", "X=8001", "[2000]=8001 CC=----N---", 6},
    {"10 AF 84", "X=2000 Y=0000", "[2000]=0000 CC=-----Z--", 6},
    {"10 DF 10", "S=4321", "[0010]=4321", 6},
    {"FF 20 00", "U=0102", "[2000]=0102", 6},
    {"ED 84", "X=2000 D=FFFF", "[2000]=FFFF CC=----N---", 5},
    // lea: X and Y set Z, S and U no flag.
    {"30 84", "X=0000 CC=----N---", "X=0000 CC=----NZ--", 4},
    {"31 21", "Y=FFFF", "Y=0000 CC=-----Z--", 5},
    {"31 3F", "Y=0005 CC=-----Z--", "Y=0004 CC=--------", 5},
    {"32 E8 80", "S=1000 CC=-----Z--", "S=0F80 CC=-----Z--", 5},
    {"33 C9 10 00", "U=1000", "U=2000 CC=--------", 8},
};
// clang-format on

TEST(cpu, arithmeticAndFlags) {
  for (const step &s : arithmetic) check(s);
}

// clang-format off
const step addressing[] = {
    {"A6 80", "X=2000 [2000]=11", "A=11 X=2001", 6},
    {"A6 81", "X=2000 [2000]=11", "A=11 X=2002", 7},
    {"A6 82", "X=2001 [2000]=22", "A=22 X=2000", 6},
    {"A6 83", "X=2002 [2000]=22", "A=22 X=2000", 7},
    {"A6 A4", "Y=2000 [2000]=23", "A=23", 4},
    {"A6 C5", "U=2000 B=FF [1FFF]=33", "A=33", 5},
    {"A6 A6", "Y=2000 A=02 [2002]=44", "A=44", 5},
    {"E6 C8 F0", "U=2010 [2000]=45", "B=45", 5},
    {"A6 E9 10 00", "S=1000 [2000]=46", "A=46", 8},
    {"E6 8B", "X=1000 D=1000 [2000]=47", "B=47", 8},
    {"A6 8C 10", "[1013]=55", "A=55", 5},
    {"A6 8D 10 00", "[2004]=56", "A=56", 9},
    {"A6 EC 10", "[1013]=57", "A=57", 5},  // pcr with the register bits set: the same form
    {"A6 91", "X=2000 [2000]=3000 [3000]=66", "A=66 X=2002", 10},
    {"A6 93", "X=2002 [2000]=3000 [3000]=67", "A=67 X=2000", 10},
    {"A6 94", "X=2000 [2000]=3000 [3000]=68", "A=68", 7},
    {"A6 95", "X=2000 B=02 [2002]=3000 [3000]=69", "A=69", 8},
    {"A6 96", "X=2000 A=FE [1FFE]=3000 [3000]=6A", "A=6A", 8},
    {"A6 98 02", "X=2000 [2002]=3000 [3000]=6B", "A=6B", 8},
    {"A6 99 01 00", "X=2000 [2100]=3000 [3000]=6C", "A=6C", 11},
    {"A6 9B", "X=2000 D=0010 [2010]=3000 [3000]=6D", "A=6D", 11},
    {"A6 9C 10", "[1013]=3000 [3000]=6E", "A=6E", 8},
    {"A6 9D 10 00", "[2004]=3000 [3000]=6F", "A=6F", 12},
    {"A6 9F 20 00", "[2000]=3000 [3000]=70", "A=70", 9},
    {"A6 1F", "X=2001 [2000]=71", "A=71", 5},
    {"A6 10", "X=2010 [2000]=72", "A=72", 5},
    {"A6 0F", "X=2000 [200F]=73", "A=73", 5},
    {"A6 00", "X=2000 [2000]=74", "A=74", 5},
    {"AE 81", "X=2000 [2000]=1234", "X=1234", 8},  // ,X++ into X: the load wins
    {"9E 10", "DP=30 [3010]=ABCD", "X=ABCD", 5},
    // Jumps, calls and returns.
    {"0E 40", "DP=20", "PC=2040", 3},
    {"6E 84", "X=3000", "PC=3000", 3},
    {"6E 9F 20 00", "[2000]=4000", "PC=4000", 8},
    {"7E 30 00", "", "PC=3000", 4},
    {"9D 40", "S=1000", "PC=0040 S=0FFE [0FFE]=1002", 7},
    {"AD 84", "S=1000 X=3000", "PC=3000 S=0FFE [0FFE]=1002", 7},
    {"BD 30 00", "S=1000", "PC=3000 S=0FFE [0FFE]=1003", 8},
    {"8D FE", "S=1000", "PC=1000 S=0FFE [0FFE]=1002", 7},
    {"17 10 00", "S=1000", "PC=2003 S=0FFE [0FFE]=1003", 9},
    {"39", "S=0FFE [0FFE]=2345", "PC=2345 S=1000", 5},
    {"20 10", "", "PC=1012", 3},
    {"20 80", "", "PC=0F82", 3},
    {"16 10 00", "", "PC=2003", 5},
    {"21 10", "", "PC=1002", 3},
    {"10 21 10 00", "", "PC=1004", 5},
    {"10 27 10 00", "CC=-----Z--", "PC=2004", 6},
    {"10 27 10 00", "", "PC=1004", 5},
    // Stacks: pshs pushes PC, U, Y, X, DP, B, A, CC (high addresses first), a cycle a byte.
    {"34 FF", "S=1000 A=01 B=02 DP=03 X=0405 Y=0607 U=0809 CC=--H-----",
     "S=0FF4 [0FF4]=200102030405060708091002", 17},
    {"35 FF", "S=0FF4 [0FF4]=800102030405060708092345",
     "S=1000 CC=E------- A=01 B=02 DP=03 X=0405 Y=0607 U=0809 PC=2345", 17},
    {"36 40", "U=2000 S=1234", "U=1FFE [1FFE]=1234", 7},
    {"37 40", "U=1FFE [1FFE]=4321", "U=2000 S=4321", 7},
    {"35 03", "S=0FFE [0FFE]=0F55", "S=1000 CC=----NZVC A=55", 7},
    {"34 00", "S=1000", "S=1000", 5},
    {"37 80", "U=2000 [2000]=3000", "U=2002 PC=3000", 7},
    // Transfers and exchanges; between 8 and 16 bits A and B have $FF above them, and a 16-bit
    // value gives its low byte.
    {"1F 89", "A=12", "B=12", 6},
    {"1F 12", "X=1234", "Y=1234", 6},
    {"1F 81", "A=34", "X=FF34", 6},
    {"1F 18", "X=1234", "A=34", 6},
    {"1F AB", "CC=-----Z--", "DP=04", 6},
    {"1F 9A", "B=FF", "CC=EFHINZVC", 6},
    {"1F 01", "D=8001", "X=8001 CC=--------", 6},
    {"1F 15", "X=3000", "PC=3000", 6},
    {"1F 50", "", "D=1002", 6},
    {"1E 89", "A=12 B=34", "A=34 B=12", 8},
    {"1E 81", "A=12 X=3456", "A=56 X=FF12", 8},
    {"1E 01", "D=1111 X=2222", "D=2222 X=1111", 8},
    {"1E B9", "DP=01 B=02", "DP=02 B=01", 8},
    // CC or DP into a 16-bit register, by tfr or as exg's first register, stands in both bytes;
    // as exg's second register it has $FF above it, as A and B have everywhere.
    {"1F A0", "CC=EFHINZ--", "D=FCFC CC=EFHINZ--", 6},
    {"1F B1", "DP=12", "X=1212", 6},
    {"1E A1", "CC=EFHINZ-- X=1208", "X=FCFC CC=----N---", 8},
    {"1E B2", "DP=12 Y=3456", "Y=1212 DP=56", 8},
    {"1E 1A", "CC=EFHINZ-- X=1208", "X=FFFC CC=----N---", 8},
    {"1E 2B", "DP=12 Y=3456", "Y=FF12 DP=56", 8},
    {"1E 91", "B=12 X=3456", "X=FF12 B=56", 8},
    // Condition codes.
    {"1A 50", "CC=-------C", "CC=-F-I---C", 3},
    {"1C AF", "CC=EFHINZVC", "CC=E-H-NZVC", 3},
    {"12", "CC=----N---", "CC=----N---", 2},
    // Software interrupts: the entire state stacked, E set; swi masks IRQ and FIRQ.
    {"3F", "S=1000 [FFFA]=3000 A=01 CC=-------C",
     "PC=3000 S=0FF4 CC=EF-I---C [0FF4]=81010000000000000000" "1001", 19},
    {"10 3F", "S=1000 [FFF4]=3100", "PC=3100 S=0FF4 CC=E------- [0FFE]=1002", 20},
    {"11 3F", "S=1000 [FFF2]=3200 CC=-F-I----", "PC=3200 S=0FF4 CC=EF-I---- [0FFE]=1002", 20},
    {"3B", "S=0FFD [0FFD]=012345", "PC=2345 S=1000 CC=-------C", 6},
    {"3B", "S=0FF4 [0FF4]=80AABBCC1111222233334444", "PC=4444 S=1000 CC=E------- A=AA B=BB DP=CC X=1111 Y=2222 U=3333", 15},
};
// clang-format on

TEST(cpu, addressingStacksTransfers) {
  for (const step &s : addressing) check(s);
}

// Each undefined opcode, typed from the opcode map; all others are defined.
const std::set<unsigned> undefined0 = {0x01, 0x02, 0x05, 0x0B, 0x14, 0x15, 0x18, 0x1B, 0x38,
                                       0x3E, 0x41, 0x42, 0x45, 0x4B, 0x4E, 0x51, 0x52, 0x55,
                                       0x5B, 0x5E, 0x61, 0x62, 0x65, 0x6B, 0x71, 0x72, 0x75,
                                       0x7B, 0x87, 0x8F, 0xC7, 0xCD, 0xCF};

// Cycles of every defined opcode, with CC clear (so a long conditional branch is taken when
// its condition holds for all flags clear), the indexed postbyte ,X (no extra cycle), a push or
// pull of nothing, tfr/exg a,b. Typed from the datasheet's cycle tables.
const char *const cycles0 =
    "00 6 03 6 04 6 06 6 07 6 08 6 09 6 0A 6 0C 6 0D 6 0E 3 0F 6 "
    "12 2 13 4 16 5 17 9 19 2 1A 3 1C 3 1D 2 1E 8 1F 6 "
    "20 3 21 3 22 3 23 3 24 3 25 3 26 3 27 3 28 3 29 3 2A 3 2B 3 2C 3 2D 3 2E 3 2F 3 "
    "30 4 31 4 32 4 33 4 34 5 35 5 36 5 37 5 39 5 3A 3 3B 6 3C 20 3D 11 3F 19 "
    "40 2 43 2 44 2 46 2 47 2 48 2 49 2 4A 2 4C 2 4D 2 4F 2 "
    "50 2 53 2 54 2 56 2 57 2 58 2 59 2 5A 2 5C 2 5D 2 5F 2 "
    "60 6 63 6 64 6 66 6 67 6 68 6 69 6 6A 6 6C 6 6D 6 6E 3 6F 6 "
    "70 7 73 7 74 7 76 7 77 7 78 7 79 7 7A 7 7C 7 7D 7 7E 4 7F 7 "
    "80 2 81 2 82 2 83 4 84 2 85 2 86 2 88 2 89 2 8A 2 8B 2 8C 4 8D 7 8E 3 "
    "90 4 91 4 92 4 93 6 94 4 95 4 96 4 97 4 98 4 99 4 9A 4 9B 4 9C 6 9D 7 9E 5 9F 5 "
    "A0 4 A1 4 A2 4 A3 6 A4 4 A5 4 A6 4 A7 4 A8 4 A9 4 AA 4 AB 4 AC 6 AD 7 AE 5 AF 5 "
    "B0 5 B1 5 B2 5 B3 7 B4 5 B5 5 B6 5 B7 5 B8 5 B9 5 BA 5 BB 5 BC 7 BD 8 BE 6 BF 6 "
    "C0 2 C1 2 C2 2 C3 4 C4 2 C5 2 C6 2 C8 2 C9 2 CA 2 CB 2 CC 3 CE 3 "
    "D0 4 D1 4 D2 4 D3 6 D4 4 D5 4 D6 4 D7 4 D8 4 D9 4 DA 4 DB 4 DC 5 DD 5 DE 5 DF 5 "
    "E0 4 E1 4 E2 4 E3 6 E4 4 E5 4 E6 4 E7 4 E8 4 E9 4 EA 4 EB 4 EC 5 ED 5 EE 5 EF 5 "
    "F0 5 F1 5 F2 5 F3 7 F4 5 F5 5 F6 5 F7 5 F8 5 F9 5 FA 5 FB 5 FC 6 FD 6 FE 6 FF 6";
const char *const cycles10 =
    "21 5 22 6 23 5 24 6 25 5 26 6 27 5 28 6 29 5 2A 6 2B 5 2C 6 2D 5 2E 6 2F 5 3F 20 "
    "83 5 8C 5 8E 4 93 7 9C 7 9E 6 9F 6 A3 7 AC 7 AE 6 AF 6 B3 8 BC 8 BE 7 BF 7 "
    "CE 4 DE 6 DF 6 EE 6 EF 6 FE 7 FF 7";
const char *const cycles11 = "3F 20 83 5 8C 5 93 7 9C 7 A3 7 AC 7 B3 8 BC 8";

TEST(cpu, everyOpcodeCyclesAndUndefined) {
  const char *const tables[3] = {cycles0, cycles10, cycles11};
  for (int page = 0; page < 3; ++page) {
    std::map<unsigned, unsigned> want;
    std::istringstream in(tables[page]);
    std::string opc, cyc;
    while (in >> opc >> cyc) want[unsigned(std::stoul(opc, nullptr, 16))] = unsigned(std::stoul(cyc));
    if (page == 0) {
      EXPECT_EQ(want.size() + undefined0.size(), 256u - 2);  // less the prefixes
    }
    for (unsigned op = 0; op < 256; ++op) {
      if (page == 0 && (op == 0x10 || op == 0x11)) continue;
      SCOPED_TRACE("page " + std::to_string(page) + " opcode " + std::to_string(op));
      std::vector<uint8_t> code;
      if (page) code.push_back(uint8_t(0x0F + page));
      code.push_back(uint8_t(op));
      // An operand that adds nothing: ,X for indexed, a,b for tfr/exg, no registers for
      // push/pull; other operand bytes are zero.
      const bool indexed = (op & 0xF0) == 0x60 || (op & 0xF0) == 0xA0 || (op & 0xF0) == 0xE0 ||
                           (op >= 0x30 && op <= 0x33);
      code.push_back(indexed ? 0x84 : op == 0x1E || op == 0x1F ? 0x89 : 0x00);
      code.push_back(0x00);
      code.push_back(0x00);
      cpusetup(code);
      cpu.s = 0x8000;
      const uint8_t ev = cpurun(1);
      const auto w = want.find(op);
      if (w == want.end()) {
        EXPECT_EQ(ev, EV_ILLEGAL);
        EXPECT_EQ(cpu.evpc, 0x1000);
        EXPECT_EQ(cpu.evlen, page ? 2 : 1);
        EXPECT_EQ(cpu.pc, 0x1000);
        EXPECT_EQ(cpu.cycles, 0u);
        if (page == 0) {
          EXPECT_TRUE(undefined0.count(op));
        }
      } else {
        EXPECT_EQ(ev, EV_NONE);
        EXPECT_EQ(cpu.cycles, w->second);
        if (page == 0) {
          EXPECT_FALSE(undefined0.count(op));
        }
      }
    }
  }
}

// Extra cycles of each indexed form, by the postbyte's low five bits (bit 7 set), typed from the
// datasheet's indexed table; -1 where the form is undefined. [n16] is defined only with the
// register bits 00.
const int idxextra[32] = {2, 3, 2, 3, 0, 1, 1, -1, 1, 4, -1, 4, 1, 5, -1, -1,
                          -1, 6, -1, 6, 3, 4, 4, -1, 4, 7, -1, 7, 4, 8, -1, 5};

TEST(cpu, everyIndexedPostbyte) {
  for (unsigned pb = 0; pb < 256; ++pb) {
    SCOPED_TRACE("postbyte " + std::to_string(pb));
    cpusetup({0xA6, uint8_t(pb), 0x00, 0x00});
    cpu.x = cpu.y = cpu.u = cpu.s = 0x2000;
    const uint8_t ev = cpurun(1);
    int extra = pb & 0x80 ? idxextra[pb & 0x1F] : 1;
    if ((pb & 0x9F) == 0x9F && (pb & 0x60)) extra = -1;
    if (extra < 0) {
      EXPECT_EQ(ev, EV_ILLEGAL);
      EXPECT_EQ(cpu.evlen, 2);
      EXPECT_EQ(cpu.evbytes[1], pb);
      EXPECT_EQ(cpu.x, 0x2000);  // nothing changed
      EXPECT_EQ(cpu.pc, 0x1000);
    } else {
      EXPECT_EQ(ev, EV_NONE);
      EXPECT_EQ(cpu.cycles, 4u + unsigned(extra));
    }
  }
}

TEST(cpu, everyTransferPostbyte) {
  const auto defined = [](unsigned r) { return r <= 5 || (r >= 8 && r <= 11); };
  for (unsigned op : {0x1Eu, 0x1Fu})
    for (unsigned pb = 0; pb < 256; ++pb) {
      cpusetup({uint8_t(op), uint8_t(pb)});
      const uint8_t ev = cpurun(1);
      EXPECT_EQ(ev, defined(pb >> 4) && defined(pb & 15) ? EV_NONE : EV_ILLEGAL) << op << " " << pb;
    }
}

// The branch conditions by the flags they read: for each opcode the flag sets under which it is
// taken, N Z V C as a four-bit number (N 8, Z 4, V 2, C 1), typed from the branch table.
TEST(cpu, branchConditions) {
  const auto n = [](unsigned f) { return (f & 8) != 0; };
  const auto z = [](unsigned f) { return (f & 4) != 0; };
  const auto v = [](unsigned f) { return (f & 2) != 0; };
  const auto c = [](unsigned f) { return (f & 1) != 0; };
  const std::pair<unsigned, bool (*)(unsigned)> conds[] = {
      {0x20, [](unsigned) { return true; }},
      {0x21, [](unsigned) { return false; }},
      {0x22, [](unsigned f) { return !(f & 1) && !(f & 4); }},  // bhi
      {0x23, [](unsigned f) { return (f & 1) || (f & 4); }},    // bls
      {0x24, [](unsigned f) { return !(f & 1); }},              // bcc
      {0x25, [](unsigned f) { return (f & 1) != 0; }},          // bcs
      {0x26, [](unsigned f) { return !(f & 4); }},              // bne
      {0x27, [](unsigned f) { return (f & 4) != 0; }},          // beq
      {0x28, [](unsigned f) { return !(f & 2); }},              // bvc
      {0x29, [](unsigned f) { return (f & 2) != 0; }},          // bvs
      {0x2A, [](unsigned f) { return !(f & 8); }},              // bpl
      {0x2B, [](unsigned f) { return (f & 8) != 0; }},          // bmi
      {0x2C, [](unsigned f) { return ((f >> 3) & 1) == ((f >> 1) & 1); }},  // bge
      {0x2D, [](unsigned f) { return ((f >> 3) & 1) != ((f >> 1) & 1); }},  // blt
      {0x2E, [](unsigned f) { return !(f & 4) && ((f >> 3) & 1) == ((f >> 1) & 1); }},  // bgt
      {0x2F, [](unsigned f) { return (f & 4) || ((f >> 3) & 1) != ((f >> 1) & 1); }},   // ble
  };
  (void)n, (void)z, (void)v, (void)c;
  for (const auto &cd : conds)
    for (unsigned f = 0; f < 16; ++f) {
      for (bool lng : {false, true}) {
        if (lng && cd.first == 0x20) continue;  // 10 20 is undefined; lbra is 16
        SCOPED_TRACE(std::to_string(cd.first) + " flags " + std::to_string(f) + (lng ? " long" : ""));
        if (lng)
          cpusetup({0x10, uint8_t(cd.first), 0x01, 0x00});
        else
          cpusetup({uint8_t(cd.first), 0x10});
        cpu.cc = uint8_t(f);
        cpurun(1);
        const bool taken = cd.second(f);
        EXPECT_EQ(cpu.pc, lng ? (taken ? 0x1104 : 0x1004) : (taken ? 0x1012 : 0x1002));
        EXPECT_EQ(cpu.cycles, lng ? (taken ? 6u : 5u) : 3u);
      }
    }
}

// Interrupts: the lines, the masks, the stacking and the cycles.
TEST(cpu, interrupts) {
  // IRQ and FIRQ on a nop: the state after one step, its cycles, and whether an interrupt was taken.
  struct row {
    const char *before;
    uint8_t lines;
    const char *after;
    unsigned cycles, taken;
  };
  const row rows[] = {
      // IRQ: entire state, E and I set, 19 cycles, then the routine's first instruction.
      {"S=1000 [FFF8]=3000 [3000]=12 CC=-F------", LINE_IRQ, "PC=3000 S=0FF4 CC=EF-I---- [0FF4]=C0 [0FFE]=1000", 19, 1},
      // Masked: the instruction runs.
      {"S=1000 CC=---I----", LINE_IRQ, "PC=1001 S=1000", 2, 0},
      // FIRQ: PC and CC only, E clear, I and F set, 10 cycles, ahead of IRQ.
      {"S=1000 [FFF6]=3100 CC=E------C", LINE_FIRQ | LINE_IRQ, "PC=3100 S=0FFD CC=-F-I---C [0FFD]=011000", 10, 1},
      // FIRQ is masked by F alone: with I set and F clear it is taken, with F set and I clear the
      // instruction runs.
      {"S=1000 [FFF6]=3100 CC=E--I----", LINE_FIRQ, "PC=3100 S=0FFD CC=-F-I---- [0FFD]=101000", 10, 1},
      {"S=1000 [FFF6]=3100 CC=-F------", LINE_FIRQ, "PC=1001 S=1000 CC=-F------", 2, 0},
  };
  for (const row &r : rows) {
    cpusetup({0x12});
    cpuapply(r.before);
    cpu.lines = r.lines;
    cpurun(1);
    EXPECT_EQ(cpucompare(r.after), "") << r.before;
    EXPECT_EQ(cpu.cycles, r.cycles) << r.before;
    EXPECT_EQ(cpu.taken, r.taken) << r.before;
  }
  // NMI: lost before S was loaded, taken after, over FIRQ and IRQ.
  cpusetup({0x10, 0xCE, 0x10, 0x00, 0x12});
  cpuapply("[FFFC]=3200 CC=--------");
  cpu.lines = LINE_NMI;
  cpurun(1);
  EXPECT_EQ(cpucompare("PC=1004 S=1000"), "");
  EXPECT_EQ(cpu.lines, 0);
  cpu.lines = LINE_NMI | LINE_FIRQ | LINE_IRQ;
  cpurun(cpu.cycles + 1);
  EXPECT_EQ(cpucompare("PC=3200 S=0FF4 CC=EF-I----"), "");
  EXPECT_EQ(cpu.cycles, 4u + 19u);
  // cwai: clears the mask bits given, stacks everything with E set, waits; the interrupt then
  // takes no more stacking.
  cpusetup({0x3C, 0xEF});
  cpuapply("S=1000 [FFF8]=3300 [3300]=12 CC=---I----");
  cpurun(1);
  EXPECT_EQ(cpu.wait, W_CWAI);
  EXPECT_EQ(cpucompare("S=0FF4 CC=E------- [0FF4]=80 [0FFE]=1002"), "");
  EXPECT_EQ(cpu.cycles, 20u);
  cpurun(100);
  EXPECT_EQ(cpu.cycles, 100u);  // waiting spends the time
  EXPECT_EQ(cpu.wait, W_CWAI);
  cpu.lines = LINE_IRQ;
  cpurun(101);  // the routine's first instruction, a nop, in the same cycle
  EXPECT_EQ(cpucompare("PC=3301 S=0FF4 CC=E--I----"), "");
  EXPECT_EQ(cpu.wait, W_RUN);
  EXPECT_EQ(cpu.cycles, 102u);
  // A FIRQ after cwai finds the entire state stacked: its rti pulls all of it.
  cpusetup({0x3C, 0xBF});
  cpuapply("S=1000 [FFF6]=3400 [3400]=3B A=5A CC=-F------");
  cpurun(1);
  cpu.a = 0;
  cpu.lines = LINE_FIRQ;
  cpurun(cpu.cycles + 1);
  EXPECT_EQ(cpucompare("PC=1002 S=1000 A=5A CC=E-------"), "");
  EXPECT_EQ(cpu.cycles, 20u + 15u);
  // sync: a masked interrupt ends the wait and the next instruction runs; an unmasked one is
  // taken.
  cpusetup({0x13, 0x12});
  cpuapply("S=1000 CC=---I----");
  cpurun(1);
  EXPECT_EQ(cpu.wait, W_SYNC);
  EXPECT_EQ(cpu.cycles, 4u);
  cpu.lines = LINE_IRQ;
  cpurun(cpu.cycles + 1);
  EXPECT_EQ(cpucompare("PC=1002 S=1000"), "");
  cpusetup({0x13});
  cpuapply("S=1000 [FFF8]=3500 CC=--------");
  cpurun(1);
  cpu.lines = LINE_IRQ;
  cpurun(cpu.cycles + 1);
  EXPECT_EQ(cpucompare("PC=3500 S=0FF4"), "");
  // RESET: DP 0, I and F, PC from $FFFE, NMI disarmed.
  cpusetup({});
  cpuapply("[FFFE]=C000 DP=12 CC=--------");
  cpu.nmiarmed = true;
  cpureset();
  EXPECT_EQ(cpucompare("PC=C000 DP=00 CC=-F-I----"), "");
  EXPECT_FALSE(cpu.nmiarmed);
}

// The bus: ROM keeps its bytes, unmapped memory too, device pages go through the board's
// routines; traps and breakpoints stop in front of their instruction.
uint16_t lastwrite;
uint8_t devr(uint16_t a) { return uint8_t(a); }
void devw(uint16_t a, uint8_t) { lastwrite = a; }

TEST(cpu, busTrapsAndBreakpoints) {
  cpusetup({0xB7, 0xC0, 0x00, 0xB7, 0xD0, 0x00, 0xB6, 0xE0, 0x42, 0xB7, 0xE0, 0x43});
  pagemap[0xC0] = PG_ROM;
  pagemap[0xD0] = PG_NONE;
  pagemap[0xE0] = PG_IO;
  mem[0xC000] = 0x11;
  mem[0xD000] = 0xFF;
  ioread = devr;
  iowrite = devw;
  cpu.a = 0x99;
  cpurun(cpu.cycles + 1);
  cpurun(cpu.cycles + 1);
  EXPECT_EQ(mem[0xC000], 0x11);
  EXPECT_EQ(mem[0xD000], 0xFF);
  cpurun(cpu.cycles + 1);
  EXPECT_EQ(cpu.a, 0x42);
  cpurun(cpu.cycles + 1);
  EXPECT_EQ(lastwrite, 0xE043);

  cpusetup({0x12, 0x10, 0x3F, 0x12});
  cpu.traps = TRAP_SWI2;
  EXPECT_EQ(cpurun(100), EV_TRAP);
  EXPECT_EQ(cpu.evop, TRAP_SWI2);
  EXPECT_EQ(cpu.pc, 0x1001);
  EXPECT_EQ(cpu.cycles, 2u);
  cpu.skiptrap = true;
  cpu.s = 0x8000;
  cpurun(cpu.cycles + 1);
  EXPECT_EQ(cpu.s, 0x8000 - 12);  // executed

  cpusetup({0x12, 0x12, 0x12});
  breakmap[0x1002] = 1;
  cpu.breaks = true;
  EXPECT_EQ(cpurun(100), EV_BREAK);
  EXPECT_EQ(cpu.pc, 0x1002);
  cpu.skiptrap = true;
  cpurun(cpu.cycles + 1);
  EXPECT_EQ(cpu.pc, 0x1003);

  // A branch to itself is reported with its cycles.
  cpusetup({0x12, 0x20, 0xFE});
  EXPECT_EQ(cpurun(100), EV_SELF);
  EXPECT_EQ(cpu.evpc, 0x1001);
  EXPECT_EQ(cpu.evcycles, 3);
  EXPECT_EQ(cpu.cycles, 5u);
}

}  // namespace
