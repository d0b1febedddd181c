// The cycle count of an instruction from its bytes, by the simulator's opcode table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korlinlsp {

// The cycles of the instruction whose bytes are b (as the listing has them): the base count of its
// opcode, what its indexed postbyte adds, and for push and pull one a byte moved; where the count
// depends on the run (a long conditional branch taken, rti after an interrupt that saved the
// entire state) both counts are said ("5 cycles, 6 when taken"). "" for bytes that are no
// instruction the table knows.
std::string cycles(const std::vector<uint8_t> &b);

}  // namespace korlinlsp
