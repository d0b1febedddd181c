// Every mnemonic in every form it accepts, against opcodes typed from the MC6809 opcode map
// (not taken from the assembler's own table), and the line-field scans.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asmrun.h"

namespace {

std::string bytesof(const std::string &line) {
  asmrun r = runsource(line + "\n");
  EXPECT_TRUE(r.errnums.empty()) << line;
  return hexbytes(r.bytes());
}

// Memory instructions: mnemonic and opcodes for immediate, direct, indexed and extended ("" where
// the form does not exist); wide is true for a 16-bit immediate.
struct meminsn {
  const char *name, *imm, *dir, *idx, *ext;
  bool wide;
};
// clang-format off
const meminsn meminsns[] = {
    {"adca", "89", "99", "A9", "B9", false}, {"adcb", "C9", "D9", "E9", "F9", false},
    {"adda", "8B", "9B", "AB", "BB", false}, {"addb", "CB", "DB", "EB", "FB", false},
    {"anda", "84", "94", "A4", "B4", false}, {"andb", "C4", "D4", "E4", "F4", false},
    {"bita", "85", "95", "A5", "B5", false}, {"bitb", "C5", "D5", "E5", "F5", false},
    {"cmpa", "81", "91", "A1", "B1", false}, {"cmpb", "C1", "D1", "E1", "F1", false},
    {"eora", "88", "98", "A8", "B8", false}, {"eorb", "C8", "D8", "E8", "F8", false},
    {"lda", "86", "96", "A6", "B6", false},  {"ldb", "C6", "D6", "E6", "F6", false},
    {"ora", "8A", "9A", "AA", "BA", false},  {"orb", "CA", "DA", "EA", "FA", false},
    {"sbca", "82", "92", "A2", "B2", false}, {"sbcb", "C2", "D2", "E2", "F2", false},
    {"suba", "80", "90", "A0", "B0", false}, {"subb", "C0", "D0", "E0", "F0", false},
    {"addd", "C3", "D3", "E3", "F3", true},
    {"cmpd", "10 83", "10 93", "10 A3", "10 B3", true},
    {"cmps", "11 8C", "11 9C", "11 AC", "11 BC", true},
    {"cmpu", "11 83", "11 93", "11 A3", "11 B3", true},
    {"cmpx", "8C", "9C", "AC", "BC", true},
    {"cmpy", "10 8C", "10 9C", "10 AC", "10 BC", true},
    {"ldd", "CC", "DC", "EC", "FC", true},
    {"lds", "10 CE", "10 DE", "10 EE", "10 FE", true},
    {"ldu", "CE", "DE", "EE", "FE", true},
    {"ldx", "8E", "9E", "AE", "BE", true},
    {"ldy", "10 8E", "10 9E", "10 AE", "10 BE", true},
    {"subd", "83", "93", "A3", "B3", true},
    {"asl", "", "08", "68", "78", false}, {"asr", "", "07", "67", "77", false},
    {"clr", "", "0F", "6F", "7F", false}, {"com", "", "03", "63", "73", false},
    {"dec", "", "0A", "6A", "7A", false}, {"inc", "", "0C", "6C", "7C", false},
    {"lsl", "", "08", "68", "78", false}, {"lsr", "", "04", "64", "74", false},
    {"neg", "", "00", "60", "70", false}, {"rol", "", "09", "69", "79", false},
    {"ror", "", "06", "66", "76", false}, {"tst", "", "0D", "6D", "7D", false},
    {"jmp", "", "0E", "6E", "7E", false},
    {"sta", "", "97", "A7", "B7", false}, {"stb", "", "D7", "E7", "F7", false},
    {"std", "", "DD", "ED", "FD", false}, {"sts", "", "10 DF", "10 EF", "10 FF", false},
    {"stu", "", "DF", "EF", "FF", false}, {"stx", "", "9F", "AF", "BF", false},
    {"sty", "", "10 9F", "10 AF", "10 BF", false}, {"jsr", "", "9D", "AD", "BD", false},
    {"leax", "", "", "30", "", false}, {"leay", "", "", "31", "", false},
    {"leau", "", "", "33", "", false}, {"leas", "", "", "32", "", false},
};

// Instructions without a memory operand: source line and its bytes.
const std::pair<const char *, const char *> plaininsns[] = {
    {"abx", "3A"}, {"asla", "48"}, {"aslb", "58"}, {"asra", "47"}, {"asrb", "57"},
    {"clra", "4F"}, {"clrb", "5F"}, {"coma", "43"}, {"comb", "53"}, {"daa", "19"},
    {"deca", "4A"}, {"decb", "5A"}, {"inca", "4C"}, {"incb", "5C"}, {"lsla", "48"},
    {"lslb", "58"}, {"lsra", "44"}, {"lsrb", "54"}, {"mul", "3D"}, {"nega", "40"},
    {"negb", "50"}, {"nop", "12"}, {"rola", "49"}, {"rolb", "59"}, {"rora", "46"},
    {"rorb", "56"}, {"rti", "3B"}, {"rts", "39"}, {"sex", "1D"}, {"swi", "3F"},
    {"swi2", "10 3F"}, {"swi3", "11 3F"}, {"sync", "13"}, {"tsta", "4D"}, {"tstb", "5D"},
    {"psha", "34 02"}, {"pula", "35 02"},
    {"bcc *", "24 FE"}, {"bcs *", "25 FE"}, {"beq *", "27 FE"}, {"bge *", "2C FE"},
    {"bgt *", "2E FE"}, {"bhi *", "22 FE"}, {"bhs *", "24 FE"}, {"ble *", "2F FE"},
    {"blo *", "25 FE"}, {"bls *", "23 FE"}, {"blt *", "2D FE"}, {"bmi *", "2B FE"},
    {"bne *", "26 FE"}, {"bpl *", "2A FE"}, {"bra *", "20 FE"}, {"brn *", "21 FE"},
    {"bsr *", "8D FE"}, {"bvc *", "28 FE"}, {"bvs *", "29 FE"},
    {"lbra *", "16 FF FD"}, {"lbsr *", "17 FF FD"},
    {"lbcc *", "10 24 FF FC"}, {"lbcs *", "10 25 FF FC"}, {"lbeq *", "10 27 FF FC"},
    {"lbge *", "10 2C FF FC"}, {"lbgt *", "10 2E FF FC"}, {"lbhi *", "10 22 FF FC"},
    {"lbhs *", "10 24 FF FC"}, {"lble *", "10 2F FF FC"}, {"lblo *", "10 25 FF FC"},
    {"lbls *", "10 23 FF FC"}, {"lblt *", "10 2D FF FC"}, {"lbmi *", "10 2B FF FC"},
    {"lbne *", "10 26 FF FC"}, {"lbpl *", "10 2A FF FC"}, {"lbrn *", "10 21 FF FC"},
    {"lbvc *", "10 28 FF FC"}, {"lbvs *", "10 29 FF FC"},
    {"pshs cc", "34 01"}, {"pshu a", "36 02"}, {"puls b", "35 04"}, {"pulu dp", "37 08"},
    {"tfr x,y", "1F 12"}, {"exg a,b", "1E 89"},
    {"andcc #1", "1C 01"}, {"cwai #2", "3C 02"}, {"orcc #3", "1A 03"},
};
// clang-format on

TEST(instructions, memoryForms) {
  for (const meminsn &i : meminsns) {
    std::string n = i.name;
    if (*i.imm) {
      EXPECT_EQ(bytesof(" " + n + " #$12"), std::string(i.imm) + (i.wide ? " 00 12" : " 12"));
    }
    if (*i.dir) {
      EXPECT_EQ(bytesof(" " + n + " $12"), std::string(i.dir) + " 12");
    }
    EXPECT_EQ(bytesof(" " + n + " ,x"), std::string(i.idx) + " 84");
    EXPECT_EQ(bytesof(" " + n + " [$1234]"), std::string(i.idx) + " 9F 12 34");
    if (*i.ext) {
      EXPECT_EQ(bytesof(" " + n + " $1234"), std::string(i.ext) + " 12 34");
    }
  }
}

TEST(instructions, otherForms) {
  for (const auto &i : plaininsns) EXPECT_EQ(bytesof(std::string(" ") + i.first), i.second);
}

TEST(instructions, mnemonicsIgnoreCase) {
  EXPECT_EQ(bytesof(" LDA #1"), "86 01");
  EXPECT_EQ(bytesof(" Lda #1"), "86 01");
  EXPECT_EQ(bytesof(" LBEQ *"), "10 27 FF FC");
  EXPECT_EQ(bytesof(" TFR X,Y"), "1F 12");
  EXPECT_EQ(bytesof(" FCB 1"), "01");
}

struct fieldcase {
  const char *source;
  const char *bytes;
  std::vector<int> errnums;
  const char *label;  // label that must be defined at 0, or ""
};

TEST(fields, labelAndOperation) {
  // clang-format off
  const fieldcase cases[] = {
      {"loop  lda #1\n", "86 01", {}, "LOOP"},
      {"loop:lda #1\n", "86 01", {}, "LOOP"},
      {"loop:\n", "", {}, "LOOP"},
      {":nop\n", "12", {}, ""},
      {" loop: lda #1\n", "", {E_OPCODE}, ""},
      {"lab ;comment\n", "", {E_OPCODE}, "LAB"},
      {"; whole-line comment\n* another\n", "", {}, ""},
      {"abcdefghijkl nop\n", "12", {}, "ABCDEFGH"},
      {"2nd nop\n", "12", {}, "2ND"},
      {"a+b nop\n", "12", {}, "A+B"},
      {" ldaxxxxx #1\n", "", {E_OPCODE}, ""},
      {" abcdefghijklmnopqrstuvwxyzabcdefghijklmn\n", "", {E_OPCODE}, ""},
      {"\n   \n\t\n", "", {}, ""},
      {"x\tnop\tcomment\n", "12", {}, "X"},
      {"lab zork 5\n", "", {E_OPCODE}, "LAB"},
  };
  // clang-format on
  for (const fieldcase &c : cases) {
    SCOPED_TRACE(c.source);
    asmrun r = runsource(c.source);
    EXPECT_EQ(hexbytes(r.bytes()), c.bytes);
    EXPECT_EQ(r.errnums, c.errnums);
    if (*c.label) {
      ASSERT_EQ(r.symbols.count(c.label), 1u);
      EXPECT_EQ(r.symbols[c.label], 0);
    }
  }
}

}  // namespace
