// A run's files held in memory: the sources a caller puts in, the outputs the run writes, through
// the same routines of the run as the host's files (the fileio seam of state.h). For callers that
// hold the sources themselves: the language server, tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "state.h"

namespace korlin {

// The sources, by the name under which the run opens them (srcname of the argument: "prog.asm"
// for the argument prog); a name not here cannot be opened. The caller fills it before the run.
extern std::map<std::string, std::string> memsources;
// What the run wrote, by the name of each output file (".lst", ".s19"), filled as it writes.
extern std::map<std::string, std::string> memoutputs;

// The files of a run in memory. Two names are the same file when they are the same path once
// "." and ".." steps are taken out.
extern const fileio memfiles;

// Empties memsources and memoutputs.
void memreset();

// Runs korlin on the command line args (the arguments after the program's name) with the files of
// memfiles, the console text into console and what it wrote into memoutputs. Returns the exit
// status.
int memrun(const std::vector<std::string> &args, std::string &console);

}  // namespace korlin
