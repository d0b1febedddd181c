// Reading the values of korsim's options: numbers, addresses, ranges of whole pages.
#include "words.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace korsim {

namespace {

constexpr uint16_t PAGEBITS = 0xFF;  // the offset within a 256-byte page
constexpr int HEXDIGITS = 4;         // digits of an address written without a prefix

bool hexprefix(const char *s) { return *s == '$' || (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')); }

}  // namespace

bool readnumber(const char *s, uint64_t max, uint64_t *v) {
  int base = 10;
  if (*s == '$')
    base = 16, ++s;
  else if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
    base = 16, s += 2;
  if (!*s) return false;
  uint64_t r = 0;
  for (; *s; ++s) {
    const int c = std::isdigit(uint8_t(*s)) ? *s - '0'
                  : base == 16 && std::isxdigit(uint8_t(*s)) ? std::toupper(uint8_t(*s)) - 'A' + 10
                                                             : -1;
    // r * base + c <= max, without overflow (a digit above max is out at once).
    if (c < 0 || uint64_t(c) > max || r > (max - uint64_t(c)) / uint64_t(base)) return false;
    r = r * uint64_t(base) + uint64_t(c);
  }
  *v = r;
  return true;
}

bool readaddress(const char *s, labelfind label, uint16_t *v) {
  uint64_t n;
  if (hexprefix(s)) {
    if (!readnumber(s, 0xFFFF, &n)) return false;
    *v = uint16_t(n);
    return true;
  }
  if (label && label(s, v)) return true;
  if (!*s || std::strlen(s) > HEXDIGITS) return false;
  for (const char *p = s; *p; ++p)
    if (!std::isxdigit(uint8_t(*p))) return false;
  *v = uint16_t(std::strtoul(s, nullptr, 16));
  return true;
}

bool readrange(const char *s, labelfind label, span *r) {
  const char *dash = *s ? std::strchr(s + 1, '-') : nullptr;
  if (!dash) return false;
  char lo[32];
  const size_t n = size_t(dash - s);
  if (n >= sizeof lo) return false;
  std::memcpy(lo, s, n);
  lo[n] = 0;
  uint16_t a, b;
  if (!readaddress(lo, label, &a) || !readaddress(dash + 1, label, &b) || a > b || (a & PAGEBITS) != 0 ||
      (b & PAGEBITS) != PAGEBITS)
    return false;
  *r = {a, b};
  return true;
}

}  // namespace korsim
