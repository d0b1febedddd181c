// Memory operands: every addressing form with the choice of short and long forms, checked
// against encodings typed from the MC6809 instruction set.
#include "cases.h"

namespace {

class modes : public ::testing::TestWithParam<linecase> {};

TEST_P(modes, encodes) { checkline(GetParam()); }

// clang-format off
const linecase modecases[] = {
    // Direct and extended, chosen by the direct page and forward references.
    {"lda LOW", 0x00, "96 12", {}},
    {"lda FAR", 0x00, "B6 12 34", {}},
    {"lda FAR", 0x12, "96 34", {}},
    {"lda FWD", 0x20, "B6 20 00", {}},
    {"lda <FAR", 0x00, "96 34", {}},
    {"lda <FWD", 0x00, "96 00", {}},
    {"lda >LOW", 0x00, "B6 00 12", {}},
    {"lda x", 0x00, "96 40", {}},
    {"lda [FAR]", 0x00, "A6 9F 12 34", {}},
    {"lda [<LOW]", 0x00, "A6 9F 00 12", {}},
    {"lda [>LOW]", 0x00, "A6 9F 00 12", {}},
    // Register-only indexed forms.
    {"lda ,x", 0x00, "A6 84", {}},
    {"lda ,Y+", 0x00, "A6 A0", {}},
    {"lda ,u++", 0x00, "A6 C1", {}},
    {"lda ,-s", 0x00, "A6 E2", {}},
    {"lda ,--x", 0x00, "A6 83", {}},
    {"lda a,x", 0x00, "A6 86", {}},
    {"lda B,y", 0x00, "A6 A5", {}},
    {"lda d,u", 0x00, "A6 CB", {}},
    {"lda [,x]", 0x00, "A6 94", {}},
    {"lda [,--s]", 0x00, "A6 F3", {}},
    {"lda [,y++]", 0x00, "A6 B1", {}},
    {"lda [d,s]", 0x00, "A6 FB", {}},
    {"lda [a,u]", 0x00, "A6 D6", {}},
    {"lda [,x+]", 0x00, "A6 90", {E_SYNTAX}},
    {"lda [,-y]", 0x00, "A6 B2", {E_SYNTAX}},
    // Constant offsets: zero, 5, 8 and 16 bits.
    {"lda 0,x", 0x00, "A6 84", {}},
    {"lda 0,y", 0x00, "A6 A4", {}},
    {"lda 0,u", 0x00, "A6 C4", {}},
    {"lda 0,s", 0x00, "A6 E4", {}},
    {"lda [0,x]", 0x00, "A6 98 00", {}},
    {"lda 15,x", 0x00, "A6 0F", {}},
    {"lda -16,y", 0x00, "A6 30", {}},
    {"lda 16,u", 0x00, "A6 C8 10", {}},
    {"lda -17,s", 0x00, "A6 E8 EF", {}},
    {"lda 127,x", 0x00, "A6 88 7F", {}},
    {"lda -128,x", 0x00, "A6 88 80", {}},
    {"lda 128,x", 0x00, "A6 89 00 80", {}},
    {"lda -129,x", 0x00, "A6 89 FF 7F", {}},
    {"lda [5,x]", 0x00, "A6 98 05", {}},
    {"lda [FAR,y]", 0x00, "A6 B9 12 34", {}},
    {"lda LOW,x", 0x00, "A6 88 12", {}},
    {"lda FWD,x", 0x00, "A6 89 20 00", {}},
    {"lda <5,x", 0x00, "A6 05", {}},
    {"lda <0,x", 0x00, "A6 84", {}},
    {"lda <300,x", 0x00, "A6 88 2C", {}},
    {"lda <FWD,x", 0x00, "A6 88 00", {}},
    {"lda [<5,x]", 0x00, "A6 98 05", {}},
    {"lda >5,x", 0x00, "A6 89 00 05", {}},
    {"lda [>5,x]", 0x00, "A6 99 00 05", {}},
    // Program-counter relative, counted from the end of the instruction.
    {"lda *,pcr", 0x00, "A6 8C FD", {}},
    {"lda NEAR,pcr", 0x00, "A6 8C 0D", {}},
    {"lda FAR,pcr", 0x00, "A6 8D 02 30", {}},
    {"lda FWD,pcr", 0x00, "A6 8D 0F FC", {}},
    {"lda <FAR,pcr", 0x00, "A6 8C 31", {E_RANGE}},
    {"lda <NEAR,pcr", 0x00, "A6 8C 0D", {}},
    {"lda >NEAR,pcr", 0x00, "A6 8D 00 0C", {}},
    {"lda [NEAR,pcr]", 0x00, "A6 9C 0D", {}},
    {"lda [FAR,PCR]", 0x00, "A6 9D 02 30", {}},
    {"ldy NEAR,pcr", 0x00, "10 AE 8C 0C", {}},
    {"ldy >NEAR,pcr", 0x00, "10 AE 8D 00 0B", {}},
    // Forms that are refused.
    {"lda ,pcr", 0x00, "86", {E_SYNTAX, E_SYNTAX}},
    {"lda a,pcr", 0x00, "86", {E_SYNTAX, E_SYNTAX}},
    {"lda 5,pc", 0x00, "86", {E_SYNTAX, E_SYNTAX}},
    {"lda ,q", 0x00, "86", {E_SYNTAX, E_SYNTAX}},
    {"lda ,ay", 0x00, "86", {E_SYNTAX, E_SYNTAX}},
    {"lda ,", 0x00, "86", {E_SYNTAX}},
    {"lda ,x+++", 0x00, "A6 81", {E_SYNTAX}},
    {"lda [FAR", 0x00, "A6 9F 12 34", {E_SYNTAX, E_SYNTAX}},  // the "]" test takes the line end
    {"lda abcdefghijklmnopq,x", 0x00, "A6 89 00 00", {E_UNDEF}},
    {"lda ,abcdefghijklmnopqrstuvwxyz", 0x00, "86", {E_SYNTAX, E_SYNTAX}},
    // Other classes with memory operands.
    {"sta LOW", 0x00, "97 12", {}},
    {"std FAR", 0x00, "FD 12 34", {}},
    {"sty ,x", 0x00, "10 AF 84", {}},
    {"jsr [FAR]", 0x00, "AD 9F 12 34", {}},
    {"jsr LOW", 0x00, "9D 12", {}},
    {"clr 5,x", 0x00, "6F 05", {}},
    {"neg FAR", 0x00, "70 12 34", {}},
    {"neg LOW", 0x00, "00 12", {}},
    {"jmp ,x", 0x00, "6E 84", {}},
    {"jmp [FAR]", 0x00, "6E 9F 12 34", {}},
    {"cmpu LOW", 0x00, "11 93 12", {}},
    {"ldd 1,s", 0x00, "EC 61", {}},
    {"leax 5,x", 0x00, "30 05", {}},
    {"leas -2,s", 0x00, "32 7E", {}},
    {"leau [,u]", 0x00, "33 D4", {}},
    {"leax $1234", 0x00, "30 12 34", {E_SYNTAX}},
    {"leax <$12", 0x00, "30 12", {E_SYNTAX}},
    {"leax [$1234]", 0x00, "30 9F 12 34", {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(table, modes, ::testing::ValuesIn(modecases));

}  // namespace
