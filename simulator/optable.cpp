// The opcode table of the MC6809, typed from its opcode map and cycle tables.
#include "optable.h"

namespace korsim {

namespace {

struct opdef {
  uint8_t page, op;  // page (0 plain, 1 after $10, 2 after $11) and opcode
  oprow row;
};

// Columns: page, opcode, {operation, mode, register, cycles}.
// clang-format off
constexpr opdef opdefs[] = {
    // Memory read-modify-write, direct page.
    {0, 0x00, {OP_NEG, M_DIR, R_NONE, 6}}, {0, 0x03, {OP_COM, M_DIR, R_NONE, 6}},
    {0, 0x04, {OP_LSR, M_DIR, R_NONE, 6}}, {0, 0x06, {OP_ROR, M_DIR, R_NONE, 6}},
    {0, 0x07, {OP_ASR, M_DIR, R_NONE, 6}}, {0, 0x08, {OP_ASL, M_DIR, R_NONE, 6}},
    {0, 0x09, {OP_ROL, M_DIR, R_NONE, 6}}, {0, 0x0A, {OP_DEC, M_DIR, R_NONE, 6}},
    {0, 0x0C, {OP_INC, M_DIR, R_NONE, 6}}, {0, 0x0D, {OP_TST, M_DIR, R_NONE, 6}},
    {0, 0x0E, {OP_JMP, M_DIR, R_NONE, 3}}, {0, 0x0F, {OP_CLR, M_DIR, R_NONE, 6}},
    // $12-$1F.
    {0, 0x12, {OP_NOP, M_INH, R_NONE, 2}},    {0, 0x13, {OP_SYNC, M_INH, R_NONE, 4}},
    {0, 0x16, {OP_BRA, M_REL16, R_NONE, 5}},  {0, 0x17, {OP_BSR, M_REL16, R_NONE, 9}},
    {0, 0x19, {OP_DAA, M_INH, R_NONE, 2}},    {0, 0x1A, {OP_ORCC, M_IMM8, R_NONE, 3}},
    {0, 0x1C, {OP_ANDCC, M_IMM8, R_NONE, 3}}, {0, 0x1D, {OP_SEX, M_INH, R_NONE, 2}},
    {0, 0x1E, {OP_EXG, M_IMM8, R_NONE, 8}},   {0, 0x1F, {OP_TFR, M_IMM8, R_NONE, 6}},
    // Short branches.
    {0, 0x20, {OP_BRA, M_REL8, R_NONE, 3}}, {0, 0x21, {OP_BRA, M_REL8, R_NONE, 3}},
    {0, 0x22, {OP_BRA, M_REL8, R_NONE, 3}}, {0, 0x23, {OP_BRA, M_REL8, R_NONE, 3}},
    {0, 0x24, {OP_BRA, M_REL8, R_NONE, 3}}, {0, 0x25, {OP_BRA, M_REL8, R_NONE, 3}},
    {0, 0x26, {OP_BRA, M_REL8, R_NONE, 3}}, {0, 0x27, {OP_BRA, M_REL8, R_NONE, 3}},
    {0, 0x28, {OP_BRA, M_REL8, R_NONE, 3}}, {0, 0x29, {OP_BRA, M_REL8, R_NONE, 3}},
    {0, 0x2A, {OP_BRA, M_REL8, R_NONE, 3}}, {0, 0x2B, {OP_BRA, M_REL8, R_NONE, 3}},
    {0, 0x2C, {OP_BRA, M_REL8, R_NONE, 3}}, {0, 0x2D, {OP_BRA, M_REL8, R_NONE, 3}},
    {0, 0x2E, {OP_BRA, M_REL8, R_NONE, 3}}, {0, 0x2F, {OP_BRA, M_REL8, R_NONE, 3}},
    // $30-$3F.
    {0, 0x30, {OP_LEA, M_IDX, R_X, 4}},   {0, 0x31, {OP_LEA, M_IDX, R_Y, 4}},
    {0, 0x32, {OP_LEA, M_IDX, R_S, 4}},   {0, 0x33, {OP_LEA, M_IDX, R_U, 4}},
    {0, 0x34, {OP_PSH, M_IMM8, R_S, 5}},  {0, 0x35, {OP_PUL, M_IMM8, R_S, 5}},
    {0, 0x36, {OP_PSH, M_IMM8, R_U, 5}},  {0, 0x37, {OP_PUL, M_IMM8, R_U, 5}},
    {0, 0x39, {OP_RTS, M_INH, R_NONE, 5}},  {0, 0x3A, {OP_ABX, M_INH, R_NONE, 3}},
    {0, 0x3B, {OP_RTI, M_INH, R_NONE, 6}},  {0, 0x3C, {OP_CWAI, M_IMM8, R_NONE, 20}},
    {0, 0x3D, {OP_MUL, M_INH, R_NONE, 11}}, {0, 0x3F, {OP_SWI, M_INH, R_NONE, 19}},
    // Read-modify-write on A and B.
    {0, 0x40, {OP_NEG, M_INH, R_A, 2}}, {0, 0x43, {OP_COM, M_INH, R_A, 2}},
    {0, 0x44, {OP_LSR, M_INH, R_A, 2}}, {0, 0x46, {OP_ROR, M_INH, R_A, 2}},
    {0, 0x47, {OP_ASR, M_INH, R_A, 2}}, {0, 0x48, {OP_ASL, M_INH, R_A, 2}},
    {0, 0x49, {OP_ROL, M_INH, R_A, 2}}, {0, 0x4A, {OP_DEC, M_INH, R_A, 2}},
    {0, 0x4C, {OP_INC, M_INH, R_A, 2}}, {0, 0x4D, {OP_TST, M_INH, R_A, 2}},
    {0, 0x4F, {OP_CLR, M_INH, R_A, 2}},
    {0, 0x50, {OP_NEG, M_INH, R_B, 2}}, {0, 0x53, {OP_COM, M_INH, R_B, 2}},
    {0, 0x54, {OP_LSR, M_INH, R_B, 2}}, {0, 0x56, {OP_ROR, M_INH, R_B, 2}},
    {0, 0x57, {OP_ASR, M_INH, R_B, 2}}, {0, 0x58, {OP_ASL, M_INH, R_B, 2}},
    {0, 0x59, {OP_ROL, M_INH, R_B, 2}}, {0, 0x5A, {OP_DEC, M_INH, R_B, 2}},
    {0, 0x5C, {OP_INC, M_INH, R_B, 2}}, {0, 0x5D, {OP_TST, M_INH, R_B, 2}},
    {0, 0x5F, {OP_CLR, M_INH, R_B, 2}},
    // Memory read-modify-write, indexed and extended.
    {0, 0x60, {OP_NEG, M_IDX, R_NONE, 6}}, {0, 0x63, {OP_COM, M_IDX, R_NONE, 6}},
    {0, 0x64, {OP_LSR, M_IDX, R_NONE, 6}}, {0, 0x66, {OP_ROR, M_IDX, R_NONE, 6}},
    {0, 0x67, {OP_ASR, M_IDX, R_NONE, 6}}, {0, 0x68, {OP_ASL, M_IDX, R_NONE, 6}},
    {0, 0x69, {OP_ROL, M_IDX, R_NONE, 6}}, {0, 0x6A, {OP_DEC, M_IDX, R_NONE, 6}},
    {0, 0x6C, {OP_INC, M_IDX, R_NONE, 6}}, {0, 0x6D, {OP_TST, M_IDX, R_NONE, 6}},
    {0, 0x6E, {OP_JMP, M_IDX, R_NONE, 3}}, {0, 0x6F, {OP_CLR, M_IDX, R_NONE, 6}},
    {0, 0x70, {OP_NEG, M_EXT, R_NONE, 7}}, {0, 0x73, {OP_COM, M_EXT, R_NONE, 7}},
    {0, 0x74, {OP_LSR, M_EXT, R_NONE, 7}}, {0, 0x76, {OP_ROR, M_EXT, R_NONE, 7}},
    {0, 0x77, {OP_ASR, M_EXT, R_NONE, 7}}, {0, 0x78, {OP_ASL, M_EXT, R_NONE, 7}},
    {0, 0x79, {OP_ROL, M_EXT, R_NONE, 7}}, {0, 0x7A, {OP_DEC, M_EXT, R_NONE, 7}},
    {0, 0x7C, {OP_INC, M_EXT, R_NONE, 7}}, {0, 0x7D, {OP_TST, M_EXT, R_NONE, 7}},
    {0, 0x7E, {OP_JMP, M_EXT, R_NONE, 4}}, {0, 0x7F, {OP_CLR, M_EXT, R_NONE, 7}},
    // A and the 16-bit operations of the $80 column: immediate.
    {0, 0x80, {OP_SUB8, M_IMM8, R_A, 2}},  {0, 0x81, {OP_CMP8, M_IMM8, R_A, 2}},
    {0, 0x82, {OP_SBC8, M_IMM8, R_A, 2}},  {0, 0x83, {OP_SUB16, M_IMM16, R_D, 4}},
    {0, 0x84, {OP_AND8, M_IMM8, R_A, 2}},  {0, 0x85, {OP_BIT8, M_IMM8, R_A, 2}},
    {0, 0x86, {OP_LD8, M_IMM8, R_A, 2}},   {0, 0x88, {OP_EOR8, M_IMM8, R_A, 2}},
    {0, 0x89, {OP_ADC8, M_IMM8, R_A, 2}},  {0, 0x8A, {OP_OR8, M_IMM8, R_A, 2}},
    {0, 0x8B, {OP_ADD8, M_IMM8, R_A, 2}},  {0, 0x8C, {OP_CMP16, M_IMM16, R_X, 4}},
    {0, 0x8D, {OP_BSR, M_REL8, R_NONE, 7}}, {0, 0x8E, {OP_LD16, M_IMM16, R_X, 3}},
    // Direct.
    {0, 0x90, {OP_SUB8, M_DIR, R_A, 4}},  {0, 0x91, {OP_CMP8, M_DIR, R_A, 4}},
    {0, 0x92, {OP_SBC8, M_DIR, R_A, 4}},  {0, 0x93, {OP_SUB16, M_DIR, R_D, 6}},
    {0, 0x94, {OP_AND8, M_DIR, R_A, 4}},  {0, 0x95, {OP_BIT8, M_DIR, R_A, 4}},
    {0, 0x96, {OP_LD8, M_DIR, R_A, 4}},   {0, 0x97, {OP_ST8, M_DIR, R_A, 4}},
    {0, 0x98, {OP_EOR8, M_DIR, R_A, 4}},  {0, 0x99, {OP_ADC8, M_DIR, R_A, 4}},
    {0, 0x9A, {OP_OR8, M_DIR, R_A, 4}},   {0, 0x9B, {OP_ADD8, M_DIR, R_A, 4}},
    {0, 0x9C, {OP_CMP16, M_DIR, R_X, 6}}, {0, 0x9D, {OP_JSR, M_DIR, R_NONE, 7}},
    {0, 0x9E, {OP_LD16, M_DIR, R_X, 5}},  {0, 0x9F, {OP_ST16, M_DIR, R_X, 5}},
    // Indexed.
    {0, 0xA0, {OP_SUB8, M_IDX, R_A, 4}},  {0, 0xA1, {OP_CMP8, M_IDX, R_A, 4}},
    {0, 0xA2, {OP_SBC8, M_IDX, R_A, 4}},  {0, 0xA3, {OP_SUB16, M_IDX, R_D, 6}},
    {0, 0xA4, {OP_AND8, M_IDX, R_A, 4}},  {0, 0xA5, {OP_BIT8, M_IDX, R_A, 4}},
    {0, 0xA6, {OP_LD8, M_IDX, R_A, 4}},   {0, 0xA7, {OP_ST8, M_IDX, R_A, 4}},
    {0, 0xA8, {OP_EOR8, M_IDX, R_A, 4}},  {0, 0xA9, {OP_ADC8, M_IDX, R_A, 4}},
    {0, 0xAA, {OP_OR8, M_IDX, R_A, 4}},   {0, 0xAB, {OP_ADD8, M_IDX, R_A, 4}},
    {0, 0xAC, {OP_CMP16, M_IDX, R_X, 6}}, {0, 0xAD, {OP_JSR, M_IDX, R_NONE, 7}},
    {0, 0xAE, {OP_LD16, M_IDX, R_X, 5}},  {0, 0xAF, {OP_ST16, M_IDX, R_X, 5}},
    // Extended.
    {0, 0xB0, {OP_SUB8, M_EXT, R_A, 5}},  {0, 0xB1, {OP_CMP8, M_EXT, R_A, 5}},
    {0, 0xB2, {OP_SBC8, M_EXT, R_A, 5}},  {0, 0xB3, {OP_SUB16, M_EXT, R_D, 7}},
    {0, 0xB4, {OP_AND8, M_EXT, R_A, 5}},  {0, 0xB5, {OP_BIT8, M_EXT, R_A, 5}},
    {0, 0xB6, {OP_LD8, M_EXT, R_A, 5}},   {0, 0xB7, {OP_ST8, M_EXT, R_A, 5}},
    {0, 0xB8, {OP_EOR8, M_EXT, R_A, 5}},  {0, 0xB9, {OP_ADC8, M_EXT, R_A, 5}},
    {0, 0xBA, {OP_OR8, M_EXT, R_A, 5}},   {0, 0xBB, {OP_ADD8, M_EXT, R_A, 5}},
    {0, 0xBC, {OP_CMP16, M_EXT, R_X, 7}}, {0, 0xBD, {OP_JSR, M_EXT, R_NONE, 8}},
    {0, 0xBE, {OP_LD16, M_EXT, R_X, 6}},  {0, 0xBF, {OP_ST16, M_EXT, R_X, 6}},
    // B, D and U: immediate.
    {0, 0xC0, {OP_SUB8, M_IMM8, R_B, 2}},  {0, 0xC1, {OP_CMP8, M_IMM8, R_B, 2}},
    {0, 0xC2, {OP_SBC8, M_IMM8, R_B, 2}},  {0, 0xC3, {OP_ADD16, M_IMM16, R_D, 4}},
    {0, 0xC4, {OP_AND8, M_IMM8, R_B, 2}},  {0, 0xC5, {OP_BIT8, M_IMM8, R_B, 2}},
    {0, 0xC6, {OP_LD8, M_IMM8, R_B, 2}},   {0, 0xC8, {OP_EOR8, M_IMM8, R_B, 2}},
    {0, 0xC9, {OP_ADC8, M_IMM8, R_B, 2}},  {0, 0xCA, {OP_OR8, M_IMM8, R_B, 2}},
    {0, 0xCB, {OP_ADD8, M_IMM8, R_B, 2}},  {0, 0xCC, {OP_LD16, M_IMM16, R_D, 3}},
    {0, 0xCE, {OP_LD16, M_IMM16, R_U, 3}},
    // Direct.
    {0, 0xD0, {OP_SUB8, M_DIR, R_B, 4}},  {0, 0xD1, {OP_CMP8, M_DIR, R_B, 4}},
    {0, 0xD2, {OP_SBC8, M_DIR, R_B, 4}},  {0, 0xD3, {OP_ADD16, M_DIR, R_D, 6}},
    {0, 0xD4, {OP_AND8, M_DIR, R_B, 4}},  {0, 0xD5, {OP_BIT8, M_DIR, R_B, 4}},
    {0, 0xD6, {OP_LD8, M_DIR, R_B, 4}},   {0, 0xD7, {OP_ST8, M_DIR, R_B, 4}},
    {0, 0xD8, {OP_EOR8, M_DIR, R_B, 4}},  {0, 0xD9, {OP_ADC8, M_DIR, R_B, 4}},
    {0, 0xDA, {OP_OR8, M_DIR, R_B, 4}},   {0, 0xDB, {OP_ADD8, M_DIR, R_B, 4}},
    {0, 0xDC, {OP_LD16, M_DIR, R_D, 5}},  {0, 0xDD, {OP_ST16, M_DIR, R_D, 5}},
    {0, 0xDE, {OP_LD16, M_DIR, R_U, 5}},  {0, 0xDF, {OP_ST16, M_DIR, R_U, 5}},
    // Indexed.
    {0, 0xE0, {OP_SUB8, M_IDX, R_B, 4}},  {0, 0xE1, {OP_CMP8, M_IDX, R_B, 4}},
    {0, 0xE2, {OP_SBC8, M_IDX, R_B, 4}},  {0, 0xE3, {OP_ADD16, M_IDX, R_D, 6}},
    {0, 0xE4, {OP_AND8, M_IDX, R_B, 4}},  {0, 0xE5, {OP_BIT8, M_IDX, R_B, 4}},
    {0, 0xE6, {OP_LD8, M_IDX, R_B, 4}},   {0, 0xE7, {OP_ST8, M_IDX, R_B, 4}},
    {0, 0xE8, {OP_EOR8, M_IDX, R_B, 4}},  {0, 0xE9, {OP_ADC8, M_IDX, R_B, 4}},
    {0, 0xEA, {OP_OR8, M_IDX, R_B, 4}},   {0, 0xEB, {OP_ADD8, M_IDX, R_B, 4}},
    {0, 0xEC, {OP_LD16, M_IDX, R_D, 5}},  {0, 0xED, {OP_ST16, M_IDX, R_D, 5}},
    {0, 0xEE, {OP_LD16, M_IDX, R_U, 5}},  {0, 0xEF, {OP_ST16, M_IDX, R_U, 5}},
    // Extended.
    {0, 0xF0, {OP_SUB8, M_EXT, R_B, 5}},  {0, 0xF1, {OP_CMP8, M_EXT, R_B, 5}},
    {0, 0xF2, {OP_SBC8, M_EXT, R_B, 5}},  {0, 0xF3, {OP_ADD16, M_EXT, R_D, 7}},
    {0, 0xF4, {OP_AND8, M_EXT, R_B, 5}},  {0, 0xF5, {OP_BIT8, M_EXT, R_B, 5}},
    {0, 0xF6, {OP_LD8, M_EXT, R_B, 5}},   {0, 0xF7, {OP_ST8, M_EXT, R_B, 5}},
    {0, 0xF8, {OP_EOR8, M_EXT, R_B, 5}},  {0, 0xF9, {OP_ADC8, M_EXT, R_B, 5}},
    {0, 0xFA, {OP_OR8, M_EXT, R_B, 5}},   {0, 0xFB, {OP_ADD8, M_EXT, R_B, 5}},
    {0, 0xFC, {OP_LD16, M_EXT, R_D, 6}},  {0, 0xFD, {OP_ST16, M_EXT, R_D, 6}},
    {0, 0xFE, {OP_LD16, M_EXT, R_U, 6}},  {0, 0xFF, {OP_ST16, M_EXT, R_U, 6}},

    // Page $10: long conditional branches (one more cycle when taken), swi2, D, Y and S.
    {1, 0x21, {OP_BRA, M_REL16, R_NONE, 5}}, {1, 0x22, {OP_BRA, M_REL16, R_NONE, 5}},
    {1, 0x23, {OP_BRA, M_REL16, R_NONE, 5}}, {1, 0x24, {OP_BRA, M_REL16, R_NONE, 5}},
    {1, 0x25, {OP_BRA, M_REL16, R_NONE, 5}}, {1, 0x26, {OP_BRA, M_REL16, R_NONE, 5}},
    {1, 0x27, {OP_BRA, M_REL16, R_NONE, 5}}, {1, 0x28, {OP_BRA, M_REL16, R_NONE, 5}},
    {1, 0x29, {OP_BRA, M_REL16, R_NONE, 5}}, {1, 0x2A, {OP_BRA, M_REL16, R_NONE, 5}},
    {1, 0x2B, {OP_BRA, M_REL16, R_NONE, 5}}, {1, 0x2C, {OP_BRA, M_REL16, R_NONE, 5}},
    {1, 0x2D, {OP_BRA, M_REL16, R_NONE, 5}}, {1, 0x2E, {OP_BRA, M_REL16, R_NONE, 5}},
    {1, 0x2F, {OP_BRA, M_REL16, R_NONE, 5}},
    {1, 0x3F, {OP_SWI2, M_INH, R_NONE, 20}},
    {1, 0x83, {OP_CMP16, M_IMM16, R_D, 5}}, {1, 0x8C, {OP_CMP16, M_IMM16, R_Y, 5}},
    {1, 0x8E, {OP_LD16, M_IMM16, R_Y, 4}},
    {1, 0x93, {OP_CMP16, M_DIR, R_D, 7}},   {1, 0x9C, {OP_CMP16, M_DIR, R_Y, 7}},
    {1, 0x9E, {OP_LD16, M_DIR, R_Y, 6}},    {1, 0x9F, {OP_ST16, M_DIR, R_Y, 6}},
    {1, 0xA3, {OP_CMP16, M_IDX, R_D, 7}},   {1, 0xAC, {OP_CMP16, M_IDX, R_Y, 7}},
    {1, 0xAE, {OP_LD16, M_IDX, R_Y, 6}},    {1, 0xAF, {OP_ST16, M_IDX, R_Y, 6}},
    {1, 0xB3, {OP_CMP16, M_EXT, R_D, 8}},   {1, 0xBC, {OP_CMP16, M_EXT, R_Y, 8}},
    {1, 0xBE, {OP_LD16, M_EXT, R_Y, 7}},    {1, 0xBF, {OP_ST16, M_EXT, R_Y, 7}},
    {1, 0xCE, {OP_LD16, M_IMM16, R_S, 4}},
    {1, 0xDE, {OP_LD16, M_DIR, R_S, 6}},    {1, 0xDF, {OP_ST16, M_DIR, R_S, 6}},
    {1, 0xEE, {OP_LD16, M_IDX, R_S, 6}},    {1, 0xEF, {OP_ST16, M_IDX, R_S, 6}},
    {1, 0xFE, {OP_LD16, M_EXT, R_S, 7}},    {1, 0xFF, {OP_ST16, M_EXT, R_S, 7}},

    // Page $11: swi3, cmpu, cmps.
    {2, 0x3F, {OP_SWI3, M_INH, R_NONE, 20}},
    {2, 0x83, {OP_CMP16, M_IMM16, R_U, 5}}, {2, 0x8C, {OP_CMP16, M_IMM16, R_S, 5}},
    {2, 0x93, {OP_CMP16, M_DIR, R_U, 7}},   {2, 0x9C, {OP_CMP16, M_DIR, R_S, 7}},
    {2, 0xA3, {OP_CMP16, M_IDX, R_U, 7}},   {2, 0xAC, {OP_CMP16, M_IDX, R_S, 7}},
    {2, 0xB3, {OP_CMP16, M_EXT, R_U, 8}},   {2, 0xBC, {OP_CMP16, M_EXT, R_S, 8}},
};
// clang-format on
constexpr int NOPDEF = sizeof opdefs / sizeof opdefs[0];
static_assert(NOPDEF == 221 + 38 + 9, "the 6809 defines 221 plain, 38 page-$10 and 9 page-$11 opcodes");

constexpr opmap build() {
  opmap r = {};
  for (const opdef &d : opdefs) r.row[d.page][d.op] = d.row;
  return r;
}

}  // namespace

const opmap optable = build();

// Indexed postbytes 1RRIxxxx by their low five bits (I and the form).
// Forms: ,R+  ,R++  ,-R  ,--R  ,R  B,R  A,R  -  n8,R  n16,R  -  D,R  n8,PCR  n16,PCR  -  [n16]
// clang-format off
const uint8_t idxcycles[32] = {
    2, 3, 2, 3, 0, 1, 1, IDX_UNDEF, 1, 4, IDX_UNDEF, 4, 1, 5, IDX_UNDEF, IDX_UNDEF,
    IDX_UNDEF, 6, IDX_UNDEF, 6, 3, 4, 4, IDX_UNDEF, 4, 7, IDX_UNDEF, 7, 4, 8, IDX_UNDEF, 5,
};
// clang-format on

// The bytes each push or pull postbyte moves: bits 7 to 4 name 16-bit registers, bits 3 to 0
// 8-bit ones.
constexpr stacktable stackbytes() {
  stacktable t{};
  for (int pb = 0; pb < 256; ++pb)
    for (int bit = 0; bit < 8; ++bit)
      if (pb >> bit & 1) t.n[pb] = uint8_t(t.n[pb] + (bit >= 4 ? 2 : 1));
  return t;
}
const stacktable stackcycles = stackbytes();

}  // namespace korsim
