// Every opcode of the three pages, each with every value of the byte after it and then 12 34 56:
// f(code, at) for each, at being the position of that byte (after a page prefix and the opcode).
#pragma once

#include <cstdint>

template <typename F>
void everycode(F f) {
  for (int page = 0; page < 3; ++page)
    for (int op = 0; op < 256; ++op) {
      if (page == 0 && (op == 0x10 || op == 0x11)) continue;
      for (int pb = 0; pb < 256; ++pb) {
        uint8_t code[8] = {};
        int n = 0;
        if (page) code[n++] = uint8_t(0x0F + page);
        code[n++] = uint8_t(op);
        const int at = n;
        code[n++] = uint8_t(pb);
        code[n++] = 0x12;
        code[n++] = 0x34;
        code[n++] = 0x56;
        if (!f(code, at)) break;
      }
    }
}
