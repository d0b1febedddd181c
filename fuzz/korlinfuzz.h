// Shared by the korlin fuzz targets: one in-process run on up to three source files, and the
// checks every input gets.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "asmcheck.h"
#include "fuzzutil.h"
#include "state.h"

namespace fuzzutil {

// Assembles the files as p.asm, q.asm, r.asm (in the work directory) and returns what the run
// produced.
inline asmcheck::korlinrun assemble(const std::vector<std::string> &files) {
  static const char *const names[3] = {"p.asm", "q.asm", "r.asm"};
  std::vector<std::string> args = {"korlin", "p"};  // the first without ".asm": the name rule adds it
  for (size_t i = 0; i < files.size(); ++i) {
    writefile(names[i], files[i]);
    if (i) args.push_back(names[i]);
  }
  std::remove("p.lst");
  std::remove("p.s19");
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  asmcheck::korlinrun r;
  r.sources = files;
  console con;
  r.status = korlin::run(int(args.size()), argv.data(), con.f);
  r.console = con.take();
  r.lst = readfile("p.lst");
  r.s19 = readfile("p.s19");
  return r;
}

// Stops the fuzzer when the run breaks a property or a second run of the same files differs
// (something of a run survived into the next).
inline void checkruns(const std::vector<std::string> &files, size_t size) {
  asmcheck::korlinrun a = assemble(files);
  std::string f = asmcheck::check(a);
  if (!f.empty()) broken(f, size);
  asmcheck::korlinrun b = assemble(files);
  if (a.status != b.status || a.console != b.console || a.lst != b.lst || a.s19 != b.s19)
    broken("a second run of the same input differs", size);
}

}  // namespace fuzzutil
