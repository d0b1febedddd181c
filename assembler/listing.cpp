// The listing file: one entry per source line (line number, address, object bytes, the source
// text in fixed columns), continuation lines for bytes beyond six, and the error total. Every line
// end is written as CR LF.
#include <cstring>

#include "state.h"

namespace korlin {

namespace {

const char hextbl[] = "0123456789ABCDEF";

char listbuf[LISTMAX + 2];  // columnised source text, then '\n'; format
int listptr;                // length of the text in listbuf; format
char objlist[13];           // object column: 12 characters; listline

// Writes two hexadecimal digits of v at buf.
void hex(char *buf, uint8_t v) {
  buf[0] = hextbl[v >> 4];
  buf[1] = hextbl[v & 15];
}

// Appends decimal n, at least five digits with leading zeros; returns the new end.
char *putln(char *p, uint64_t n) {
  char d[24];
  int k = 0;
  do {
    d[k++] = char('0' + n % 10);
    n /= 10;
  } while (n);
  while (k < 5) d[k++] = '0';
  while (k) *p++ = d[--k];
  return p;
}

char *put4x(char *p, uint16_t v) {
  hex(p, uint8_t(v >> 8));
  hex(p + 2, uint8_t(v));
  return p + 4;
}

// Text building for format. Every append stops at the text limit, so a long line is cut there.
inline void app(uint8_t c) {
  if (listptr < LISTMAX) listbuf[listptr++] = char(c);
}
void pad(int k) {
  app(' ');
  while (listptr < k) app(' ');
}
inline bool blank(uint8_t c) { return c == ' ' || c == '\t'; }
inline bool fieldend(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == 0; }

// Builds listbuf from inbuf for a line of instruction class n: label at 0, operation at 9,
// operand at 17, comment at 31, each pushed right by a longer field before it.
void format(int n) {
  inbufptr = 0;
  listptr = 0;
  uint8_t c = ch();
  // Label field, shown as written.
  if (fieldend(c)) {
    pad(9);
  } else {
    while (!fieldend(c = ch()) && c != ':') app(c), ++inbufptr;
    if (c == '\n' || c == 0) goto end;
    if (c == ':') {
      app(':');
      while (listptr < 9) app(' ');
      ++inbufptr;
    } else {
      pad(9);
    }
  }
  // Operation field.
  skipspc();
  while (!fieldend(c = ch())) app(c), ++inbufptr;
  if (!blank(c)) goto end;
  pad(17);
  skipspc();
  // Operand field.
  if (n == -1 || n == 1 || psudcls == 9 || psudcls == 10 || psudcls == 13) {
    pad(30);  // no operand column: the rest goes to the comment column
  } else if (psudcls == 2) {
    uint8_t delim = ch();
    if (delim == '\n' || delim == 0) goto end;
    app(delim);
    ++inbufptr;
    for (;;) {
      c = ch();
      if (c == '\n' || c == 0) goto end;
      app(c);
      ++inbufptr;
      if (c == delim) break;
    }
  } else if (psudcls == 11) {
    while ((c = ch()) != '\n' && c != 0) app(c), ++inbufptr;
    goto end;
  } else {
    while (!fieldend(c = ch())) {
      app(c);
      ++inbufptr;
      if (c == '\'') {  // a quoted character is part of the operand, even a blank
        c = ch();
        if (c == '\n' || c == 0) goto end;
        app(c);
        ++inbufptr;
      }
    }
    if (!blank(c)) goto end;
  }
  // Comment field.
  pad(31);
  skipspc();
  while ((c = ch()) != '\n' && c != 0 && listptr < LISTMAX) app(c), ++inbufptr;
end:
  listbuf[listptr] = 0;
}

// Fills objlist with up to six bytes of objbuf from position i on; returns the next position.
int fillobj(int i) {
  std::memset(objlist, ' ', 12);
  objlist[12] = 0;
  for (char *p = objlist; i < objbufptr && p < objlist + 12; ++i, p += 2) hex(p, objbuf[i]);
  return i;
}

}  // namespace

// Writes text to the listing with every '\n' as CR LF.
void listwrite(const char *text, size_t len) {
  const char *p = text, *e = text + len;
  while (p < e) {
    const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(e - p)));
    if (!nl) {
      std::fwrite(p, 1, size_t(e - p), fpl);
      return;
    }
    std::fwrite(p, 1, size_t(nl - p), fpl);
    std::fwrite("\r\n", 1, 2, fpl);
    p = nl + 1;
  }
}

void listerror(const char *text, size_t len) { listwrite(text, len); }

// The entry of a comment line: line number, blanks to character 25, the line as read.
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
  std::fwrite(buf, 1, size_t(p - buf), fpl);
}

// The entry of a non-comment line of class n: the equ/set form with val, or the ordinary form
// with lc and the first six object bytes, then continuation lines for the rest.
void listline(int n) {
  int i = fillobj(0);
  format(n);
  char buf[128 + LISTMAX];
  char *p = putln(buf, ln);
  if (psudcls == 5 || psudcls == 7) {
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
  std::fwrite(buf, 1, size_t(p - buf), fpl);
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
    std::fwrite(buf, 1, size_t(p - buf), fpl);
  }
}

}  // namespace korlin
