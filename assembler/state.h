// The assembly state: the variables that every routine of the assembler reads and writes directly,
// and the routines that make up a run. Defined in state.cpp beside reset(), which puts all of it
// back into its start-up state so that one process can assemble more than once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace korlin {

// Capacities.
constexpr int LINEMAX = 254;   // characters of one source line (a longer line comes in pieces)
constexpr int INBUFSZ = 264;   // a line, the line feed a line without one gets, the terminator, slack
constexpr int LISTMAX = 253;   // characters of columnised text in a listing line
constexpr int OBJMAX = 512;    // object bytes of one line (fcc strings can fill a whole line)
constexpr int DATAMAX = 64;    // bytes that fcb and fdb produce at most
constexpr int LABLEN = 8;      // significant characters of a label
constexpr int OPCLEN = 15;     // characters kept of an operation field
constexpr uint64_t UNDEFLN = UINT64_MAX;  // forward-reference mark of an undefined label

// The source line and its scan.
extern uint8_t inbuf[INBUFSZ];  // current line, always ending in '\n', then NUL; source reader
extern int inbuflen;            // index of the terminating NUL in inbuf; source reader
extern int inbufptr;            // the one scan cursor over inbuf; every scanning routine

// Pass, line and location.
extern int pass;       // 1 or 2; driver
extern uint64_t ln;    // line number over all source files; driver
extern uint16_t lc;    // location counter; driver (advance), org
extern uint8_t dpage;  // assumed direct page; setdp

// The line's operation and object bytes.
extern uint8_t psudcls;         // pseudo-op code 1..14, or 0; srchopc
extern uint8_t objbuf[OBJMAX];  // object bytes of the line; srchopc, operand encoders
extern int objbufptr;           // number of bytes in objbuf; getopc, srchopc, operand encoders
extern uint16_t val;            // last operand value; operand encoders
extern uint8_t indirflg;        // 0x10 inside "[ ]", else 0; memory operands
extern uint8_t idx;             // index register of the operand: 0 x, 1 y, 2 u, 3 s, 4 pcr; index

// Labels and names.
extern char label[16];     // name last read, upper case, at most 8 characters; getlabel, term
extern char opc[16];       // operation field, lower case, at most 15 characters; getopc
extern int opclen;         // length of the whole operation field; getopc
extern int labelflg;       // 1 when the line has a label field; driver
extern int labelloc;       // label-table slot of the line's label; label steps
extern int labelptr;       // slot found by the last search, or the first free slot; srchlabel
extern uint64_t maxln;     // highest definition line used by the last expression; expr, term

// Errors and output.
extern uint64_t errors;    // errors reported in pass 2; error
extern bool err5seen;      // an error 5 was reported in pass 2; error
extern FILE *fpl;          // listing file; driver
extern FILE *fpo;          // object file; object
extern FILE *fpcon;        // console (standard output unless a caller redirects it); run
extern std::string ofile;  // object file name; driver

// Location counter each line of pass 1 left behind, by line number - 1; driver.
extern std::vector<uint16_t> passlc;

// Puts every variable of the assembly state back into its start-up state (console stream and
// open files excepted: the driver owns those).
void reset();

// Reports error num (0..7) for the current line: in pass 2 only, on the console and then in the
// listing, and counts it.
void error(int num);
extern const char *const errmsg[8];

// The character at the cursor; past the end of the stored text every read sees the terminator.
inline uint8_t ch() { return inbufptr <= inbuflen ? inbuf[inbufptr] : 0; }

// Line fields and instruction table.
int getlabel();
// Moves the cursor past blanks and tabs.
inline void skipspc() {
  while (inbuf[inbufptr] == ' ' || inbuf[inbufptr] == '\t') ++inbufptr;
}
int getopc();
int srchopc();

// Label table.
void labreset();
int srchlabel();
void labelstep();
void symbollist();
uint16_t labval(int slot);
uint64_t labdef(int slot);
void setlabval(int slot, uint16_t v);
int labcount();
const char *labname(int slot);

// Expressions.
uint16_t expr();

// Operands: pseudo-operations (class 0) and machine instructions (classes 1..11).
void pseudo();
void operand(int m, int n);
void eoc();

// Appends one byte to the line's object bytes.
inline void putobj(uint8_t b) {
  if (objbufptr < OBJMAX) objbuf[objbufptr++] = b;
}

// The end-of-operand test on a character already taken from the line: anything but a blank, a
// tab or the line end is error 0 (Syntax).
inline void eoctest(uint8_t c) {
  if (c != ' ' && c != '\t' && c != '\n') error(0);
}

// Addressing modes.
// A table of register names (lower case, at most 8 letters), each also packed into one number.
struct regtbls {
  int n = 0;
  const char *name[12] = {};
  uint64_t key[12] = {};
  regtbls(std::initializer_list<const char *> names) {
    for (const char *s : names) {
      name[n] = s;
      for (int i = 0; s[i]; ++i) key[n] |= uint64_t(uint8_t(s[i])) << (8 * i);
      ++n;
    }
  }
};
int getreg(const regtbls &tbl);
int index();
void bldaddr(int i, const uint8_t *modetbl);
extern const uint8_t dualmode[6], snglmode[6], stormode[6], leamode[6];

// Listing.
void listcomment();
void listline(int n);
void listerror(const char *text, size_t len);
void listtotal();
void listwrite(const char *text, size_t len);
void listflush();
void listreset();

// S-record object file.
void srecreset();
bool object(int i);

// The whole run: command line in, exit status out. Console text goes to con.
int run(int argc, char **argv, FILE *con = stdout);

}  // namespace korlin
