// One run of korlin over a program, and what the server keeps of it: the error lines, each
// line's address and bytes from the listing, the labels' values and definition lines, and where
// every label and symbol stands in the sources.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "programs.h"
#include "text.h"

namespace korlinlsp {

// A source file of the program as it was assembled.
struct srcfile {
  std::string path;
  std::string text;             // the bytes korlin read
  bool found = false;           // there was a text for it (an open document or a file)
  bool bytewise = false;        // an 8-bit file: each byte of text is one character (text.h)
  std::vector<nobyte> nobytes;  // characters of the editor's text the 8-bit file has no byte for
  std::vector<uint32_t> lines;  // readerlines(text)
  uint64_t first = 0;           // korlin's number of the line before its first line
};

// Where a label or symbol stands: in file (index into files), bytes from..to of its text, on
// korlin's line ln; def when it is the label field of its line.
struct occurrence {
  uint32_t file, from, to;
  uint64_t ln;
  bool def;
  std::string key;  // labelkey of the name
};

// A listing entry: the address and the object bytes (or, for equ and set, the value).
struct listinfo {
  bool present = false;
  bool value = false;  // the equ/set form: addr holds the value
  uint16_t addr = 0;
  std::string bytes;   // hexadecimal digits, continuation lines included
};

struct labinfo {
  uint16_t value;
  uint64_t defln;  // korlin's line of the definition
};

// A korlin error line: the line it concerns, its message text and its error code (errorcode).
struct asmerror {
  uint64_t ln;
  std::string text;
  int code;
};

struct asmresult {
  int status = -1;
  std::string console;             // korlin's console text, with the sources' own names
  std::vector<srcfile> files;      // one for each argument, in order
  std::vector<asmerror> errors;
  std::vector<std::string> fails;  // console lines that stopped the run (a file not opened)
  std::vector<listinfo> listing;   // by korlin's line number
  std::vector<occurrence> occ;     // in file and line order
  std::unordered_map<std::string, labinfo> labels;  // every defined label named in the sources
  double ms = 0;                   // time taken
  std::string listingtext, object;  // the listing and the object file, when kept
};

// Where the text of a file comes from: true with its bytes, encoding and characters without a
// byte in out's text, bytewise and nobytes (an open document's, else the file's), false when there
// is none.
using textsource = std::function<bool(const std::string &path, srcfile &out)>;

// Assembles program p with korlin, each source's text from src, in memory: the run reads and
// writes no file. With outputs, the listing's and the object file's texts are kept too.
asmresult assemble(const program &p, const textsource &src, bool outputs = false);

// The source files of program p into r.files, each text from src, with its reader lines and
// korlin's number of the line before its first; returns the number of lines of all of them.
uint64_t sourcefiles(const program &p, const textsource &src, asmresult &r);
// Reads the listing text lst into r.listing (sized for every line of r.files): each line's
// address and bytes, or the value of an equ or set line; continuation lines add their bytes.
void listingentries(const std::string &lst, asmresult &r);

// The file index and reader-line index (from 0) of korlin's line ln, false when no file holds it.
bool locateline(const asmresult &r, uint64_t ln, uint32_t &file, uint32_t &line);
// Byte range of the text of reader line k of a file: from its start to its line end, a Ctrl-Z or
// the start of the next piece.
void linerange(const srcfile &f, uint32_t k, uint32_t &from, uint32_t &to);

}  // namespace korlinlsp
