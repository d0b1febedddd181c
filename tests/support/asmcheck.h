// Properties that every korlin run must have, whatever its source: checked by the fuzz targets
// and by the hostile-input tests. The source files are split into lines by a reader of their
// own here, so the listing is compared against what the source holds, not against the program's
// own idea of it.
#pragma once

#include <string>
#include <vector>

namespace asmcheck {

// What one run of korlin produced.
struct korlinrun {
  std::vector<std::string> sources;  // contents of the source files, in command-line order
  int status = -1;
  std::string console, lst, s19;
};

// The lines korlin sees in a source text, each without its line feed: CR bytes dropped, a
// Ctrl-Z byte ending the text, a NUL byte ending a line's text (the rest of its physical line
// passed over), lines longer than 254 characters cut into pieces.
std::vector<std::string> sourcelines(const std::string &text);

// Checks the run; returns an empty string when every property holds, else a description of the
// first one that does not:
// - console: the banner, error lines "Line N:error TEXT" with known texts, "Total errors=N" last,
//   N the number of error lines; the exit status min(N, 255); no NUL byte;
// - object file: S1 records with correct count and checksum in upper-case hex, at most 32 data
//   bytes each, CR LF line ends, "S9030000FC" as the last record and nowhere else;
// - listing: CR LF line ends only, no NUL byte; one entry per source line, numbered from 1 on,
//   comment lines copied as read, the equ/set form exactly for equ and set lines; the error lines
//   those of the console, each right before the entry of its line; the object bytes with their
//   addresses those of the object file; the symbol table holding exactly the labels of the
//   source in order of first definition, "Total symbol=N"; "Total errors=N" last;
// - labels: a label defined on one line only has the value its line shows (equ and set: the
//   listed value; any other line: the line's address, unless an E_FWDREF was reported); a label
//   defined only by set lines has the last one's value.
std::string check(const korlinrun &r);

}  // namespace asmcheck
