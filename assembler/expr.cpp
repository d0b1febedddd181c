// The expression evaluator: terms combined strictly from left to right, 16-bit wrap-around.
#include "state.h"

namespace korlin {

namespace {

// Character classes of the scan: decimal digit, letter, upper-case form, symbol character,
// operator.
inline bool isdec(uint8_t c) { return c >= '0' && c <= '9'; }
inline bool isletter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }
inline bool issymch(uint8_t c) { return isletter(c) || isdec(c) || c == '_' || c == '.' || c == '$'; }
inline bool isop(uint8_t c) {
  return c == '+' || c == '-' || c == '*' || c == '/' || c == '&' || c == '|';
}

// A symbol whose first character has been consumed: the name goes into label (8 characters kept,
// upper case) and is looked up; "." alone is the location counter. Raises maxln to the label's
// definition line, or to UNDEFLN with E_UNDEF.
uint16_t symbol(uint8_t first) {
  int i = 0;
  label[i++] = char(upper(first));
  for (uint8_t c; issymch(c = ch()); ++inbufptr)
    if (i < LABLEN) label[i++] = char(upper(c));
  label[i] = 0;
  if (i == 1 && first == '.') return lc;
  if (!srchlabel()) {
    error(E_UNDEF);
    maxln = UNDEFLN;
    return 0;
  }
  if (labdef(labelptr) > maxln) maxln = labdef(labelptr);
  return labval(labelptr);
}

// Reads one term at the cursor and leaves the cursor on the first character after it. A
// character that cannot begin a term is consumed with E_SYNTAX and gives 0.
uint16_t term() {
  uint8_t c = ch();
  ++inbufptr;
  uint32_t v = 0;
  if (isdec(c)) {
    v = c - '0';
    for (; isdec(ch()); ++inbufptr) v = (v * 10 + (ch() - '0')) & 0xFFFF;
    return uint16_t(v);
  }
  if (isletter(c) || c == '.' || c == '_') return symbol(c);
  switch (c) {
    case '$':
      for (;; ++inbufptr) {
        uint8_t d = upper(ch());
        if (isdec(d)) v = v * 16 + (d - '0');
        else if (d >= 'A' && d <= 'F') v = v * 16 + (d - 'A' + 10);
        else break;
        v &= 0xFFFF;
      }
      return uint16_t(v);
    case '%':
      for (; ch() == '0' || ch() == '1'; ++inbufptr) v = ((v << 1) | (ch() - '0')) & 0xFFFF;
      return uint16_t(v);
    case '\'':
      c = ch();
      if (c == '\n') return ' ';  // a quote at the line end is a blank; the line end stays
      ++inbufptr;
      return c;
    case '*':
      return lc;
  }
  error(E_SYNTAX);
  return 0;
}

}  // namespace

uint16_t expr() {
  maxln = 0;
  uint16_t acc = 0;
  uint8_t op = '+';
  if (ch() == '+' || ch() == '-') op = ch(), ++inbufptr;
  while (isop(op)) {
    uint16_t t = term();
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
    op = ch();
    ++inbufptr;
  }
  --inbufptr;
  return acc;
}

}  // namespace korlin
