// Hostile input for dravel: files cut at every length, every count, every byte value in every
// position of a record, Ctrl-Z anywhere, and an address jump to the top of the 24-bit space.
// Each run is compared, console, exit status and image, with a model that holds the whole image
// in memory (dravelmodel.h); the model itself is checked against the reviewed golden cases.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "dravel.h"
#include "names.h"
#include "dravelmodel.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A fresh directory for the test's files, removed afterwards.
struct tempdir {
  fs::path dir;
  tempdir() {
    std::string t = (fs::temp_directory_path() / "dravel_hostile_XXXXXX").string();
    if (!mkdtemp(t.data())) throw std::runtime_error("mkdtemp");
    dir = t;
  }
  ~tempdir() { fs::remove_all(dir); }
};

// Converts input in-process; the result in the model's terms.
dravelmodel::result convert(const tempdir &t, const std::string &input) {
  std::string in = (t.dir / "in.s19").string(), out = (t.dir / "out.bin").string(), prog = "dravel";
  std::ofstream(in, std::ios::binary) << input;
  fs::remove(out);
  char *argv[] = {prog.data(), in.data(), out.data(), nullptr};
  char *buf = nullptr;
  size_t len = 0;
  FILE *con = open_memstream(&buf, &len);
  dravelmodel::result r;
  r.status = dravel::run(3, argv, con);
  std::fclose(con);
  r.console.assign(buf, len);
  std::free(buf);
  r.image = slurp(out);
  return r;
}

// Program and model agree on input.
void agree(const tempdir &t, const std::string &input, const std::string &what) {
  dravelmodel::result p = convert(t, input), m = dravelmodel::convert(input);
  EXPECT_EQ(p.status, m.status) << what;
  EXPECT_EQ(p.console, m.console) << what;
  EXPECT_EQ(p.image.size(), m.image.size()) << what;
  EXPECT_TRUE(p.image == m.image) << what;
}

// One record with a correct count and checksum and its line end.
std::string srec(int type, uint32_t a, const std::vector<uint8_t> &data) {
  return dravelmodel::srecord(type, a, data) + "\r\n";
}

// A file that uses every placement: header, a first record, one that follows on, a forward jump,
// a backward one inside the image, one below the first, an S2 record, the end record.
std::string sample() {
  return "S00600004844521B\r\n" + srec(1, 0x1000, {1, 2, 3, 4}) + srec(1, 0x1004, {5, 6}) +
         srec(1, 0x1010, {7}) + srec(1, 0x1002, {8, 9}) + srec(1, 0x0FF0, {10}) + srec(2, 0x001012, {11, 12}) +
         "S9030000FC\r\n";
}

TEST(dravelModel, agreesWithTheGoldenCases) {
  int n = 0;
  for (const auto &e : fs::directory_iterator(fs::path(KORLIN_GOLDEN_DIR) / "dravel")) {
    // The model converts records: runs that stop at a file or the command line are not its own.
    std::string out = slurp(e.path() / "stdout");
    if (out.find("<<") == std::string::npos) continue;  // --help, --version
    bool fileerror = false;
    for (const char *m : {"Usage:", "open error", "read error", "write error"})
      fileerror = fileerror || out.find(m) != std::string::npos;
    if (fileerror) continue;
    std::istringstream args(slurp(e.path() / "args"));
    std::string in, bin;
    std::getline(args, in);
    if (!std::getline(args, bin) || bin.empty()) bin = common::outname(in, ".bin");
    dravelmodel::result m = dravelmodel::convert(slurp(e.path() / "in" / in));
    EXPECT_EQ(m.console, out) << e.path().filename();
    EXPECT_EQ(m.status, std::stoi(slurp(e.path() / "status"))) << e.path().filename();
    EXPECT_TRUE(m.image == slurp(e.path() / "out" / bin)) << e.path().filename();
    ++n;
  }
  EXPECT_GT(n, 20);
}

// Every prefix of a file: the input ends in every field of every record.
TEST(dravelHostile, fileCutAtEveryLength) {
  tempdir t;
  const std::string s = sample();
  for (size_t n = 0; n <= s.size(); ++n) agree(t, s.substr(0, n), "cut at " + std::to_string(n));
  // Inside a data record the run fails and says so; the bytes read whole are written.
  dravelmodel::result r = convert(t, srec(1, 0x2000, {1, 2, 3}).substr(0, 13));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find("Error: unexpected end of file in record at 2000\n"), std::string::npos);
  EXPECT_EQ(r.console.find("Convert complete."), std::string::npos);
  EXPECT_EQ(r.image, std::string("\x01\x02", 2));
}

// Every count in a record: too small, too large (the reading runs into the following records),
// and the counts below the address length.
TEST(dravelHostile, everyCount) {
  tempdir t;
  for (int c = 0; c < 256; ++c) {
    std::string r = srec(1, 0x0100, {1, 2, 3, 4});
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", c);
    r.replace(2, 2, hex);
    agree(t, srec(1, 0x00FC, {9, 9, 9, 9}) + r + srec(1, 0x0104, {5}) + "S9030000FC\r\n", "count " + std::string(hex));
  }
}

// Every byte value in every character position of a short file, and Ctrl-Z there.
TEST(dravelHostile, everyByteInEveryPosition) {
  tempdir t;
  const std::string s = srec(1, 0x0100, {0xA5, 0x5A}) + srec(1, 0x0102, {0x11}) + "S9030000FC\r\n";
  for (size_t p = 0; p < s.size(); ++p)
    for (int b = 0; b < 256; ++b) {
      std::string v = s;
      v[p] = char(b);
      agree(t, v, "byte " + std::to_string(b) + " at " + std::to_string(p));
    }
}

// An S2 record at FFFFFF after one at 000000: an image of 16 MiB and a little, zeros between,
// written without holding the image: the converter's memory does not grow by the image's size.
TEST(dravelHostile, jumpToTheTopOfTheAddressSpace) {
  tempdir t;
  const std::string input = srec(2, 0, {0xAA, 0xBB}) + srec(2, 0xFFFFFF, {0xCC, 0xDD}) + "S9030000FC\r\n";
  std::string in = (t.dir / "in.s19").string(), out = (t.dir / "out.bin").string(), prog = "dravel";
  std::ofstream(in, std::ios::binary) << input;

  // The conversion runs in a child, so its peak memory is its own.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    char *argv[] = {prog.data(), in.data(), out.data(), nullptr};
    FILE *null = std::fopen("/dev/null", "w");
    int status = dravel::run(3, argv, null);
    getrusage(RUSAGE_SELF, &after);
    long grownkib = after.ru_maxrss - before.ru_maxrss;
    _exit(status != 0 ? 2 : grownkib > 8 * 1024 ? 3 : 0);  // the image alone is 16 MiB
  }
  int ws = 0;
  ASSERT_EQ(waitpid(pid, &ws, 0), pid);
  ASSERT_TRUE(WIFEXITED(ws));
  EXPECT_NE(WEXITSTATUS(ws), 2) << "conversion failed";
  EXPECT_NE(WEXITSTATUS(ws), 3) << "memory grew by more than 8 MiB";

  std::string img = slurp(out);
  ASSERT_EQ(img.size(), 0x1000001u);
  EXPECT_EQ(img.substr(0, 2), "\xAA\xBB");
  EXPECT_EQ(img.substr(0xFFFFFF, 2), "\xCC\xDD");
  EXPECT_EQ(img.find_first_not_of('\0', 2), 0xFFFFFFu);
  agree(t, input, "jump to FFFFFF");
}

}  // namespace
