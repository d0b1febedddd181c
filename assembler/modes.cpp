// Addressing modes: the memory-operand parser (index, getmode, getreg) and the address builder
// (bldaddr) that turns a mode code into the opcode bits, the indexed postbyte and the address or
// offset bytes.
#include "state.h"

namespace korlin {

namespace {

// Register names of memory operands; x, y, u, s and pcr, from RX on, are the index registers in
// the order of the IDX_ codes.
const regtbls regtbl({"a", "b", "d", "x", "y", "u", "s", "pcr"});
enum { RX = 3, RS = 6, RPCR = 7 };
static_assert(RPCR - RX == IDX_PCR, "index registers follow the IDX_ codes");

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

// Whether regtbl position r is x, y, u or s.
bool isxyus(int r) { return r >= RX && r <= RS; }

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
  if (ch() == '-') {
    ++inbufptr;
    int mode = M_DEC1;
    if (ch() == '-') {
      ++inbufptr;
      mode = M_DEC2;
    }
    int r = getreg(regtbl);
    if (!isxyus(r)) {
      inbufptr = p;
      return M_NONE;
    }
    idx = uint8_t(r - RX);
    return mode;
  }
  int r = getreg(regtbl);
  if (!isxyus(r)) {
    inbufptr = p;
    return M_NONE;
  }
  idx = uint8_t(r - RX);
  if (ch() != '+') return M_ZERO;
  ++inbufptr;
  if (ch() != '+') return M_INC1;
  ++inbufptr;
  return M_INC2;
}

// After an expression: ",R" with an index register (pcr allowed) gives withreg with idx set, no
// comma gives without; a comma and anything else gives M_NONE with the cursor back at p.
int indexreg(int p, int withreg, int without) {
  uint8_t c = ch();
  ++inbufptr;
  if (c != ',') {
    --inbufptr;
    return without;
  }
  int r = getreg(regtbl);
  if (r >= RX && r <= RPCR) {
    idx = uint8_t(r - RX);
    return withreg;
  }
  inbufptr = p;
  return M_NONE;
}

}  // namespace

// Mode tables: the bits ORed into the opcode, at the entries MT_DIRECT, MT_INDEXED and
// MT_EXTENDED; the others are not read.
// clang-format off
const uint8_t dualmode[6] = {0x00, 0x10, 0x00, 0x00, 0x20, 0x30};  // C_ACC8, C_REG16
const uint8_t snglmode[6] = {0x00, 0x00, 0x40, 0x50, 0x60, 0x70};  // C_SINGLE
const uint8_t stormode[6] = {0x00, 0x10, 0x00, 0x00, 0x20, 0x30};  // C_STORE
const uint8_t leamode[6]  = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00};  // C_LEA
// clang-format on

int getreg(const regtbls &tbl) {
  if (inbufptr >= inbuflen) return -1;  // past the line end: no letter
  // A letter is never the line feed, so the run ends on the line.
  const uint8_t *const start = inbuf + inbufptr;
  const uint8_t *p = start;
  uint64_t key = 0;
  for (int i = 0; chis(*p, CH_LETTER); ++p, ++i)
    if (i < 8) key |= uint64_t(chlower[*p]) << (8 * i);
  int run = int(p - start);
  inbufptr += run;
  if (run == 0 || run > 8) return -1;  // no register name has more than 8 letters
  return tbl.find(key);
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
  // register name standing alone.
  uint8_t acc = chlower[c];
  if ((acc == 'a' || acc == 'b' || acc == 'd') && inbuf[p + 1] == ',') {
    inbufptr = p + 2;
    int r2 = getreg(regtbl);
    if (!isxyus(r2)) {
      inbufptr = p;
      return M_NONE;
    }
    idx = uint8_t(r2 - RX);
    return acc == 'a' ? M_ACCA : acc == 'b' ? M_ACCB : M_ACCD;
  }
  val = expr();
  return indexreg(p, M_ADRIDX, M_ADR);
}

void bldaddr(int i, const uint8_t *modetbl) {
  if (i == M_NONE) {
    error(E_SYNTAX);
    return;
  }
  uint8_t &op = objbuf[objbufptr - 1];
  const uint8_t r = uint8_t(idx * 0x20), ind = indirflg;
  const bool fwd = maxln > ln;
  const uint16_t e8 = uint16_t(lc + objbufptr + 2), e16 = uint16_t(lc + objbufptr + 3);

  if (i <= M_ACCD) {
    op |= modetbl[MT_INDEXED];
    putobj(uint8_t(posttbl[i] + r + ind));
    return;
  }
  if (i == M_EXT || i == M_DIR || i == M_ADR) {
    if (ind) {
      op |= modetbl[MT_INDEXED];
      putobj(PB_EXTIND);
      put16(val);
    } else if (i == M_DIR || (i == M_ADR && (val >> 8) == dpage && !fwd)) {
      op |= modetbl[MT_DIRECT];
      putobj(uint8_t(val));
    } else {
      op |= modetbl[MT_EXTENDED];
      put16(val);
    }
    return;
  }

  // An expression and an index register.
  op |= modetbl[MT_INDEXED];
  const bool pcr = idx == IDX_PCR;
  if (i == M_EXTIDX) {
    if (pcr) {
      putobj(uint8_t(PB_PCR16 + ind));
      put16(uint16_t(val - e16));
    } else {
      putobj(uint8_t(PB_OFF16 + r + ind));
      put16(val);
    }
    return;
  }
  if (pcr) {
    uint16_t off8 = uint16_t(val - e8);
    if (i == M_DIRIDX) {
      if (!inbyte(off8)) error(E_RANGE);
      putobj(uint8_t(PB_PCR8 + ind));
      putobj(uint8_t(off8));
    } else if (inbyte(off8) && !fwd) {
      putobj(uint8_t(PB_PCR8 + ind));
      putobj(uint8_t(off8));
    } else {
      putobj(uint8_t(PB_PCR16 + ind));
      put16(uint16_t(val - e16));
    }
    return;
  }
  if (i == M_ADRIDX && (!inbyte(val) || fwd)) {
    putobj(uint8_t(PB_OFF16 + r + ind));
    put16(val);
  } else if (insmall(val) && !fwd && !ind) {
    putobj(val == 0 ? uint8_t(posttbl[M_ZERO] + r) : uint8_t((val & 0x1F) + r));
  } else {
    putobj(uint8_t(PB_OFF8 + r + ind));
    putobj(uint8_t(val));
  }
}

}  // namespace korlin
