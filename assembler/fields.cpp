// Source line fields (label, operation) and the instruction table.
#include <cstring>

#include "state.h"

namespace korlin {

namespace {

// One entry of the instruction table.
struct opcrow {
  const char *name;  // mnemonic, lower case
  uint8_t n;         // number of table bytes, 1 or 2
  uint8_t b1, b2;    // opcode (or page prefix and opcode); the pseudo-op code for C_PSEUDO
  uint8_t cls;       // instruction class (C_ codes)
};

// One row of the pseudo-operation table: its name, its code and what it does besides encoding
// its operand (the pseudoform columns, state.h).
struct psudrow {
  const char *name;
  uint8_t code;
  pseudoform form;
};

// The pseudo-operations, first in search order; a synonym is a row of its own with the same code
// and columns. Columns: name, code, {listing head, operand column, label, advance}.
// clang-format off
constexpr psudrow psudtbl[] = {
    {"org",     P_ORG,   {LH_ADDRESS, LT_OPERAND, LB_ORIGIN,   AD_BYTES}},
    {"fcc",     P_FCC,   {LH_ADDRESS, LT_STRING,  LB_LOCATION, AD_BYTES}},
    {"fdb",     P_FDB,   {LH_ADDRESS, LT_OPERAND, LB_LOCATION, AD_BYTES}},
    {"fcb",     P_FCB,   {LH_ADDRESS, LT_OPERAND, LB_LOCATION, AD_BYTES}},
    {"equ",     P_EQU,   {LH_VALUE,   LT_OPERAND, LB_VALUE,    AD_BYTES}},
    {"rmb",     P_RMB,   {LH_ADDRESS, LT_OPERAND, LB_LOCATION, AD_VALUE}},
    {"set",     P_SET,   {LH_VALUE,   LT_OPERAND, LB_SET,      AD_BYTES}},
    {"setdp",   P_SETDP, {LH_ADDRESS, LT_OPERAND, LB_LOCATION, AD_BYTES}},
    {"pag",     P_PAG,   {LH_ADDRESS, LT_NONE,    LB_LOCATION, AD_BYTES}},
    {"end",     P_END,   {LH_ADDRESS, LT_NONE,    LB_LOCATION, AD_BYTES}},
    {"ttl",     P_TTL,   {LH_ADDRESS, LT_REST,    LB_LOCATION, AD_BYTES}},
    {"nam",     P_NAM,   {LH_ADDRESS, LT_OPERAND, LB_LOCATION, AD_BYTES}},
    {"spc",     P_SPC,   {LH_ADDRESS, LT_NONE,    LB_LOCATION, AD_BYTES}},
    {"opt",     P_OPT,   {LH_ADDRESS, LT_OPERAND, LB_LOCATION, AD_BYTES}},
    {".db",     P_FCB,   {LH_ADDRESS, LT_OPERAND, LB_LOCATION, AD_BYTES}},
    {".dw",     P_FDB,   {LH_ADDRESS, LT_OPERAND, LB_LOCATION, AD_BYTES}},
    {".ds",     P_RMB,   {LH_ADDRESS, LT_OPERAND, LB_LOCATION, AD_VALUE}},
    {".module", P_NAM,   {LH_ADDRESS, LT_OPERAND, LB_LOCATION, AD_BYTES}},
    {".globl",  P_NAM,   {LH_ADDRESS, LT_OPERAND, LB_LOCATION, AD_BYTES}},
    {".end",    P_END,   {LH_ADDRESS, LT_NONE,    LB_LOCATION, AD_BYTES}},
    {".area",   P_TTL,   {LH_ADDRESS, LT_REST,    LB_LOCATION, AD_BYTES}},
};
// clang-format on
constexpr int NPSUD = sizeof psudtbl / sizeof psudtbl[0];

constexpr bool sameform(const pseudoform &a, const pseudoform &b) {
  return a.head == b.head && a.text == b.text && a.label == b.label && a.advance == b.advance;
}
// The columns by code, from the rows; P_NONE keeps the first value of each column.
constexpr std::array<pseudoform, P_COUNT> formsbycode() {
  std::array<pseudoform, P_COUNT> f{};
  for (const psudrow &r : psudtbl) f[r.code] = r.form;
  return f;
}
constexpr bool synonymsagree() {
  for (const psudrow &r : psudtbl)
    if (r.code == P_NONE || r.code >= P_COUNT || !sameform(formsbycode()[r.code], r.form)) return false;
  return true;
}
static_assert(synonymsagree(), "every row of a pseudo-op code has the same columns");

// The machine instructions, in search order.
// Columns: mnemonic, number of bytes, first byte, second byte, class.
// clang-format off
constexpr opcrow opctbl[] = {
    // Inherent: the bytes are the whole instruction.
    {"abx", 1, 0x3A, 0, C_INHERENT},     {"asla", 1, 0x48, 0, C_INHERENT},
    {"aslb", 1, 0x58, 0, C_INHERENT},    {"asra", 1, 0x47, 0, C_INHERENT},
    {"asrb", 1, 0x57, 0, C_INHERENT},    {"clra", 1, 0x4F, 0, C_INHERENT},
    {"clrb", 1, 0x5F, 0, C_INHERENT},    {"coma", 1, 0x43, 0, C_INHERENT},
    {"comb", 1, 0x53, 0, C_INHERENT},    {"daa", 1, 0x19, 0, C_INHERENT},
    {"deca", 1, 0x4A, 0, C_INHERENT},    {"decb", 1, 0x5A, 0, C_INHERENT},
    {"inca", 1, 0x4C, 0, C_INHERENT},    {"incb", 1, 0x5C, 0, C_INHERENT},
    {"lsla", 1, 0x48, 0, C_INHERENT},    {"lslb", 1, 0x58, 0, C_INHERENT},
    {"lsra", 1, 0x44, 0, C_INHERENT},    {"lsrb", 1, 0x54, 0, C_INHERENT},
    {"mul", 1, 0x3D, 0, C_INHERENT},     {"nega", 1, 0x40, 0, C_INHERENT},
    {"negb", 1, 0x50, 0, C_INHERENT},    {"nop", 1, 0x12, 0, C_INHERENT},
    {"rola", 1, 0x49, 0, C_INHERENT},    {"rolb", 1, 0x59, 0, C_INHERENT},
    {"rora", 1, 0x46, 0, C_INHERENT},    {"rorb", 1, 0x56, 0, C_INHERENT},
    {"rti", 1, 0x3B, 0, C_INHERENT},     {"rts", 1, 0x39, 0, C_INHERENT},
    {"sex", 1, 0x1D, 0, C_INHERENT},     {"swi", 1, 0x3F, 0, C_INHERENT},
    {"swi2", 2, 0x10, 0x3F, C_INHERENT}, {"swi3", 2, 0x11, 0x3F, C_INHERENT},
    {"sync", 1, 0x13, 0, C_INHERENT},    {"tsta", 1, 0x4D, 0, C_INHERENT},
    {"tstb", 1, 0x5D, 0, C_INHERENT},    {"psha", 2, 0x34, 0x02, C_INHERENT},
    {"pula", 2, 0x35, 0x02, C_INHERENT},
    // 8-bit accumulator memory operations: immediate opcode.
    {"adca", 1, 0x89, 0, C_ACC8}, {"adcb", 1, 0xC9, 0, C_ACC8}, {"adda", 1, 0x8B, 0, C_ACC8},
    {"addb", 1, 0xCB, 0, C_ACC8}, {"anda", 1, 0x84, 0, C_ACC8}, {"andb", 1, 0xC4, 0, C_ACC8},
    {"bita", 1, 0x85, 0, C_ACC8}, {"bitb", 1, 0xC5, 0, C_ACC8}, {"cmpa", 1, 0x81, 0, C_ACC8},
    {"cmpb", 1, 0xC1, 0, C_ACC8}, {"eora", 1, 0x88, 0, C_ACC8}, {"eorb", 1, 0xC8, 0, C_ACC8},
    {"lda", 1, 0x86, 0, C_ACC8},  {"ldb", 1, 0xC6, 0, C_ACC8},  {"ora", 1, 0x8A, 0, C_ACC8},
    {"orb", 1, 0xCA, 0, C_ACC8},  {"sbca", 1, 0x82, 0, C_ACC8}, {"sbcb", 1, 0xC2, 0, C_ACC8},
    {"suba", 1, 0x80, 0, C_ACC8}, {"subb", 1, 0xC0, 0, C_ACC8},
    // 16-bit register memory operations: immediate opcode.
    {"addd", 1, 0xC3, 0, C_REG16},    {"cmpd", 2, 0x10, 0x83, C_REG16},
    {"cmps", 2, 0x11, 0x8C, C_REG16}, {"cmpu", 2, 0x11, 0x83, C_REG16},
    {"cmpx", 1, 0x8C, 0, C_REG16},    {"cmpy", 2, 0x10, 0x8C, C_REG16},
    {"ldd", 1, 0xCC, 0, C_REG16},     {"lds", 2, 0x10, 0xCE, C_REG16},
    {"ldu", 1, 0xCE, 0, C_REG16},     {"ldx", 1, 0x8E, 0, C_REG16},
    {"ldy", 2, 0x10, 0x8E, C_REG16},  {"subd", 1, 0x83, 0, C_REG16},
    // Single-operand memory operations: direct-page opcode.
    {"asl", 1, 0x08, 0, C_SINGLE}, {"asr", 1, 0x07, 0, C_SINGLE}, {"clr", 1, 0x0F, 0, C_SINGLE},
    {"com", 1, 0x03, 0, C_SINGLE}, {"dec", 1, 0x0A, 0, C_SINGLE}, {"inc", 1, 0x0C, 0, C_SINGLE},
    {"lsl", 1, 0x08, 0, C_SINGLE}, {"lsr", 1, 0x04, 0, C_SINGLE}, {"neg", 1, 0x00, 0, C_SINGLE},
    {"rol", 1, 0x09, 0, C_SINGLE}, {"ror", 1, 0x06, 0, C_SINGLE}, {"tst", 1, 0x0D, 0, C_SINGLE},
    {"jmp", 1, 0x0E, 0, C_SINGLE},
    // Short branches.
    {"bcc", 1, 0x24, 0, C_BRANCH}, {"bcs", 1, 0x25, 0, C_BRANCH}, {"beq", 1, 0x27, 0, C_BRANCH},
    {"bge", 1, 0x2C, 0, C_BRANCH}, {"bgt", 1, 0x2E, 0, C_BRANCH}, {"bhi", 1, 0x22, 0, C_BRANCH},
    {"bhs", 1, 0x24, 0, C_BRANCH}, {"ble", 1, 0x2F, 0, C_BRANCH}, {"blo", 1, 0x25, 0, C_BRANCH},
    {"bls", 1, 0x23, 0, C_BRANCH}, {"blt", 1, 0x2D, 0, C_BRANCH}, {"bmi", 1, 0x2B, 0, C_BRANCH},
    {"bne", 1, 0x26, 0, C_BRANCH}, {"bpl", 1, 0x2A, 0, C_BRANCH}, {"bra", 1, 0x20, 0, C_BRANCH},
    {"brn", 1, 0x21, 0, C_BRANCH}, {"bsr", 1, 0x8D, 0, C_BRANCH}, {"bvc", 1, 0x28, 0, C_BRANCH},
    {"bvs", 1, 0x29, 0, C_BRANCH},
    // Stores and jsr: immediate-column opcode.
    {"sta", 1, 0x87, 0, C_STORE},    {"stb", 1, 0xC7, 0, C_STORE},
    {"std", 1, 0xCD, 0, C_STORE},    {"sts", 2, 0x10, 0xCF, C_STORE},
    {"stu", 1, 0xCF, 0, C_STORE},    {"stx", 1, 0x8F, 0, C_STORE},
    {"sty", 2, 0x10, 0x8F, C_STORE}, {"jsr", 1, 0x8D, 0, C_STORE},
    // Load effective address: indexed opcode.
    {"leas", 1, 0x32, 0, C_LEA}, {"leau", 1, 0x33, 0, C_LEA}, {"leax", 1, 0x30, 0, C_LEA},
    {"leay", 1, 0x31, 0, C_LEA},
    // Push and pull.
    {"pshs", 1, 0x34, 0, C_PUSHPULL}, {"pshu", 1, 0x36, 0, C_PUSHPULL},
    {"puls", 1, 0x35, 0, C_PUSHPULL}, {"pulu", 1, 0x37, 0, C_PUSHPULL},
    // Transfer and exchange.
    {"tfr", 1, 0x1F, 0, C_TFREXG}, {"exg", 1, 0x1E, 0, C_TFREXG},
    // Long branches.
    {"lbra", 1, 0x16, 0, C_LBRANCH},    {"lbsr", 1, 0x17, 0, C_LBRANCH},
    {"lbcc", 2, 0x10, 0x24, C_LBRANCH}, {"lbcs", 2, 0x10, 0x25, C_LBRANCH},
    {"lbeq", 2, 0x10, 0x27, C_LBRANCH}, {"lbge", 2, 0x10, 0x2C, C_LBRANCH},
    {"lbgt", 2, 0x10, 0x2E, C_LBRANCH}, {"lbhi", 2, 0x10, 0x22, C_LBRANCH},
    {"lbhs", 2, 0x10, 0x24, C_LBRANCH}, {"lble", 2, 0x10, 0x2F, C_LBRANCH},
    {"lblo", 2, 0x10, 0x25, C_LBRANCH}, {"lbls", 2, 0x10, 0x23, C_LBRANCH},
    {"lblt", 2, 0x10, 0x2D, C_LBRANCH}, {"lbmi", 2, 0x10, 0x2B, C_LBRANCH},
    {"lbne", 2, 0x10, 0x26, C_LBRANCH}, {"lbpl", 2, 0x10, 0x2A, C_LBRANCH},
    {"lbrn", 2, 0x10, 0x21, C_LBRANCH}, {"lbvc", 2, 0x10, 0x28, C_LBRANCH},
    {"lbvs", 2, 0x10, 0x29, C_LBRANCH},
    // Condition-code immediate operations.
    {"andcc", 1, 0x1C, 0, C_CCIMM}, {"cwai", 1, 0x3C, 0, C_CCIMM},  {"orcc", 1, 0x1A, 0, C_CCIMM},
};
// clang-format on
constexpr int NOPC = sizeof opctbl / sizeof opctbl[0] + NPSUD;  // the names of both tables
static_assert(NOPC == 162, "the instruction table has 162 entries");

constexpr int MNEMMAX = 7;  // longest mnemonic

// Whether every mnemonic has at most MNEMMAX characters, so that its packed key (pack8) holds
// the whole name and srchopc can find it.
constexpr bool fits(const char *name) {
  int len = 0;
  while (name[len]) ++len;
  return len <= MNEMMAX;
}
constexpr bool mnemonicsfit() {
  for (const opcrow &r : opctbl)
    if (!fits(r.name)) return false;
  for (const psudrow &r : psudtbl)
    if (!fits(r.name)) return false;
  return true;
}
static_assert(MNEMMAX <= 8 && mnemonicsfit(), "every mnemonic fits the packed key");

// Hash index over the table, without collisions, so a look-up is one probe and one comparison.
// Every name is different, so a hit is the one entry of that name. Each slot holds its row's
// bytes and class beside the name, so the look-up reads one slot.
constexpr int HASHBITS = 12;
struct opcindex {
  struct entry {
    uint64_t key;  // the packed name; 0 in a slot that holds none (no name packs to 0)
    uint8_t n, b1, b2, cls;
  };
  entry ent[1 << HASHBITS] = {};
  uint64_t mult;
  // Row r of both tables, the pseudo-operations first: a pseudo-operation's as an entry of class
  // C_PSEUDO with its code as its byte.
  static opcrow row(int r) {
    if (r < NPSUD) return {psudtbl[r].name, 1, psudtbl[r].code, 0, C_PSEUDO};
    return opctbl[r - NPSUD];
  }
  opcindex() {
    uint64_t key[NOPC];
    uint8_t slot[1 << HASHBITS];
    for (int r = 0; r < NOPC; ++r) key[r] = pack8(row(r).name, int(std::strlen(row(r).name)), chlower);
    mult = perfecthash(key, NOPC, HASHBITS, slot);
    for (int h = 0; h < (1 << HASHBITS); ++h)
      if (slot[h]) {
        const opcrow r = row(slot[h] - 1);
        ent[h] = {key[slot[h] - 1], r.n, r.b1, r.b2, r.cls};
      }
  }
  const entry *find(uint64_t k) const {
    const entry &e = ent[(k * mult) >> (64 - HASHBITS)];
    return e.key == k ? &e : nullptr;
  }
};
static_assert(NOPC < 255, "a row number fits in a byte of the index");
const opcindex opcidx;

}  // namespace

const std::array<pseudoform, P_COUNT> psudforms = formsbycode();

uint64_t perfecthash(const uint64_t *keys, int n, int bits, uint8_t *slot) {
  uint64_t mult = 0x9E3779B97F4A7C15ull;
  for (;;) {
    std::memset(slot, 0, size_t(1) << bits);
    int i = 0;
    for (; i < n; ++i) {
      uint8_t &s = slot[(keys[i] * mult) >> (64 - bits)];
      if (s) break;  // two keys in one slot: try the next multiplier
      s = uint8_t(i + 1);
    }
    if (i == n) return mult;
    mult = (mult * 6364136223846793005ull + 1442695040888963407ull) | 1;
  }
}

inline namespace formats {

bool psudrow(int r, const char **name, uint8_t *code) {
  if (r < 0 || r >= NPSUD) return false;
  *name = psudtbl[r].name;
  *code = psudtbl[r].code;
  return true;
}

bool opcrow(int r, const char **name, uint8_t *n, uint8_t *b1, uint8_t *b2, uint8_t *cls) {
  if (r < 0 || r >= int(sizeof opctbl / sizeof opctbl[0])) return false;
  *name = opctbl[r].name;
  *n = opctbl[r].n;
  *b1 = opctbl[r].b1;
  *b2 = opctbl[r].b2;
  *cls = opctbl[r].cls;
  return true;
}

int opcodeforms(int r, const char **name, opform *out) {
  const char *nm;
  uint8_t n, b1, b2, cls;
  if (!opcrow(r, &nm, &n, &b1, &b2, &cls)) return -1;
  *name = nm;
  // Two bytes are a page prefix and an opcode, except psha and pula, which are pshs a and puls a
  // written as one operation.
  if (n == 2 && b1 != 0x10 && b1 != 0x11) return 0;
  const uint8_t page = n == 2 ? uint8_t(b1 - 0x0F) : 0, op = n == 2 ? b2 : b1;
  int k = 0;
  const auto put = [&](uint8_t code, uint8_t form) { out[k++] = {page, code, form}; };
  const auto memory = [&](const modebits &modes, bool direct) {
    if (direct) put(uint8_t(op | modes.direct), OF_DIR);
    put(uint8_t(op | modes.indexed), OF_IDX);
    if (direct) put(uint8_t(op | modes.extended), OF_EXT);
  };
  switch (cls) {
    case C_INHERENT: put(op, OF_INH); break;
    case C_ACC8:
      put(op, OF_IMM8);
      memory(dualmode, true);
      break;
    case C_REG16:
      put(op, OF_IMM16);
      memory(dualmode, true);
      break;
    case C_SINGLE: memory(snglmode, true); break;
    case C_STORE: memory(stormode, true); break;
    case C_LEA: memory(leamode, false); break;
    case C_BRANCH: put(op, OF_REL8); break;
    case C_LBRANCH: put(op, OF_REL16); break;
    case C_PUSHPULL: put(op, OF_REGLIST); break;
    case C_TFREXG: put(op, OF_PAIR); break;
    case C_CCIMM: put(op, OF_IMM8); break;
    default: break;
  }
  return k;
}

}  // namespace formats

int getlabel() {
  std::memset(label, 0, sizeof label);
  const uint8_t *const start = inbuf + inbufptr;
  const uint8_t *p = start;
  for (uint8_t c; (c = chlabel[*p]) != 0; ++p)
    if (p - start < LABLEN) label[p - start] = char(c);
  int taken = p > start;
  if (*p == ':') ++p;
  inbufptr += int(p - start);
  return taken;
}

int getopc() {
  objbufptr = 0;
  const uint8_t *const start = inbuf + inbufptr;
  const uint8_t *p = start;
  while (chopc[*p]) ++p;
  int len = int(p - start);
  opckey = pack8(start, len, chopc);
  opcpos = inbufptr;
  opclen = len;
  inbufptr += len;
  return opclen > 0;
}

int srchopc() {
  psudcls = P_NONE;
  objbufptr = 0;
  // An empty field packs to 0, the key of the slots that hold no name: it is tested apart.
  const opcindex::entry *e = opclen && opclen <= MNEMMAX ? opcidx.find(opckey) : nullptr;
  if (!e) return C_UNKNOWN;
  // Both bytes are stored; the count says how many belong to the instruction.
  objbuf[0] = e->b1;
  objbuf[1] = e->b2;
  objbufptr = e->n;
  psudcls = e->cls == C_PSEUDO ? e->b1 : uint8_t(P_NONE);
  return e->cls;
}

}  // namespace korlin
