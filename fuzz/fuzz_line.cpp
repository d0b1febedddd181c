// Fuzz target: one source line in a prepared context. Labels are defined before the line (by
// equ and by location) and after it, the direct page is set from the input's first byte, and the
// rest of the input up to its first line feed is the line, assembled at 1000 hex. The run must
// have every property asmcheck knows, the labels after the line the values their lines show
// (asmcheck, unless an error 5 was reported), and a second run must give the same bytes.
#include <cstdint>
#include <cstdio>
#include <string>

#include "asmcheck.h"
#include "fuzzutil.h"
#include "state.h"

namespace {

asmcheck::korlinrun assemble(const std::string &src) {
  fuzzutil::writefile("l.asm", src);
  std::remove("l.lst");
  std::remove("l.s19");
  std::string prog = "korlin", arg = "l.asm";
  char *argv[] = {prog.data(), arg.data(), nullptr};
  asmcheck::korlinrun r;
  r.sources = {src};
  fuzzutil::console con;
  r.status = korlin::run(2, argv, con.f);
  r.console = con.take();
  r.lst = fuzzutil::readfile("l.lst");
  r.s19 = fuzzutil::readfile("l.s19");
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzutil::workdir();
  if (size == 0) return 0;
  char dp[32];
  std::snprintf(dp, sizeof dp, "\tsetdp\t$%02X\n", data[0]);
  std::string line(reinterpret_cast<const char *>(data + 1), size - 1);
  line = line.substr(0, line.find('\n'));
  std::string src = std::string("LOW\tequ\t$12\nX\tequ\t$40\nNEAR\tequ\t$1010\nFAR\tequ\t$1234\n") + dp +
                    "\torg\t$1000\nBEFORE\tnop\n" + line + "\nAFTER\tnop\nFWD\tequ\t$2000\nEND\tfcb\t1\n";

  asmcheck::korlinrun a = assemble(src);
  std::string f = asmcheck::check(a);
  if (!f.empty()) fuzzutil::broken(f, size);
  asmcheck::korlinrun b = assemble(src);
  if (a.status != b.status || a.console != b.console || a.lst != b.lst || a.s19 != b.s19)
    fuzzutil::broken("a second run of the same input differs", size);
  return 0;
}
