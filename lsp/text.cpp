// Editor positions and the encodings of a source text.
#include "text.h"

#include <cstring>

namespace korlinlsp {

std::vector<uint32_t> linestarts(const std::string &text) {
  std::vector<uint32_t> s{0};
  for (const char *p = text.data(), *e = p + text.size();
       (p = static_cast<const char *>(std::memchr(p, '\n', size_t(e - p)))) != nullptr;)
    s.push_back(uint32_t(++p - text.data()));
  return s;
}

namespace {

// UTF-16 units of the character whose first byte is c (0 for a continuation byte). A byte that
// starts no valid sequence counts as one unit, as the replacement character it decodes to. In an
// 8-bit text (bytewise) every byte is a character of one unit.
inline uint32_t units(uint8_t c, bool bytewise) {
  if (bytewise) return 1;
  if ((c & 0xC0) == 0x80) return 0;
  return c >= 0xF0 ? 2 : 1;
}

// The code point of the UTF-8 sequence at p, of at most n bytes, into cp; returns its length, or 0
// when the bytes there are no valid sequence (overlong, a surrogate, above U+10FFFF, cut short).
uint32_t utf8next(const uint8_t *p, size_t n, uint32_t &cp) {
  const uint8_t c = p[0];
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  uint32_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (len == 0 || len > n) return 0;
  cp = c & (0x7F >> len);
  for (uint32_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (p[i] & 0x3F);
  }
  constexpr uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};  // the smallest code of each length
  if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

bool isutf8(const std::string &text) {
  const auto *b = reinterpret_cast<const uint8_t *>(text.data());
  uint32_t cp;
  for (size_t i = 0, n = text.size(); i < n;) {
    if (b[i] < 0x80) {
      ++i;
      continue;
    }
    uint32_t len = utf8next(b + i, n - i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string eightbit(const std::string &text, std::vector<nobyte> &bad) {
  constexpr uint32_t REPLACEMENT = 0xFFFD, LATIN1MAX = 0xFF, BMPMAX = 0xFFFF;
  std::string out;
  out.reserve(text.size());
  bad.clear();
  const auto *b = reinterpret_cast<const uint8_t *>(text.data());
  for (size_t i = 0, n = text.size(); i < n;) {
    uint32_t cp;
    uint32_t len = b[i] < 0x80 ? (cp = b[i], 1) : utf8next(b + i, n - i, cp);
    if (len == 0) {
      cp = REPLACEMENT;
      len = 1;
    }
    i += len;
    if (cp <= LATIN1MAX) {
      out += char(cp);
      continue;
    }
    const uint32_t u = cp > BMPMAX ? 2 : 1;
    bad.push_back({uint32_t(out.size()), u, cp});
    out.append(u, NOBYTE);
  }
  return out;
}

std::string utf8of(uint32_t code) {
  std::string s;
  if (code < 0x80) return s += char(code);
  const uint32_t len = code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
  constexpr uint8_t lead[5] = {0, 0, 0xC0, 0xE0, 0xF0};  // the first byte's marks by length
  s += char(lead[len] | code >> (6 * (len - 1)));
  for (uint32_t i = len - 1; i-- > 0;) s += char(0x80 | ((code >> (6 * i)) & 0x3F));
  return s;
}

std::string editortext(const std::string &bytes, bool bytewise) {
  if (!bytewise) return bytes;
  std::string s;
  for (char c : bytes) s += utf8of(uint8_t(c));
  return s;
}

position positionof(const std::string &text, const std::vector<uint32_t> &starts, uint32_t off,
                    bool bytewise) {
  if (off > text.size()) off = uint32_t(text.size());
  size_t lo = 0, hi = starts.size();
  while (hi - lo > 1) {
    size_t mid = (lo + hi) / 2;
    if (starts[mid] <= off) lo = mid;
    else hi = mid;
  }
  position p;
  p.line = uint32_t(lo);
  for (uint32_t i = starts[lo]; i < off; ++i)
    if (text[i] != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') p.col += units(uint8_t(text[i]), bytewise);
  return p;
}

uint32_t offsetat(const std::string &text, const std::vector<uint32_t> &starts, position p,
                  bool bytewise) {
  if (p.line >= starts.size()) return uint32_t(text.size());
  uint32_t i = starts[p.line];
  uint32_t end = p.line + 1 < starts.size() ? starts[p.line + 1] - 1 : uint32_t(text.size());
  if (end > i && end < text.size() && text[end - 1] == '\r') --end;  // CR LF is one line break
  for (uint32_t col = 0; i < end;) {
    uint32_t u = units(uint8_t(text[i]), bytewise);
    if (u && col + u > p.col) break;
    col += u;
    ++i;
    while (i < end && units(uint8_t(text[i]), bytewise) == 0) ++i;
  }
  return i;
}

const std::vector<const char *> registers = [] {
  std::vector<const char *> v;
  const char *name;
  uint8_t tfr, stk, idx;
  for (int r = 0; korlin::registerrow(r, &name, &tfr, &stk, &idx); ++r) v.push_back(name);
  return v;
}();

}  // namespace korlinlsp
