// The assembly state, its reset, and the error routine.
#include <cinttypes>
#include <cstring>

#include "state.h"

namespace korlin {

uint8_t inbuf[INBUFSZ];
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
char opc[16];
int opclen;
int labelflg;
int labelloc;
int labelptr;
uint64_t maxln;

uint64_t errors;
bool err5seen;
FILE *fpl;
FILE *fpo;
FILE *fpcon = stdout;
std::string ofile;

std::vector<uint16_t> passlc;

void reset() {
  std::memset(inbuf, 0, sizeof inbuf);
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
  std::memset(opc, 0, sizeof opc);
  opclen = 0;
  labelflg = 0;
  labelloc = 0;
  labelptr = 0;
  maxln = 0;
  errors = 0;
  err5seen = false;
  ofile.clear();
  passlc.clear();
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

void error(int num) {
  if (pass == 1) return;
  ++errors;
  if (num == E_FWDREF) err5seen = true;
  char buf[96];
  int n = std::snprintf(buf, sizeof buf, "Line %" PRIu64 ":error %s\n", ln, errmsg[num]);
  std::fwrite(buf, 1, n, fpcon);
  listerror(buf, n);
}

}  // namespace korlin
