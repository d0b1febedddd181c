// korlin's text formats, for every program that reads what korlin reads or writes: where the
// source reader makes its lines, how a line splits into the fields the listing sets into
// columns, the listing's lines read back, the console's error lines, and the key a label is
// known by. The assembler itself reads its sources by these rules, so each stands once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace korlin {

// The members of this header are korlin's; the inline namespace lets another program's namespace
// take exactly these with one using-directive, none of the assembly state.
inline namespace formats {

// Capacities of a source line.
// A line takes at most LINEMAX bytes of its physical line: 253 characters and the line feed, or,
// of a longer physical line, a piece of 254 characters, to which the reader adds a line feed.
constexpr int LINEMAX = 254;
constexpr int SLACK = 8;       // bytes readable past the end of a line, for copyword
constexpr int INBUFSZ = 264;   // a line, the line feed it may get, the terminator, SLACK
constexpr int LABLEN = 8;      // significant characters of a label
constexpr uint8_t CTRLZ = 0x1A;  // ends a source; nothing after it is read

// The source reader. Bytes are taken by hand so that every host reads alike: CR bytes are dropped
// and a Ctrl-Z byte ends the input. It reads a block at a time (blk[0..len), refilled by fill) and
// hands out each line where it stands in the block when it lies there whole and plain, else from
// line, where it puts the line together.
struct reader {
  const uint8_t *blk = nullptr;  // the block; pos is the next byte to take
  size_t pos = 0, len = 0;
  size_t clean = 0;              // no CR, NUL or Ctrl-Z stands in blk from pos up to this index
  bool end = false;              // the input has ended: its end, a Ctrl-Z byte or a read error
  uint8_t *line = nullptr;       // INBUFSZ bytes where a line is put together
  // Points blk at the next block of the input and sets len; false when there is no more. nullptr:
  // the first block is the whole input.
  bool (*fill)(reader &) = nullptr;
};
// Starts reader r on block blk[0..len) (empty for a reader that fills its first block), with line
// buffer line and block source fill.
void readerstart(reader &r, const uint8_t *blk, size_t len, uint8_t *line, bool (*fill)(reader &));
// Puts the next line together in r.line, piece by piece where CR, NUL or Ctrl-Z stand and across
// the ends of blocks, ended by a line feed and a NUL; *line and *n give it (its line feed
// counted). Returns false at the end of the input.
bool readpieces(reader &r, const uint8_t **line, int *n);
// Reads the next line of the input: up to and including its line feed, at most LINEMAX
// characters (a longer line comes in pieces); CR bytes are dropped and a Ctrl-Z byte ends the
// input. A line that arrives without a line feed, the last one of the input or the first piece of
// a long one, gets one. A NUL byte ends the line's text; the rest of its physical line is passed
// over. A whole line of plain bytes in the block is handed out where it stands; blk has SLACK
// readable bytes behind its end when the line is to be scanned. Returns false at the end.
inline bool readline(reader &r, const uint8_t **line, int *n) {
  if (r.pos < r.clean) {
    const uint8_t *p = r.blk + r.pos;
    size_t lim = r.clean - r.pos < size_t(LINEMAX) ? r.clean - r.pos : size_t(LINEMAX);
    if (const void *lf = std::memchr(p, '\n', lim)) {
      *line = p;
      *n = int(static_cast<const uint8_t *>(lf) - p) + 1;
      r.pos += size_t(*n);
      return true;
    }
  }
  return readpieces(r, line, n);
}
// Where each line that the reader makes of text starts, as a byte offset. A line's leading CR
// bytes are not part of it: it starts at its first other byte.
std::vector<uint32_t> readerlines(const std::string &text);

// The fields of a line, as the listing's column formatter sets them.
enum : uint8_t { F_LABEL, F_OPERATION, F_OPERAND, F_COMMENT, F_NONE = 0xFF /* the whole line */ };
// Kinds of the parts of a line, by which editors colour them.
enum : uint8_t {
  S_LABEL, S_PUNCT, S_OPERATION, S_PSEUDO, S_UNKNOWN, S_STRING, S_TEXT, S_CHAR, S_NUMBER,
  S_SYMBOL, S_REGISTER, S_LOCATION, S_OPERATOR, S_PLAIN, S_COMMENT, S_LINECOMMENT, S_IGNORED,
};
// The names of S_ and F_ codes, as editors' scripts name them.
extern const char *const stylename[S_IGNORED + 1];
extern const char *const fieldname[F_COMMENT + 1];
struct part {
  uint32_t from, to;  // byte offsets in the line
  uint8_t style;      // S_ code
  uint8_t field;      // F_ code
};
// The parts of one line of n bytes at p (without its line end), in order: a label from column 1 up
// to a blank, tab or ":"; after blanks the operation; after blanks the operand, whose form the
// operation gives (from the instruction table); the rest is comment. A line with "*" or ";" in
// column 1 is all comment; a NUL ends the text korlin reads (the rest is S_IGNORED).
std::vector<part> lineparts(const char *p, uint32_t n);
// The same into out, which is emptied first (for loops over many lines: no allocation a line).
void lineparts(const char *p, uint32_t n, std::vector<part> &out);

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

// The instruction table's rows, for readers outside the assembler.
// Row r of the machine instructions: its mnemonic, byte count, bytes and class into the
// arguments. Returns false, changing nothing, when r is not a row.
bool opcrow(int r, const char **name, uint8_t *n, uint8_t *b1, uint8_t *b2, uint8_t *cls);
// Row r of the pseudo-operations: its name and pseudo-op code into the arguments. Returns false,
// changing nothing, when r is not a row.
bool psudrow(int r, const char **name, uint8_t *code);
// Operand forms of an opcode, as a disassembler writes them.
enum : uint8_t {
  OF_INH,      // no operand
  OF_IMM8,     // 8-bit immediate
  OF_IMM16,    // 16-bit immediate
  OF_DIR,      // direct
  OF_IDX,      // an indexed postbyte
  OF_EXT,      // extended
  OF_REL8,     // branch, 8-bit offset
  OF_REL16,    // branch, 16-bit offset
  OF_REGLIST,  // push/pull register list
  OF_PAIR,     // transfer/exchange register pair
};
struct opform {
  uint8_t page;  // 0, or 1 and 2 for the prefixes 10 and 11 hex
  uint8_t op;    // the opcode after any prefix
  uint8_t form;  // OF_ code
};
constexpr int OPFORMMAX = 4;  // forms of one instruction at most
// The opcodes that row r of the machine instructions encodes (each form of its class, through
// its mode table) into out, with its mnemonic into *name; returns their number (0 for a row that
// is a two-byte operation of its own, such as psha), or -1 when r is not a row.
int opcodeforms(int r, const char **name, opform *out);

// Operand forms of an operation, from its class and its pseudo-operation's columns.
enum : uint8_t { K_NONE, K_OPERAND, K_REGISTERS, K_STRING, K_TEXT };
extern const char *const kindname[K_TEXT + 1];  // their names, as editors' scripts name them
struct opinfo {
  bool known, pseudo;
  uint8_t kind;  // K_ code
  int8_t cls;    // the instruction class (C_ codes), C_UNKNOWN when not known
};
// The operation named by the n bytes at p, matched without regard to case.
opinfo operationof(const char *p, uint32_t n);
// Every mnemonic and pseudo-operation of the instruction table, in table order (pseudo-operations
// first), each with its information.
struct opname {
  std::string name;
  opinfo info;
};
const std::vector<opname> &operations();
// Row r of the register table: the name (lower case), its transfer/exchange code (NOTFR for pcr;
// 8-bit registers have the bit TFR8), its push/pull bits and its index-register code (NOIDX for a
// register that is none). Returns false, changing nothing, when r is not a row.
bool registerrow(int r, const char **name, uint8_t *tfr, uint8_t *stk, uint8_t *idx);
enum : uint8_t { NOTFR = 0xFF, NOIDX = 0xFF, TFR8 = 0x08 };
enum : uint8_t { IDX_X, IDX_Y, IDX_U, IDX_S, IDX_PCR };  // index-register codes, as idx holds them
// Whether the n bytes at p are a register name, matched without regard to case.
bool isregister(const char *p, uint32_t n);

// Characters as korlin reads them (its character tables).
// Whether byte c may stand in a symbol: with first, as its first character (a letter, "_" or
// "."), else after it (a letter, a digit, "_", "." or "$").
bool issymbol(uint8_t c, bool first);
// Whether byte c is a decimal digit, 0-9.
bool isdecimal(uint8_t c);
// The value of byte c as a hexadecimal digit (either case), -1 for a byte that is none.
int hexvalue(uint8_t c);
// Byte c raised or lowered as korlin compares names and operations: A-Z and a-z only, every
// other byte as it is.
uint8_t upperof(uint8_t c);
uint8_t lowerof(uint8_t c);

// A label or symbol name as the label table knows it: its first LABLEN characters, upper case.
std::string labelkey(const char *p, size_t n);
// The same packed into a number, one byte a character from the low end, zeros after the name.
uint64_t labelcode(const char *p, size_t n);

// The listing, read back a line at a time (listing.cpp, beside the routines that write it).
enum : uint8_t {
  LS_CODE,     // "NNNNN AAAA OOOOOOOOOOOO TEXT": a line at an address, with object bytes or none
  LS_VALUE,    // "NNNNN      VVVV         TEXT": an equ or set line and its value
  LS_COMMENT,  // "NNNNN" and blanks, then the text: a comment line (or a numbered line too short
               // to hold a head)
  LS_MORE,     // "      AAAA OOOO": more object bytes of the entry above, from address AAAA
  LS_OTHER,    // anything else: an error line, the symbol table, the totals, an empty line
};
struct listentry {
  uint8_t kind;        // LS_ code
  uint64_t ln;         // the line number (LS_CODE, LS_VALUE, LS_COMMENT)
  uint16_t addr;       // the address, or the value of LS_VALUE
  uint32_t bytes, nbytes;  // where the object column's hexadecimal digits start, and how many
  uint32_t text;       // where the source text starts (LS_CODE, LS_VALUE, LS_COMMENT), at most n
};
// What the listing line of n bytes at s (without its line end) holds.
listentry listentryof(const char *s, size_t n);
// One label of a symbol-table line: its value, and where its name stands in the line.
struct symbolentry {
  uint16_t value;
  uint32_t name, len;
};
// Appends to out the labels of the symbol-table line of n bytes at s (without its line end):
// "VVVV NAME" entries, several a line, between blanks, as symbollist writes them. False when the
// line holds anything else (the entries before it are appended).
bool symbolentries(const char *s, size_t n, std::vector<symbolentry> &out);
// The line that starts the symbol table, and the starts of the two totals' lines.
constexpr char SYMBOLHEAD[] = "SYMBOL TABLE";
constexpr char SYMBOLTOTAL[] = "Total symbol=";
constexpr char ERRORTOTAL[] = "Total errors=";

// Error numbers, indexes of the messages (errortext).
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
// The message of the error of code code, as korlin prints it ("" for no error of korlin's).
const char *errortext(int code);

// The console, read back (state.cpp and driver.cpp, beside the routines that write it).
// Whether the n bytes at s are an error line, "Line N:error TEXT"; its line number into ln and
// where its message text starts into text.
bool readerror(const char *s, size_t n, uint64_t &ln, size_t &text);
// The error code (E_) whose message is the n bytes at s, or -1 for none.
int errorcode(const char *s, size_t n);
// The field of its line that the error of code code concerns (F_ code; F_NONE: the whole line or
// no error of korlin's).
uint8_t errorfield(int code);
// Whether the n bytes at s are the console line of a file that stopped the run, "WHAT 'NAME' HOW
// error": a source, listing or object file not opened, read or written.
bool readfailure(const char *s, size_t n);
// Whether the n bytes at s are the line of a run's error total, "Total errors=N" (the listing's
// last line and the console's); N into errors.
bool readtotal(const char *s, size_t n, uint64_t &errors);

// What other programs take of a run.
// The value that the expression reader gives the term of n bytes at p, a number or a character
// constant ("13", "$0D", "%1101", "'A"), into v; false when p holds no such term, whole. Reads and
// changes none of the assembly state that a run leaves (the label table included).
bool termvalue(const char *p, size_t n, uint16_t &v);
// The value and definition line of the label whose key (labelkey) is the n bytes at key, from the
// label table of the last run (until the next run resets it); false when it has no such label.
bool labelentry(const char *key, size_t n, uint16_t *value, uint64_t *defln);
// A whole run on the host's files with the console on con (korlin's command line: argv[0] the
// program's name); returns the exit status.
int hostrun(int argc, char **argv, std::FILE *con);
// The object file's name of the last run (empty when it stopped before naming it).
const std::string &objectname();

}  // namespace formats
}  // namespace korlin
