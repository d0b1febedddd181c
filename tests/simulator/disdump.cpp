// Prints the disassembly of every opcode on the three pages, and of every postbyte of the
// other opcodes with every byte after them (so every indexed postbyte, register list and pair),
// one instruction a line:
// its bytes in hexadecimal, a tab, its length (0 when undefined), a tab, its text. The operand
// bytes after the opcode and postbyte are 12 34 56. For the Capstone check.
#include <cstdio>

#include "disasm.h"
#include "everycode.h"

int main() {
  everycode([](uint8_t *code, int at) {
    char text[64];
    const int len = korsim::disasm(0x1000, code, text, sizeof text);
    // An undefined opcode once; a defined one with every byte after it.
    const uint8_t pb = code[at];
    const bool undefined = len == 0 && (code[at] = 0x84, korsim::disasm(0x1000, code, text, sizeof text) == 0) &&
                           (code[at] = 0x89, korsim::disasm(0x1000, code, text, sizeof text) == 0);
    code[at] = pb;
    korsim::disasm(0x1000, code, text, sizeof text);
    const int shown = len ? len : undefined ? at : at + 1;
    for (int i = 0; i < shown; ++i) std::printf("%02X", code[i]);
    std::printf("\t%d\t%s\n", len, text);
    return !undefined;
  });
  return 0;
}
