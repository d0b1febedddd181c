// The opcode table: for every opcode of the three pages (plain, $10, $11) the operation, the
// addressing mode, the register it works on and the base cycle count. Undefined opcodes have
// OP_ILL. Indexed modes add the postbyte's cycles (idxcycles).
#pragma once

#include <cstdint>

namespace korsim {

// Operations (the o field of an oprow).
enum : uint8_t {
  OP_ILL,  // undefined: the run ends
  // read-modify-write on memory (M_DIR, M_IDX, M_EXT) or on A or B (M_INH with R_A, R_B)
  OP_NEG, OP_COM, OP_LSR, OP_ROR, OP_ASR, OP_ASL, OP_ROL, OP_DEC, OP_INC, OP_TST, OP_CLR,
  OP_JMP, OP_NOP, OP_SYNC, OP_DAA, OP_ORCC, OP_ANDCC, OP_SEX, OP_EXG, OP_TFR,
  OP_BRA,   // short or long branch on the condition in the opcode's low nibble (M_REL8, M_REL16)
  OP_BSR,   // bsr, lbsr
  OP_LEA,   // leax, leay, leas, leau
  OP_PSH, OP_PUL,  // on S or U (the reg field)
  OP_RTS, OP_ABX, OP_RTI, OP_CWAI, OP_MUL, OP_SWI, OP_SWI2, OP_SWI3,
  // 8-bit accumulator operations on A or B
  OP_SUB8, OP_CMP8, OP_SBC8, OP_AND8, OP_BIT8, OP_LD8, OP_ST8, OP_EOR8, OP_ADC8, OP_OR8, OP_ADD8,
  // 16-bit register operations
  OP_SUB16, OP_ADD16, OP_CMP16, OP_LD16, OP_ST16,
  OP_JSR,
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

// Whether the indexed postbyte pb is defined: a 5-bit offset always; otherwise a form that
// idxcycles has, and [n16] only with the register bits 00.
inline bool idxdefined(uint8_t pb) {
  if (!(pb & 0x80)) return true;
  return idxcycles[pb & 0x1F] != IDX_UNDEF && ((pb & 0x1F) != 0x1F || !(pb & 0x60));
}

// The rules by which an instruction's cycles grow beyond its base count, read by the core as it
// executes and by anything that tells an instruction's cycles (the language server's hover).

// Cycles the defined indexed postbyte pb adds to its instruction.
inline unsigned idxextra(uint8_t pb) { return pb & 0x80 ? idxcycles[pb & 0x1F] : unsigned(IDX_OFF5); }

// Cycles a push or pull adds, by its postbyte: one a byte moved (PC, U or S, Y and X two each,
// DP, B, A and CC one each).
struct stacktable {
  uint8_t n[256];
};
extern const stacktable stackcycles;
inline unsigned stackextra(uint8_t pb) { return stackcycles.n[pb]; }

// The cycle a long conditional branch (page $10) adds when it is taken; lbra and lbsr, on the
// plain page, have it in their base count.
enum : uint8_t { CYC_LONGTAKEN = 1 };

// Whether opcode op of page (0 plain, 1 after $10, 2 after $11) is a long conditional branch
// that can be taken, and so may add CYC_LONGTAKEN: lbhi ($10 $22) to lble ($10 $2F); lbrn
// ($10 $21) never branches.
inline bool longtakes(int page, uint8_t op) { return page == 1 && op >= 0x22 && op <= 0x2F; }

// Cycles of the interrupt sequences, from the last instruction's end to the first of the routine.
enum : uint8_t { CYC_IRQ = 19, CYC_NMI = 19, CYC_FIRQ = 10 };

// The cycles rti adds to its own when it pulls the entire state (E set).
enum : uint8_t { CYC_RTIENTIRE = 9 };

}  // namespace korsim
