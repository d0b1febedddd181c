// The assembly state: the variables that every routine of the assembler reads and writes directly,
// the codes they hold, and the routines that make up a run. Defined in state.cpp beside reset(),
// which puts all of it back into its start-up state so that one process can assemble more than
// once.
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

// Exit statuses besides the error count.
constexpr int STATUS_OK = 0;     // --help or --version answered
constexpr int STATUS_FAIL = 1;   // the run stopped: no argument, or a file not opened, read or
                                 // written
constexpr int STATUS_MAX = 255;  // the error count is capped here: hosts keep 8 bits of it

// Instruction classes: the class column of the instruction table, the result of srchopc; the
// class selects the operand encoder.
enum : int {
  C_UNKNOWN = -1,  // the operation is not in the table
  C_PSEUDO = 0,    // pseudo-operation, told apart by psudcls
  C_INHERENT,      // no operand: the table bytes are the whole instruction
  C_ACC8,          // 8-bit accumulator memory operations, with an 8-bit immediate form (lda)
  C_REG16,         // 16-bit register memory operations, with a 16-bit immediate form (ldx)
  C_SINGLE,        // single-operand memory operations, no immediate form (clr)
  C_BRANCH,        // short branches, 8-bit offset (bra)
  C_STORE,         // stores and jsr, no immediate form (sta)
  C_LEA,           // load effective address, indexed forms only (leax)
  C_PUSHPULL,      // push and pull with a register list (pshs)
  C_TFREXG,        // transfer and exchange with a register pair (tfr)
  C_LBRANCH,       // long branches, 16-bit offset (lbra)
  C_CCIMM,         // condition-code immediate operations (andcc)
};

// Pseudo-op codes: the value of psudcls, the byte of a C_PSEUDO entry of the instruction table.
enum : uint8_t {
  P_NONE = 0,  // a machine instruction, no operation field, or one not in the table
  P_ORG, P_FCC, P_FDB, P_FCB, P_EQU, P_RMB, P_SET, P_SETDP,
  P_PAG, P_END, P_TTL, P_NAM, P_SPC, P_OPT,  // these do nothing and leave the operand unread
};

// Error numbers, indexes of errmsg.
enum : int {
  E_SYNTAX,   // "Syntax"
  E_REDEF,    // "Redefined label"
  E_NOLABEL,  // "No label for EQU or SET"
  E_UNDEF,    // "Undefined label"
  E_RANGE,    // "Value out of range"
  E_FWDREF,   // "Forward reference label"
  E_OPCODE,   // "Unknown opcode"
  E_REGSIZE,  // "Register size mismatch"
  E_COUNT     // number of error numbers
};

// Mode codes: the form of a memory operand, as index finds it and bldaddr encodes it. R stands
// for an index register, A, B and D for the accumulators.
enum : int {
  M_NONE = -1,                              // no form recognised
  M_ZERO, M_INC1, M_INC2, M_DEC1, M_DEC2,   // ,R ,R+ ,R++ ,-R ,--R
  M_ACCA, M_ACCB, M_ACCD,                   // A,R B,R D,R
  M_EXT, M_EXTIDX,                          // ">" expression, ">" expression ,R
  M_DIR, M_DIRIDX,                          // "<" expression, "<" expression ,R
  M_ADR, M_ADRIDX,                          // expression, expression ,R
};

// Index-register codes, the value of idx; times 20 hex they are the register bits of a postbyte.
enum : uint8_t { IDX_X, IDX_Y, IDX_U, IDX_S, IDX_PCR };

// The indirect bit of an indexed postbyte, the value of indirflg inside "[ ]".
constexpr uint8_t INDIRBIT = 0x10;

// The variables of the assembly state. Each comment says what the variable holds, then who sets
// it and, after "->", who reads it.

// The source line and its scan.
extern uint8_t inbuf[INBUFSZ];  // current line, always ending in '\n', then NUL; source reader
                                // -> field scans, expr, operand parsers, listing
extern int inbuflen;            // index of the terminating NUL in inbuf; source reader -> ch
extern int inbufptr;            // the one scan cursor over inbuf: 0 by the driver for each
                                // line, advanced by every scanning routine

// Pass, line and location.
extern int pass;       // 1 or 2; driver -> error, labelstep, org
extern uint64_t ln;    // line number over all source files; driver -> error, labelstep,
                       // forward-reference tests, listing
extern uint16_t lc;    // location counter, the address of the line's first byte; driver (0
                       // before each pass, advance), org -> labelstep, expr, branches, bldaddr,
                       // listing, object
extern uint8_t dpage;  // assumed direct page, the high byte of direct addresses; driver (0
                       // before each pass), setdp -> bldaddr

// The line's operation and object bytes.
extern uint8_t psudcls;         // pseudo-op code of the line (P_ codes); srchopc -> driver,
                                // labelstep, pseudo, listing
extern uint8_t objbuf[OBJMAX];  // object bytes of the line; srchopc, operand encoders ->
                                // listing, object
extern int objbufptr;           // number of bytes in objbuf; getopc, srchopc, operand encoders
extern uint16_t val;            // last operand value (for rmb the size, for equ and set the
                                // label's value); operand encoders -> driver, listing
extern uint8_t indirflg;        // INDIRBIT inside "[ ]", else 0; memory operands -> bldaddr
extern uint8_t idx;             // index register of the operand, an IDX_ code; index -> bldaddr

// Labels and names.
extern char label[16];     // name last read, upper case, at most 8 characters; getlabel, expr
                           // -> srchlabel, labelstep
extern char opc[16];       // operation field, lower case, at most 15 characters; getopc
extern int opclen;         // length of the whole operation field; getopc -> srchopc
extern int labelflg;       // 1 when the line has a label field; driver -> pseudo
extern int labelloc;       // label-table slot of the line's label; labelstep -> pseudo (org,
                           // equ, set store the label's value there)
extern int labelptr;       // slot found by the last search, or the first free slot; srchlabel
                           // -> labelstep, expr
extern uint64_t maxln;     // highest definition line used by the last expression (the
                           // forward-reference mark); expr -> pseudo, bldaddr

// Errors and output.
extern uint64_t errors;    // errors reported in pass 2; error -> driver (total, exit status)
extern bool err5seen;      // an E_FWDREF was reported in pass 2; error -> driver
extern FILE *fpl;          // listing file; driver
extern FILE *fpo;          // object file; object
extern FILE *fpcon;        // console (standard output unless a caller redirects it); run
extern std::string ofile;  // object file name; driver -> object

// Location counter each line of pass 1 left behind, by line number - 1; driver, which compares
// it in pass 2 to report a line that moved with E_FWDREF.
extern std::vector<uint16_t> passlc;

// Puts every variable of the assembly state back into its start-up state, the label table, the
// listing writer and the S-record writer included (console stream and open files excepted: the
// driver owns those).
void reset();

// Reports error num (an E_ code) for the current line at ln: in pass 2 only, on fpcon and then
// in the listing; counts it in errors and notes an E_FWDREF in err5seen. In pass 1 it does
// nothing.
void error(int num);
extern const char *const errmsg[E_COUNT];

// The character at the cursor; past the end of the stored text every read sees the terminator.
inline uint8_t ch() { return inbufptr <= inbuflen ? inbuf[inbufptr] : 0; }

// Line fields and instruction table.

// Reads the label field from the cursor (column 1) into label: up to a blank, tab, line end or
// ":", the first LABLEN characters kept, a-z raised to A-Z. Consumes a ":" that ends the field and
// leaves the cursor after the field. Returns 1 when the field holds at least one character.
int getlabel();
// Moves the cursor past blanks and tabs.
inline void skipspc() {
  while (inbuf[inbufptr] == ' ' || inbuf[inbufptr] == '\t') ++inbufptr;
}
// Reads the operation field from the cursor up to a blank, tab or line end into opc (OPCLEN
// characters kept, A-Z lowered to a-z), its length into opclen and its first 8 characters,
// packed, into the key srchopc looks up; empties objbuf. Leaves the cursor after the field.
// Returns 1 when the field holds at least one character.
int getopc();
// Looks opc up in the instruction table. Found: the entry's one or two bytes go into objbuf, the
// pseudo-op code of a C_PSEUDO entry into psudcls, and the entry's class is returned. Not found:
// C_UNKNOWN, objbuf empty, psudcls P_NONE. The cursor does not move.
int srchopc();

// Label table: slots numbered in order of first definition, each with a name, a value and the
// line of its definition.

// Empties the label table.
void labreset();
// Looks up the name in label. Returns 1 with labelptr on its slot, or 0 with labelptr on the
// first free slot. Changes nothing else.
int srchlabel();
// The label step of the current pass for a line with a label (label, psudcls, lc, ln): pass 1
// enters a new label with the value lc (0 on set lines) or marks a known one as defined on this
// line; pass 2 reports E_REDEF for a definition on another line than the recorded one, except on
// set lines, which record their own. Sets labelloc to the label's slot.
void labelstep();
// Writes the symbol-table block to the listing: five entries a row in definition order, then the
// number of labels. Nothing at all when there are no labels.
void symbollist();
// The value and the definition line of a used slot.
uint16_t labval(int slot);
uint64_t labdef(int slot);
// Stores a label's value; a slot beyond the table (a label no pass 1 entered) takes nothing.
void setlabval(int slot, uint16_t v);

// Evaluates the expression at the cursor: an optional sign, then terms joined by + - * / & |
// without precedence, in 16 bits. Leaves the cursor on the character that ended the expression;
// sets maxln to the highest definition line of the labels used (0 for none, UNDEFLN for an
// undefined one); each name read overwrites label. Reports E_SYNTAX, E_UNDEF and E_RANGE.
uint16_t expr();

// Operands.

// Encodes the operand field of a pseudo-operation, by psudcls: data bytes into objbuf (emptied
// first), the operand value into val, and the new lc, label value (labelloc) or dpage where the
// operation sets one. P_PAG to P_OPT do nothing and leave the operand unread.
void pseudo();
// Encodes the operand field of the line for class n (C_ codes) when m, the operation-field flag,
// is 1: appends to the opcode bytes in objbuf, sets val, and for memory operands indirflg and
// idx. Leaves the cursor after the character that follows the operand. C_UNKNOWN and C_INHERENT
// read nothing.
void operand(int m, int n);
// The end-of-operand check: the character at the cursor must be a blank, a tab or the line end,
// else E_SYNTAX; it is consumed.
void eoc();

// Appends one byte to the line's object bytes.
inline void putobj(uint8_t b) {
  if (objbufptr < OBJMAX) objbuf[objbufptr++] = b;
}

// The end-of-operand test on a character already taken from the line: anything but a blank, a
// tab or the line end is E_SYNTAX.
inline void eoctest(uint8_t c) {
  if (c != ' ' && c != '\t' && c != '\n') error(E_SYNTAX);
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
// Reads a run of letters at the cursor and returns the position of that name in tbl (matched
// without regard to case), or -1. No letter: the cursor stays. Otherwise it ends after the
// letters, also for a name not in tbl; a run longer than 8 letters names nothing.
int getreg(const regtbls &tbl);
// Parses the memory operand at the cursor (after any "[") into a mode code, with idx and val set
// as the form has them (val through expr, so maxln too), and leaves the cursor after the operand.
// M_NONE: no form recognised; the cursor is then after the leading comma or on the operand's
// first character.
int index();
// Encodes mode code i with the class's mode table: ORs the table's entry into the last opcode
// byte in objbuf and appends the postbyte and the address or offset bytes, from val, idx,
// indirflg, dpage, lc and the forward-reference mark maxln. Reports E_SYNTAX for M_NONE and
// E_RANGE for an 8-bit pcr offset that does not fit. The short forms (direct, zero, 5- and 8-bit
// offsets) are taken only for values without a forward reference, so that a line has the same
// length in both passes.
void bldaddr(int i, const uint8_t *modetbl);
// Mode tables, one per memory class: the bits ORed into the opcode, at the entries below.
extern const uint8_t dualmode[6], snglmode[6], stormode[6], leamode[6];
enum : int { MT_DIRECT = 1, MT_INDEXED = 4, MT_EXTENDED = 5 };

// Listing. All of it goes through a block buffer that listflush hands to fpl.

// The entry of a comment line: ln, blanks to character 25, the line as read.
void listcomment();
// The entry of a non-comment line of class n: the equ/set form with val, or the ordinary form
// with lc and the first six bytes of objbuf, then continuation lines for the rest; the source
// text in columns after them.
void listline(int n);
// Writes an error line, as error formatted it, to the listing.
void listerror(const char *text, size_t len);
// Writes text to the listing with every '\n' as CR LF.
void listwrite(const char *text, size_t len);
// Hands the listing text gathered so far to fpl.
void listflush();
// Drops any listing text not yet handed to fpl.
void listreset();

// S-record object file.

// Actions of object.
enum : int {
  OBJ_OPEN,   // create the object file ofile and reset the writer
  OBJ_LINE,   // add the line's object bytes at lc
  OBJ_CLOSE,  // write the pending record and the end record, close the file
};
// Puts the S-record writer into its start-up state: no record pending.
void srecreset();
// Carries out action i (OBJ_ codes) on fpo. Returns false when the file cannot be created
// (OBJ_OPEN) or a write failed (OBJ_CLOSE), else true.
bool object(int i);

// The whole run: command line in, exit status out (the error count, STATUS_OK or STATUS_FAIL).
// Console text goes to con.
int run(int argc, char **argv, FILE *con = stdout);

}  // namespace korlin
