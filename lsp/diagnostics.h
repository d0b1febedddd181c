// The diagnostics: what each program's last run found (korlin's errors on the fields they concern,
// the characters an 8-bit file has no byte for, a source that could not be opened), sent for each
// file merged over the programs that hold it, each program's files noted in diagfiles (server.h).
#pragma once

#include <cstdint>
#include <string>

#include "assemble.h"
#include "message.h"

namespace korlinlsp {

// The byte range of the field that message text concerns on reader line k of file f (for an
// undefined label, the first symbol of the operand that names no label), else the whole line;
// r is the run that reported it.
void errrange(const asmresult &r, const srcfile &f, uint32_t k, const std::string &text,
              uint32_t &from, uint32_t &to);
// An error diagnostic of korlin's: its message at a protocol range.
json diagnostic(const std::string &message, const json &range);
// Sends the diagnostics of every file of program key (its line of korlin.programs too), and of
// those that were in it at its last run; a file that another program due to be assembled holds
// waits for that one.
void publish(const std::string &key);
// Forgets program key (its result, its place in known and dirty, its files), and sends the
// diagnostics of its files without it (but for files of a program about to be assembled, which
// sends them then).
void forget(const std::string &key);

}  // namespace korlinlsp
