// The listing file: one entry per source line (line number, address, object bytes, the source
// text in fixed columns), continuation lines for bytes beyond six, and the error total. Every line
// end is written as CR LF.
#include <cstring>

#include "state.h"

namespace korlin {

namespace {

const char hextbl[] = "0123456789ABCDEF";

char listbuf[512];  // columnised source text, built whole and cut to LISTMAX; format
int listptr;        // length of the text in listbuf; format
char objlist[13];   // object column: 12 characters; fillobj

// Output block of the listing, handed to fpl whole.
char lout[1 << 16];
size_t loutlen;  // number of bytes in lout

// Appends n bytes to the output block, handing the block to fpl first when they do not fit; a
// piece larger than the whole block goes straight to fpl.
void lput(const char *p, size_t n) {
  if (loutlen + n > sizeof lout) listflush();
  if (n > sizeof lout) {
    std::fwrite(p, 1, n, fpl);
    return;
  }
  std::memcpy(lout + loutlen, p, n);
  loutlen += n;
}

// Writes two hexadecimal digits of v at buf.
void hex(char *buf, uint8_t v) {
  buf[0] = hextbl[v >> 4];
  buf[1] = hextbl[v & 15];
}

// Appends decimal n, at least five digits with leading zeros; returns the new end.
char *putln(char *p, uint64_t n) {
  if (n < 100000) {
    unsigned v = unsigned(n);
    p[4] = char('0' + v % 10), v /= 10;
    p[3] = char('0' + v % 10), v /= 10;
    p[2] = char('0' + v % 10), v /= 10;
    p[1] = char('0' + v % 10), v /= 10;
    p[0] = char('0' + v);
    return p + 5;
  }
  char d[24];
  int k = 0;
  do {
    d[k++] = char('0' + n % 10);
    n /= 10;
  } while (n);
  while (k) *p++ = d[--k];
  return p;
}

// Writes v as four hexadecimal digits at p; returns the new end.
char *put4x(char *p, uint16_t v) {
  hex(p, uint8_t(v >> 8));
  hex(p + 2, uint8_t(v));
  return p + 4;
}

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

// Builds listbuf and listptr from inbuf for a line of instruction class n and pseudo-op code
// psudcls: label at 0, operation at 9, operand at 17, comment at 31, each pushed right by a
// longer field before it. The text is built whole (a line of 254 characters and its padding fit
// the buffer) and then cut to LISTMAX characters, which is what stopping every copy at that
// limit gives. Runs its own scan: inbufptr is not used.
void format(int n) {
  const uint8_t *p = inbuf;  // the line always ends in '\n' and NUL
  char *q = listbuf;
  auto pad = [&q](int k) {
    *q++ = ' ';
    if (q - listbuf < k) {
      std::memset(q, ' ', size_t(k - (q - listbuf)));
      q = listbuf + k;
    }
  };
  auto skip = [&p] {
    while (*p == ' ' || *p == '\t') ++p;
  };
  uint8_t c;
  // Label field, shown as written.
  if (fmt.fldend[*p]) {
    pad(9);
  } else {
    while (!fmt.labend[*p]) *q++ = char(*p++);
    c = *p;
    if (fmt.linend[c]) goto end;
    if (c == ':') {
      *q++ = ':';
      while (q - listbuf < 9) *q++ = ' ';
      ++p;
    } else {
      pad(9);
    }
  }
  // Operation field.
  skip();
  while (!fmt.fldend[*p]) *q++ = char(*p++);
  if (fmt.linend[*p]) goto end;
  pad(17);
  skip();
  // Operand field.
  if (n == C_UNKNOWN || n == C_INHERENT || psudcls == P_PAG || psudcls == P_END ||
      psudcls == P_SPC) {
    pad(30);  // no operand column: the rest goes to the comment column
  } else if (psudcls == P_FCC) {
    uint8_t delim = *p;
    if (fmt.linend[delim]) goto end;
    *q++ = char(*p++);
    do {
      c = *p;
      if (fmt.linend[c]) goto end;
      *q++ = char(c);
      ++p;
    } while (c != delim);
  } else if (psudcls == P_TTL) {
    while (!fmt.linend[*p]) *q++ = char(*p++);
    goto end;
  } else {
    while (!fmt.fldend[c = *p]) {
      *q++ = char(c);
      ++p;
      if (c == '\'') {  // a quoted character is part of the operand, even a blank
        if (fmt.linend[*p]) goto end;
        *q++ = char(*p++);
      }
    }
    if (fmt.linend[c]) goto end;
  }
  // Comment field.
  pad(31);
  skip();
  while (!fmt.linend[*p]) *q++ = char(*p++);
end:
  listptr = int(q - listbuf) < LISTMAX ? int(q - listbuf) : LISTMAX;
}

// Fills objlist with up to six bytes of objbuf from position i on; returns the next position.
int fillobj(int i) {
  std::memset(objlist, ' ', 12);
  objlist[12] = 0;
  for (char *p = objlist; i < objbufptr && p < objlist + 12; ++i, p += 2) hex(p, objbuf[i]);
  return i;
}

}  // namespace

void listflush() {
  if (loutlen) std::fwrite(lout, 1, loutlen, fpl);
  loutlen = 0;
}

void listreset() { loutlen = 0; }

void listwrite(const char *text, size_t len) {
  const char *p = text, *e = text + len;
  while (p < e) {
    const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(e - p)));
    if (!nl) {
      lput(p, size_t(e - p));
      return;
    }
    lput(p, size_t(nl - p));
    lput("\r\n", 2);
    p = nl + 1;
  }
}

void listerror(const char *text, size_t len) { listwrite(text, len); }

void listcomment() {
  char buf[64 + INBUFSZ];
  char *p = putln(buf, ln);
  std::memset(p, ' ', 19);
  p += 19;
  // inbuf ends in '\n': copy the text before it, then the line end.
  std::memcpy(p, inbuf, size_t(inbuflen - 1));
  p += inbuflen - 1;
  *p++ = '\r';
  *p++ = '\n';
  lput(buf, size_t(p - buf));
}

void listline(int n) {
  int i = fillobj(0);
  format(n);
  char buf[128 + LISTMAX];
  char *p = putln(buf, ln);
  if (psudcls == P_EQU || psudcls == P_SET) {
    std::memcpy(p, "      ", 6);
    p = put4x(p + 6, val);
    std::memset(p, ' ', 9);
    p += 9;
  } else {
    *p++ = ' ';
    p = put4x(p, lc);
    *p++ = ' ';
    std::memcpy(p, objlist, 12);
    p += 12;
    *p++ = ' ';
  }
  std::memcpy(p, listbuf, size_t(listptr));
  p += listptr;
  *p++ = '\r';
  *p++ = '\n';
  lput(buf, size_t(p - buf));
  while (i < objbufptr) {
    uint16_t a = uint16_t(lc + i);
    i = fillobj(i);
    p = buf;
    std::memset(p, ' ', 6);
    p = put4x(p + 6, a);
    *p++ = ' ';
    std::memcpy(p, objlist, 12);
    p += 12;
    *p++ = '\r';
    *p++ = '\n';
    lput(buf, size_t(p - buf));
  }
}

}  // namespace korlin
