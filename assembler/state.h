// The assembly state: the variables that every routine of the assembler reads and writes directly,
// the codes they hold, and the routines that make up a run. Defined in state.cpp beside reset(),
// which puts all of it back into its start-up state so that one process can assemble more than
// once.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "formats.h"

namespace korlin {

// Capacities (those of a source line are in formats.h).
constexpr int LISTMAX = 253;   // characters of columnised text in a listing line
constexpr int OBJMAX = 512;    // object bytes of one line (fcc strings can fill a whole line)
constexpr int DATAMAX = 64;    // bytes that fcb and fdb produce at most
constexpr uint64_t UNDEFLN = UINT64_MAX;  // forward-reference mark of an undefined label

// Exit statuses besides the error count.
constexpr int STATUS_OK = 0;     // --help or --version answered
constexpr int STATUS_FAIL = 1;   // the run stopped: no argument, or a file not opened, read or
                                 // written
constexpr int STATUS_MAX = 255;  // the error count is capped here: hosts keep 8 bits of it

// The instruction classes (C_) are in formats.h.

// Pseudo-op codes: the value of psudcls, the byte of a C_PSEUDO entry of the instruction table.
enum : uint8_t {
  P_NONE = 0,  // a machine instruction, no operation field, or one not in the table
  P_ORG, P_FCC, P_FDB, P_FCB, P_EQU, P_RMB, P_SET, P_SETDP,
  P_PAG, P_END, P_TTL, P_NAM, P_SPC, P_OPT,  // these do nothing and leave the operand unread
  P_COUNT      // number of codes
};

// What a pseudo-operation does besides encoding its operand, the columns of its row in the
// pseudo-operation table (fields.cpp): how its listing entry shows it, what value its label
// takes, how far it moves the location counter. The first value of each column is that of every
// machine instruction.
enum : uint8_t {
  LH_ADDRESS,  // head: the address and the object bytes
  LH_VALUE,    // head: the operand value val (equ, set)
};
enum : uint8_t {
  LT_OPERAND,  // operand column: the operand up to a blank
  LT_NONE,     // no operand column: the text after the operation is comment
  LT_STRING,   // a string up to its closing delimiter
  LT_REST,     // the rest of the line
};
enum : uint8_t {
  LB_LOCATION,  // the label takes the line's address
  LB_VALUE,     // the operand value, E_NOLABEL without a label (equ)
  LB_SET,       // likewise, and it may be set again: 0 before its first line, each line its own
                // definition (set)
  LB_ORIGIN,    // the new origin, in pass 1 (org)
};
enum : uint8_t {
  AD_BYTES,  // the location counter moves by the line's bytes (org sets it first)
  AD_VALUE,  // by the operand value (rmb)
};
struct pseudoform {
  uint8_t head, text, label, advance;
};
// The columns of each pseudo-op code, P_NONE's those of a machine instruction.
extern const std::array<pseudoform, P_COUNT> psudforms;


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

// The index-register codes (IDX_, formats.h) are the values of idx; times 20 hex they are the
// register bits of a postbyte.

// The indirect bit of an indexed postbyte, the value of indirflg inside "[ ]".
constexpr uint8_t INDIRBIT = 0x10;

// The variables of the assembly state. Each comment says what the variable holds, then who sets
// it and, after "->", who reads it.

// The source line and its scan. The line is inbuf[0] to inbuf[inbuflen - 1] and ends in its only
// '\n'; no NUL stands in it. It lies where the source reader found it: in the reader's block, or
// in a line buffer where the reader put it together. Nothing reads past its line feed but
// copyword, which may read up to SLACK bytes past the line's end (the reader leaves that many
// readable behind every line); the reader's guard (driver.cpp) checks that rule in a build with
// AddressSanitizer.
extern uint8_t *inbuf;          // current line; source reader -> field scans, expr, operand
                                // parsers, listing
extern int inbuflen;            // length of the line, its '\n' included; source reader -> ch,
                                // expr, getreg, fcc, listing (format, listcomment)
extern int inbufptr;            // the one scan cursor over inbuf: 0 by the driver for each
                                // line, advanced by every scanning routine

// Pass, line and location.
extern int pass;       // 1 or 2; driver -> error, labelstep, labelvalue (org)
extern uint64_t ln;    // line number over all source files; driver -> error, labelstep,
                       // forward-reference tests, listing
extern uint16_t lc;    // location counter, the address of the line's first byte; driver (0
                       // before each pass, advance), org -> labelstep, expr, branches, bldaddr,
                       // listing, object
extern uint8_t dpage;  // assumed direct page, the high byte of direct addresses; driver (0
                       // before each pass), setdp -> bldaddr

// The line's operation and object bytes.
extern uint8_t psudcls;         // pseudo-op code of the line (P_ codes); srchopc -> pseudo, and
                                // through psudform to the driver, labelstep and the listing
extern uint8_t objbuf[OBJMAX];  // object bytes of the line; srchopc, operand encoders ->
                                // listing, object
extern int objbufptr;           // number of bytes in objbuf; getopc (0), srchopc (the table
                                // bytes), operand encoders -> operand encoders (long branches,
                                // bldaddr), driver (advance), listing, object
extern uint16_t val;            // last operand value (for rmb the size, for equ and set the
                                // label's value); operand encoders -> driver (advance),
                                // labelvalue, listing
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
extern int labelflg;       // 1 when the line has a label field; driver -> driver (label step),
                           // labelvalue
extern int labelloc;       // label-table slot of the line's label; labelstep -> pseudo (org,
                           // equ, set store the label's value there)
extern int labelptr;       // slot found by the last search, or the free slot where the name
                           // would go; srchlabel -> labelstep, expr
extern uint64_t maxln;     // highest definition line used by the last expression (the
                           // forward-reference mark); expr -> pseudo, bldaddr

// An open file of a run, as its fileio opened it: a host stream f, or a text in memory, a source
// read from in at pos or an output appended to out. A stream with none of them is closed.
// readstream, writestream and closestream serve both kinds, so that the run never asks which.
struct stream {
  FILE *f = nullptr;
  const std::string *in = nullptr;
  std::string *out = nullptr;
  size_t pos = 0;       // in: the next byte to read
  bool failed = false;  // out: a write found no memory
};

// Errors and output.
extern uint64_t errors;    // errors reported in pass 2; error -> driver (total, exit status)
extern bool fwdrefseen;    // an E_FWDREF was reported in pass 2; error -> driver (which then
                           // reports no more lines that moved)
extern stream fpl;         // listing file; driver (opens, closes) -> listing writer (listflush)
extern stream fpo;         // object file; object (OBJ_OPEN, OBJ_CLOSE) -> S-record writer,
                           // driver (closes it when a run stops)
extern stream *fpcon;      // console (standard output unless a caller redirects it); run ->
                           // driver, error
extern std::string ofile;  // object file name; driver -> object

// Puts every variable of the assembly state back into its start-up state, the label table, the
// advance log of pass 1, the listing writer and the S-record writer included, and fio to the
// host's files (console stream and open files excepted: the driver owns those).
void reset();
// Empties the driver's log of how far each line of pass 1 moved the location counter.
void advreset();

// Reports error num (an E_ code) for the current line at ln: in pass 2 only, on fpcon and then
// in the listing; counts it in errors and notes an E_FWDREF in fwdrefseen. In pass 1 it does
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

// The first len characters (at most 8) of a name at s, each through map, packed into one number,
// character i in bits 8i..8i+7: the key by which the instruction table, the register table and
// the label table hash and compare names. All len characters are read; a NUL among them adds
// nothing, so a NUL-padded name packs as its characters alone. A name of one character or more
// never packs to 0.
inline uint64_t pack8(const uint8_t *s, int len, const std::array<uint8_t, 256> &map) {
  uint64_t k = 0;
  for (int i = 0; i < len && i < 8; ++i) k |= uint64_t(map[s[i]]) << (8 * i);
  return k;
}
inline uint64_t pack8(const char *s, int len, const std::array<uint8_t, 256> &map) {
  return pack8(reinterpret_cast<const uint8_t *>(s), len, map);
}

// The character at the cursor; past the end of the line every read sees a NUL terminator.
inline uint8_t ch() { return inbufptr < inbuflen ? inbuf[inbufptr] : 0; }

// The columns of the line's operation: its pseudo-operation's, or a machine instruction's.
inline const pseudoform &psudform() { return psudforms[psudcls]; }

// Whether the build checks memory reads with AddressSanitizer (gcc and clang name it apart).
#if defined(__SANITIZE_ADDRESS__)
#define KORLIN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORLIN_ASAN 1
#endif
#endif
#ifdef KORLIN_ASAN
#define KORLIN_SLACKREAD __attribute__((no_sanitize("address")))
#else
#define KORLIN_SLACKREAD
#endif

// Copies SLACK bytes from p, which lies in the current line, to q: a field of at most SLACK
// characters taken as one whole word. The one read allowed past the line feed, into the slack;
// the bytes it brings from past the field are the caller's to overwrite or leave unused.
KORLIN_SLACKREAD inline void copyword(char *q, const uint8_t *p) { std::memcpy(q, p, SLACK); }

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
// The label step of the current pass for a line with a label (label, its label column, lc, ln):
// pass 1 enters a new label with the value lc (0 for LB_SET) or marks a known one as defined on
// this line; pass 2 reports E_REDEF for a definition on another line than the recorded one,
// except for LB_SET, where each line records its own. Sets labelloc to the label's slot.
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
// Whether the expression just evaluated is a forward reference: it used a label defined after
// this line, or an undefined one.
inline bool forward() { return maxln > ln; }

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
// One register as operands name it. The register table (regtbl) has a row for each name that a
// register list, a register pair or an indexed operand can hold.
struct regrow {
  const char *name;  // lower case
  uint8_t tfr;       // transfer/exchange code, NOTFR for pcr; 8-bit registers have the bit TFR8
  uint8_t stk;       // push/pull bit
  uint8_t idx;       // index-register code (IDX_), NOIDX for a register that is none
};
// Reads a run of letters at the cursor and returns the register of that name (matched without
// regard to case), or nullptr. No letter: the cursor stays. Otherwise it ends after the letters,
// also for a name that is no register; a run longer than 8 letters names nothing.
const regrow *getreg();
// Parses the memory operand at the cursor (after any "[") into a mode code, with idx and val set
// as the form has them (val through expr, so maxln too), and leaves the cursor after the operand.
// M_NONE: no form recognised; the cursor is then after the leading comma or on the operand's
// first character.
int index();
// A mode table: the bits ORed into a memory class's table opcode for each form of operand.
struct modebits {
  uint8_t direct, indexed, extended;
};
// clang-format off
constexpr modebits dualmode = {0x10, 0x20, 0x30};  // C_ACC8, C_REG16: the opcode is the immediate form's
constexpr modebits stormode = dualmode;            // C_STORE: the opcode is that of the immediate column
constexpr modebits snglmode = {0x00, 0x60, 0x70};  // C_SINGLE: the opcode is the direct form's
constexpr modebits leamode  = {0x00, 0x00, 0x00};  // C_LEA: the opcode is the indexed form's, its only one
// clang-format on
// Encodes mode code i with the class's mode table mt: ORs the form's bits into the last opcode
// byte in objbuf and appends the postbyte and the address or offset bytes, from val, idx,
// indirflg, dpage, lc and the forward-reference mark maxln. Reports E_SYNTAX for M_NONE and
// E_RANGE for an 8-bit pcr offset that does not fit. The short forms (direct, zero, 5- and 8-bit
// offsets) are taken only for values without a forward reference, so that a line has the same
// length in both passes.
void bldaddr(int i, const modebits &mt);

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

// Reads up to n bytes of s into buf; returns how many, 0 at the end or after a read error.
size_t readstream(stream &s, void *buf, size_t n);
// Whether a read of s failed (an end is no failure).
bool readfailed(const stream &s);
// Writes n bytes of p to s.
void writestream(stream &s, const void *p, size_t n);
// Closes s and leaves it closed; false when a write failed or the host could not close it.
bool closestream(stream &s);

// Where a run's sources come from and where its outputs go: the host's files for the command line
// (hostfiles), or the caller's own (memfiles: the language server holds the sources in memory and
// takes the listing from there). Everything else about a run is the same.
struct fileio {
  // Opens the source file name for reading into s; false when it cannot be opened (a folder
  // cannot).
  bool (*opensource)(const std::string &name, stream &s);
  // Opens the output file name into s, created anew in place of any of that name; false when it
  // cannot be created. Its writer hands it whole blocks.
  bool (*openoutput)(const std::string &name, stream &s);
  // Whether the names a and b name the same file.
  bool (*samefile)(const std::string &a, const std::string &b);
};
extern const fileio hostfiles;  // the host's files: binary streams, the output ones unbuffered
extern const fileio *fio;       // the files of the run; run -> opensource, openoutput, clobbers

// Creates the output file name through fio into s: where every output file of a run is opened.
// Returns false when it cannot be created.
bool openoutput(const std::string &name, stream &s);

// The whole run: command line in, exit status out (the error count, STATUS_OK or STATUS_FAIL).
// Console text goes to con, flushed at the end; the files are those of io.
int run(int argc, char **argv, stream &con, const fileio &io);
// The same with the console on the host stream con.
int run(int argc, char **argv, FILE *con = stdout, const fileio &io = hostfiles);

}  // namespace korlin
