// What the server knows of a source text without assembling it: where the editor's lines and
// columns are, and the encodings. Where korlin's reader makes its lines and how a line splits into
// fields are korlin's own (formats.h), taken into this namespace whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats.h"

namespace korlinlsp {

using namespace korlin::formats;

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

// The register names an operand may hold, lower case, from korlin's register table.
extern const std::vector<const char *> registers;

}  // namespace korlinlsp
