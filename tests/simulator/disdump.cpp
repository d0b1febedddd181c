// Prints the disassembly of every opcode on the three pages, and of every postbyte of the
// other opcodes with every byte after them (so every indexed postbyte, register list and pair),
// one instruction a line:
// its bytes in hexadecimal, a tab, its length (0 when undefined), a tab, its text. The operand
// bytes after the opcode and postbyte are 12 34 56. For the Capstone check.
#include <cstdio>

#include "disasm.h"

int main() {
  for (int page = 0; page < 3; ++page)
    for (int op = 0; op < 256; ++op) {
      if (page == 0 && (op == 0x10 || op == 0x11)) continue;
      for (int pb = 0; pb < 256; ++pb) {
        uint8_t code[8];
        int n = 0;
        if (page) code[n++] = uint8_t(0x0F + page);
        code[n++] = uint8_t(op);
        const int at = n;
        code[n++] = uint8_t(pb);
        code[n++] = 0x12;
        code[n++] = 0x34;
        code[n++] = 0x56;
        char text[64];
        const int len = korsim::disasm(0x1000, code, text, sizeof text);
        // An undefined opcode once; a defined one with every byte after it.
        const bool undefined = len == 0 && (code[at] = 0x84, korsim::disasm(0x1000, code, text, sizeof text) == 0) &&
                               (code[at] = 0x89, korsim::disasm(0x1000, code, text, sizeof text) == 0);
        if (undefined && pb > 0) break;
        code[at] = uint8_t(pb);
        korsim::disasm(0x1000, code, text, sizeof text);
        const int shown = len ? len : undefined ? at : at + 1;
        for (int i = 0; i < shown; ++i) std::printf("%02X", code[i]);
        std::printf("\t%d\t%s\n", len, text);
      }
    }
  return 0;
}
