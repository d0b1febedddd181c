// Images with gaps of a whole output block and more, which the converter passes over instead of
// writing their zeros: the image must still read as the model builds it, to its full length,
// also when it ends in such a gap.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dravel.h"
#include "dravelmodel.h"

namespace {

// The image the program writes for the S-record text input.
std::string programimage(const std::string &input) {
  namespace fs = std::filesystem;
  std::string dir = (fs::temp_directory_path() / "dravel_gap_XXXXXX").string();
  if (!mkdtemp(dir.data())) return "mkdtemp failed";
  std::string in = dir + "/in.s19", out = dir + "/out.bin", prog = "dravel";
  std::ofstream(in, std::ios::binary) << input;
  char *argv[] = {prog.data(), in.data(), out.data(), nullptr};
  FILE *null = std::fopen("/dev/null", "w");
  dravel::run(3, argv, null);
  std::fclose(null);
  std::ifstream f(out, std::ios::binary);
  std::string image{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  fs::remove_all(dir);
  return image;
}

std::string rec(int type, uint32_t a, const std::vector<uint8_t> &data) {
  return dravelmodel::srecord(type, a, data) + "\r\n";
}

struct gapcase {
  const char *what;
  std::string input;
};

TEST(dravelGaps, imageReadsAsTheModelBuildsIt) {
  const std::string end = "S9030000FC\r\n";
  // An S2 record with the count 02 has no data: it only moves the address.
  const std::string nodata = "S202FFFFFF03FA\r\n";
  const gapcase cases[] = {
      {"large gap between data", rec(2, 0, {1, 2}) + rec(2, 0x100000, {3}) + end},
      {"image ends in a large gap", rec(2, 0, {1, 2}) + nodata + end},
      {"image ends in a large gap, no end record", rec(2, 0, {1, 2}) + nodata},
      {"gap of just under a block", rec(2, 0, {1}) + rec(2, 0x3FFFF, {2}) + end},
      {"gap of just a block", rec(2, 0, {1}) + rec(2, 0x40001, {2}) + end},
      {"large gap, then a record back inside the image",
       rec(2, 0, {1, 2}) + rec(2, 0x80000, {3}) + rec(2, 1, {4}) + rec(2, 0x100000, {5}) + end},
      {"large gap, back, then past the end again",
       rec(2, 0, {1}) + rec(2, 0x200000, {2}) + rec(2, 0x10, {3}) + nodata + end},
  };
  for (const gapcase &c : cases) {
    SCOPED_TRACE(c.what);
    std::string program = programimage(c.input), model = dravelmodel::convert(c.input).image;
    EXPECT_EQ(program.size(), model.size());
    EXPECT_TRUE(program == model);
  }
}

}  // namespace
