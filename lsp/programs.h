// Which source files make a program: the file korlin.programs in a source's folder lists the
// programs, one a line, each as the arguments of its korlin command line ("hexdump board"); "#"
// starts a comment. A source that no line names is a program of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korlinlsp {

extern const char *const PROGRAMSFILE;  // "korlin.programs"

struct program {
  std::string dir;                 // the folder, absolute
  std::vector<std::string> args;   // the command line, as written
  std::vector<uint32_t> argat;     // where each argument starts in its line of korlin.programs (bytes)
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
// The folders whose korlin.programs can name the source at path (absolute), nearest first: its
// own folder, then each folder above it up to the outermost of roots (the workspace's folders,
// absolute) that holds it; its own folder alone when no root holds it.
std::vector<std::string> programdirs(const std::string &path, const std::vector<std::string> &roots);
// The path of the korlin.programs file of the absolute folder dir.
std::string programsfile(const std::string &dir);
// The programs that hold the source at path (absolute): those that a korlin.programs of its
// folder or of a folder above it lists (programdirs with roots), nearest folder first, each
// folder's in its order; its lone program when none does. read gives the text of a file
// (false when there is none).
std::vector<program> programsholding(const std::string &path, const std::vector<std::string> &roots,
                                     const std::function<bool(const std::string &, std::string &)> &read);
// The name a program goes by: its command line's arguments, separated by blanks.
std::string programname(const program &p);
// The folder of an absolute path, and the path with "." and ".." steps taken out.
std::string dirof(const std::string &path);
std::string normalpath(const std::string &path);
// The contents of the regular file at the absolute path, of at most max bytes (a device or a pipe
// could block the reader, or never end); false when it is none or cannot be read.
bool readdisk(const std::string &path, std::string &out, uint64_t max);
// The host's name for a path, by which files are opened: the path itself, or on Windows without
// the "/" before a drive ("c:/dir/file").
std::string hostpath(const std::string &path);
// The path of a name the host gives (a debugger's client, the current folder): the name itself,
// or on Windows with "/" for "\" and a "/" before a drive, its letter in lower case
// ("/c:/dir/file" for "C:\dir\file"); hostpath gives it back as "c:/dir/file".
std::string pathfromhost(const std::string &path);
// The absolute path of a file named name (absolute, or relative to the absolute folder dir).
std::string joinpath(const std::string &dir, const std::string &name);

}  // namespace korlinlsp
