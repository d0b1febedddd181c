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
    {0, 0x00, {O_NEG, M_DIR, R_NONE, 6}}, {0, 0x03, {O_COM, M_DIR, R_NONE, 6}},
    {0, 0x04, {O_LSR, M_DIR, R_NONE, 6}}, {0, 0x06, {O_ROR, M_DIR, R_NONE, 6}},
    {0, 0x07, {O_ASR, M_DIR, R_NONE, 6}}, {0, 0x08, {O_ASL, M_DIR, R_NONE, 6}},
    {0, 0x09, {O_ROL, M_DIR, R_NONE, 6}}, {0, 0x0A, {O_DEC, M_DIR, R_NONE, 6}},
    {0, 0x0C, {O_INC, M_DIR, R_NONE, 6}}, {0, 0x0D, {O_TST, M_DIR, R_NONE, 6}},
    {0, 0x0E, {O_JMP, M_DIR, R_NONE, 3}}, {0, 0x0F, {O_CLR, M_DIR, R_NONE, 6}},
    // $12-$1F.
    {0, 0x12, {O_NOP, M_INH, R_NONE, 2}},    {0, 0x13, {O_SYNC, M_INH, R_NONE, 4}},
    {0, 0x16, {O_BRA, M_REL16, R_NONE, 5}},  {0, 0x17, {O_BSR, M_REL16, R_NONE, 9}},
    {0, 0x19, {O_DAA, M_INH, R_NONE, 2}},    {0, 0x1A, {O_ORCC, M_IMM8, R_NONE, 3}},
    {0, 0x1C, {O_ANDCC, M_IMM8, R_NONE, 3}}, {0, 0x1D, {O_SEX, M_INH, R_NONE, 2}},
    {0, 0x1E, {O_EXG, M_IMM8, R_NONE, 8}},   {0, 0x1F, {O_TFR, M_IMM8, R_NONE, 6}},
    // Short branches.
    {0, 0x20, {O_BRA, M_REL8, R_NONE, 3}}, {0, 0x21, {O_BRA, M_REL8, R_NONE, 3}},
    {0, 0x22, {O_BRA, M_REL8, R_NONE, 3}}, {0, 0x23, {O_BRA, M_REL8, R_NONE, 3}},
    {0, 0x24, {O_BRA, M_REL8, R_NONE, 3}}, {0, 0x25, {O_BRA, M_REL8, R_NONE, 3}},
    {0, 0x26, {O_BRA, M_REL8, R_NONE, 3}}, {0, 0x27, {O_BRA, M_REL8, R_NONE, 3}},
    {0, 0x28, {O_BRA, M_REL8, R_NONE, 3}}, {0, 0x29, {O_BRA, M_REL8, R_NONE, 3}},
    {0, 0x2A, {O_BRA, M_REL8, R_NONE, 3}}, {0, 0x2B, {O_BRA, M_REL8, R_NONE, 3}},
    {0, 0x2C, {O_BRA, M_REL8, R_NONE, 3}}, {0, 0x2D, {O_BRA, M_REL8, R_NONE, 3}},
    {0, 0x2E, {O_BRA, M_REL8, R_NONE, 3}}, {0, 0x2F, {O_BRA, M_REL8, R_NONE, 3}},
    // $30-$3F.
    {0, 0x30, {O_LEA, M_IDX, R_X, 4}},   {0, 0x31, {O_LEA, M_IDX, R_Y, 4}},
    {0, 0x32, {O_LEA, M_IDX, R_S, 4}},   {0, 0x33, {O_LEA, M_IDX, R_U, 4}},
    {0, 0x34, {O_PSH, M_IMM8, R_S, 5}},  {0, 0x35, {O_PUL, M_IMM8, R_S, 5}},
    {0, 0x36, {O_PSH, M_IMM8, R_U, 5}},  {0, 0x37, {O_PUL, M_IMM8, R_U, 5}},
    {0, 0x39, {O_RTS, M_INH, R_NONE, 5}},  {0, 0x3A, {O_ABX, M_INH, R_NONE, 3}},
    {0, 0x3B, {O_RTI, M_INH, R_NONE, 6}},  {0, 0x3C, {O_CWAI, M_IMM8, R_NONE, 20}},
    {0, 0x3D, {O_MUL, M_INH, R_NONE, 11}}, {0, 0x3F, {O_SWI, M_INH, R_NONE, 19}},
    // Read-modify-write on A and B.
    {0, 0x40, {O_NEG, M_INH, R_A, 2}}, {0, 0x43, {O_COM, M_INH, R_A, 2}},
    {0, 0x44, {O_LSR, M_INH, R_A, 2}}, {0, 0x46, {O_ROR, M_INH, R_A, 2}},
    {0, 0x47, {O_ASR, M_INH, R_A, 2}}, {0, 0x48, {O_ASL, M_INH, R_A, 2}},
    {0, 0x49, {O_ROL, M_INH, R_A, 2}}, {0, 0x4A, {O_DEC, M_INH, R_A, 2}},
    {0, 0x4C, {O_INC, M_INH, R_A, 2}}, {0, 0x4D, {O_TST, M_INH, R_A, 2}},
    {0, 0x4F, {O_CLR, M_INH, R_A, 2}},
    {0, 0x50, {O_NEG, M_INH, R_B, 2}}, {0, 0x53, {O_COM, M_INH, R_B, 2}},
    {0, 0x54, {O_LSR, M_INH, R_B, 2}}, {0, 0x56, {O_ROR, M_INH, R_B, 2}},
    {0, 0x57, {O_ASR, M_INH, R_B, 2}}, {0, 0x58, {O_ASL, M_INH, R_B, 2}},
    {0, 0x59, {O_ROL, M_INH, R_B, 2}}, {0, 0x5A, {O_DEC, M_INH, R_B, 2}},
    {0, 0x5C, {O_INC, M_INH, R_B, 2}}, {0, 0x5D, {O_TST, M_INH, R_B, 2}},
    {0, 0x5F, {O_CLR, M_INH, R_B, 2}},
    // Memory read-modify-write, indexed and extended.
    {0, 0x60, {O_NEG, M_IDX, R_NONE, 6}}, {0, 0x63, {O_COM, M_IDX, R_NONE, 6}},
    {0, 0x64, {O_LSR, M_IDX, R_NONE, 6}}, {0, 0x66, {O_ROR, M_IDX, R_NONE, 6}},
    {0, 0x67, {O_ASR, M_IDX, R_NONE, 6}}, {0, 0x68, {O_ASL, M_IDX, R_NONE, 6}},
    {0, 0x69, {O_ROL, M_IDX, R_NONE, 6}}, {0, 0x6A, {O_DEC, M_IDX, R_NONE, 6}},
    {0, 0x6C, {O_INC, M_IDX, R_NONE, 6}}, {0, 0x6D, {O_TST, M_IDX, R_NONE, 6}},
    {0, 0x6E, {O_JMP, M_IDX, R_NONE, 3}}, {0, 0x6F, {O_CLR, M_IDX, R_NONE, 6}},
    {0, 0x70, {O_NEG, M_EXT, R_NONE, 7}}, {0, 0x73, {O_COM, M_EXT, R_NONE, 7}},
    {0, 0x74, {O_LSR, M_EXT, R_NONE, 7}}, {0, 0x76, {O_ROR, M_EXT, R_NONE, 7}},
    {0, 0x77, {O_ASR, M_EXT, R_NONE, 7}}, {0, 0x78, {O_ASL, M_EXT, R_NONE, 7}},
    {0, 0x79, {O_ROL, M_EXT, R_NONE, 7}}, {0, 0x7A, {O_DEC, M_EXT, R_NONE, 7}},
    {0, 0x7C, {O_INC, M_EXT, R_NONE, 7}}, {0, 0x7D, {O_TST, M_EXT, R_NONE, 7}},
    {0, 0x7E, {O_JMP, M_EXT, R_NONE, 4}}, {0, 0x7F, {O_CLR, M_EXT, R_NONE, 7}},
    // A and the 16-bit operations of the $80 column: immediate.
    {0, 0x80, {O_SUB8, M_IMM8, R_A, 2}},  {0, 0x81, {O_CMP8, M_IMM8, R_A, 2}},
    {0, 0x82, {O_SBC8, M_IMM8, R_A, 2}},  {0, 0x83, {O_SUB16, M_IMM16, R_D, 4}},
    {0, 0x84, {O_AND8, M_IMM8, R_A, 2}},  {0, 0x85, {O_BIT8, M_IMM8, R_A, 2}},
    {0, 0x86, {O_LD8, M_IMM8, R_A, 2}},   {0, 0x88, {O_EOR8, M_IMM8, R_A, 2}},
    {0, 0x89, {O_ADC8, M_IMM8, R_A, 2}},  {0, 0x8A, {O_OR8, M_IMM8, R_A, 2}},
    {0, 0x8B, {O_ADD8, M_IMM8, R_A, 2}},  {0, 0x8C, {O_CMP16, M_IMM16, R_X, 4}},
    {0, 0x8D, {O_BSR, M_REL8, R_NONE, 7}}, {0, 0x8E, {O_LD16, M_IMM16, R_X, 3}},
    // Direct.
    {0, 0x90, {O_SUB8, M_DIR, R_A, 4}},  {0, 0x91, {O_CMP8, M_DIR, R_A, 4}},
    {0, 0x92, {O_SBC8, M_DIR, R_A, 4}},  {0, 0x93, {O_SUB16, M_DIR, R_D, 6}},
    {0, 0x94, {O_AND8, M_DIR, R_A, 4}},  {0, 0x95, {O_BIT8, M_DIR, R_A, 4}},
    {0, 0x96, {O_LD8, M_DIR, R_A, 4}},   {0, 0x97, {O_ST8, M_DIR, R_A, 4}},
    {0, 0x98, {O_EOR8, M_DIR, R_A, 4}},  {0, 0x99, {O_ADC8, M_DIR, R_A, 4}},
    {0, 0x9A, {O_OR8, M_DIR, R_A, 4}},   {0, 0x9B, {O_ADD8, M_DIR, R_A, 4}},
    {0, 0x9C, {O_CMP16, M_DIR, R_X, 6}}, {0, 0x9D, {O_JSR, M_DIR, R_NONE, 7}},
    {0, 0x9E, {O_LD16, M_DIR, R_X, 5}},  {0, 0x9F, {O_ST16, M_DIR, R_X, 5}},
    // Indexed.
    {0, 0xA0, {O_SUB8, M_IDX, R_A, 4}},  {0, 0xA1, {O_CMP8, M_IDX, R_A, 4}},
    {0, 0xA2, {O_SBC8, M_IDX, R_A, 4}},  {0, 0xA3, {O_SUB16, M_IDX, R_D, 6}},
    {0, 0xA4, {O_AND8, M_IDX, R_A, 4}},  {0, 0xA5, {O_BIT8, M_IDX, R_A, 4}},
    {0, 0xA6, {O_LD8, M_IDX, R_A, 4}},   {0, 0xA7, {O_ST8, M_IDX, R_A, 4}},
    {0, 0xA8, {O_EOR8, M_IDX, R_A, 4}},  {0, 0xA9, {O_ADC8, M_IDX, R_A, 4}},
    {0, 0xAA, {O_OR8, M_IDX, R_A, 4}},   {0, 0xAB, {O_ADD8, M_IDX, R_A, 4}},
    {0, 0xAC, {O_CMP16, M_IDX, R_X, 6}}, {0, 0xAD, {O_JSR, M_IDX, R_NONE, 7}},
    {0, 0xAE, {O_LD16, M_IDX, R_X, 5}},  {0, 0xAF, {O_ST16, M_IDX, R_X, 5}},
    // Extended.
    {0, 0xB0, {O_SUB8, M_EXT, R_A, 5}},  {0, 0xB1, {O_CMP8, M_EXT, R_A, 5}},
    {0, 0xB2, {O_SBC8, M_EXT, R_A, 5}},  {0, 0xB3, {O_SUB16, M_EXT, R_D, 7}},
    {0, 0xB4, {O_AND8, M_EXT, R_A, 5}},  {0, 0xB5, {O_BIT8, M_EXT, R_A, 5}},
    {0, 0xB6, {O_LD8, M_EXT, R_A, 5}},   {0, 0xB7, {O_ST8, M_EXT, R_A, 5}},
    {0, 0xB8, {O_EOR8, M_EXT, R_A, 5}},  {0, 0xB9, {O_ADC8, M_EXT, R_A, 5}},
    {0, 0xBA, {O_OR8, M_EXT, R_A, 5}},   {0, 0xBB, {O_ADD8, M_EXT, R_A, 5}},
    {0, 0xBC, {O_CMP16, M_EXT, R_X, 7}}, {0, 0xBD, {O_JSR, M_EXT, R_NONE, 8}},
    {0, 0xBE, {O_LD16, M_EXT, R_X, 6}},  {0, 0xBF, {O_ST16, M_EXT, R_X, 6}},
    // B, D and U: immediate.
    {0, 0xC0, {O_SUB8, M_IMM8, R_B, 2}},  {0, 0xC1, {O_CMP8, M_IMM8, R_B, 2}},
    {0, 0xC2, {O_SBC8, M_IMM8, R_B, 2}},  {0, 0xC3, {O_ADD16, M_IMM16, R_D, 4}},
    {0, 0xC4, {O_AND8, M_IMM8, R_B, 2}},  {0, 0xC5, {O_BIT8, M_IMM8, R_B, 2}},
    {0, 0xC6, {O_LD8, M_IMM8, R_B, 2}},   {0, 0xC8, {O_EOR8, M_IMM8, R_B, 2}},
    {0, 0xC9, {O_ADC8, M_IMM8, R_B, 2}},  {0, 0xCA, {O_OR8, M_IMM8, R_B, 2}},
    {0, 0xCB, {O_ADD8, M_IMM8, R_B, 2}},  {0, 0xCC, {O_LD16, M_IMM16, R_D, 3}},
    {0, 0xCE, {O_LD16, M_IMM16, R_U, 3}},
    // Direct.
    {0, 0xD0, {O_SUB8, M_DIR, R_B, 4}},  {0, 0xD1, {O_CMP8, M_DIR, R_B, 4}},
    {0, 0xD2, {O_SBC8, M_DIR, R_B, 4}},  {0, 0xD3, {O_ADD16, M_DIR, R_D, 6}},
    {0, 0xD4, {O_AND8, M_DIR, R_B, 4}},  {0, 0xD5, {O_BIT8, M_DIR, R_B, 4}},
    {0, 0xD6, {O_LD8, M_DIR, R_B, 4}},   {0, 0xD7, {O_ST8, M_DIR, R_B, 4}},
    {0, 0xD8, {O_EOR8, M_DIR, R_B, 4}},  {0, 0xD9, {O_ADC8, M_DIR, R_B, 4}},
    {0, 0xDA, {O_OR8, M_DIR, R_B, 4}},   {0, 0xDB, {O_ADD8, M_DIR, R_B, 4}},
    {0, 0xDC, {O_LD16, M_DIR, R_D, 5}},  {0, 0xDD, {O_ST16, M_DIR, R_D, 5}},
    {0, 0xDE, {O_LD16, M_DIR, R_U, 5}},  {0, 0xDF, {O_ST16, M_DIR, R_U, 5}},
    // Indexed.
    {0, 0xE0, {O_SUB8, M_IDX, R_B, 4}},  {0, 0xE1, {O_CMP8, M_IDX, R_B, 4}},
    {0, 0xE2, {O_SBC8, M_IDX, R_B, 4}},  {0, 0xE3, {O_ADD16, M_IDX, R_D, 6}},
    {0, 0xE4, {O_AND8, M_IDX, R_B, 4}},  {0, 0xE5, {O_BIT8, M_IDX, R_B, 4}},
    {0, 0xE6, {O_LD8, M_IDX, R_B, 4}},   {0, 0xE7, {O_ST8, M_IDX, R_B, 4}},
    {0, 0xE8, {O_EOR8, M_IDX, R_B, 4}},  {0, 0xE9, {O_ADC8, M_IDX, R_B, 4}},
    {0, 0xEA, {O_OR8, M_IDX, R_B, 4}},   {0, 0xEB, {O_ADD8, M_IDX, R_B, 4}},
    {0, 0xEC, {O_LD16, M_IDX, R_D, 5}},  {0, 0xED, {O_ST16, M_IDX, R_D, 5}},
    {0, 0xEE, {O_LD16, M_IDX, R_U, 5}},  {0, 0xEF, {O_ST16, M_IDX, R_U, 5}},
    // Extended.
    {0, 0xF0, {O_SUB8, M_EXT, R_B, 5}},  {0, 0xF1, {O_CMP8, M_EXT, R_B, 5}},
    {0, 0xF2, {O_SBC8, M_EXT, R_B, 5}},  {0, 0xF3, {O_ADD16, M_EXT, R_D, 7}},
    {0, 0xF4, {O_AND8, M_EXT, R_B, 5}},  {0, 0xF5, {O_BIT8, M_EXT, R_B, 5}},
    {0, 0xF6, {O_LD8, M_EXT, R_B, 5}},   {0, 0xF7, {O_ST8, M_EXT, R_B, 5}},
    {0, 0xF8, {O_EOR8, M_EXT, R_B, 5}},  {0, 0xF9, {O_ADC8, M_EXT, R_B, 5}},
    {0, 0xFA, {O_OR8, M_EXT, R_B, 5}},   {0, 0xFB, {O_ADD8, M_EXT, R_B, 5}},
    {0, 0xFC, {O_LD16, M_EXT, R_D, 6}},  {0, 0xFD, {O_ST16, M_EXT, R_D, 6}},
    {0, 0xFE, {O_LD16, M_EXT, R_U, 6}},  {0, 0xFF, {O_ST16, M_EXT, R_U, 6}},

    // Page $10: long conditional branches (one more cycle when taken), swi2, D, Y and S.
    {1, 0x21, {O_BRA, M_REL16, R_NONE, 5}}, {1, 0x22, {O_BRA, M_REL16, R_NONE, 5}},
    {1, 0x23, {O_BRA, M_REL16, R_NONE, 5}}, {1, 0x24, {O_BRA, M_REL16, R_NONE, 5}},
    {1, 0x25, {O_BRA, M_REL16, R_NONE, 5}}, {1, 0x26, {O_BRA, M_REL16, R_NONE, 5}},
    {1, 0x27, {O_BRA, M_REL16, R_NONE, 5}}, {1, 0x28, {O_BRA, M_REL16, R_NONE, 5}},
    {1, 0x29, {O_BRA, M_REL16, R_NONE, 5}}, {1, 0x2A, {O_BRA, M_REL16, R_NONE, 5}},
    {1, 0x2B, {O_BRA, M_REL16, R_NONE, 5}}, {1, 0x2C, {O_BRA, M_REL16, R_NONE, 5}},
    {1, 0x2D, {O_BRA, M_REL16, R_NONE, 5}}, {1, 0x2E, {O_BRA, M_REL16, R_NONE, 5}},
    {1, 0x2F, {O_BRA, M_REL16, R_NONE, 5}},
    {1, 0x3F, {O_SWI2, M_INH, R_NONE, 20}},
    {1, 0x83, {O_CMP16, M_IMM16, R_D, 5}}, {1, 0x8C, {O_CMP16, M_IMM16, R_Y, 5}},
    {1, 0x8E, {O_LD16, M_IMM16, R_Y, 4}},
    {1, 0x93, {O_CMP16, M_DIR, R_D, 7}},   {1, 0x9C, {O_CMP16, M_DIR, R_Y, 7}},
    {1, 0x9E, {O_LD16, M_DIR, R_Y, 6}},    {1, 0x9F, {O_ST16, M_DIR, R_Y, 6}},
    {1, 0xA3, {O_CMP16, M_IDX, R_D, 7}},   {1, 0xAC, {O_CMP16, M_IDX, R_Y, 7}},
    {1, 0xAE, {O_LD16, M_IDX, R_Y, 6}},    {1, 0xAF, {O_ST16, M_IDX, R_Y, 6}},
    {1, 0xB3, {O_CMP16, M_EXT, R_D, 8}},   {1, 0xBC, {O_CMP16, M_EXT, R_Y, 8}},
    {1, 0xBE, {O_LD16, M_EXT, R_Y, 7}},    {1, 0xBF, {O_ST16, M_EXT, R_Y, 7}},
    {1, 0xCE, {O_LD16, M_IMM16, R_S, 4}},
    {1, 0xDE, {O_LD16, M_DIR, R_S, 6}},    {1, 0xDF, {O_ST16, M_DIR, R_S, 6}},
    {1, 0xEE, {O_LD16, M_IDX, R_S, 6}},    {1, 0xEF, {O_ST16, M_IDX, R_S, 6}},
    {1, 0xFE, {O_LD16, M_EXT, R_S, 7}},    {1, 0xFF, {O_ST16, M_EXT, R_S, 7}},

    // Page $11: swi3, cmpu, cmps.
    {2, 0x3F, {O_SWI3, M_INH, R_NONE, 20}},
    {2, 0x83, {O_CMP16, M_IMM16, R_U, 5}}, {2, 0x8C, {O_CMP16, M_IMM16, R_S, 5}},
    {2, 0x93, {O_CMP16, M_DIR, R_U, 7}},   {2, 0x9C, {O_CMP16, M_DIR, R_S, 7}},
    {2, 0xA3, {O_CMP16, M_IDX, R_U, 7}},   {2, 0xAC, {O_CMP16, M_IDX, R_S, 7}},
    {2, 0xB3, {O_CMP16, M_EXT, R_U, 8}},   {2, 0xBC, {O_CMP16, M_EXT, R_S, 8}},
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

}  // namespace korsim
