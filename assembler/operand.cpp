// Operand encoding by instruction class: immediates, memory operands (through index and
// bldaddr), branch offsets, register lists and register pairs.
#include "state.h"

namespace korlin {

namespace {

// Registers of push/pull lists and transfer/exchange pairs. Positions 0..3 are the 8-bit
// registers, 4..9 the 16-bit ones.
// Columns: name, transfer/exchange code, push/pull bit.
const regtbls tfrtbl({"a", "b", "cc", "dp", "x", "y", "u", "s", "d", "pc"});
// clang-format off
const uint8_t tfrval[10] = {0x08, 0x09, 0x0A, 0x0B, 0x01, 0x02, 0x03, 0x04, 0x00, 0x05};
const uint8_t stkval[10] = {0x02, 0x04, 0x01, 0x08, 0x10, 0x20, 0x40, 0x40, 0x06, 0x80};
// clang-format on

// A memory operand, direct, extended or indexed, optionally inside "[ ]".
void memory(int n, const uint8_t *modetbl) {
  indirflg = 0;
  if (ch() == '[') {
    ++inbufptr;
    indirflg = 0x10;
  }
  int mode = index();
  if (indirflg) {
    uint8_t c = ch();
    ++inbufptr;
    if (c != ']') error(0);               // Syntax: no closing bracket
    if (mode == 1 || mode == 3) error(0);  // ,R+ and ,-R have no indirect form
  }
  if (n == 7 && !indirflg && (mode == 8 || mode == 10 || mode == 12))
    error(0);  // Syntax: lea takes indexed operands only
  bldaddr(mode, modetbl);
  eoc();
}

// Immediate operand after "#" of classes 2 (one byte, range-checked) and 3 (two bytes).
void immediate(int n) {
  ++inbufptr;
  val = expr();
  if (n == 2) {
    if (val > 255) error(4);  // Value out of range
    putobj(uint8_t(val));
  } else {
    putobj(uint8_t(val >> 8));
    putobj(uint8_t(val));
  }
  eoc();
}

}  // namespace

// The end-of-operand check: the character after an operand must be a blank, a tab or the line
// end; it is consumed.
void eoc() {
  uint8_t c = ch();
  ++inbufptr;
  eoctest(c);
}

// Encodes the operand field of the line: m is 1 when the line has an operation field, n its
// instruction class (-1 when not in the table). Appends to the opcode bytes in objbuf.
void operand(int m, int n) {
  if (!m) return;
  switch (n) {
    case 0:
      pseudo();
      return;

    case 1:  // inherent: the operand field is not read
      return;

    case 2:
    case 3:
      if (ch() == '#') immediate(n);
      else memory(n, dualmode);
      return;

    case 4:
      memory(n, snglmode);
      return;

    case 6:
      memory(n, stormode);
      return;

    case 7:
      memory(n, leamode);
      return;

    case 5:  // short branch: offset from the end of the two-byte instruction
      val = uint16_t(expr() - lc - 2);
      if (val >= 0x80 && val < 0xFF80) error(4);  // Value out of range
      putobj(uint8_t(val));
      eoc();
      return;

    case 10:  // long branch: offset from the end of the whole instruction
      val = uint16_t(expr() - lc - objbufptr - 2);
      putobj(uint8_t(val >> 8));
      putobj(uint8_t(val));
      eoc();
      return;

    case 8: {  // register list
      val = 0;
      uint8_t c;
      do {
        int r = getreg(tfrtbl);
        if (r < 0) {
          error(0);  // Syntax
          return;
        }
        val |= stkval[r];
        c = ch();
        ++inbufptr;
      } while (c == ',');
      putobj(uint8_t(val));
      eoctest(c);
      return;
    }

    case 9: {  // register pair
      int r1 = getreg(tfrtbl);
      if (r1 < 0) {
        error(0);  // Syntax
        return;
      }
      uint8_t c = ch();
      ++inbufptr;
      if (c != ',') {
        error(0);  // Syntax
        return;
      }
      int r2 = getreg(tfrtbl);
      if (r2 < 0) {
        error(0);  // Syntax
        return;
      }
      if ((r1 <= 3) != (r2 <= 3)) {
        error(7);  // Register size mismatch
        return;
      }
      val = uint16_t(tfrval[r1] << 4 | tfrval[r2]);
      putobj(uint8_t(val));
      eoc();
      return;
    }

    case 11: {  // condition-code immediate
      uint8_t c = ch();
      ++inbufptr;
      if (c != '#') {
        error(0);  // Syntax
        putobj(0);
        return;
      }
      val = expr();
      if (val > 255) error(4);  // Value out of range
      putobj(uint8_t(val));
      eoc();
      return;
    }

    default:  // not in the table
      return;
  }
}

}  // namespace korlin
