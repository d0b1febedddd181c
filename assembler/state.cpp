// The assembly state, its reset, and the error routine.
#include <array>
#include <cinttypes>
#include <cstring>

#include "state.h"

namespace korlin {

namespace {
uint8_t startline[INBUFSZ];  // the line before any is read: an empty one
}  // namespace

uint8_t *inbuf = startline;
int inbuflen;
int inbufptr;

int pass;
uint64_t ln;
uint16_t lc;
uint8_t dpage;

uint8_t psudcls;
uint8_t objbuf[OBJMAX];
int objbufptr;
uint16_t val;
uint8_t indirflg;
uint8_t idx;

char label[16];
int opcpos;
uint64_t opckey;
int opclen;
int labelflg;
int labelloc;
int labelptr;
uint64_t maxln;

uint64_t errors;
bool fwdrefseen;
stream fpl;
stream fpo;
stream stdoutstream{stdout};  // the console of a run that names none
stream *fpcon = &stdoutstream;
std::string ofile;
const fileio *fio = &hostfiles;

namespace {

enum { CLASSES, LOWER, UPPER, OPCHAR, LABCHAR, DIGIT };

// One of the character tables, computed when the program is compiled.
constexpr std::array<uint8_t, 256> chartbl(int which) {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    bool dec = c >= '0' && c <= '9', up = c >= 'A' && c <= 'Z', low = c >= 'a' && c <= 'z';
    bool hexletter = (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    bool fldend = c == ' ' || c == '\t' || c == '\n' || c == 0;
    bool op = c == '+' || c == '-' || c == '*' || c == '/' || c == '&' || c == '|';
    int k = 0;
    if (fldend) k |= CH_FLDEND | CH_LABEND;
    if (c == ':') k |= CH_LABEND;
    if (dec) k |= CH_DEC | CH_HEX | CH_SYM;
    if (hexletter) k |= CH_HEX;
    if (up || low) k |= CH_LETTER | CH_SYM | CH_SYM1;
    if (c == '_' || c == '.') k |= CH_SYM | CH_SYM1;
    if (c == '$') k |= CH_SYM;
    if (op) k |= CH_OP;
    int lower = up ? c + 32 : c, upper = low ? c - 32 : c;
    switch (which) {
      case CLASSES: t[size_t(c)] = uint8_t(k); break;
      case LOWER: t[size_t(c)] = uint8_t(lower); break;
      case UPPER: t[size_t(c)] = uint8_t(upper); break;
      case OPCHAR: t[size_t(c)] = uint8_t(k & CH_FLDEND ? 0 : lower); break;
      case LABCHAR: t[size_t(c)] = uint8_t(k & CH_LABEND ? 0 : upper); break;
      case DIGIT: t[size_t(c)] = uint8_t(dec ? c - '0' : hexletter ? upper - 'A' + 10 : 0); break;
    }
  }
  return t;
}

}  // namespace

const std::array<uint8_t, 256> chclass = chartbl(CLASSES);
const std::array<uint8_t, 256> chlower = chartbl(LOWER);
const std::array<uint8_t, 256> chupper = chartbl(UPPER);
const std::array<uint8_t, 256> chopc = chartbl(OPCHAR);
const std::array<uint8_t, 256> chlabel = chartbl(LABCHAR);
const std::array<uint8_t, 256> chdigit = chartbl(DIGIT);

void reset() {
  fio = &hostfiles;
  inbuf = startline;
  std::memset(inbuf, 0, INBUFSZ);
  inbuf[0] = '\n';
  inbuflen = 1;
  inbufptr = 0;
  pass = 1;
  ln = 0;
  lc = 0;
  dpage = 0;
  psudcls = P_NONE;
  std::memset(objbuf, 0, sizeof objbuf);
  objbufptr = 0;
  val = 0;
  indirflg = 0;
  idx = 0;
  std::memset(label, 0, sizeof label);
  opcpos = 0;
  opckey = 0;
  opclen = 0;
  labelflg = 0;
  labelloc = 0;
  labelptr = 0;
  maxln = 0;
  errors = 0;
  fwdrefseen = false;
  ofile.clear();
  advreset();
  labreset();
  listreset();
  srecreset();
}

// Message texts, in the order of the error numbers.
const char *const errmsg[E_COUNT] = {
    "Syntax",                   // E_SYNTAX
    "Redefined label",          // E_REDEF
    "No label for EQU or SET",  // E_NOLABEL
    "Undefined label",          // E_UNDEF
    "Value out of range",       // E_RANGE
    "Forward reference label",  // E_FWDREF
    "Unknown opcode",           // E_OPCODE
    "Register size mismatch",   // E_REGSIZE
};

namespace {
// The error line's words around its line number and its message.
constexpr char ERRHEAD[] = "Line ", ERRMID[] = ":error ";
constexpr size_t LNDIGITSMAX = 20;  // a 64-bit line number has at most 20 digits
}  // namespace

// The field of its line that each message concerns, in the order of the error numbers.
const uint8_t errfield[E_COUNT] = {
    F_OPERAND,    // E_SYNTAX
    F_LABEL,      // E_REDEF
    F_OPERATION,  // E_NOLABEL
    F_OPERAND,    // E_UNDEF
    F_OPERAND,    // E_RANGE
    F_OPERAND,    // E_FWDREF
    F_OPERATION,  // E_OPCODE
    F_OPERAND,    // E_REGSIZE
};

void error(int num) {
  if (pass == 1) return;
  ++errors;
  if (num == E_FWDREF) fwdrefseen = true;
  char buf[96];
  int n = std::snprintf(buf, sizeof buf, "%s%" PRIu64 "%s%s\n", ERRHEAD, ln, ERRMID, errmsg[num]);
  writestream(*fpcon, buf, size_t(n));
  listerror(buf, n);
}

inline namespace formats {

bool readerror(const char *s, size_t n, uint64_t &lnum, size_t &text) {
  const size_t head = sizeof ERRHEAD - 1, mid = sizeof ERRMID - 1;
  if (n < head || std::memcmp(s, ERRHEAD, head) != 0) return false;
  size_t d = head;
  uint64_t v = 0;
  while (d < n && d - head < LNDIGITSMAX && chis(uint8_t(s[d]), CH_DEC)) v = v * 10 + uint64_t(s[d++] - '0');
  if (d == head || n - d < mid || std::memcmp(s + d, ERRMID, mid) != 0) return false;
  lnum = v;
  text = d + mid;
  return true;
}

int errorcode(const char *s, size_t n) {
  for (int e = 0; e < E_COUNT; ++e)
    if (std::strlen(errmsg[e]) == n && std::memcmp(errmsg[e], s, n) == 0) return e;
  return -1;
}

const char *errortext(int code) { return code >= 0 && code < E_COUNT ? errmsg[code] : ""; }

uint8_t errorfield(int code) { return code >= 0 && code < E_COUNT ? errfield[code] : uint8_t(F_NONE); }

}  // namespace formats

}  // namespace korlin
