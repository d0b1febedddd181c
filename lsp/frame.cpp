// The Content-Length framing of messages, in both directions.
#include "frame.h"

#include <cstring>

namespace korlinlsp {

namespace {

// The Content-Length value in one header line: the number after the last "content-length:"
// (either case) in it, or -1 when the line has none or its value is not a plain number within
// BODYMAX.
long long headerlength(const char *p, size_t n) {
  static const char key[] = "content-length:";
  const size_t klen = sizeof key - 1;
  long long found = -1;
  for (size_t i = 0; i + klen <= n; ++i) {
    size_t k = 0;
    while (k < klen && (p[i + k] | 0x20) == key[k]) ++k;
    if (k < klen) continue;
    size_t j = i + klen;
    while (j < n && (p[j] == ' ' || p[j] == '\t')) ++j;
    unsigned long long v = 0;
    size_t d = j;
    while (d < n && p[d] >= '0' && p[d] <= '9' && v <= BODYMAX) v = v * 10 + unsigned(p[d++] - '0');
    while (d < n && (p[d] == ' ' || p[d] == '\t')) ++d;
    found = d > j && d == n && v <= BODYMAX ? (long long)v : -1;
  }
  return found;
}

}  // namespace

void framefeed(framer &f, const char *p, size_t n) {
  // What was taken is dropped once it is the larger part of the buffer.
  if (f.pos > 0 && f.pos >= f.buf.size() / 2) {
    f.buf.erase(0, f.pos);
    f.pos = 0;
  }
  f.buf.append(p, n);
}

int framenext(framer &f, std::string &body) {
  const std::string &b = f.buf;
  while (f.pos < b.size() && (b[f.pos] == '\r' || b[f.pos] == '\n')) ++f.pos;
  // The header lines, up to the empty line that ends them.
  long long len = -1;
  size_t at = f.pos;
  for (;;) {
    const char *s = b.data() + at;
    const void *nl = std::memchr(s, '\n', b.size() - at);
    if (nl && static_cast<const char *>(nl) - (b.data() + f.pos) >= long(HEADERMAX)) {
      f.pos = size_t(static_cast<const char *>(nl) - b.data()) + 1;  // too long: dropped
      return FRAME_BAD;
    }
    if (!nl) {
      if (b.size() - f.pos < HEADERMAX) return FRAME_NEED;
      f.pos = b.size();  // no header block ends within the limit: dropped
      return FRAME_BAD;
    }
    size_t n = size_t(static_cast<const char *>(nl) - s);
    size_t end = at + n + 1;
    if (n > 0 && s[n - 1] == '\r') --n;
    at = end;
    if (n == 0) break;
    long long v = headerlength(s, n);
    if (v >= 0) len = v;
  }
  if (len < 0) {
    f.pos = at;
    return FRAME_BAD;
  }
  if (b.size() - at < size_t(len)) return FRAME_NEED;
  body.assign(b, at, size_t(len));
  f.pos = at + size_t(len);
  return FRAME_MESSAGE;
}

std::string frameout(const std::string &body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace korlinlsp
