// Pseudo-operations (instruction class 0), told apart by psudcls.
#include "state.h"

namespace korlin {

namespace {

// Pseudo-op codes.
enum : uint8_t { ORG = 1, FCC, FDB, FCB, EQU, RMB, SET, SETDP };

bool forward() { return maxln > ln; }

}  // namespace

// Encodes the operand field of a pseudo-operation: data bytes into objbuf, the operand value into
// val, and the new location, label value or direct page where the operation sets one. Codes 9 to
// 14 do nothing and do not read the operand.
void pseudo() {
  objbufptr = 0;
  switch (psudcls) {
    case ORG:
      val = expr();
      if (forward()) error(5);  // Forward reference label
      lc = val;
      if (pass == 1 && labelflg) setlabval(labelloc, lc);
      eoc();
      break;

    case FCC: {
      uint8_t delim = ch();
      ++inbufptr;
      if (delim == '\n') {
        error(0);  // Syntax: no string
        break;
      }
      uint8_t c;
      while ((c = ch()) != delim && c != '\n') {
        ++inbufptr;
        val = c;
        putobj(c);
      }
      if (c == delim) {
        ++inbufptr;
        c = ch();
        ++inbufptr;
      }
      eoctest(c);
      break;
    }

    case FDB:
    case FCB: {
      uint8_t c;
      do {
        val = expr();
        if (psudcls == FDB) objbuf[objbufptr++] = uint8_t(val >> 8);
        objbuf[objbufptr++] = uint8_t(val);
        c = ch();
        ++inbufptr;
      } while (c == ',' && objbufptr < DATAMAX);
      eoctest(c);
      break;
    }

    case EQU:
    case SET:
      val = expr();
      if (labelflg) setlabval(labelloc, val);
      else error(2);  // No label for EQU or SET
      eoc();
      break;

    case RMB:
      val = expr();
      if (forward()) error(5);  // Forward reference label
      eoc();
      break;

    case SETDP:
      val = expr();
      if (val > 255) error(4);  // Value out of range
      if (forward()) error(5);  // Forward reference label
      dpage = uint8_t(val);
      eoc();
      break;

    default:  // pag, end, ttl, nam, spc, opt and their synonyms
      break;
  }
}

}  // namespace korlin
