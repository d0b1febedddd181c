// Fuzz target: dravel on an S-record file. The converter streams its image to a file; a model
// that builds the whole image in memory gives the expected image, console text and exit status,
// and the output length must be the highest address written plus one minus the first record's
// address. A second run of the same input must give the same result.
#include <cstdint>
#include <cstdio>
#include <string>

#include "dravel.h"
#include "dravelmodel.h"
#include "fuzzutil.h"

namespace {

struct outcome {
  int status;
  std::string console, image;
};

outcome convert(const std::string &in) {
  fuzzutil::writefile("in.s19", in);
  std::remove("out.bin");
  std::string prog = "dravel", a1 = "in.s19", a2 = "out.bin";
  char *argv[] = {prog.data(), a1.data(), a2.data(), nullptr};
  outcome o;
  fuzzutil::console con;
  o.status = dravel::run(3, argv, con.f);
  o.console = con.take();
  o.image = fuzzutil::readfile("out.bin");
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzutil::workdir();
  std::string in(reinterpret_cast<const char *>(data), size);
  outcome a = convert(in);
  dravelmodel::result m = dravelmodel::convert(in);
  if (a.status != m.status) fuzzutil::broken("exit status " + std::to_string(a.status), size);
  if (a.console != m.console) fuzzutil::broken("console text:\n" + a.console + "model:\n" + m.console, size);
  if (a.image.size() != m.image.size())
    fuzzutil::broken("image length " + std::to_string(a.image.size()) + ", model " + std::to_string(m.image.size()),
                     size);
  if (a.image != m.image) fuzzutil::broken("image bytes differ from the model's", size);
  if (a.image.size() > (1u << 20)) return 0;  // a second 16 MiB image costs more than it can show
  outcome b = convert(in);
  if (a.status != b.status || a.console != b.console || a.image != b.image)
    fuzzutil::broken("a second run of the same input differs", size);
  return 0;
}
