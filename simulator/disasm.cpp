// The disassembler, built at start-up from korlin's instruction table: every row gives the
// opcodes of its forms (through the class's mode table), and each opcode remembers the first row
// that names it, so aliases (lsl, bhs, blo) disassemble as their first spelling (asl, bcc, bcs).
#include "disasm.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>

#include "optable.h"
#include "formats.h"

namespace korsim {

namespace {

struct disrow {
  const char *name;  // korlin's mnemonic
  uint8_t form;      // OF_ code (formats.h)
};

struct distable {
  disrow row[3][256] = {};
  distable() {
    const char *name;
    korlin::opform forms[korlin::OPFORMMAX];
    for (int r = 0, n; (n = korlin::opcodeforms(r, &name, forms)) >= 0; ++r)
      for (int i = 0; i < n; ++i) {
        disrow &d = row[forms[i].page][forms[i].op];
        if (!d.name) d = {name, forms[i].form};
      }
  }
};

const distable &table() {
  static const distable t;
  return t;
}

// The register names by transfer/exchange code ("" for the undefined codes), by push/pull bit
// (low to high; bit 6 is the other stack) and by index-register code, from korlin's register
// table.
struct regnames {
  const char *tfr[16], *stk[8], *idx[4];
  regnames() {
    std::fill(std::begin(tfr), std::end(tfr), "");
    std::fill(std::begin(stk), std::end(stk), "");
    const char *name;
    uint8_t t, k, x;
    for (int r = 0; korlin::registerrow(r, &name, &t, &k, &x); ++r) {
      if (t != korlin::NOTFR) tfr[t & 0x0F] = name;
      if (k && !(k & (k - 1))) {  // one bit: a register of its own in a list
        int bit = 0;
        while (!(k >> bit & 1)) ++bit;
        if (!*stk[bit]) stk[bit] = name;
      }
      if (x < 4) idx[x] = name;
    }
  }
};
const regnames &regs() {
  static const regnames n;
  return n;
}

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
  const char *r = regs().idx[(pb >> 5) & 3];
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
      case korlin::OF_INH: break;
      case korlin::OF_IMM8: o.put(" #$%02X", x[0]), len += 1; break;
      case korlin::OF_IMM16: o.put(" #$%04X", x[0] << 8 | x[1]), len += 2; break;
      case korlin::OF_DIR: o.put(" <$%02X", x[0]), len += 1; break;
      case korlin::OF_EXT: o.put(" >$%04X", x[0] << 8 | x[1]), len += 2; break;
      case korlin::OF_REL8: o.put(" $%04X", uint16_t(next(1) + int8_t(x[0]))), len += 1; break;
      case korlin::OF_REL16: o.put(" $%04X", uint16_t(next(2) + (x[0] << 8 | x[1]))), len += 2; break;
      case korlin::OF_IDX:
        o.put(" ");
        len += 1;
        ok = indexed(o, x[0], x + 1, next(0), len);
        break;
      case korlin::OF_PAIR:
        len += 1;
        ok = *regs().tfr[x[0] >> 4] && *regs().tfr[x[0] & 0x0F];
        o.put(" %s", regs().tfr[x[0] >> 4]);
        o.put(",%s", regs().tfr[x[0] & 0x0F]);
        break;
      default: {  // OF_REGLIST: on S for pshs and puls, else on U
        len += 1;
        const bool onS = op == 0x34 || op == 0x35;
        const char *sep = " ";
        for (int bit = 0; bit < 8; ++bit) {
          if (!(x[0] >> bit & 1)) continue;
          o.put("%s", sep);
          o.put("%s", bit == 6 ? (onS ? "u" : "s") : regs().stk[bit]);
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
