// The disassembler, built at start-up from korlin's instruction table: every row gives the
// opcodes of its forms (through the class's mode table), and each opcode remembers the first row
// that names it, so aliases (lsl, bhs, blo) disassemble as their first spelling (asl, bcc, bcs).
#include "disasm.h"

#include <cstdio>
#include <cstring>

#include "optable.h"
#include "state.h"

namespace korsim {

namespace {

// How an opcode's operand is written.
enum : uint8_t {
  F_NONE,   // undefined opcode
  F_INH,    // no operand
  F_IMM8,   // #$XX
  F_IMM16,  // #$XXXX
  F_DIR,    // <$XX
  F_IDX,    // an indexed postbyte
  F_EXT,    // >$XXXX
  F_REL8,   // branch target, 8-bit offset
  F_REL16,  // branch target, 16-bit offset
  F_PSHS,   // register list on S (bit 6 is U)
  F_PSHU,   // register list on U (bit 6 is S)
  F_PAIR,   // tfr/exg register pair
};

struct disrow {
  const char *name;  // korlin's mnemonic
  uint8_t form;      // F_ code
};

struct distable {
  disrow row[3][256] = {};
  distable() {
    const char *name;
    uint8_t n, b1, b2, cls;
    for (int r = 0; korlin::opcrow(r, &name, &n, &b1, &b2, &cls); ++r) {
      if (cls == korlin::C_PSEUDO) continue;
      // Two bytes are a page prefix and an opcode, except psha and pula, which are pshs a and
      // puls a written as one operation.
      if (n == 2 && b1 != 0x10 && b1 != 0x11) continue;
      const int page = n == 2 ? b1 - 0x0F : 0;
      const uint8_t op = n == 2 ? b2 : b1;
      const auto put = [&](uint8_t code, uint8_t form) {
        disrow &d = row[page][code];
        if (!d.name) d = {name, form};
      };
      const auto memory = [&](const korlin::modebits &modes, bool direct, bool extended) {
        if (direct) put(uint8_t(op | modes.direct), F_DIR);
        put(uint8_t(op | modes.indexed), F_IDX);
        if (extended) put(uint8_t(op | modes.extended), F_EXT);
      };
      switch (cls) {
        case korlin::C_INHERENT: put(op, F_INH); break;
        case korlin::C_ACC8:
          put(op, F_IMM8);
          memory(korlin::dualmode, true, true);
          break;
        case korlin::C_REG16:
          put(op, F_IMM16);
          memory(korlin::dualmode, true, true);
          break;
        case korlin::C_SINGLE: memory(korlin::snglmode, true, true); break;
        case korlin::C_STORE: memory(korlin::stormode, true, true); break;
        case korlin::C_LEA: memory(korlin::leamode, false, false); break;
        case korlin::C_BRANCH: put(op, F_REL8); break;
        case korlin::C_LBRANCH: put(op, F_REL16); break;
        case korlin::C_PUSHPULL: put(op, op == 0x34 || op == 0x35 ? F_PSHS : F_PSHU); break;
        case korlin::C_TFREXG: put(op, F_PAIR); break;
        case korlin::C_CCIMM: put(op, F_IMM8); break;
        default: break;
      }
    }
  }
};

const distable &table() {
  static const distable t;
  return t;
}

// Transfer/exchange register names by code ("" for the undefined codes).
const char *const tfrname[16] = {"d", "x", "y", "u", "s", "pc", "", "", "a", "b", "cc", "dp",
                                 "", "", "", ""};
// Push/pull register names by postbyte bit, low to high; bit 6 is the other stack.
const char *const stkname[8] = {"cc", "a", "b", "dp", "x", "y", "", "pc"};
const char *const idxname[4] = {"x", "y", "u", "s"};

// Appends to a bounded buffer.
struct out {
  char *p;
  size_t size, len = 0;
  template <typename... T>
  void put(const char *fmt, T... v) {
    if (len + 1 >= size) return;
    int k;
    if constexpr (sizeof...(T) == 0)
      k = std::snprintf(p + len, size - len, "%s", fmt);
    else
      k = std::snprintf(p + len, size - len, fmt, v...);
    if (k > 0) len += size_t(k) < size - len ? size_t(k) : size - len - 1;
  }
};

// The indexed operand of postbyte pb followed by the bytes at x; addr is the address after
// them (for pcr). Adds the offset bytes taken to len. Returns false for an undefined postbyte.
bool indexed(out &o, uint8_t pb, const uint8_t *x, uint16_t next, int &len) {
  const char *r = idxname[(pb >> 5) & 3];
  if (!(pb & 0x80)) {
    o.put("%d,%s", int((pb & 0x1F) ^ 0x10) - 0x10, r);
    return true;
  }
  if (!idxdefined(pb)) return false;
  const bool ind = pb & 0x10;
  const int form = pb & 0x0F;
  if (ind) o.put("[");
  switch (form) {
    case 0x0: o.put(",%s+", r); break;
    case 0x1: o.put(",%s++", r); break;
    case 0x2: o.put(",-%s", r); break;
    case 0x3: o.put(",--%s", r); break;
    case 0x4: o.put(",%s", r); break;
    case 0x5: o.put("b,%s", r); break;
    case 0x6: o.put("a,%s", r); break;
    case 0x8: o.put("<%d,%s", int8_t(x[0]), r), len += 1; break;
    case 0x9: o.put(">$%04X,%s", x[0] << 8 | x[1], r), len += 2; break;
    case 0xB: o.put("d,%s", r); break;
    case 0xC: o.put("<$%04X,pcr", uint16_t(next + 1 + int8_t(x[0]))), len += 1; break;
    case 0xD: o.put(">$%04X,pcr", uint16_t(next + 2 + (x[0] << 8 | x[1]))), len += 2; break;
    default: o.put("$%04X", x[0] << 8 | x[1]), len += 2; break;  // [n16]
  }
  if (ind) o.put("]");
  return true;
}

}  // namespace

int disasm(uint16_t addr, const uint8_t *code, char *text, size_t size) {
  out o{text, size};
  if (size) text[0] = 0;
  int page = 0, len = 1;
  uint8_t op = code[0];
  if (op == 0x10 || op == 0x11) {
    page = op - 0x0F;
    op = code[1];
    len = 2;
  }
  const disrow &d = table().row[page][op];
  const uint8_t *x = code + len;  // the operand bytes
  const auto next = [&](int more) { return uint16_t(addr + len + more); };
  bool ok = d.name != nullptr;
  if (ok) {
    o.put("%s", d.name);
    switch (d.form) {
      case F_INH: break;
      case F_IMM8: o.put(" #$%02X", x[0]), len += 1; break;
      case F_IMM16: o.put(" #$%04X", x[0] << 8 | x[1]), len += 2; break;
      case F_DIR: o.put(" <$%02X", x[0]), len += 1; break;
      case F_EXT: o.put(" >$%04X", x[0] << 8 | x[1]), len += 2; break;
      case F_REL8: o.put(" $%04X", uint16_t(next(1) + int8_t(x[0]))), len += 1; break;
      case F_REL16: o.put(" $%04X", uint16_t(next(2) + (x[0] << 8 | x[1]))), len += 2; break;
      case F_IDX:
        o.put(" ");
        len += 1;
        ok = indexed(o, x[0], x + 1, next(0), len);
        break;
      case F_PAIR:
        len += 1;
        ok = *tfrname[x[0] >> 4] && *tfrname[x[0] & 0x0F];
        o.put(" %s", tfrname[x[0] >> 4]);
        o.put(",%s", tfrname[x[0] & 0x0F]);
        break;
      default: {  // F_PSHS, F_PSHU
        len += 1;
        const char *sep = " ";
        for (int bit = 0; bit < 8; ++bit) {
          if (!(x[0] >> bit & 1)) continue;
          o.put("%s", sep);
          o.put("%s", bit == 6 ? (d.form == F_PSHS ? "u" : "s") : stkname[bit]);
          sep = ",";
        }
        break;
      }
    }
  }
  if (!ok) {
    o.len = 0;
    o.put("???");
    return 0;
  }
  return len;
}

}  // namespace korsim
