// The opcode table: for every opcode of the three pages (plain, $10, $11) the operation, the
// addressing mode, the register it works on and the base cycle count. Undefined opcodes have
// O_ILL. Indexed modes add the postbyte's cycles (idxcycles).
#pragma once

#include <cstdint>

namespace korsim {

// Operations (the o field of an oprow).
enum : uint8_t {
  O_ILL,  // undefined: the run ends
  // read-modify-write on memory (M_DIR, M_IDX, M_EXT) or on A or B (M_INH with R_A, R_B)
  O_NEG, O_COM, O_LSR, O_ROR, O_ASR, O_ASL, O_ROL, O_DEC, O_INC, O_TST, O_CLR,
  O_JMP, O_NOP, O_SYNC, O_DAA, O_ORCC, O_ANDCC, O_SEX, O_EXG, O_TFR,
  O_BRA,   // short or long branch on the condition in the opcode's low nibble (M_REL8, M_REL16)
  O_BSR,   // bsr, lbsr
  O_LEA,   // leax, leay, leas, leau
  O_PSH, O_PUL,  // on S or U (the reg field)
  O_RTS, O_ABX, O_RTI, O_CWAI, O_MUL, O_SWI, O_SWI2, O_SWI3,
  // 8-bit accumulator operations on A or B
  O_SUB8, O_CMP8, O_SBC8, O_AND8, O_BIT8, O_LD8, O_ST8, O_EOR8, O_ADC8, O_OR8, O_ADD8,
  // 16-bit register operations
  O_SUB16, O_ADD16, O_CMP16, O_LD16, O_ST16,
  O_JSR,
};

// Addressing modes (the m field).
enum : uint8_t {
  M_INH,    // no operand bytes
  M_IMM8,   // one immediate byte (also the postbyte of push/pull, tfr/exg, cc operations)
  M_IMM16,  // two immediate bytes
  M_DIR,    // one byte, the low half of an address in the direct page
  M_IDX,    // indexed postbyte and its offset bytes
  M_EXT,    // a 16-bit address
  M_REL8,   // an 8-bit branch offset
  M_REL16,  // a 16-bit branch offset
};

// Registers (the r field).
enum : uint8_t { R_NONE, R_A, R_B, R_D, R_X, R_Y, R_U, R_S };

struct oprow {
  uint8_t o, m, r, cyc;  // operation, mode, register, base cycles
};

// optable.row[page][opcode]: page 0 plain, 1 after $10, 2 after $11.
struct opmap {
  oprow row[3][256];
};
extern const opmap optable;

// Cycles an indexed postbyte adds to its instruction, by the low five bits of a postbyte with bit
// 7 set (IDX_UNDEF where that form is undefined); a 5-bit offset (bit 7 clear) adds IDX_OFF5.
enum : uint8_t { IDX_UNDEF = 0xFF, IDX_OFF5 = 1 };
extern const uint8_t idxcycles[32];

// Cycles of the interrupt sequences, from the last instruction's end to the first of the routine.
enum : uint8_t { CYC_IRQ = 19, CYC_NMI = 19, CYC_FIRQ = 10 };

}  // namespace korsim
