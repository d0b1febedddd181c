// The values korsim's options take, read as the command line reads them: numbers, addresses and
// ranges of whole pages. The page's board dialog and memory pane read theirs through the same
// routines.
#pragma once

#include <cstdint>

#include "board.h"

namespace korsim {

// A label's value into *v, false when there is no such label (the command line's: the listing's
// symbol table).
using labelfind = bool (*)(const char *name, uint16_t *v);

// A number: decimal digits, or hexadecimal after "$" or "0x", into *v. False if s is none or is
// above max.
bool readnumber(const char *s, uint64_t max, uint64_t *v);

// An address into *v: "$" or "0x" and hexadecimal digits, a label (through label, tried first;
// nullptr for none), or up to four hexadecimal digits. False if s is none of these.
bool readaddress(const char *s, labelfind label, uint16_t *v);

// A range A-B of whole pages ($xx00-$yyFF), its two addresses read by readaddress, into *r.
bool readrange(const char *s, labelfind label, span *r);

}  // namespace korsim
