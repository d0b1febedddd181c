// The assembly state: the variables that every routine of the assembler reads and writes directly,
// the codes they hold, and the routines that make up a run. Defined in state.cpp beside reset(),
// which puts all of it back into its start-up state so that one process can assemble more than
// once.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korlin {

// Capacities.
constexpr int LINEMAX = 254;   // characters of one source line (a longer line comes in pieces)
constexpr int INBUFSZ = 264;   // a line, the line feed it may get, the terminator, SLACK
constexpr int LISTMAX = 253;   // characters of columnised text in a listing line
constexpr int OBJMAX = 512;    // object bytes of one line (fcc strings can fill a whole line)
constexpr int SLACK = 8;       // bytes readable past the end of a line, for whole-word copies
constexpr int DATAMAX = 64;    // bytes that fcb and fdb produce at most
constexpr int LABLEN = 8;      // significant characters of a label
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

// The source line and its scan. The line ends in its only '\n'; no NUL stands in it. It lies
// where the source reader found it: in the reader's block, or in a line buffer of INBUFSZ bytes
// where a NUL follows it; SLACK bytes past its end can be read.
extern uint8_t *inbuf;          // current line; source reader -> field scans, expr, operand
                                // parsers, listing
extern int inbuflen;            // length of the line, its '\n' included; source reader -> ch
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
// The operation field stands at inbuf + opcpos, opclen characters long.
extern int opcpos;         // where the operation field starts in inbuf; getopc -> listing
extern int opclen;         // length of the whole operation field; getopc -> srchopc, listing
extern uint64_t opckey;    // a field of up to 8 characters lowered, character i in bits
                           // 8i..8i+7; getopc -> srchopc
extern int labelflg;       // 1 when the line has a label field; driver -> pseudo
extern int labelloc;       // label-table slot of the line's label; labelstep -> pseudo (org,
                           // equ, set store the label's value there)
extern int labelptr;       // slot found by the last search, or the free slot where the name
                           // would go; srchlabel -> labelstep, expr
extern uint64_t maxln;     // highest definition line used by the last expression (the
                           // forward-reference mark); expr -> pseudo, bldaddr

// Errors and output.
extern uint64_t errors;    // errors reported in pass 2; error -> driver (total, exit status)
extern bool err5seen;      // an E_FWDREF was reported in pass 2; error -> driver
extern FILE *fpl;          // listing file; driver
extern FILE *fpo;          // object file; object
extern FILE *fpcon;        // console (standard output unless a caller redirects it); run
extern std::string ofile;  // object file name; driver -> object

// How far each line of pass 1 moved the location counter (modulo 65536), by line number - 1:
// one byte a line, 255 standing for an advance of 255 or more, which big then holds with its
// line. Kept in blocks, so that it grows without ever being copied. The driver compares pass 2's
// lines with it to report a line that moved with E_FWDREF: while every earlier line agreed, a
// line starts where it started in pass 1, so equal advances mean equal locations after the line.
struct advances {
  static constexpr int BLOCKBITS = 16;
  static constexpr uint64_t BLOCKMASK = (1 << BLOCKBITS) - 1;
  std::vector<std::unique_ptr<uint8_t[]>> blk;
  std::vector<std::pair<uint64_t, uint16_t>> big;  // (line - 1, advance) in line order
  uint64_t n = 0;                                  // lines recorded
  size_t bignext = 0;                              // where read looks for the next large advance
  // Records the advance of the next line.
  void push(uint16_t adv) {
    if ((n & BLOCKMASK) == 0) blk.emplace_back(new uint8_t[1 << BLOCKBITS]);
    blk[n >> BLOCKBITS][n & BLOCKMASK] = uint8_t(adv < 255 ? adv : 255);
    if (adv >= 255) big.emplace_back(n, adv);
    ++n;
  }
  // The advance of line i (0, 1, ... up to n - 1), for lines read in ascending order.
  uint16_t read(uint64_t i) {
    uint8_t a = blk[i >> BLOCKBITS][i & BLOCKMASK];
    if (a < 255) return a;
    while (big[bignext].first < i) ++bignext;
    return big[bignext].second;
  }
  void clear() {
    blk.clear();
    big.clear();
    n = bignext = 0;
  }
};
extern advances passadv;  // driver

// Puts every variable of the assembly state back into its start-up state, the label table, the
// listing writer and the S-record writer included (console stream and open files excepted: the
// driver owns those).
void reset();

// Reports error num (an E_ code) for the current line at ln: in pass 2 only, on fpcon and then
// in the listing; counts it in errors and notes an E_FWDREF in err5seen. In pass 1 it does
// nothing.
void error(int num);
extern const char *const errmsg[E_COUNT];

// Classes of the bytes of a line, for the scans: one look-up in place of a chain of tests.
// clang-format off
enum : uint8_t {
  CH_FLDEND = 0x01,  // blank, tab, line feed, NUL: the end of a label or operation field
  CH_LABEND = 0x02,  // those and ":": the end of a label field
  CH_DEC    = 0x04,  // 0-9
  CH_HEX    = 0x08,  // 0-9, A-F, a-f
  CH_LETTER = 0x10,  // A-Z, a-z
  CH_SYM    = 0x20,  // letter, digit, "_", "." or "$": a character of a symbol after its first
  CH_SYM1   = 0x40,  // letter, "_" or ".": the first character of a symbol
  CH_OP     = 0x80,  // + - * / & |: an operator of an expression
};
// clang-format on
extern const std::array<uint8_t, 256> chclass;
extern const std::array<uint8_t, 256> chlower;  // A-Z lowered, every other byte as it is
extern const std::array<uint8_t, 256> chupper;  // a-z raised, every other byte as it is
extern const std::array<uint8_t, 256> chopc;    // as chlower, but 0 for a byte that ends a field
extern const std::array<uint8_t, 256> chlabel;  // as chupper, but 0 for a byte that ends a label
extern const std::array<uint8_t, 256> chdigit;  // value of a hex digit (either case), else 0
// Whether byte c is of class cls (CH_ codes).
inline bool chis(uint8_t c, uint8_t cls) { return (chclass[c] & cls) != 0; }

// The character at the cursor; past the end of the line every read sees a NUL terminator.
inline uint8_t ch() { return inbufptr < inbuflen ? inbuf[inbufptr] : 0; }

// Line fields and instruction table.

// Reads the label field from the cursor (column 1) into label: up to a blank, tab, line end or
// ":", the first LABLEN characters kept, a-z raised to A-Z, NUL-padded. Consumes a ":" that ends
// the field and leaves the cursor after the field. Returns 1 when the field holds at least one
// character.
int getlabel();
// Moves the cursor past blanks and tabs.
inline void skipspc() {
  const uint8_t *const start = inbuf + inbufptr;
  const uint8_t *p = start;
  while (*p == ' ' || *p == '\t') ++p;
  inbufptr += int(p - start);
}
// Reads the operation field from the cursor up to a blank, tab or line end where it stands:
// its start into opcpos, its length into opclen and, when it has at most 8 characters, the field
// lowered and packed into opckey, the key srchopc looks up; empties objbuf. Leaves the cursor
// after the field. Returns 1 when the field holds at least one character.
int getopc();
// Looks the operation field (opckey, opclen) up in the instruction table. Found: the entry's one
// or two bytes go into objbuf, the pseudo-op code of a C_PSEUDO entry into psudcls, and the
// entry's class is returned. Not found: C_UNKNOWN, objbuf empty, psudcls P_NONE. The cursor does
// not move.
int srchopc();

// Label table: slots of a hash table by name, each with a name, a value and the line of its
// definition; the order of first definition is kept beside them.

// Empties the label table.
void labreset();
// Looks up the name in label (NUL-padded). Returns 1 with labelptr on its slot, or 0 with labelptr
// on the free slot where it would be entered. Changes nothing else.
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
// Stores a label's value; a free slot (a label no pass 1 entered) takes nothing.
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

// Finds a multiplier that sends each of the n keys (all different) to a slot of its own among
// the 2^bits slots, the slot of a key being the top bits of key times multiplier, and fills slot[]
// with the key's index + 1 (0 where no key goes). A name table found through it costs one probe.
uint64_t perfecthash(const uint64_t *keys, int n, int bits, uint8_t *slot);
// Row r of the instruction table, for readers outside the assembler (the simulator's
// disassembler): its mnemonic, byte count, bytes and class into the arguments. Returns false,
// changing nothing, when r is not a row.
bool opcrow(int r, const char **name, uint8_t *n, uint8_t *b1, uint8_t *b2, uint8_t *cls);

// A table of register names (lower case, at most 8 letters), each also packed into one number
// (character i in bits 8i..8i+7), with a collision-free index by that number.
struct regtbls {
  static constexpr int BITS = 6;
  int n = 0;
  const char *name[12] = {};
  uint64_t key[12] = {};
  uint8_t slot[1 << BITS] = {};
  uint64_t mult;
  regtbls(std::initializer_list<const char *> names) {
    for (const char *s : names) {
      name[n] = s;
      for (int i = 0; s[i]; ++i) key[n] |= uint64_t(uint8_t(s[i])) << (8 * i);
      ++n;
    }
    mult = perfecthash(key, n, BITS, slot);
  }
  // The position of the name packed as k, or -1.
  int find(uint64_t k) const {
    int r = slot[(k * mult) >> (64 - BITS)] - 1;
    return r >= 0 && key[r] == k ? r : -1;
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

// An output file gathered in blocks and handed to its stream a whole block of 64 KiB at a time.
// Text is built in place: room() says where the next characters (at most ROOM of them) go,
// add(n) counts them.
struct outblock {
  static constexpr size_t BLOCK = 1 << 16, ROOM = 4096;
  FILE *&f;  // the stream, opened unbuffered: each block is one write
  size_t len = 0;
  char buf[BLOCK + ROOM];
  explicit outblock(FILE *&stream) : f(stream) {}
  char *room() {
    if (len >= BLOCK) spill();
    return buf + len;
  }
  void add(size_t n) { len += n; }
  // Writes one whole block and keeps what follows it.
  void spill() {
    std::fwrite(buf, 1, BLOCK, f);
    std::memmove(buf, buf + BLOCK, len - BLOCK);
    len -= BLOCK;
  }
  // Writes everything gathered.
  void flush() {
    if (len) std::fwrite(buf, 1, len, f);
    len = 0;
  }
  // Appends n characters.
  void put(const char *p, size_t n) {
    for (size_t k; n; p += k, n -= k) {
      k = n < ROOM ? n : ROOM;
      std::memcpy(room(), p, k);
      add(k);
    }
  }
};

// The two upper-case hexadecimal digits of each byte value; listing.
extern const std::array<char, 512> hexpairs;
// Write v as two or four upper-case hexadecimal digits at p; return the end.
inline char *put2x(char *p, uint8_t v) {
  std::memcpy(p, &hexpairs[2 * v], 2);
  return p + 2;
}
inline char *put4x(char *p, uint16_t v) { return put2x(put2x(p, uint8_t(v >> 8)), uint8_t(v)); }

// Listing. All of it goes through an output block of 64 KiB that listflush hands to fpl.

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
// Puts the S-record writer into its start-up state: no record pending, nothing gathered.
void srecreset();
// Hands the records gathered so far to fpo (the pending record stays pending).
void srecflush();
// Carries out action i (OBJ_ codes) on fpo. Returns false when the file cannot be created
// (OBJ_OPEN) or a write failed (OBJ_CLOSE), else true.
bool object(int i);

// The whole run: command line in, exit status out (the error count, STATUS_OK or STATUS_FAIL).
// Console text goes to con.
int run(int argc, char **argv, FILE *con = stdout);

}  // namespace korlin
