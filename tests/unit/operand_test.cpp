// Operand classes: immediates, branches, register lists and pairs, condition-code operands.
#include "cases.h"

namespace {

class operands : public ::testing::TestWithParam<linecase> {};

TEST_P(operands, encodes) { checkline(GetParam()); }

// clang-format off
const linecase operandcases[] = {
    {"lda #$10", 0x00, "86 10", {}},
    {"lda #256", 0x00, "86 00", {E_RANGE}},
    {"lda #-1", 0x00, "86 FF", {E_RANGE}},
    {"lda #5x", 0x00, "86 05", {E_SYNTAX}},
    {"ldb #'A", 0x00, "C6 41", {}},
    {"ldd #$1234", 0x00, "CC 12 34", {}},
    {"ldx #-1", 0x00, "8E FF FF", {}},
    {"cmpd #FWD", 0x00, "10 83 20 00", {}},
    {"cmps #1", 0x00, "11 8C 00 01", {}},
    {"nop anything", 0x00, "12", {}},
    {"swi2", 0x00, "10 3F", {}},
    {"psha", 0x00, "34 02", {}},
    {"pula", 0x00, "35 02", {}},
    {"bra *", 0x00, "20 FE", {}},
    {"bra *+129", 0x00, "20 7F", {}},
    {"bra *+130", 0x00, "20 80", {E_RANGE}},
    {"bra *-126", 0x00, "20 80", {}},
    {"bra *-127", 0x00, "20 7F", {E_RANGE}},
    {"bsr FWD", 0x00, "8D FE", {E_RANGE}},
    {"bne NEAR", 0x00, "26 0E", {}},
    {"lbra *", 0x00, "16 FF FD", {}},
    {"lbeq *", 0x00, "10 27 FF FC", {}},
    {"lbsr FWD", 0x00, "17 0F FD", {}},
    {"lbne FAR", 0x00, "10 26 02 30", {}},
    {"pshs a,b,x", 0x00, "34 16", {}},
    {"puls pc,u", 0x00, "35 C0", {}},
    {"pshs d", 0x00, "34 06", {}},
    {"pshu s", 0x00, "36 40", {}},
    {"pulu cc,dp,y", 0x00, "37 29", {}},
    {"pshs a,q", 0x00, "34", {E_SYNTAX}},
    {"pshs c", 0x00, "34", {E_SYNTAX}},
    {"pshs a b", 0x00, "34 02", {}},
    {"pshs a,", 0x00, "34", {E_SYNTAX}},
    {"pshs a;", 0x00, "34 02", {E_SYNTAX}},
    {"tfr a,b", 0x00, "1F 89", {}},
    {"exg x,y", 0x00, "1E 12", {}},
    {"tfr d,pc", 0x00, "1F 05", {}},
    {"tfr cc,dp", 0x00, "1F AB", {}},
    {"exg u,s", 0x00, "1E 34", {}},
    {"tfr a,x", 0x00, "1F", {E_REGSIZE}},
    {"tfr a", 0x00, "1F", {E_SYNTAX}},
    {"tfr a,c", 0x00, "1F", {E_SYNTAX}},
    {"tfr ,b", 0x00, "1F", {E_SYNTAX}},
    {"tfr a,", 0x00, "1F", {E_SYNTAX}},
    {"tfr x,y,", 0x00, "1F 12", {E_SYNTAX}},
    {"andcc #$FE", 0x00, "1C FE", {}},
    {"cwai #300", 0x00, "3C 2C", {E_RANGE}},
    {"orcc $50", 0x00, "1A 00", {E_SYNTAX}},
    {"orcc #$50", 0x00, "1A 50", {}},
    {"leax 5,x", 0x00, "30 05", {}},
    {"leas -2,s", 0x00, "32 7E", {}},
    {"leax $1234", 0x00, "30 12 34", {E_SYNTAX}},
    {"leax [$1234]", 0x00, "30 9F 12 34", {}},
    {"clr #5", 0x00, "0F 00", {E_SYNTAX, E_SYNTAX}},
    {"lda", 0x00, "96 00", {E_SYNTAX, E_SYNTAX}},
    {"lda UNDEF", 0x00, "B6 00 00", {E_UNDEF}},
    {"zork 5", 0x00, "", {E_OPCODE}},
    {"and #1", 0x00, "", {E_OPCODE}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(table, operands, ::testing::ValuesIn(operandcases));

}  // namespace
