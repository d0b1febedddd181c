// Fuzz target: korlin on a whole program. The input is split at its first two 1E hex bytes into
// up to three source files, assembled in-process as one program; the listing, object file,
// console text and exit status must have every property asmcheck knows, and a second run of the
// same input must give the same bytes (nothing of a run survives into the next).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "asmcheck.h"
#include "fuzzutil.h"
#include "state.h"

namespace {

asmcheck::korlinrun assemble(const std::vector<std::string> &files) {
  static const char *const names[3] = {"p.asm", "q.asm", "r.asm"};
  std::vector<std::string> args = {"korlin", "p"};  // the first without ".asm": the name rule adds it
  for (size_t i = 0; i < files.size(); ++i) {
    fuzzutil::writefile(names[i], files[i]);
    if (i) args.push_back(names[i]);
  }
  std::remove("p.lst");
  std::remove("p.s19");
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  asmcheck::korlinrun r;
  r.sources = files;
  fuzzutil::console con;
  r.status = korlin::run(int(args.size()), argv.data(), con.f);
  r.console = con.take();
  r.lst = fuzzutil::readfile("p.lst");
  r.s19 = fuzzutil::readfile("p.s19");
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzutil::workdir();
  std::string in(reinterpret_cast<const char *>(data), size);
  std::vector<std::string> files;
  size_t p = 0;
  while (files.size() < 2) {
    size_t e = in.find('\x1e', p);
    if (e == std::string::npos) break;
    files.push_back(in.substr(p, e - p));
    p = e + 1;
  }
  files.push_back(in.substr(p));

  asmcheck::korlinrun a = assemble(files);
  std::string f = asmcheck::check(a);
  if (!f.empty()) fuzzutil::broken(f, size);
  asmcheck::korlinrun b = assemble(files);
  if (a.status != b.status || a.console != b.console || a.lst != b.lst || a.s19 != b.s19)
    fuzzutil::broken("a second run of the same input differs", size);
  return 0;
}
