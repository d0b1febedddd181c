// Line rules of korlin's reader and of its listing's columns, for positions in the editor.
#include "text.h"

#include <cstring>
#include <unordered_map>

#include "state.h"

namespace korlinlsp {

namespace {

constexpr uint8_t LF = 0x0A, CR = 0x0D, NUL = 0x00, CTRLZ = 0x1A;

}  // namespace

std::vector<uint32_t> readerlines(const std::string &text) {
  std::vector<uint32_t> out;
  const auto *b = reinterpret_cast<const uint8_t *>(text.data());
  const size_t len = text.size();
  size_t i = 0;
  bool ended = false;
  while (!ended && i < len) {
    const size_t start = i;
    int n = 0;
    bool any = false;
    for (;;) {
      if (i == len) break;
      const uint8_t c = b[i];
      if (c == LF) {
        ++i;
        any = true;
        break;
      }
      if (c != CR && c != NUL && c != CTRLZ) {
        ++i;
        any = true;
        if (++n >= korlin::LINEMAX) break;
        continue;
      }
      ++i;
      if (c == CR) continue;
      any = true;
      if (c == CTRLZ) {
        ended = true;
        any = n > 0;
        break;
      }
      // NUL: the rest of the physical line is passed over, up to its line feed or a Ctrl-Z.
      while (i < len && b[i] != LF && b[i] != CTRLZ) ++i;
      if (i < len && b[i] == CTRLZ) ended = true;
      else if (i < len) ++i;
      break;
    }
    if (!any) break;
    size_t s = start;
    while (s < i && b[s] == CR) ++s;
    out.push_back(uint32_t(s));
  }
  return out;
}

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

const char *const registers[11] = {"a", "b", "d", "x", "y", "u", "s", "pc", "pcr", "cc", "dp"};

const char *const stylename[S_IGNORED + 1] = {
    "label",  "punctuation", "operation", "pseudo",   "unknown",  "string",
    "text",   "char",        "number",    "symbol",   "register", "location",
    "operator", "plain",     "comment",   "linecomment", "ignored"};

const std::vector<opname> &operations() {
  static const std::vector<opname> ops = [] {
    std::vector<opname> v;
    // Each name's operand column as the listing's formatter takes it: the pseudo-operation's form,
    // none for an instruction without operand, registers for lists and pairs.
    auto put = [&v](const char *name, int cls, uint8_t code) {
      const bool pseudo = cls == korlin::C_PSEUDO;
      const uint8_t text = cls == korlin::C_INHERENT ? uint8_t(korlin::LT_NONE)
                                                     : korlin::psudforms[pseudo ? code : uint8_t(korlin::P_NONE)].text;
      opinfo o{true, pseudo, K_OPERAND, int8_t(cls)};
      if (text == korlin::LT_NONE) o.kind = K_NONE;
      else if (text == korlin::LT_STRING) o.kind = K_STRING;
      else if (text == korlin::LT_REST) o.kind = K_TEXT;
      else if (cls == korlin::C_PUSHPULL || cls == korlin::C_TFREXG) o.kind = K_REGISTERS;
      v.push_back({name, o});
    };
    const char *name;
    uint8_t code, n, b1, b2, cls;
    for (int r = 0; korlin::psudrow(r, &name, &code); ++r) put(name, korlin::C_PSEUDO, code);
    for (int r = 0; korlin::opcrow(r, &name, &n, &b1, &b2, &cls); ++r) put(name, cls, 0);
    return v;
  }();
  return ops;
}

opinfo operationof(const char *p, uint32_t n) {
  // By the key korlin packs a name into (pack8, lowered): every name of the table has at most 8
  // characters, so a longer field names nothing.
  constexpr uint32_t KEYMAX = 8;
  static const std::unordered_map<uint64_t, opinfo> bykey = [] {
    std::unordered_map<uint64_t, opinfo> m;
    for (const opname &o : operations())
      m.emplace(korlin::pack8(o.name.data(), int(o.name.size()), korlin::chlower), o.info);
    return m;
  }();
  const opinfo none{false, false, K_NONE, int8_t(korlin::C_UNKNOWN)};
  if (n == 0 || n > KEYMAX) return none;
  auto it = bykey.find(korlin::pack8(p, int(n), korlin::chlower));
  return it == bykey.end() ? none : it->second;
}

bool isregister(const char *p, uint32_t n) {
  for (const char *r : registers) {
    if (std::strlen(r) != n) continue;
    uint32_t i = 0;
    while (i < n && char(korlin::chlower[uint8_t(p[i])]) == r[i]) ++i;
    if (i == n) return true;
  }
  return false;
}

std::string labelkey(const char *p, uint32_t n) {
  std::string s(p, n < uint32_t(korlin::LABLEN) ? n : uint32_t(korlin::LABLEN));
  for (char &c : s) c = char(korlin::chupper[uint8_t(c)]);
  return s;
}

namespace {

inline bool blank(char c) { return c == ' ' || c == '\t'; }
// Whether c is of korlin's character class cls (CH_ codes).
inline bool is(char c, uint8_t cls) { return korlin::chis(uint8_t(c), cls); }

// The parts of an operand field, from..to of line, for operation op: numbers, character
// constants, symbols, registers, the location counter, operators and punctuation.
void operandparts(const char *line, uint32_t from, uint32_t to, opinfo op, std::vector<part> &out) {
  bool regs = op.kind == K_REGISTERS;
  if (!regs && !op.pseudo) regs = std::memchr(line + from, ',', to - from) != nullptr;
  bool term = false;  // the part before was a term, so "*" is an operator
  uint32_t p = from;
  auto put = [&](uint32_t end, uint8_t style) {
    out.push_back({p, end, style, F_OPERAND});
    p = end;
  };
  while (p < to) {
    const char c = line[p];
    uint32_t q = p + 1;
    if (c == '\'') {
      put(p + 2 < to ? p + 2 : to, S_CHAR);
      term = true;
    } else if (c == '$' || c == '%' || is(c, korlin::CH_DEC)) {
      if (c == '$') while (q < to && is(line[q], korlin::CH_HEX)) ++q;
      else if (c == '%') while (q < to && (line[q] == '0' || line[q] == '1')) ++q;
      else while (q < to && is(line[q], korlin::CH_DEC)) ++q;
      put(q, S_NUMBER);
      term = true;
    } else if (is(c, korlin::CH_SYM1)) {
      while (q < to && is(line[q], korlin::CH_SYM)) ++q;
      uint8_t s = q - p == 1 && c == '.' ? S_LOCATION
                  : regs && isregister(line + p, q - p) ? S_REGISTER
                                                        : S_SYMBOL;
      put(q, s);
      term = true;
    } else if (c == '*' && !term) {
      put(q, S_LOCATION);
      term = true;
    } else if (is(c, korlin::CH_OP)) {
      put(q, S_OPERATOR);
      term = false;
    } else {
      put(q, c && std::strchr("#<>[],", c) ? S_PUNCT : S_PLAIN);
      term = c == ']';
    }
  }
}

}  // namespace

std::vector<part> lineparts(const char *line, uint32_t len) {
  std::vector<part> out;
  lineparts(line, len, out);
  return out;
}

void lineparts(const char *line, uint32_t len, std::vector<part> &out) {
  out.clear();
  const void *z = std::memchr(line, 0, len);
  const uint32_t end = z ? uint32_t(static_cast<const char *>(z) - line) : len;
  auto rest = [&] {
    if (end < len) out.push_back({end, len, S_IGNORED, F_COMMENT});
  };
  if (len > 0 && (line[0] == '*' || line[0] == ';')) {
    if (end > 0) out.push_back({0, end, S_LINECOMMENT, F_COMMENT});
    return rest();
  }
  uint32_t p = 0;
  auto skip = [&] {
    while (p < end && blank(line[p])) ++p;
  };
  auto partto = [&](uint32_t to, uint8_t style, uint8_t field) {
    if (to > p) out.push_back({p, to, style, field});
    p = to;
  };
  // Label.
  uint32_t q = p;
  while (q < end && !blank(line[q]) && line[q] != ':') ++q;
  partto(q, S_LABEL, F_LABEL);
  if (q < end && line[q] == ':') partto(q + 1, S_PUNCT, F_LABEL);
  if (p >= end) return rest();
  // Operation.
  skip();
  q = p;
  while (q < end && !blank(line[q])) ++q;
  const opinfo op = operationof(line + p, q - p);
  partto(q, !op.known ? S_UNKNOWN : op.pseudo ? S_PSEUDO : S_OPERATION, F_OPERATION);
  if (p >= end) return rest();
  skip();
  // Operand.
  if (op.kind == K_STRING) {
    const void *close = p + 1 < end ? std::memchr(line + p + 1, line[p], end - p - 1) : nullptr;
    q = close ? uint32_t(static_cast<const char *>(close) - line) + 1 : end;
    partto(q, S_STRING, F_OPERAND);
  } else if (op.kind == K_TEXT) {
    partto(end, S_TEXT, F_OPERAND);
  } else if (op.kind != K_NONE) {
    q = p;
    while (q < end && !blank(line[q])) q += line[q] == '\'' && q + 1 < end ? 2 : 1;
    operandparts(line, p, q, op, out);
    p = q;
  }
  // Comment.
  skip();
  partto(end, S_COMMENT, F_COMMENT);
  return rest();
}

}  // namespace korlinlsp
