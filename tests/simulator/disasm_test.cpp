// The disassembler against the assembler: every defined instruction, disassembled at its address
// and assembled again by korlin at that address, gives its own bytes back, except the few
// encodings korlin never writes (it takes the shorter form for the same operand).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "asmrun.h"
#include "disasm.h"
#include "everycode.h"

using namespace korsim;

namespace {

struct instr {
  std::vector<uint8_t> bytes;
  std::string text;
};

// Every defined instruction, placed at $2000.
std::vector<instr> everyinstruction() {
  std::vector<instr> all;
  everycode([&](const uint8_t *code, int) {
    char text[64];
    const int len = disasm(0x2000, code, text, sizeof text);
    if (len) all.push_back({std::vector<uint8_t>(code, code + len), text});
    return true;
  });
  return all;
}

// Encodings that korlin writes another way: a 5-bit offset of 0 (korlin writes ,R), an 8-bit
// offset that fits in 5 bits outside brackets (korlin writes the 5-bit form), a pc-relative
// postbyte with register bits other than 00 (which the processor ignores), a push or pull of no
// register (korlin needs one), tfr and exg between 8 and 16 bits (an error for korlin).
bool korlinwritesotherwise(const instr &i) {
  const std::vector<uint8_t> &b = i.bytes;
  const size_t op = b[0] == 0x10 || b[0] == 0x11 ? 1 : 0;
  const uint8_t o = b[op];
  const bool indexed = (o >= 0x30 && o <= 0x33) || (o & 0xF0) == 0x60 || (o & 0xF0) == 0xA0 ||
                       (o & 0xF0) == 0xE0;
  if (indexed) {
    const uint8_t pb = b[op + 1];
    if ((pb & 0x9F) == 0x00) return true;
    if ((pb & 0x9F) == 0x88 && (b[op + 2] >= 0xF0 || b[op + 2] <= 0x0F)) return true;
    return (pb & 0x8E) == 0x8C && (pb & 0x60);  // pcr with register bits set: korlin writes 00
  }
  if (op == 0 && o >= 0x34 && o <= 0x37) return b[1] == 0;
  if (op == 0 && (o == 0x1E || o == 0x1F)) return (b[1] >> 7) != (b[1] >> 3 & 1);
  return false;
}

TEST(disasm, korlinAssemblesWhatItPrints) {
  const std::vector<instr> all = everyinstruction();
  ASSERT_GT(all.size(), 60000u);
  size_t other = 0;
  constexpr size_t CHUNK = 20000;  // sources of 40,000 lines: five-digit line numbers
  for (size_t from = 0; from < all.size(); from += CHUNK) {
    const size_t to = std::min(all.size(), from + CHUNK);
    std::string src;
    for (size_t k = from; k < to; ++k) src += "\torg\t$2000\n\t" + all[k].text + "\n";
    const asmrun r = runsource(src);
    const std::vector<listentry> entries = listing(r.lst);
    ASSERT_EQ(entries.size(), 2 * (to - from));
    for (size_t k = from; k < to; ++k) {
      const instr &i = all[k];
      const listentry &e = entries[2 * (k - from) + 1];
      if (korlinwritesotherwise(i)) {
        ++other;
        EXPECT_NE(e.bytes, i.bytes) << i.text;  // else the exception is not needed
        continue;
      }
      EXPECT_EQ(hexbytes(e.bytes), hexbytes(i.bytes)) << i.text;
    }
    // Errors only where korlin refuses a form: the register size mismatches and empty lists.
    for (uint64_t line : r.errlines) {
      const size_t k = from + size_t(line / 2 - 1);
      ASSERT_LT(k, to);
      EXPECT_TRUE(korlinwritesotherwise(all[k])) << all[k].text;
    }
  }
  EXPECT_GT(other, 0u);
}

TEST(disasm, textsOfTheForms) {
  struct row {
    const char *code, *text;
    int len;
  } const rows[] = {
      {"86 10", "lda #$10", 2},           {"CC 12 34", "ldd #$1234", 3},
      {"96 10", "lda <$10", 2},           {"B6 12 34", "lda >$1234", 3},
      {"A6 84", "lda ,x", 2},             {"A6 1F", "lda -1,x", 2},
      {"A6 A0", "lda ,y+", 2},            {"A6 C1", "lda ,u++", 2},
      {"A6 E2", "lda ,-s", 2},            {"A6 83", "lda ,--x", 2},
      {"A6 85", "lda b,x", 2},            {"A6 86", "lda a,x", 2},
      {"A6 8B", "lda d,x", 2},            {"A6 88 80", "lda <-128,x", 3},
      {"A6 89 12 34", "lda >$1234,x", 4}, {"A6 8C 10", "lda <$2013,pcr", 3},
      {"A6 8D FF F0", "lda >$1FF4,pcr", 4}, {"A6 94", "lda [,x]", 2},
      {"A6 98 05", "lda [<5,x]", 3},      {"A6 9F 12 34", "lda [$1234]", 4},
      {"20 FE", "bra $2000", 2},          {"10 27 FF FC", "lbeq $2000", 4},
      {"34 FF", "pshs cc,a,b,dp,x,y,u,pc", 2}, {"36 40", "pshu s", 2},
      {"1F 8B", "tfr a,dp", 2},           {"1E 05", "exg d,pc", 2},
      {"1C AF", "andcc #$AF", 2},         {"10 3F", "swi2", 2},
      {"68 00", "asl 0,x", 2},            {"24 00", "bcc $2002", 2},
      {"01", "???", 0},                   {"A6 87", "???", 0},
      {"1F 67", "???", 0},                {"10 20 00 00", "???", 0},
  };
  for (const row &r : rows) {
    std::vector<uint8_t> code(8, 0);
    unsigned v, n = 0;
    const char *p = r.code;
    int k;
    while (std::sscanf(p, "%x%n", &v, &k) == 1) code[n++] = uint8_t(v), p += k;
    char text[64];
    EXPECT_EQ(disasm(0x2000, code.data(), text, sizeof text), r.len) << r.code;
    EXPECT_STREQ(text, r.text) << r.code;
  }
}

}  // namespace
