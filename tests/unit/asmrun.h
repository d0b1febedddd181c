// Runs the assembler in-process on sources written into a fresh temporary directory and returns
// what the run produced, parsed for the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "errnames.h"

struct srecord {
  uint16_t addr;
  std::vector<uint8_t> data;
};

struct asmrun {
  int status = -1;
  std::string console, lst, s19;
  std::vector<srecord> records;  // the S1 records of the object file, in file order
  std::vector<int> errnums;      // error numbers (E_ codes) of the console's error lines, in order
  std::vector<uint64_t> errlines;
  std::map<std::string, uint16_t> symbols;  // from the listing's symbol table
  std::vector<uint8_t> bytes() const;  // all data bytes, in file order
};

// One listing entry of a non-comment line in the ordinary form (equ and set lines included,
// with no bytes), its continuation lines' bytes appended.
struct listentry {
  uint64_t line = 0;
  uint16_t addr = 0;
  std::vector<uint8_t> bytes;
  std::string label;  // as the assembler stores it: upper case, 8 characters
  std::string op;     // lower case
};
std::vector<listentry> listing(const std::string &lst);

// files: (name, content) pairs; args: the command line after the program name (default: the
// names of the files, in order); onconsole, when given, is called with the console text so far,
// in the run's directory, each time the run writes to the console: for a test that changes the
// files while the run goes on.
asmrun runkorlin(const std::vector<std::pair<std::string, std::string>> &files,
                 std::vector<std::string> args = {}, const std::function<void(const std::string &)> &onconsole = {});

// One source text as prog.asm.
asmrun runsource(const std::string &text);

std::string hexbytes(const std::vector<uint8_t> &b);  // "86 10"

// The whole contents of the file at path, byte for byte ("" when it cannot be read).
std::string slurp(const std::string &path);
