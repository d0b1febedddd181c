// Source line fields (label, operation) and the instruction table.
#include <cstring>

#include "state.h"

namespace korlin {

namespace {

struct opcrow {
  const char *name;  // mnemonic, lower case
  uint8_t n;         // number of table bytes, 1 or 2
  uint8_t b1, b2;    // opcode (or page prefix and opcode); pseudo-op code for class 0
  uint8_t cls;       // instruction class 0..11
};

// The instruction table, in search order.
// Columns: mnemonic, number of bytes, first byte, second byte, class.
// clang-format off
constexpr opcrow opctbl[] = {
    // Pseudo-operations: the byte is the pseudo-op code.
    {"org", 1, 1, 0, 0},      {"fcc", 1, 2, 0, 0},      {"fdb", 1, 3, 0, 0},
    {"fcb", 1, 4, 0, 0},      {"equ", 1, 5, 0, 0},      {"rmb", 1, 6, 0, 0},
    {"set", 1, 7, 0, 0},      {"setdp", 1, 8, 0, 0},    {"pag", 1, 9, 0, 0},
    {"end", 1, 10, 0, 0},     {"ttl", 1, 11, 0, 0},     {"nam", 1, 12, 0, 0},
    {"spc", 1, 13, 0, 0},     {"opt", 1, 14, 0, 0},
    {".db", 1, 4, 0, 0},      {".dw", 1, 3, 0, 0},      {".ds", 1, 6, 0, 0},
    {".module", 1, 12, 0, 0}, {".globl", 1, 12, 0, 0},  {".end", 1, 10, 0, 0},
    {".area", 1, 11, 0, 0},
    // Inherent: the bytes are the whole instruction.
    {"abx", 1, 0x3A, 0, 1},   {"asla", 1, 0x48, 0, 1},  {"aslb", 1, 0x58, 0, 1},
    {"asra", 1, 0x47, 0, 1},  {"asrb", 1, 0x57, 0, 1},  {"clra", 1, 0x4F, 0, 1},
    {"clrb", 1, 0x5F, 0, 1},  {"coma", 1, 0x43, 0, 1},  {"comb", 1, 0x53, 0, 1},
    {"daa", 1, 0x19, 0, 1},   {"deca", 1, 0x4A, 0, 1},  {"decb", 1, 0x5A, 0, 1},
    {"inca", 1, 0x4C, 0, 1},  {"incb", 1, 0x5C, 0, 1},  {"lsla", 1, 0x48, 0, 1},
    {"lslb", 1, 0x58, 0, 1},  {"lsra", 1, 0x44, 0, 1},  {"lsrb", 1, 0x54, 0, 1},
    {"mul", 1, 0x3D, 0, 1},   {"nega", 1, 0x40, 0, 1},  {"negb", 1, 0x50, 0, 1},
    {"nop", 1, 0x12, 0, 1},   {"rola", 1, 0x49, 0, 1},  {"rolb", 1, 0x59, 0, 1},
    {"rora", 1, 0x46, 0, 1},  {"rorb", 1, 0x56, 0, 1},  {"rti", 1, 0x3B, 0, 1},
    {"rts", 1, 0x39, 0, 1},   {"sex", 1, 0x1D, 0, 1},   {"swi", 1, 0x3F, 0, 1},
    {"swi2", 2, 0x10, 0x3F, 1}, {"swi3", 2, 0x11, 0x3F, 1}, {"sync", 1, 0x13, 0, 1},
    {"tsta", 1, 0x4D, 0, 1},  {"tstb", 1, 0x5D, 0, 1},  {"psha", 2, 0x34, 0x02, 1},
    {"pula", 2, 0x35, 0x02, 1},
    // 8-bit accumulator memory operations: immediate opcode.
    {"adca", 1, 0x89, 0, 2},  {"adcb", 1, 0xC9, 0, 2},  {"adda", 1, 0x8B, 0, 2},
    {"addb", 1, 0xCB, 0, 2},  {"anda", 1, 0x84, 0, 2},  {"andb", 1, 0xC4, 0, 2},
    {"bita", 1, 0x85, 0, 2},  {"bitb", 1, 0xC5, 0, 2},  {"cmpa", 1, 0x81, 0, 2},
    {"cmpb", 1, 0xC1, 0, 2},  {"eora", 1, 0x88, 0, 2},  {"eorb", 1, 0xC8, 0, 2},
    {"lda", 1, 0x86, 0, 2},   {"ldb", 1, 0xC6, 0, 2},   {"ora", 1, 0x8A, 0, 2},
    {"orb", 1, 0xCA, 0, 2},   {"sbca", 1, 0x82, 0, 2},  {"sbcb", 1, 0xC2, 0, 2},
    {"suba", 1, 0x80, 0, 2},  {"subb", 1, 0xC0, 0, 2},
    // 16-bit register memory operations: immediate opcode.
    {"addd", 1, 0xC3, 0, 3},  {"cmpd", 2, 0x10, 0x83, 3}, {"cmps", 2, 0x11, 0x8C, 3},
    {"cmpu", 2, 0x11, 0x83, 3}, {"cmpx", 1, 0x8C, 0, 3}, {"cmpy", 2, 0x10, 0x8C, 3},
    {"ldd", 1, 0xCC, 0, 3},   {"lds", 2, 0x10, 0xCE, 3}, {"ldu", 1, 0xCE, 0, 3},
    {"ldx", 1, 0x8E, 0, 3},   {"ldy", 2, 0x10, 0x8E, 3}, {"subd", 1, 0x83, 0, 3},
    // Single-operand memory operations: direct-page opcode.
    {"asl", 1, 0x08, 0, 4},   {"asr", 1, 0x07, 0, 4},   {"clr", 1, 0x0F, 0, 4},
    {"com", 1, 0x03, 0, 4},   {"dec", 1, 0x0A, 0, 4},   {"inc", 1, 0x0C, 0, 4},
    {"lsl", 1, 0x08, 0, 4},   {"lsr", 1, 0x04, 0, 4},   {"neg", 1, 0x00, 0, 4},
    {"rol", 1, 0x09, 0, 4},   {"ror", 1, 0x06, 0, 4},   {"tst", 1, 0x0D, 0, 4},
    {"jmp", 1, 0x0E, 0, 4},
    // Short branches.
    {"bcc", 1, 0x24, 0, 5},   {"bcs", 1, 0x25, 0, 5},   {"beq", 1, 0x27, 0, 5},
    {"bge", 1, 0x2C, 0, 5},   {"bgt", 1, 0x2E, 0, 5},   {"bhi", 1, 0x22, 0, 5},
    {"bhs", 1, 0x24, 0, 5},   {"ble", 1, 0x2F, 0, 5},   {"blo", 1, 0x25, 0, 5},
    {"bls", 1, 0x23, 0, 5},   {"blt", 1, 0x2D, 0, 5},   {"bmi", 1, 0x2B, 0, 5},
    {"bne", 1, 0x26, 0, 5},   {"bpl", 1, 0x2A, 0, 5},   {"bra", 1, 0x20, 0, 5},
    {"brn", 1, 0x21, 0, 5},   {"bsr", 1, 0x8D, 0, 5},   {"bvc", 1, 0x28, 0, 5},
    {"bvs", 1, 0x29, 0, 5},
    // Stores and jsr: immediate-column opcode.
    {"sta", 1, 0x87, 0, 6},   {"stb", 1, 0xC7, 0, 6},   {"std", 1, 0xCD, 0, 6},
    {"sts", 2, 0x10, 0xCF, 6}, {"stu", 1, 0xCF, 0, 6},  {"stx", 1, 0x8F, 0, 6},
    {"sty", 2, 0x10, 0x8F, 6}, {"jsr", 1, 0x8D, 0, 6},
    // Load effective address: indexed opcode.
    {"leas", 1, 0x32, 0, 7},  {"leau", 1, 0x33, 0, 7},  {"leax", 1, 0x30, 0, 7},
    {"leay", 1, 0x31, 0, 7},
    // Push and pull.
    {"pshs", 1, 0x34, 0, 8},  {"pshu", 1, 0x36, 0, 8},  {"puls", 1, 0x35, 0, 8},
    {"pulu", 1, 0x37, 0, 8},
    // Transfer and exchange.
    {"tfr", 1, 0x1F, 0, 9},   {"exg", 1, 0x1E, 0, 9},
    // Long branches.
    {"lbra", 1, 0x16, 0, 10}, {"lbsr", 1, 0x17, 0, 10}, {"lbcc", 2, 0x10, 0x24, 10},
    {"lbcs", 2, 0x10, 0x25, 10}, {"lbeq", 2, 0x10, 0x27, 10}, {"lbge", 2, 0x10, 0x2C, 10},
    {"lbgt", 2, 0x10, 0x2E, 10}, {"lbhi", 2, 0x10, 0x22, 10}, {"lbhs", 2, 0x10, 0x24, 10},
    {"lble", 2, 0x10, 0x2F, 10}, {"lblo", 2, 0x10, 0x25, 10}, {"lbls", 2, 0x10, 0x23, 10},
    {"lblt", 2, 0x10, 0x2D, 10}, {"lbmi", 2, 0x10, 0x2B, 10}, {"lbne", 2, 0x10, 0x26, 10},
    {"lbpl", 2, 0x10, 0x2A, 10}, {"lbrn", 2, 0x10, 0x21, 10}, {"lbvc", 2, 0x10, 0x28, 10},
    {"lbvs", 2, 0x10, 0x29, 10},
    // Condition-code immediate operations.
    {"andcc", 1, 0x1C, 0, 11}, {"cwai", 1, 0x3C, 0, 11}, {"orcc", 1, 0x1A, 0, 11},
};
// clang-format on
constexpr int NOPC = sizeof opctbl / sizeof opctbl[0];
static_assert(NOPC == 162, "the instruction table has 162 entries");

constexpr int MNEMMAX = 7;  // longest mnemonic

// A name of at most 8 characters packed into one number, for hashing and comparing.
uint64_t pack(const char *s, int len) {
  uint64_t k = 0;
  for (int i = 0; i < len; ++i) k |= uint64_t(uint8_t(s[i])) << (8 * i);
  return k;
}

// Hash index over the table: every name is different, so a hit is the one entry of that name.
constexpr int HASHBITS = 9;
struct opcindex {
  uint64_t key[1 << HASHBITS];
  int16_t row[1 << HASHBITS];
  opcindex() {
    for (int i = 0; i < (1 << HASHBITS); ++i) row[i] = -1;
    for (int r = 0; r < NOPC; ++r) {
      uint64_t k = pack(opctbl[r].name, int(std::strlen(opctbl[r].name)));
      unsigned h = slot(k);
      while (row[h] >= 0) h = (h + 1) & ((1 << HASHBITS) - 1);
      key[h] = k;
      row[h] = int16_t(r);
    }
  }
  static unsigned slot(uint64_t k) { return unsigned((k * 0x9E3779B97F4A7C15ull) >> (64 - HASHBITS)); }
  int find(uint64_t k) const {
    for (unsigned h = slot(k); row[h] >= 0; h = (h + 1) & ((1 << HASHBITS) - 1))
      if (key[h] == k) return row[h];
    return -1;
  }
};
const opcindex opcidx;

inline bool fieldend(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == 0; }

// Per-byte tables of the field scans: which bytes end a field, and the lower-case form of each.
struct chartbls {
  bool end[256] = {};
  uint8_t lower[256] = {};
  chartbls() {
    for (int c = 0; c < 256; ++c) lower[c] = uint8_t(c >= 'A' && c <= 'Z' ? c + 32 : c);
    for (uint8_t c : {' ', '\t', '\n', '\0'}) end[c] = true;
  }
};
const chartbls chartbl;

uint64_t opckey;  // the operation field's first 8 characters packed, as pack() packs a name

}  // namespace

// Reads the label field from the cursor (column 1) into label: up to a blank, tab, line end or
// ":", first 8 characters kept, a-z raised to A-Z. A ":" that ends the field is consumed. Returns
// 1 when the field holds at least one character.
int getlabel() {
  std::memset(label, 0, sizeof label);
  int start = inbufptr, i = 0;
  uint8_t c;
  while (!fieldend(c = inbuf[inbufptr]) && c != ':') {
    if (i < LABLEN) label[i++] = char(c >= 'a' && c <= 'z' ? c - 32 : c);
    ++inbufptr;
  }
  int taken = inbufptr > start;
  if (c == ':') ++inbufptr;
  return taken;
}

// Reads the operation field up to a blank, tab or line end into opc (15 characters kept, A-Z
// lowered to a-z) and empties objbuf. Returns 1 when the field holds at least one character.
int getopc() {
  objbufptr = 0;
  int start = inbufptr, i = 0;
  uint64_t k = 0;
  uint8_t c;
  while (!chartbl.end[c = inbuf[inbufptr]]) {
    c = chartbl.lower[c];
    if (i < OPCLEN) {
      if (i < 8) k |= uint64_t(c) << (8 * i);
      opc[i++] = char(c);
    }
    ++inbufptr;
  }
  opc[i] = 0;
  opckey = k;
  opclen = inbufptr - start;
  return opclen > 0;
}

// Looks opc up in the instruction table. Found: its bytes go into objbuf, the pseudo-op code of a
// class-0 entry into psudcls, and the class is returned. Not found: -1, objbuf empty.
int srchopc() {
  psudcls = 0;
  objbufptr = 0;
  if (opclen == 0 || opclen > MNEMMAX) return -1;
  int r = opcidx.find(opckey);
  if (r < 0) return -1;
  const opcrow &e = opctbl[r];
  objbuf[objbufptr++] = e.b1;
  if (e.n == 2) objbuf[objbufptr++] = e.b2;
  if (e.cls == 0) psudcls = e.b1;
  return e.cls;
}

}  // namespace korlin
