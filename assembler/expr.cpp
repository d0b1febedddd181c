// The expression evaluator: terms combined strictly from left to right, 16-bit wrap-around.
#include <cstring>

#include "state.h"

namespace {

using korlin::chis;

// The evaluator's cursor: it runs over inbuf from the shared cursor on and is handed back when
// the expression ends. Past the end e of the line every read sees a NUL.
struct cursor {
  const uint8_t *p, *e;
  uint8_t at() const { return p < e ? *p : 0; }
};

// A symbol whose first character has been consumed: the name goes into label (8 characters kept,
// upper case, NUL-padded) and is looked up; "." alone is the location counter. Raises maxln to
// the label's definition line, or to UNDEFLN with E_UNDEF.
uint16_t symbol(cursor &s, uint8_t first) {
  using namespace korlin;
  std::memset(label, 0, sizeof label);
  label[0] = char(chupper[first]);
  int i = 1;
  // A symbol character is never the line feed, so the scan stops on the line.
  for (; chis(*s.p, CH_SYM); ++s.p)
    if (i < LABLEN) label[i++] = char(chupper[*s.p]);
  if (i == 1 && first == '.') return lc;
  if (!srchlabel()) {
    error(E_UNDEF);
    maxln = UNDEFLN;
    return 0;
  }
  uint64_t def = labdef(labelptr);
  if (def > maxln) maxln = def;
  return labval(labelptr);
}

// Reads one term at the cursor and leaves the cursor on the first character after it. A
// character that cannot begin a term is consumed with E_SYNTAX and gives 0. A term that begins
// before the line feed ends on the line: the digit and symbol scans stop at the line feed.
uint16_t term(cursor &s) {
  using namespace korlin;
  uint8_t c = s.at();
  const uint8_t *&p = s.p;
  ++p;
  uint16_t v = 0;
  if (chis(c, CH_DEC)) {
    v = uint16_t(c - '0');
    for (; chis(*p, CH_DEC); ++p) v = uint16_t(v * 10 + chdigit[*p]);
    return v;
  }
  if (chis(c, CH_SYM1)) return symbol(s, c);
  switch (c) {
    case '$':
      for (; chis(*p, CH_HEX); ++p) v = uint16_t(v * 16 + chdigit[*p]);
      return v;
    case '%':
      for (; *p == '0' || *p == '1'; ++p) v = uint16_t(v << 1 | chdigit[*p]);
      return v;
    case '\'':
      c = *p;
      if (c == '\n') return ' ';  // a quote at the line end is a blank; the line end stays
      ++p;
      return c;
    case '*':
      return lc;
  }
  error(E_SYNTAX);
  return 0;
}

}  // namespace

namespace korlin {

uint16_t expr() {
  maxln = 0;
  cursor s{inbuf + inbufptr, inbuf + inbuflen};
  uint16_t acc = 0;
  uint8_t op = '+';
  if (s.at() == '+' || s.at() == '-') op = *s.p++;
  while (chis(op, CH_OP)) {
    uint16_t t = term(s);
    switch (op) {
      case '+': acc = uint16_t(acc + t); break;
      case '-': acc = uint16_t(acc - t); break;
      case '*': acc = uint16_t(uint32_t(acc) * t); break;
      case '/':
        if (t == 0) {
          error(E_RANGE);  // division by zero
          acc = 0;
        } else {
          acc = uint16_t(acc / t);
        }
        break;
      case '&': acc &= t; break;
      case '|': acc |= t; break;
    }
    op = s.at();
    ++s.p;
  }
  inbufptr = int(s.p - inbuf) - 1;
  return acc;
}

inline namespace formats {

bool termvalue(const char *p, size_t n, uint16_t &v) {
  const bool number = n > 0 && (p[0] == '$' || p[0] == '%' || p[0] == '\'' || chis(uint8_t(p[0]), CH_DEC));
  if (!number || n > size_t(LINEMAX - 1) || std::memchr(p, '\n', n)) return false;
  // The term as a line of its own, with the line feed and the slack every line has behind it.
  uint8_t line[INBUFSZ] = {};
  std::memcpy(line, p, n);
  line[n] = '\n';
  uint8_t *const saved = inbuf;
  const int savedlen = inbuflen, savedptr = inbufptr, savedpass = pass;
  const uint64_t savedmaxln = maxln;
  inbuf = line;
  inbuflen = int(n) + 1;
  inbufptr = 0;
  pass = 1;  // errors are reported in pass 2 only: none here
  v = expr();
  const bool whole = inbufptr == int(n);
  inbuf = saved;
  inbuflen = savedlen;
  inbufptr = savedptr;
  pass = savedpass;
  maxln = savedmaxln;
  return whole;
}

}  // namespace formats

}  // namespace korlin
