// Fuzz target: one source line in a prepared context. Labels are defined before the line (by
// equ and by location) and after it, the direct page is set from the input's first byte, and the
// rest of the input up to its first line feed is the line, assembled at 1000 hex. The run must
// have every property asmcheck knows, the labels after the line the values their lines show
// (asmcheck, unless an E_FWDREF was reported), and a second run must give the same bytes.
#include <cstdint>
#include <cstdio>
#include <string>

#include "korlinfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzutil::workdir();
  if (size == 0) return 0;
  char dp[32];
  std::snprintf(dp, sizeof dp, "\tsetdp\t$%02X\n", data[0]);
  std::string line(reinterpret_cast<const char *>(data + 1), size - 1);
  line = line.substr(0, line.find('\n'));
  std::string src = std::string("LOW\tequ\t$12\nX\tequ\t$40\nNEAR\tequ\t$1010\nFAR\tequ\t$1234\n") + dp +
                    "\torg\t$1000\nBEFORE\tnop\n" + line + "\nAFTER\tnop\nFWD\tequ\t$2000\nEND\tfcb\t1\n";

  fuzzutil::checkruns({src}, size);
  return 0;
}
