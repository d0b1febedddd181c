// The debugger's expressions: a recursive descent over the text with one cursor, each level of
// precedence a routine.
#include "dapexpr.h"

#include <cstdio>
#include <cstring>

#include "cpu.h"
#include "korsim.h"
#include "formats.h"

namespace korsimdap {

namespace {

// The count includes the innermost operand and each unary operator: 63 parentheses around a number
// still parse, 64 do not. The bound keeps the recursion from exhausting the stack.
constexpr int DEPTHMAX = 64;  // nested parentheses and brackets at most

// The registers by name, with their widths.
struct reg {
  const char *name;
  uint8_t width;
};
// clang-format off
constexpr reg regs[] = {
    {"A", W_BYTE}, {"B", W_BYTE}, {"D", W_WORD}, {"X", W_WORD}, {"Y", W_WORD}, {"U", W_WORD},
    {"S", W_WORD}, {"PC", W_WORD}, {"DP", W_BYTE}, {"CC", W_BYTE},
};
// clang-format on
constexpr const char *FLAGS = "EFHINZVC";  // CC's bits from 7 down to 0

// The index i is the position in regs, so the cases must stay in that table's order. D has no
// storage of its own here: with A = $12 and B = $34 it reads $1234.
int64_t regvalue(int i) {
  using korsim::cpu;
  switch (i) {
    case 0: return cpu.a;
    case 1: return cpu.b;
    case 2: return cpu.a << 8 | cpu.b;
    case 3: return cpu.x;
    case 4: return cpu.y;
    case 5: return cpu.u;
    case 6: return cpu.s;
    case 7: return cpu.pc;
    case 8: return cpu.dp;
    default: return cpu.cc;
  }
}

// The parse: the text, the cursor, the depth, and the first fault.
struct parser {
  // Held by reference, so the text must outlive the parser.
  const std::string &s;
  size_t at = 0;
  int depth = 0;
  std::string error;

  // Moves only the cursor and may leave it at the end of the text, where the compare calls still
  // work and simply match nothing.
  void skip() {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
  }
  // Takes the operator op when it stands at the cursor (and, for a one-character operator, no
  // longer operator that starts with it).
  bool take(const char *op) {
    skip();
    const size_t n = std::strlen(op);
    if (s.compare(at, n, op) != 0) return false;
    at += n;
    return true;
  }
  // Only the first fault is kept, so callers further out can fail again without hiding the more
  // exact message from within. It returns false so that a routine can report and give up in one
  // statement.
  bool fail(const std::string &why) {
    if (error.empty()) error = why;
    return false;
  }
};

// Declared ahead because term recurses into a whole expression for parentheses and brackets.
bool disjunction(parser &p, value &out);

// A truth value that enters arithmetic counts as a word. Otherwise the W_ constants are compared
// as numbers, so their order matters.
uint8_t widest(uint8_t a, uint8_t b) {
  if (a == W_TRUTH || b == W_TRUTH) return W_WORD;
  return a > b ? a : b;
}

// A number at the cursor: decimal, $ or 0x hexadecimal, % binary, 'c.
bool number(parser &p, value &out) {
  const std::string &s = p.s;
  int base = 10;
  if (s[p.at] == '\'') {
    if (p.at + 1 >= s.size()) return p.fail("a character constant without its character");
    out.v = uint8_t(s[p.at + 1]);
    // The closing quote is optional: 'a and 'a' give the same value. The compare may start right
    // at the end of the text, which std::string allows.
    p.at += s.compare(p.at + 2, 1, "'") == 0 ? 3 : 2;
    out.width = W_NUMBER;
    return true;
  }
  if (s[p.at] == '$') {
    base = 16, ++p.at;
  } else if (s[p.at] == '%') {
    base = 2, ++p.at;
  } else if (s[p.at] == '0' && p.at + 1 < s.size() && (s[p.at + 1] == 'x' || s[p.at + 1] == 'X')) {
    base = 16, p.at += 2;
  }
  const size_t from = p.at;
  int64_t v = 0;
  for (; p.at < s.size(); ++p.at) {
    const uint8_t c = uint8_t(s[p.at]);
    int d = -1;
    if (base == 16) d = korlin::hexvalue(c);
    else if (korlin::isdecimal(c) && c - '0' < base) d = c - '0';
    if (d < 0) break;
    // Tested before the next digit is added, so v stays far below the 64-bit limit. Seven
    // hexadecimal digits such as $1000000 still pass; an eighth is refused.
    if (v > 0xFFFFFF) return p.fail("a number out of range");
    v = v * base + d;
  }
  if (p.at == from) return p.fail("a number without digits");
  // A symbol character right behind the digits spoils the number, so 12x is an error instead of 12
  // followed by a stray x.
  if (p.at < s.size() && korlin::issymbol(uint8_t(s[p.at]), false))
    return p.fail("'" + s.substr(from, p.at + 1 - from) + "' is not a number");
  out.v = v;
  out.width = W_NUMBER;
  return true;
}

// A name at the cursor: a register, a label, or a flag.
bool name(parser &p, value &out) {
  const size_t from = p.at;
  while (p.at < p.s.size() && korlin::issymbol(uint8_t(p.s[p.at]), false)) ++p.at;
  const std::string n = p.s.substr(from, p.at - from);
  std::string upper = n;
  // Registers and flags match in either case, while a label is looked up as it was typed. The
  // order decides clashes: a register hides a label of the same name, and a label hides a flag.
  for (char &c : upper) c = char(korlin::upperof(uint8_t(c)));
  for (int i = 0; i < int(sizeof regs / sizeof regs[0]); ++i)
    if (upper == regs[i].name) {
      out.v = regvalue(i);
      out.width = regs[i].width;
      return true;
    }
  uint16_t v;
  if (korsim::findlabel(n.c_str(), &v)) {
    out.v = v;
    out.width = W_WORD;
    // Marks a bare label. Parentheses keep the mark; unary and binary operators and memory reads
    // clear it.
    out.label = true;
    return true;
  }
  if (upper.size() == 1 && std::strchr(FLAGS, upper[0])) {
    // The position in FLAGS gives the shift: Z is at index 5, so CC is shifted right by 2 and bit
    // 2 remains.
    out.v = korsim::cpu.cc >> (7 - (std::strchr(FLAGS, upper[0]) - FLAGS)) & 1;
    out.width = W_NUMBER;
    return true;
  }
  return p.fail("'" + n + "' is neither a register nor a label of the listing");
}

// A term, with its unary operators.
bool term(parser &p, value &out) {
  p.skip();
  if (p.at >= p.s.size()) return p.fail("an operand is missing");
  // Leaving without lowering the depth does no harm, as a failure ends the whole parse.
  if (++p.depth > DEPTHMAX) return p.fail("too deeply nested");
  bool ok = false;
  const char c = p.s[p.at];
  if (c == '-' || c == '~' || c == '!') {
    ++p.at;
    // The operand is a term, not an expression, so unary operators bind tighter than any binary
    // one and can be stacked, as in !!X.
    ok = term(p, out);
    if (ok) {
      out.v = c == '-' ? -out.v : c == '~' ? ~out.v & 0xFFFF : !out.v;
      if (c == '!') out.width = W_TRUTH;
      out.label = false;
    }
  } else if (c == '(') {
    ++p.at;
    ok = disjunction(p, out) && (p.take(")") || p.fail("a ')' is missing"));
  } else if (c == '[') {
    ++p.at;
    value a;
    ok = disjunction(p, a) && (p.take("]") || p.fail("a ']' is missing"));
    if (ok) {
      // Addresses wrap to 16 bits, so [-1] reads $FFFF.
      const uint16_t addr = uint16_t(a.v);
      if (p.take(".w") || p.take(".W")) {
        // The high byte comes first; a word at $FFFF takes its low byte from $0000.
        out.v = korsim::mem[addr] << 8 | korsim::mem[uint16_t(addr + 1)];
        out.width = W_WORD;
      } else {
        if (!p.take(".b")) p.take(".B");  // [e].b is the byte, as [e]
        out.v = korsim::mem[addr];
        out.width = W_BYTE;
      }
      out.label = false;
    }
  } else if (c == '$' || c == '%' || c == '\'' || korlin::isdecimal(uint8_t(c))) {
    ok = number(p, out);
  } else if (korlin::issymbol(uint8_t(c), true)) {
    ok = name(p, out);
  } else {
    ok = p.fail(std::string("'") + c + "' cannot start an operand");
  }
  --p.depth;
  return ok;
}

// The binary operators, by precedence from the loosest: each level's operators and what they do.
struct binop {
  const char *op;
  // A higher level binds tighter. Unlike in C, comparisons are looser than the bit operators: X &
  // 1 == 1 means (X & 1) == 1.
  int level;
};
// clang-format off
constexpr binop binops[] = {
    {"||", 0}, {"&&", 1},
    {"==", 2}, {"!=", 2}, {"<>", 2}, {"<=", 2}, {">=", 2}, {"=", 2}, {"<", 2}, {">", 2},
    {"|", 3}, {"^", 4}, {"&", 5}, {"<<", 6}, {">>", 6}, {"+", 7}, {"-", 7},
    {"*", 8}, {"/", 8}, {"%", 8},
};
// clang-format on
constexpr int LEVELS = 9;

// The operator of level at the cursor, taken; nullptr when none.
const char *takeop(parser &p, int level) {
  p.skip();
  const char *best = nullptr;
  size_t len = 0;
  // The longest match over all levels is sought first, and only then is its level checked.
  // Otherwise level 3 would take the first half of || as a |.
  for (const binop &b : binops) {
    const size_t n = std::strlen(b.op);
    if (n > len && p.s.compare(p.at, n, b.op) == 0) best = b.op, len = n;
  }
  if (!best) return nullptr;
  for (const binop &b : binops)
    if (b.op == best && b.level != level) return nullptr;
  p.at += len;
  return best;
}

// The result replaces the left operand a. Shift counts outside 0 to 31 give 0, because C++ leaves
// shifts by a negative or too large count undefined.
bool apply(parser &p, const char *op, value &a, const value &b) {
  const int64_t x = a.v, y = b.v;
  const std::string o = op;
  bool truth = true;
  if (o == "||") a.v = x || y;
  else if (o == "&&") a.v = x && y;
  else if (o == "==" || o == "=") a.v = x == y;
  else if (o == "!=" || o == "<>") a.v = x != y;
  else if (o == "<=") a.v = x <= y;
  else if (o == ">=") a.v = x >= y;
  else if (o == "<") a.v = x < y;
  else if (o == ">") a.v = x > y;
  else {
    truth = false;
    if (o == "|") a.v = x | y;
    else if (o == "^") a.v = x ^ y;
    else if (o == "&") a.v = x & y;
    else if (o == "<<") a.v = y >= 0 && y < 32 ? x << y : 0;
    else if (o == ">>") a.v = y >= 0 && y < 32 ? x >> y : 0;
    else if (o == "+") a.v = x + y;
    else if (o == "-") a.v = x - y;
    else if (o == "*") a.v = x * y;
    else if (y == 0) return p.fail("division by zero");
    else if (o == "/") a.v = x / y;
    else a.v = x % y;
    // Keeps 64 bits far from overflow: a product of two values so bounded still fits.
    a.v &= 0xFFFFFF;
  }
  a.width = truth ? uint8_t(W_TRUTH) : widest(a.width, b.width);
  a.label = false;
  return true;
}

// Looping here instead of recursing on the right makes operators group from the left: 10 - 4 - 3
// is 3. Both sides are always evaluated, so 0 && 1 / 0 still fails with the division by zero.
bool level(parser &p, int lv, value &out) {
  if (lv == LEVELS) return term(p, out);
  if (!level(p, lv + 1, out)) return false;
  while (const char *op = takeop(p, lv)) {
    value b;
    if (!level(p, lv + 1, b) || !apply(p, op, out, b)) return false;
  }
  return true;
}

bool disjunction(parser &p, value &out) { return level(p, 0, out); }

}  // namespace

value evaluate(const std::string &text) {
  parser p{text, 0, 0, std::string()};
  value v;
  if (disjunction(p, v)) {
    // Blanks may trail, but anything else left over makes the whole text an error, as in 1 2.
    p.skip();
    if (p.at == text.size()) {
      v.ok = true;
      return v;
    }
    p.fail("'" + text.substr(p.at) + "' follows the expression");
  }
  // A fresh value carries the error, so nothing of a half-finished result reaches the caller.
  value bad;
  bad.error = p.error;
  return bad;
}

// A plain number gets two digits if it fits a byte and four otherwise: 300 appears as $012C (300),
// and -1 as $FFFF (65535).
std::string shown(const value &v) {
  char b[48];
  if (v.width == W_TRUTH) return v.v ? "true" : "false";
  if (v.width == W_BYTE || (v.width == W_NUMBER && v.v >= 0 && v.v <= 0xFF))
    std::snprintf(b, sizeof b, "$%02X (%u)", unsigned(v.v & 0xFF), unsigned(v.v & 0xFF));
  else
    std::snprintf(b, sizeof b, "$%04X (%u)", unsigned(v.v & 0xFFFF), unsigned(v.v & 0xFFFF));
  return b;
}

// Doubled braces stand for single ones and a lone } is copied. With X = $1234, "X={X}" becomes
// "X=$1234 (4660)". A failed expression leaves its error in braces, so {} yields {an operand is
// missing}.
std::string interpolate(const std::string &message) {
  std::string out;
  for (size_t i = 0; i < message.size(); ++i) {
    const char c = message[i];
    if ((c == '{' || c == '}') && i + 1 < message.size() && message[i + 1] == c) {
      out += c;
      ++i;
      continue;
    }
    if (c != '{') {
      out += c;
      continue;
    }
    const size_t close = message.find('}', i);
    if (close == std::string::npos) {  // no more expressions: the rest as it is
      out.append(message, i, std::string::npos);
      break;
    }
    const value v = evaluate(message.substr(i + 1, close - i - 1));
    out += v.ok ? shown(v) : "{" + v.error + "}";
    i = close;
  }
  return out;
}

namespace {

// A hit condition's operator and count; false when cond is none.
bool hitparse(const std::string &cond, std::string &op, uint64_t &n) {
  size_t i = 0;
  while (i < cond.size() && cond[i] == ' ') ++i;
  // Two-character operators come first, since the first match wins and > would otherwise cut >=
  // short.
  const char *const ops[] = {">=", "<=", "==", ">", "<", "=", "%"};
  op.clear();
  for (const char *o : ops)
    if (cond.compare(i, std::strlen(o), o) == 0) {
      op = o;
      i += op.size();
      break;
    }
  while (i < cond.size() && cond[i] == ' ') ++i;
  const size_t from = i;
  n = 0;
  for (; i < cond.size() && cond[i] >= '0' && cond[i] <= '9'; ++i) {
    if (n > 1000000000000ULL) return false;
    n = n * 10 + uint64_t(cond[i] - '0');
  }
  if (i == from) return false;
  while (i < cond.size() && cond[i] == ' ') ++i;
  // A count of 0 is refused for %, as hitsatisfied divides by it.
  return i == cond.size() && !(op == "%" && n == 0);
}

}  // namespace

// An empty condition is not valid here, although hitsatisfied accepts it.
bool hitvalid(const std::string &cond) {
  std::string op;
  uint64_t n;
  return hitparse(cond, op, n);
}

bool hitsatisfied(const std::string &cond, uint64_t hits) {
  std::string op;
  uint64_t n;
  // A condition that does not parse, the empty one included, holds on every hit.
  if (!hitparse(cond, op, n)) return true;
  // A bare count means "from that hit on": 5 holds at hits 5, 6 and so on, =5 only at the fifth,
  // and %5 at 5, 10 and 15.
  if (op.empty() || op == ">=") return hits >= n;
  if (op == ">") return hits > n;
  if (op == "<=") return hits <= n;
  if (op == "<") return hits < n;
  if (op == "%") return hits % n == 0;
  return hits == n;
}

}  // namespace korsimdap
