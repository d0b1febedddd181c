// The listing file: one entry per source line (line number, address, object bytes, the source
// text in fixed columns), continuation lines for bytes beyond six, and the error total. Every line
// end is written as CR LF.
#include <algorithm>
#include <cstring>

#include "outblock.h"
#include "state.h"

namespace korlin {

namespace {

// Output block of the listing. Entries are built in place in it.
outblock lout(fpl);

// The columns of an entry. The head: the line number (at least LNDIGITS digits, up to LNMAX),
// then either a blank, the address, a blank, the object column of OBJCOLW characters (six bytes)
// and a blank, or (equ and set) VALCOL blanks, the value and VALGAP blanks. The columnised text
// follows the head.
constexpr int LNDIGITS = 5, LNMAX = 20;  // a 64-bit line number has at most 20 digits
constexpr int OBJBYTES = 6, OBJCOLW = 2 * OBJBYTES;
constexpr int HEADW = 1 + 4 + 1 + OBJCOLW + 1;  // what follows the line number in the head
constexpr int VALCOL = 6, VALGAP = HEADW - VALCOL - 4;
constexpr int ADDRAT = 1, OBJAT = ADDRAT + 4 + 1;  // where the address and the object column start
constexpr int CONTADDR = 6;  // a continuation line: CONTADDR blanks, the address, a blank, the bytes
constexpr int CONTW = CONTADDR + 4 + 1 + OBJCOLW + 2;  // ... and CR LF
// The columns of the text: label at 0, operation at OPCOL, operand at OPERANDCOL, comment at
// COMMENTCOL (NOOPERANDCOL, one before, closes a line that has no operand column), each pushed
// right by a longer field before it. Padding lays down PADRUN blanks at once, enough to reach
// the comment column from anywhere.
constexpr int OPCOL = 9, OPERANDCOL = 17, NOOPERANDCOL = 30, COMMENTCOL = 31;
constexpr int PADRUN = COMMENTCOL + 1;
// The text before it is cut: every character of the line at most once and the blanks of at most
// four paddings, which together reach no further than COMMENTCOL + 4 beyond what was copied.
constexpr int TEXTMAX = LINEMAX + COMMENTCOL + 4;
static_assert(LISTMAX <= TEXTMAX, "the text is cut, never padded");

// The longest entry: its head, the text built whole with the blanks and the whole word that may
// be laid down past it (PADRUN, SLACK), the line end, and the continuation lines for every
// further six object bytes.
constexpr size_t ENTRYMAX = LNMAX + HEADW + TEXTMAX + (PADRUN > SLACK ? PADRUN : SLACK) + 2 +
                            (OBJMAX - OBJBYTES + OBJBYTES - 1) / OBJBYTES * CONTW;
static_assert(ENTRYMAX <= outblock::ROOM, "an entry fits in the output block");

// Per-byte tables of the column formatter: bytes that end a label, a field, a line.
struct fmttbls {
  bool labend[256] = {}, fldend[256] = {}, linend[256] = {};
  fmttbls() {
    for (uint8_t c : {'\n', '\0'}) linend[c] = fldend[c] = labend[c] = true;
    for (uint8_t c : {' ', '\t'}) fldend[c] = labend[c] = true;
    labend[uint8_t(':')] = true;
  }
};
const fmttbls fmt;

char *listbuf;  // where format builds the columnised text: in place, in the output block
int listptr;    // length of the text at listbuf; format

// The column formatter's cursors: p in the source line, whose line feed is at end, and q in the
// text being built at listbuf. Each field's routine returns false when the text ends with it.
struct fmtcursor {
  const uint8_t *p;
  const uint8_t *const end;
  char *q;

  // Pads to column col: one blank, then blanks up to col. The blanks are laid down as one run of
  // PADRUN; what lies beyond col is overwritten by the next field or left past the text.
  void pad(int col) {
    std::memset(q, ' ', PADRUN);
    q = std::max(q + 1, listbuf + col);
  }
  void skip() {
    while (*p == ' ' || *p == '\t') ++p;
  }
  void copy(const uint8_t *from, size_t len) {
    std::memcpy(q, from, len);
    q += len;
  }
  void rest() { copy(p, size_t(end - p)); }

  // The label field, shown as written; padded to the operation column. A ":" that ends it stays
  // and counts as the blank before the operation.
  bool label() {
    if (fmt.fldend[*p]) {
      pad(OPCOL);
      return true;
    }
    while (!fmt.labend[*p]) *q++ = char(*p++);
    if (*p == ':') {
      *q++ = ':';
      std::memset(q, ' ', PADRUN);
      q = std::max(q, listbuf + OPCOL);
      return true;
    }
    if (fmt.linend[*p]) return false;
    pad(OPCOL);
    return true;
  }

  // The operation field that getopc found (opcpos, opclen), taken as a whole word when it is no
  // longer: what the word brings past the field is overwritten by the padding or lies past the
  // end of the text. Padded to the operand column.
  bool operation() {
    p = inbuf + opcpos;
    if (opclen <= SLACK) {
      copyword(q, p);
      q += opclen;
    } else {
      copy(p, size_t(opclen));
    }
    p += opclen;
    if (p == end) return false;
    pad(OPERANDCOL);
    skip();
    return true;
  }

  // The operand field of a line of class n, in the form its operation lists it with.
  bool operand(int n) {
    int text = n == C_UNKNOWN || n == C_INHERENT ? int(LT_NONE) : psudform().text;
    switch (text) {
      case LT_NONE:  // no operand column: the rest goes to the comment column
        pad(NOOPERANDCOL);
        return true;
      case LT_STRING: {  // up to the closing delimiter or, without one, the line end
        if (p == end) return false;
        const void *close = std::memchr(p + 1, *p, size_t(end - p - 1));
        if (!close) {
          rest();
          return false;
        }
        size_t len = size_t(static_cast<const uint8_t *>(close) - p) + 1;
        copy(p, len);
        p += len;
        return true;
      }
      case LT_REST:
        rest();
        return false;
      default: {  // up to a blank; a quoted character is part of the operand, even a blank
        uint8_t c;
        while (!fmt.fldend[c = *p]) {
          *q++ = char(c);
          ++p;
          if (c == '\'') {
            if (p == end) return false;
            *q++ = char(*p++);
          }
        }
        return p != end;
      }
    }
  }

  // The comment field: the rest of the line.
  void comment() {
    pad(COMMENTCOL);
    skip();
    rest();
  }
};

// Builds the columnised text of the current line, of instruction class n, at listbuf, field by
// field; the text after the operand runs to the line's own line feed. The text is built whole and
// then cut to LISTMAX characters, which is what stopping every copy at that limit gives. Runs its
// own scan: inbufptr is not used.
void format(int n) {
  fmtcursor f{inbuf, inbuf + inbuflen - 1, listbuf};  // end: the line feed; no NUL stands before it
  if (f.label() && f.operation() && f.operand(n)) f.comment();
  listptr = int(f.q - listbuf) < LISTMAX ? int(f.q - listbuf) : LISTMAX;
}

// Writes the object column at col: up to OBJBYTES bytes of objbuf from position i on, two
// digits each, blanks to its full OBJCOLW characters. Returns the next position.
int objcolumn(char *col, int i) {
  int k = objbufptr - i < OBJBYTES ? objbufptr - i : OBJBYTES;
  std::memset(col, ' ', OBJCOLW);
  for (int j = 0; j < k; ++j) put2x(col + 2 * j, objbuf[i + j]);
  return i + k;
}

// The decimal digits of 0 to 99, two for each.
struct digitpairs {
  char d[200] = {};
  constexpr digitpairs() {
    for (int i = 0; i < 100; ++i) {
      d[2 * i] = char('0' + i / 10);
      d[2 * i + 1] = char('0' + i % 10);
    }
  }
};
constexpr digitpairs pairs;

// Writes decimal n into [p, q), right-aligned, with leading zeros, two digits at a time.
template <class T>
void decimal(char *p, char *q, T n) {
  for (; q - p >= 2; n /= 100) {
    q -= 2;
    std::memcpy(q, pairs.d + 2 * (n % 100), 2);
  }
  if (q > p) *p = char('0' + n % 10);
}

// Appends line number n, at least LNDIGITS digits with leading zeros; returns the new end.
char *putln(char *p, uint64_t n) {
  int len = LNDIGITS;
  uint64_t lim = 1;
  for (int k = 0; k < LNDIGITS; ++k) lim *= 10;
  for (; len < LNMAX && n >= lim; lim *= 10) ++len;
  if (n <= UINT32_MAX) decimal(p, p + len, uint32_t(n));
  else decimal(p, p + len, n);
  return p + len;
}

}  // namespace

void listflush() { lout.flush(); }

void listreset() { lout.len = 0; }

void listwrite(const char *text, size_t len) {
  const char *p = text, *e = text + len;
  while (p < e) {
    const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(e - p)));
    if (!nl) {
      lout.put(p, size_t(e - p));
      return;
    }
    lout.put(p, size_t(nl - p));
    lout.put("\r\n");
    p = nl + 1;
  }
}

void listerror(const char *text, size_t len) { listwrite(text, len); }

void listcomment() {
  char *const start = lout.room();
  char *p = putln(start, ln);
  std::memset(p, ' ', HEADW);
  p += HEADW;
  // inbuf ends in '\n': copy the text before it, then the line end.
  std::memcpy(p, inbuf, size_t(inbuflen - 1));
  p = putcrlf(p + inbuflen - 1);
  lout.add(size_t(p - start));
}

// Built in place in the output block.
void listline(int n) {
  char *const start = lout.room();
  char *p = putln(start, ln);
  int i = 0;
  if (psudform().head == LH_VALUE) {
    std::memset(p, ' ', VALCOL);
    p = put4x(p + VALCOL, val);
    std::memset(p, ' ', VALGAP);
    p += VALGAP;
  } else {
    *p++ = ' ';
    p = put4x(p, lc);
    *p++ = ' ';
    i = objcolumn(p, 0);
    p[OBJCOLW] = ' ';
    p += OBJCOLW + 1;
  }
  listbuf = p;
  format(n);
  p = putcrlf(p + listptr);
  while (i < objbufptr) {
    std::memset(p, ' ', CONTADDR);
    p = put4x(p + CONTADDR, uint16_t(lc + i));
    *p++ = ' ';
    i = objcolumn(p, i);
    p = putcrlf(p + OBJCOLW);
  }
  lout.add(size_t(p - start));
}

inline namespace formats {

listentry listentryof(const char *s, size_t n) {
  listentry e{LS_OTHER, 0, 0, 0, 0, uint32_t(n)};
  auto hex = [&](size_t at) { return at < n && chis(uint8_t(s[at]), CH_HEX); };
  auto hex4 = [&](size_t at) {
    if (!(hex(at) && hex(at + 1) && hex(at + 2) && hex(at + 3))) return false;
    e.addr = 0;
    for (size_t k = at; k < at + 4; ++k) e.addr = uint16_t(e.addr << 4 | chdigit[uint8_t(s[k])]);
    return true;
  };
  auto objcol = [&](size_t at) {
    size_t k = at;
    while (k - at < size_t(OBJCOLW) && hex(k)) ++k;
    e.bytes = uint32_t(at);
    e.nbytes = uint32_t(k - at);
  };
  size_t d = 0;
  uint64_t lnum = 0;
  for (; d < n && chis(uint8_t(s[d]), CH_DEC); ++d)
    if (d < size_t(LNMAX)) lnum = lnum * 10 + uint64_t(s[d] - '0');
  if (d == 0) {
    if (n >= size_t(CONTADDR) + 4 && std::count(s, s + CONTADDR, ' ') == CONTADDR && hex4(CONTADDR)) {
      e.kind = LS_MORE;
      objcol(CONTADDR + 5);
    }
    return e;
  }
  if (d < size_t(LNDIGITS) || (d < n && s[d] != ' ')) return e;
  e.ln = lnum;
  e.text = uint32_t(std::min(n, d + HEADW));
  if (n < d + HEADW) e.kind = LS_COMMENT;
  else if (hex4(d + ADDRAT)) {
    e.kind = LS_CODE;
    objcol(d + OBJAT);
  } else if (hex4(d + VALCOL)) e.kind = LS_VALUE;
  else e.kind = LS_COMMENT;
  return e;
}

}  // namespace formats

}  // namespace korlin
