// Which source files make a program: the file korlin.programs in a source's folder lists the
// programs, one a line, each as the arguments of its korlin command line ("hexdump board"); "#"
// starts a comment. A source that no line names is a program of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korlinlsp {

extern const char *const PROGRAMSFILE;  // "korlin.programs"

struct program {
  std::string dir;                 // the folder, absolute
  std::vector<std::string> args;   // the command line, as written
  std::vector<std::string> files;  // the source file of each argument, absolute, in order
  int line = -1;                   // its line in korlin.programs (from 0), -1 for a lone source
  std::string key;                 // what tells programs apart: the folder and the arguments
};

// The source file that a korlin argument names: ".asm" appended when its file name (after the
// last "/") has no ".".
std::string sourcename(const std::string &arg);
// The programs that text, the contents of korlin.programs in folder dir, lists (lines without
// arguments give none).
std::vector<program> parseprograms(const std::string &dir, const std::string &text);
// The lone program of one source file (absolute path).
program loneprogram(const std::string &path);
// The folder of an absolute path, and the path with "." and ".." steps taken out.
std::string dirof(const std::string &path);
std::string normalpath(const std::string &path);
// The contents of the regular file at the absolute path, of at most max bytes (a device or a pipe
// could block the reader, or never end); false when it is none or cannot be read.
bool readdisk(const std::string &path, std::string &out, uint64_t max);
// The absolute path of a file named name (absolute, or relative to the absolute folder dir).
std::string joinpath(const std::string &dir, const std::string &name);

}  // namespace korlinlsp
