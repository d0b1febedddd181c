// korlin's text formats that stand apart from the routines writing them: the source reader, the
// split of a line into fields, and the label key.
#include "formats.h"

#include <algorithm>
#include <unordered_map>

#include "state.h"

namespace korlin {
inline namespace formats {

namespace {

// Reads the next block into r.blk from its start. Returns false, with r.end set, when the input
// has nothing more.
bool refill(reader &r) {
  r.pos = r.clean = r.len = 0;
  if (r.end) return false;
  if (!r.fill || !r.fill(r) || r.len == 0) {
    r.len = 0;
    r.end = true;
    return false;
  }
  return true;
}

// Whether the reader must handle byte c itself rather than copy it.
inline bool special(uint8_t c) { return c == '\r' || c == 0 || c == CTRLZ; }

// Finds how far from r.pos the block holds none of the bytes that need handling.
void scanclean(reader &r) {
  const uint8_t *p = r.blk + r.pos;
  size_t c = r.len - r.pos;
  for (int b : {int('\r'), 0, int(CTRLZ)})
    if (const void *h = std::memchr(p, b, c)) c = size_t(static_cast<const uint8_t *>(h) - p);
  r.clean = r.pos + c;
}

// Ends the input where the reader stands: nothing after it is read.
void endinput(reader &r) {
  r.end = true;
  r.pos = r.len;
}

// After a NUL: passes over the rest of the physical line, up to and including its line feed, or
// up to a Ctrl-Z, which ends the input.
void skipline(reader &r) {
  while (r.pos < r.len || refill(r)) {
    const uint8_t *q = r.blk + r.pos;
    const uint8_t *nl = static_cast<const uint8_t *>(std::memchr(q, '\n', r.len - r.pos));
    size_t span = nl ? size_t(nl - q) : r.len - r.pos;
    if (std::memchr(q, CTRLZ, span)) {
      endinput(r);
      return;
    }
    r.pos += span;
    if (nl) {
      ++r.pos;
      return;
    }
  }
}

// Results of piece: the line goes on in the next piece, or it is complete.
enum { PIECE_MORE, PIECE_DONE };

// Adds the next piece of the line to r.line at n: the plain bytes up to the line feed, in one
// copy, then the byte that stopped them. The line is complete with its line feed, with LINEMAX
// characters, after a NUL (the rest of its physical line passed over), at a Ctrl-Z and at the end
// of the input; a CR is dropped and the end of the block refills it. Sets any when the line has
// something to deliver, even if only its line feed.
int piece(reader &r, int &n, bool &any) {
  if (r.pos == r.len && !refill(r)) return PIECE_DONE;
  if (r.pos >= r.clean) scanclean(r);
  const uint8_t *p = r.blk + r.pos;
  size_t lim = std::min(r.clean - r.pos, size_t(LINEMAX - n));
  const uint8_t *lf = static_cast<const uint8_t *>(std::memchr(p, '\n', lim));
  size_t k = lf ? size_t(lf - p) : lim;
  std::memcpy(r.line + n, p, k);
  n += int(k);
  r.pos += k;
  if (k) any = true;
  if (lf) {
    r.line[n++] = '\n';
    ++r.pos;
    any = true;
    return PIECE_DONE;
  }
  if (n >= LINEMAX) return PIECE_DONE;
  if (r.pos == r.len || !special(r.blk[r.pos])) return PIECE_MORE;
  uint8_t c = r.blk[r.pos++];
  if (c == '\r') return PIECE_MORE;
  any = true;
  if (c == CTRLZ) {
    endinput(r);
    any = n > 0;
  } else {
    skipline(r);  // a NUL ends the line's text
  }
  return PIECE_DONE;
}

}  // namespace

void readerstart(reader &r, const uint8_t *blk, size_t len, uint8_t *line, bool (*fill)(reader &)) {
  r = reader{};
  r.blk = blk;
  r.len = len;
  r.line = line;
  r.fill = fill;
}

bool readpieces(reader &r, const uint8_t **line, int *len) {
  int n = 0;
  bool any = false;
  while (piece(r, n, any) == PIECE_MORE) {
  }
  if (!any) return false;
  if (n == 0 || r.line[n - 1] != '\n') r.line[n++] = '\n';
  r.line[n] = 0;
  *line = r.line;
  *len = n;
  return true;
}

std::vector<uint32_t> readerlines(const std::string &text) {
  std::vector<uint32_t> out;
  const auto *b = reinterpret_cast<const uint8_t *>(text.data());
  uint8_t buf[INBUFSZ];
  reader r;
  readerstart(r, b, text.size(), buf, nullptr);
  const uint8_t *line;
  int n;
  for (size_t start = 0; readline(r, &line, &n); start = r.pos) {
    while (start < r.pos && b[start] == '\r') ++start;
    out.push_back(uint32_t(start));
  }
  return out;
}

std::string labelkey(const char *p, size_t n) {
  std::string s(p, n < size_t(LABLEN) ? n : size_t(LABLEN));
  for (char &c : s) c = char(chupper[uint8_t(c)]);
  return s;
}

bool issymbol(uint8_t c, bool first) { return chis(c, first ? CH_SYM1 : CH_SYM); }
bool isdecimal(uint8_t c) { return chis(c, CH_DEC); }
int hexvalue(uint8_t c) { return chis(c, CH_HEX) ? chdigit[c] : -1; }
uint8_t upperof(uint8_t c) { return chupper[c]; }
uint8_t lowerof(uint8_t c) { return chlower[c]; }

uint64_t labelcode(const char *p, size_t n) { return pack8(p, n < size_t(LABLEN) ? int(n) : LABLEN, chupper); }

const char *const stylename[S_IGNORED + 1] = {
    "label",  "punctuation", "operation", "pseudo",   "unknown",  "string",
    "text",   "char",        "number",    "symbol",   "register", "location",
    "operator", "plain",     "comment",   "linecomment", "ignored"};
const char *const fieldname[F_COMMENT + 1] = {"label", "operation", "operand", "comment"};
const char *const kindname[K_TEXT + 1] = {"none", "operand", "registers", "string", "text"};

const std::vector<opname> &operations() {
  static const std::vector<opname> ops = [] {
    std::vector<opname> v;
    // Each name's operand column as the listing's formatter takes it: the pseudo-operation's form,
    // none for an instruction without operand, registers for lists and pairs.
    auto put = [&v](const char *name, int cls, uint8_t code) {
      const bool pseudo = cls == C_PSEUDO;
      const uint8_t text = cls == C_INHERENT ? uint8_t(LT_NONE) : psudforms[pseudo ? code : uint8_t(P_NONE)].text;
      opinfo o{true, pseudo, K_OPERAND, int8_t(cls)};
      if (text == LT_NONE) o.kind = K_NONE;
      else if (text == LT_STRING) o.kind = K_STRING;
      else if (text == LT_REST) o.kind = K_TEXT;
      else if (cls == C_PUSHPULL || cls == C_TFREXG) o.kind = K_REGISTERS;
      v.push_back({name, o});
    };
    const char *name;
    uint8_t code, n, b1, b2, cls;
    for (int r = 0; psudrow(r, &name, &code); ++r) put(name, C_PSEUDO, code);
    for (int r = 0; opcrow(r, &name, &n, &b1, &b2, &cls); ++r) put(name, cls, 0);
    return v;
  }();
  return ops;
}

opinfo operationof(const char *p, uint32_t n) {
  // By the key the operation field is packed into (pack8, lowered): every name of the table has
  // at most 8 characters, so a longer field names nothing.
  constexpr uint32_t KEYMAX = 8;
  static const std::unordered_map<uint64_t, opinfo> bykey = [] {
    std::unordered_map<uint64_t, opinfo> m;
    for (const opname &o : operations()) m.emplace(pack8(o.name.data(), int(o.name.size()), chlower), o.info);
    return m;
  }();
  const opinfo none{false, false, K_NONE, int8_t(C_UNKNOWN)};
  if (n == 0 || n > KEYMAX) return none;
  auto it = bykey.find(pack8(p, int(n), chlower));
  return it == bykey.end() ? none : it->second;
}

bool isregister(const char *p, uint32_t n) {
  const char *name;
  uint8_t tfr, stk, idx;
  for (int r = 0; registerrow(r, &name, &tfr, &stk, &idx); ++r) {
    if (std::strlen(name) != n) continue;
    uint32_t i = 0;
    while (i < n && char(chlower[uint8_t(p[i])]) == name[i]) ++i;
    if (i == n) return true;
  }
  return false;
}

namespace {

inline bool blank(char c) { return c == ' ' || c == '\t'; }
// Whether c is of the character class cls (CH_ codes).
inline bool is(char c, uint8_t cls) { return chis(uint8_t(c), cls); }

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
    } else if (c == '$' || c == '%' || is(c, CH_DEC)) {
      if (c == '$') while (q < to && is(line[q], CH_HEX)) ++q;
      else if (c == '%') while (q < to && (line[q] == '0' || line[q] == '1')) ++q;
      else while (q < to && is(line[q], CH_DEC)) ++q;
      put(q, S_NUMBER);
      term = true;
    } else if (is(c, CH_SYM1)) {
      while (q < to && is(line[q], CH_SYM)) ++q;
      uint8_t s = q - p == 1 && c == '.' ? S_LOCATION
                  : regs && isregister(line + p, q - p) ? S_REGISTER
                                                        : S_SYMBOL;
      put(q, s);
      term = true;
    } else if (c == '*' && !term) {
      put(q, S_LOCATION);
      term = true;
    } else if (is(c, CH_OP)) {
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

}  // namespace formats
}  // namespace korlin
