// Addressing modes: the memory-operand parser (index, getmode, getreg) and the address builder
// (bldaddr) that turns a mode code into the opcode bits, the indexed postbyte and the address or
// offset bytes.
#include <cstring>

#include "state.h"

namespace korlin {

namespace {

// The register table: every register name of register lists, register pairs and indexed
// operands, in the order editors offer them. Columns: name, transfer/exchange code, push/pull
// bits, index-register code.
// clang-format off
constexpr regrow regtbl[] = {
    {"a",   0x08,  0x02, NOIDX},   {"b",  0x09, 0x04, NOIDX},
    {"d",   0x00,  0x06, NOIDX},
    {"x",   0x01,  0x10, IDX_X},   {"y",  0x02, 0x20, IDX_Y},
    {"u",   0x03,  0x40, IDX_U},   {"s",  0x04, 0x40, IDX_S},
    {"pc",  0x05,  0x80, NOIDX},   {"pcr", NOTFR, 0x00, IDX_PCR},
    {"cc",  0x0A,  0x01, NOIDX},   {"dp", 0x0B, 0x08, NOIDX},
};
// clang-format on
constexpr int NREG = sizeof regtbl / sizeof regtbl[0];

// A collision-free index over the register table by packed name: a look-up is one probe and one
// comparison.
struct regindex {
  static constexpr int BITS = 6;
  uint64_t key[NREG];
  uint8_t slot[1 << BITS];
  uint64_t mult;
  regindex() {
    for (int r = 0; r < NREG; ++r) key[r] = pack8(regtbl[r].name, int(std::strlen(regtbl[r].name)), chlower);
    mult = perfecthash(key, NREG, BITS, slot);
  }
  const regrow *find(uint64_t k) const {
    int r = slot[(k * mult) >> (64 - BITS)] - 1;
    return r >= 0 && key[r] == k ? &regtbl[r] : nullptr;
  }
};
const regindex regidx;

// Base postbytes of the mode codes M_ZERO to M_ACCD: ,R ,R+ ,R++ ,-R ,--R A,R B,R D,R
const uint8_t posttbl[M_ACCD + 1] = {0x84, 0x80, 0x81, 0x82, 0x83, 0x86, 0x85, 0x8B};

// Postbytes of the forms with an offset or an address, before the register and indirect bits.
enum : uint8_t {
  PB_OFF8 = 0x88,    // 8-bit offset ,R
  PB_OFF16 = 0x89,   // 16-bit offset ,R
  PB_PCR8 = 0x8C,    // 8-bit offset ,PCR
  PB_PCR16 = 0x8D,   // 16-bit offset ,PCR
  PB_EXTIND = 0x9F,  // [address]: extended indirect
};

// Whether register r is x, y, u or s; pcr as well with pcr set.
bool isindex(const regrow *r, bool pcr = false) {
  return r && r->idx != NOIDX && (pcr || r->idx != IDX_PCR);
}

// Whether a 16-bit value, read as signed, lies in -128..127 or in -16..15.
bool inbyte(uint16_t v) { return v >= 0xFF80 || v <= 0x007F; }
bool insmall(uint16_t v) { return v >= 0xFFF0 || v <= 0x000F; }

// Appends v to the object bytes, high byte first.
void put16(uint16_t v) {
  putobj(uint8_t(v >> 8));
  putobj(uint8_t(v));
}

// After ",": the forms ,R ,R+ ,R++ ,-R ,--R. Returns their mode code, M_ZERO to M_DEC2, with idx
// set and the cursor after the form, or M_NONE with the cursor back where it was.
int getmode() {
  int p = inbufptr;
  int mode = M_ZERO;
  if (ch() == '-') {
    ++inbufptr;
    mode = M_DEC1;
    if (ch() == '-') {
      ++inbufptr;
      mode = M_DEC2;
    }
  }
  const regrow *r = getreg();
  if (!isindex(r)) {
    inbufptr = p;
    return M_NONE;
  }
  idx = r->idx;
  if (mode != M_ZERO || ch() != '+') return mode;
  ++inbufptr;
  if (ch() != '+') return M_INC1;
  ++inbufptr;
  return M_INC2;
}

// After an expression: ",R" with an index register (pcr allowed) gives withreg with idx set, no
// comma gives without; a comma and anything else gives M_NONE with the cursor back at p.
int indexreg(int p, int withreg, int without) {
  if (ch() != ',') return without;
  ++inbufptr;
  const regrow *r = getreg();
  if (isindex(r, true)) {
    idx = r->idx;
    return withreg;
  }
  inbufptr = p;
  return M_NONE;
}

// The forms without a register, from val: extended indirect inside "[ ]", else direct when the
// form asks for it or the value lies in the direct page without a forward reference, else
// extended. Appends the postbyte and address bytes; returns the form's bits of mt.
uint8_t noregister(int i, const modebits &mt) {
  if (indirflg) {
    putobj(PB_EXTIND);
    put16(val);
    return mt.indexed;
  }
  if (i == M_DIR || (i == M_ADR && (val >> 8) == dpage && !forward())) {
    putobj(uint8_t(val));
    return mt.direct;
  }
  put16(val);
  return mt.extended;
}

// An offset from the program counter, val minus the end of the instruction: 8 bits for "<", 16
// bits for ">", otherwise 8 bits when it fits and has no forward reference. Appends the postbyte
// and the offset; an 8-bit offset asked for that does not fit is E_RANGE.
void pcrelative(int i) {
  // The instruction ends after the postbyte and one or two offset bytes.
  const uint16_t off8 = uint16_t(val - (lc + objbufptr + 2)), off16 = uint16_t(off8 - 1);
  if (i == M_EXTIDX || (i == M_ADRIDX && (!inbyte(off8) || forward()))) {
    putobj(uint8_t(PB_PCR16 + indirflg));
    put16(off16);
    return;
  }
  if (i == M_DIRIDX && !inbyte(off8)) error(E_RANGE);
  putobj(uint8_t(PB_PCR8 + indirflg));
  putobj(uint8_t(off8));
}

// A constant offset val from x, y, u or s: 16 bits for ">" or a value beyond 8 bits or a forward
// reference (unless "<"), 5 bits inside the postbyte for a small value without a forward
// reference or "[ ]", else 8 bits. Appends the postbyte and the offset.
void regoffset(int i) {
  const uint8_t r = uint8_t(idx * 0x20);
  if (i == M_EXTIDX || (i == M_ADRIDX && (!inbyte(val) || forward()))) {
    putobj(uint8_t(PB_OFF16 + r + indirflg));
    put16(val);
  } else if (insmall(val) && !forward() && !indirflg) {
    putobj(val == 0 ? uint8_t(posttbl[M_ZERO] + r) : uint8_t((val & 0x1F) + r));
  } else {
    putobj(uint8_t(PB_OFF8 + r + indirflg));
    putobj(uint8_t(val));
  }
}

}  // namespace

const regrow *getreg() {
  if (inbufptr >= inbuflen) return nullptr;  // past the line end: no letter
  // A letter is never the line feed, so the run ends on the line.
  const uint8_t *const start = inbuf + inbufptr;
  const uint8_t *p = start;
  while (chis(*p, CH_LETTER)) ++p;
  int run = int(p - start);
  inbufptr += run;
  if (run == 0 || run > 8) return nullptr;  // no register name has more than 8 letters
  return regidx.find(pack8(start, run, chlower));
}

int index() {
  int p = inbufptr;
  uint8_t c = ch();
  if (c == ',') {
    ++inbufptr;
    return getmode();
  }
  if (c == '<' || c == '>') {
    ++inbufptr;
    val = expr();
    return c == '<' ? indexreg(p, M_DIRIDX, M_DIR) : indexreg(p, M_EXTIDX, M_EXT);
  }
  // A, B or D and a comma: an accumulator offset. Any other start is an expression, also a
  // register name standing alone. A letter is never the line feed, so its next byte is in the line.
  uint8_t acc = chlower[c];
  if ((acc == 'a' || acc == 'b' || acc == 'd') && inbuf[p + 1] == ',') {
    inbufptr = p + 2;
    const regrow *r = getreg();
    if (!isindex(r)) {
      inbufptr = p;
      return M_NONE;
    }
    idx = r->idx;
    return acc == 'a' ? M_ACCA : acc == 'b' ? M_ACCB : M_ACCD;
  }
  val = expr();
  return indexreg(p, M_ADRIDX, M_ADR);
}

void bldaddr(int i, const modebits &mt) {
  if (i == M_NONE) {
    error(E_SYNTAX);
    return;
  }
  uint8_t &op = objbuf[objbufptr - 1];
  if (i <= M_ACCD) {  // register forms: the postbyte alone
    op |= mt.indexed;
    putobj(uint8_t(posttbl[i] + idx * 0x20 + indirflg));
  } else if (i == M_EXT || i == M_DIR || i == M_ADR) {
    op |= noregister(i, mt);
  } else {  // an expression and an index register
    op |= mt.indexed;
    if (idx == IDX_PCR) pcrelative(i);
    else regoffset(i);
  }
}

inline namespace formats {
bool registerrow(int r, const char **name, uint8_t *tfr, uint8_t *stk, uint8_t *idx) {
  if (r < 0 || r >= NREG) return false;
  *name = regtbl[r].name;
  *tfr = regtbl[r].tfr;
  *stk = regtbl[r].stk;
  *idx = regtbl[r].idx;
  return true;
}
}  // namespace formats

}  // namespace korlin
