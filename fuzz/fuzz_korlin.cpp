// Fuzz target: korlin on a whole program. The input is split at its first two 1E hex bytes into
// up to three source files, assembled in-process as one program; the listing, object file,
// console text and exit status must have every property asmcheck knows, and a second run of the
// same input must give the same bytes (nothing of a run survives into the next).
#include <cstdint>
#include <string>
#include <vector>

#include "korlinfuzz.h"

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

  fuzzutil::checkruns(files, size);
  return 0;
}
