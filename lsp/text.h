// What the server knows of a source text without assembling it: where korlin's reader makes its
// lines, where the editor's lines and columns are, and how a line splits into fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korlinlsp {

// Where each line that korlin's reader makes of text starts, as a byte offset: a CR byte is
// dropped, a Ctrl-Z byte ends the text, a NUL byte ends its line's text (the rest of that physical
// line is passed over), and a line longer than korlin's LINEMAX bytes comes in pieces, each a
// line. A line's leading CR bytes are not part of it: it starts at its first other byte.
std::vector<uint32_t> readerlines(const std::string &text);

// Editor positions: lines split at line feeds, columns in UTF-16 units (the protocol's default);
// a CR right before a line feed is part of the line break, not of the line. The text is UTF-8, or,
// when bytewise is true, the bytes of an 8-bit file, each byte one character of one unit.
struct position {
  uint32_t line = 0, col = 0;
};
// Byte offsets of the starts of the editor's lines.
std::vector<uint32_t> linestarts(const std::string &text);
// The editor position of byte offset off (a byte inside a character counts as after it, when the
// character starts before off). starts is linestarts(text).
position positionof(const std::string &text, const std::vector<uint32_t> &starts, uint32_t off,
                    bool bytewise = false);
// The byte offset of an editor position; a column past the line's end is its end, a line past the
// last is the text's end.
uint32_t offsetat(const std::string &text, const std::vector<uint32_t> &starts, position p,
                  bool bytewise = false);

// Encodings. korlin reads bytes; an editor shows a file as UTF-8 when its bytes are valid UTF-8,
// else in an 8-bit encoding, one character a byte, and sends its text to the server as UTF-8.

// Whether text is valid UTF-8 (no overlong form, no surrogate, nothing above U+10FFFF).
bool isutf8(const std::string &text);
// A character of the editor's text that an 8-bit file has no byte for: where its stand-in bytes
// are (from, and one NOBYTE byte for each UTF-16 unit of it, n) and its code point (U+FFFD for
// bytes that were no UTF-8).
struct nobyte {
  uint32_t from, n, code;
};
constexpr char NOBYTE = '?';  // the byte that stands in for such a character, as editors save it
// The bytes of the 8-bit file that holds text (UTF-8): each character the byte of its code
// (Latin-1); a character above U+00FF has none and gets NOBYTE bytes, noted in bad, so that each
// byte stays one unit of the editor's columns.
std::string eightbit(const std::string &text, std::vector<nobyte> &bad);
// The UTF-8 bytes of code point code (at most U+10FFFF).
std::string utf8of(uint32_t code);
// Bytes of a source as the editor's text: of an 8-bit file (bytewise), each byte the character of
// its code (Latin-1); else as they are.
std::string editortext(const std::string &bytes, bool bytewise);

// Kinds of the parts of a line, as the page colours them.
enum : uint8_t {
  S_LABEL, S_PUNCT, S_OPERATION, S_PSEUDO, S_UNKNOWN, S_STRING, S_TEXT, S_CHAR, S_NUMBER,
  S_SYMBOL, S_REGISTER, S_LOCATION, S_OPERATOR, S_PLAIN, S_COMMENT, S_LINECOMMENT, S_IGNORED,
};
// Fields of a line, as the listing sets them into columns.
enum : uint8_t { F_LABEL, F_OPERATION, F_OPERAND, F_COMMENT };
struct part {
  uint32_t from, to;  // byte offsets in the line
  uint8_t style;      // S_ code
  uint8_t field;      // F_ code
};
// The parts of one line of n bytes at p (without its line end), in order: a label from column 1 up
// to a blank, tab or ":"; after blanks the operation; after blanks the operand, whose form the
// operation gives (from korlin's instruction table); the rest is comment. A line with "*" or ";" in
// column 1 is all comment; a NUL ends the text korlin reads.
std::vector<part> lineparts(const char *p, uint32_t n);
// The same into out, which is emptied first (for loops over many lines: no allocation a line).
void lineparts(const char *p, uint32_t n, std::vector<part> &out);
// The style names of S_ codes, as the page's script names them.
extern const char *const stylename[S_IGNORED + 1];

// Operand forms of an operation (korlin's class and pseudo-op code give it).
enum : uint8_t { K_NONE, K_OPERAND, K_REGISTERS, K_STRING, K_TEXT };
struct opinfo {
  bool known, pseudo;
  uint8_t kind;  // K_ code
  int8_t cls;    // korlin's instruction class (C_ codes), C_UNKNOWN when not known
};
// The operation named by the n bytes at p, matched without regard to case.
opinfo operationof(const char *p, uint32_t n);
// Every mnemonic and pseudo-operation of korlin's instruction table, in table order, each with its
// information.
struct opname {
  std::string name;
  opinfo info;
};
const std::vector<opname> &operations();
// The register names an operand may hold, lower case.
extern const char *const registers[11];
// Whether the n bytes at p are a register name, matched without regard to case.
bool isregister(const char *p, uint32_t n);

// A label or symbol name as korlin keeps it: the first 8 characters, upper case.
std::string labelkey(const char *p, uint32_t n);

}  // namespace korlinlsp
