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

// The longest entry: 24 columns, the columnised text before it is cut (a line of 254 characters
// and its padding fit in 512), the line end, and a continuation line of 26 characters for each
// further six object bytes; and past it the run of blanks that padding lays down beyond what it
// keeps.
constexpr size_t ENTRYMAX = 24 + 512 + 2 + (OBJMAX / 6 + 1) * 26 + 32;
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

// Builds the columnised text of the current line, of instruction class n, at listbuf: label at
// 0, operation at 9, operand at 17, comment at 31, each pushed right by a longer field before it.
// The operation field is the one getopc found (opcpos, opclen); the text after the operand runs
// to the line's own line feed. The text is built whole and then cut to LISTMAX characters, which
// is what stopping every copy at that limit gives. Runs its own scan: inbufptr is not used.
void format(int n) {
  const uint8_t *p = inbuf;
  const uint8_t *const end = inbuf + inbuflen - 1;  // the line feed; no NUL stands before it
  char *q = listbuf;
  // Pads to column k (at most 31): one blank, then blanks up to k. The blanks are laid down as
  // one fixed run; what lies beyond k is overwritten by the next field or left past the text.
  auto pad = [&q](int k) {
    std::memset(q, ' ', 32);
    q = std::max(q + 1, listbuf + k);
  };
  auto skip = [&p] {
    while (*p == ' ' || *p == '\t') ++p;
  };
  auto copy = [&q](const uint8_t *from, size_t len) {
    std::memcpy(q, from, len);
    q += len;
  };
  // Label field, shown as written.
  if (!fmt.fldend[*p]) {
    while (!fmt.labend[*p]) *q++ = char(*p++);
    if (*p != ':') {
      if (fmt.linend[*p]) goto cut;
      pad(9);
    } else {
      *q++ = ':';
      std::memset(q, ' ', 32);
      q = std::max(q, listbuf + 9);
    }
  } else {
    pad(9);
  }
  // Operation field, taken as a whole word when it is no longer: what the word brings past the
  // field is overwritten by the padding or lies past the end of the text.
  p = inbuf + opcpos;
  if (opclen <= SLACK) {
    copyword(q, p);
    q += opclen;
  } else {
    copy(p, size_t(opclen));
  }
  p += opclen;
  if (p == end) goto cut;
  pad(17);
  skip();
  // Operand field.
  if (n == C_UNKNOWN || n == C_INHERENT || psudcls == P_PAG || psudcls == P_END ||
      psudcls == P_SPC) {
    pad(30);  // no operand column: the rest goes to the comment column
  } else if (psudcls == P_FCC) {
    if (p == end) goto cut;
    const void *close = std::memchr(p + 1, *p, size_t(end - p - 1));
    if (!close) {
      copy(p, size_t(end - p));  // no closing delimiter: the string runs to the line end
      goto cut;
    }
    size_t len = size_t(static_cast<const uint8_t *>(close) - p) + 1;
    copy(p, len);
    p += len;
  } else if (psudcls == P_TTL) {
    copy(p, size_t(end - p));
    goto cut;
  } else {
    uint8_t c;
    while (!fmt.fldend[c = *p]) {
      *q++ = char(c);
      ++p;
      if (c == '\'') {  // a quoted character is part of the operand, even a blank
        if (p == end) goto cut;
        *q++ = char(*p++);
      }
    }
    if (p == end) goto cut;
  }
  // Comment field.
  pad(31);
  skip();
  copy(p, size_t(end - p));
cut:
  listptr = int(q - listbuf) < LISTMAX ? int(q - listbuf) : LISTMAX;
}

// Writes the object column at col: up to six bytes of objbuf from position i on, two digits
// each, blanks to its full 12 characters. Returns the next position.
int objcolumn(char *col, int i) {
  int k = objbufptr - i < 6 ? objbufptr - i : 6;
  std::memset(col, ' ', 12);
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

// Appends decimal n, at least five digits with leading zeros; returns the new end.
char *putln(char *p, uint64_t n) {
  int len = 5;
  for (uint64_t lim = 100000; len < 20 && n >= lim; lim *= 10) ++len;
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
  std::memset(p, ' ', 19);
  p += 19;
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
  if (psudcls == P_EQU || psudcls == P_SET) {
    std::memset(p, ' ', 6);
    p = put4x(p + 6, val);
    std::memset(p, ' ', 9);
    p += 9;
  } else {
    *p++ = ' ';
    p = put4x(p, lc);
    *p++ = ' ';
    i = objcolumn(p, 0);
    p[12] = ' ';
    p += 13;
  }
  listbuf = p;
  format(n);
  p = putcrlf(p + listptr);
  while (i < objbufptr) {
    std::memset(p, ' ', 6);
    p = put4x(p + 6, uint16_t(lc + i));
    *p++ = ' ';
    i = objcolumn(p, i);
    p = putcrlf(p + 12);
  }
  lout.add(size_t(p - start));
}

}  // namespace korlin
