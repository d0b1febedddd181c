// Pseudo-operations (instruction class C_PSEUDO), told apart by psudcls.
#include <cstring>

#include "state.h"

namespace korlin {

namespace {

// Gives the line's label the value that its label column names: the operand value val (LB_VALUE,
// LB_SET; E_NOLABEL for a line without a label) or, in pass 1, the new origin lc (LB_ORIGIN).
void labelvalue() {
  switch (psudform().label) {
    case LB_ORIGIN:
      if (pass == 1 && labelflg) setlabval(labelloc, lc);
      break;
    case LB_VALUE:
    case LB_SET:
      if (labelflg) setlabval(labelloc, val);
      else error(E_NOLABEL);
      break;
  }
}

}  // namespace

void pseudo() {
  objbufptr = 0;
  switch (psudcls) {
    case P_ORG:
      val = expr();
      if (forward()) error(E_FWDREF);
      lc = val;
      labelvalue();
      eoc();
      break;

    case P_FCC: {
      uint8_t delim = ch();
      ++inbufptr;
      if (delim == '\n') {
        error(E_SYNTAX);  // no string
        break;
      }
      // The string runs to the closing delimiter or, without one, to the line feed.
      const uint8_t *s = inbuf + inbufptr, *lf = inbuf + inbuflen - 1;
      const uint8_t *close = static_cast<const uint8_t *>(std::memchr(s, delim, size_t(lf - s)));
      int n = int((close ? close : lf) - s);
      if (n > 0) val = s[n - 1];
      int room = OBJMAX - objbufptr;
      std::memcpy(objbuf + objbufptr, s, size_t(n < room ? n : room));
      objbufptr += n < room ? n : room;
      inbufptr += n;
      uint8_t c = '\n';
      if (close) {
        ++inbufptr;
        c = ch();
        ++inbufptr;
      }
      eoctest(c);
      break;
    }

    case P_FDB:
    case P_FCB: {
      uint8_t c;
      do {
        val = expr();
        if (psudcls == P_FDB) objbuf[objbufptr++] = uint8_t(val >> 8);
        objbuf[objbufptr++] = uint8_t(val);
        c = ch();
        ++inbufptr;
      } while (c == ',' && objbufptr < DATAMAX);
      eoctest(c);
      break;
    }

    case P_EQU:
    case P_SET:
      val = expr();
      labelvalue();
      eoc();
      break;

    case P_RMB:
      val = expr();
      if (forward()) error(E_FWDREF);
      eoc();
      break;

    case P_SETDP:
      val = expr();
      if (val > 255) error(E_RANGE);
      if (forward()) error(E_FWDREF);
      dpage = uint8_t(val);
      eoc();
      break;

    default:  // pag, end, ttl, nam, spc, opt and their synonyms
      break;
  }
}

}  // namespace korlin
