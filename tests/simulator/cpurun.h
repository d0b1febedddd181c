// Runs instructions on the core alone: all 64 KiB RAM, registers set from a short text, one
// instruction executed, the result compared with another text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Puts the core in its cleared state on an all-RAM map, the code at $1000 and PC there.
void cpusetup(const std::vector<uint8_t> &code);

// Applies "A=12 B=34 X=1000 CC=--H-N--C [0010]=FF00 ..." to the core and memory: registers by
// name in hexadecimal (CC also as its letters EFHINZVC, "-" for a clear bit), bytes of memory at
// [ADDR]. Returns an empty string, or what it could not read.
std::string cpuapply(const std::string &s);

// Compares the core and memory with such a text; returns the differences ("" when none).
std::string cpucompare(const std::string &s);

// "86 10" into bytes.
std::vector<uint8_t> hexcode(const std::string &s);
