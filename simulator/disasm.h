// The disassembler: an instruction's bytes back into a line of korlin's own syntax, through
// korlin's instruction table and mode tables, so both directions read one table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korsim {

enum : int { DIS_MAXLEN = 5 };  // the longest 6809 instruction, in bytes

// Writes the instruction whose bytes start at code (DIS_MAXLEN of them readable), placed at addr,
// into text as mnemonic and operand separated by a blank ("lda <$10,x"), NUL-terminated within
// size. Returns its length in bytes, or 0 when the opcode, postbyte or register code is
// undefined (text then holds "???").
int disasm(uint16_t addr, const uint8_t *code, char *text, size_t size);

}  // namespace korsim
