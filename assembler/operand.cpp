// Operand encoding by instruction class: immediates, memory operands (through index and
// bldaddr), branch offsets, register lists and register pairs.
#include "state.h"

namespace korlin {

namespace {

// A register of a register list or pair, read by getreg: any but pcr, which names none there.
const regrow *listreg() {
  const regrow *r = getreg();
  return r && r->tfr != NOTFR ? r : nullptr;
}

// A memory operand of class n, direct, extended or indexed, optionally inside "[ ]": sets
// indirflg, then encodes it through index and bldaddr with the class's mode table, and checks
// its end.
void memory(int n, const modebits &mt) {
  indirflg = 0;
  if (ch() == '[') {
    ++inbufptr;
    indirflg = INDIRBIT;
  }
  int mode = index();
  if (indirflg) {
    uint8_t c = ch();
    ++inbufptr;
    if (c != ']') error(E_SYNTAX);  // no closing bracket
    if (mode == M_INC1 || mode == M_DEC1) error(E_SYNTAX);  // no indirect form of ,R+ and ,-R
  }
  if (n == C_LEA && !indirflg && (mode == M_EXT || mode == M_DIR || mode == M_ADR))
    error(E_SYNTAX);  // lea takes indexed operands only
  bldaddr(mode, mt);
  eoc();
}

// Immediate operand after "#" of classes C_ACC8 (one byte, range-checked) and C_REG16 (two
// bytes), into val and objbuf; checks its end.
void immediate(int n) {
  ++inbufptr;
  val = expr();
  if (n == C_ACC8) {
    if (val > 255) error(E_RANGE);
    putobj(uint8_t(val));
  } else {
    putobj(uint8_t(val >> 8));
    putobj(uint8_t(val));
  }
  eoc();
}

}  // namespace

void eoc() {
  uint8_t c = ch();
  ++inbufptr;
  eoctest(c);
}

void operand(int m, int n) {
  if (!m) return;
  switch (n) {
    case C_PSEUDO:
      pseudo();
      return;

    case C_INHERENT:  // the operand field is not read
      return;

    case C_ACC8:
    case C_REG16:
      if (ch() == '#') immediate(n);
      else memory(n, dualmode);
      return;

    case C_SINGLE:
      memory(n, snglmode);
      return;

    case C_STORE:
      memory(n, stormode);
      return;

    case C_LEA:
      memory(n, leamode);
      return;

    case C_BRANCH:  // offset from the end of the two-byte instruction
      val = uint16_t(expr() - lc - 2);
      if (val >= 0x80 && val < 0xFF80) error(E_RANGE);
      putobj(uint8_t(val));
      eoc();
      return;

    case C_LBRANCH:  // offset from the end of the whole instruction
      val = uint16_t(expr() - lc - objbufptr - 2);
      putobj(uint8_t(val >> 8));
      putobj(uint8_t(val));
      eoc();
      return;

    case C_PUSHPULL: {  // register list
      val = 0;
      uint8_t c;
      do {
        const regrow *r = listreg();
        if (!r) {
          error(E_SYNTAX);
          return;
        }
        val |= r->stk;
        c = ch();
        ++inbufptr;
      } while (c == ',');
      putobj(uint8_t(val));
      eoctest(c);
      return;
    }

    case C_TFREXG: {  // register pair
      const regrow *r1 = listreg();
      if (!r1) {
        error(E_SYNTAX);
        return;
      }
      uint8_t c = ch();
      ++inbufptr;
      if (c != ',') {
        error(E_SYNTAX);
        return;
      }
      const regrow *r2 = listreg();
      if (!r2) {
        error(E_SYNTAX);
        return;
      }
      if ((r1->tfr & TFR8) != (r2->tfr & TFR8)) {
        error(E_REGSIZE);
        return;
      }
      val = uint16_t(r1->tfr << 4 | r2->tfr);
      putobj(uint8_t(val));
      eoc();
      return;
    }

    case C_CCIMM: {
      uint8_t c = ch();
      ++inbufptr;
      if (c != '#') {
        error(E_SYNTAX);
        putobj(0);
        return;
      }
      val = expr();
      if (val > 255) error(E_RANGE);
      putobj(uint8_t(val));
      eoc();
      return;
    }

    default:  // C_UNKNOWN
      return;
  }
}

}  // namespace korlin
