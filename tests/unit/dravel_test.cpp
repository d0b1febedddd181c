// Unit tests of the converter: hex digit decoding by getbyte, repeated runs in one process, and
// images that cross the converter's input and output blocks.
#include "dravel.h"
#include "dravelmodel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fresh directory for one test's files, removed afterwards.
class TempDir {
public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "dravel_test_XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
  }
  ~TempDir() { fs::remove_all(dir_); }
  std::string path(const std::string &name) const { return (dir_ / name).string(); }

private:
  fs::path dir_;
};

void writefile(const std::string &name, const std::string &text) {
  std::ofstream(name, std::ios::binary) << text;
}

std::vector<uint8_t> readfile(const std::string &name) {
  std::ifstream f(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Runs the converter on in (and out, when not empty); returns the exit status and the console
// text.
int convert(const std::string &in, const std::string &out, std::string &console) {
  std::string prog = "dravel", a1 = in, a2 = out;
  char *argv[] = {prog.data(), a1.data(), a2.data(), nullptr};
  testing::internal::CaptureStdout();
  const int status = dravel::run(out.empty() ? 2 : 3, argv);
  console = testing::internal::GetCapturedStdout();
  return status;
}

const std::string banner = "\n<< S1/S2 record convert to binary file >>>\n";

// Two characters of input and the byte getbyte makes of them.
struct DecodeRow {
  const char *text;
  uint8_t want;
};

// clang-format off
// text: the two input characters; want: the decoded byte.
const DecodeRow decoderows[] = {
  {"00", 0x00}, {"09", 0x09}, {"90", 0x90}, {"99", 0x99},
  {"0A", 0x0A}, {"0F", 0x0F}, {"A0", 0xA0}, {"FF", 0xFF}, {"5C", 0x5C},
  {"0a", 0x0A}, {"0f", 0x0F}, {"a0", 0xA0}, {"ff", 0xFF}, {"bE", 0xBE}, {"Eb", 0xEB},
  {"0G", 0x10}, {"G0", 0x00}, {"G1", 0x01}, {"1G", 0x20},  // G: 47 - 37 = 10 hex
  {"0g", 0x30}, {"0z", 0x43}, {"zz", 0x73},                // g: 30 hex, z: 43 hex
  {"0Z", 0x23}, {"0:", 0x03}, {"0@", 0x09},                // above "9": code - 37 hex
  {"0 ", 0xF0}, {" 0", 0x00}, {"0/", 0xFF}, {"0\n", 0xDA}, // below: code - 30 hex, mod 256
  {"0\xff", 0xC8}, {"1\x80", 0x59},
};
// clang-format on

TEST(DravelGetbyte, DecodesEachCharacterPair) {
  for (const DecodeRow &row : decoderows) {
    dravel::reset();
    dravel::fpi = std::tmpfile();
    ASSERT_NE(dravel::fpi, nullptr);
    std::fputs(row.text, dravel::fpi);
    std::rewind(dravel::fpi);
    dravel::cksum = 0x11;
    EXPECT_EQ(dravel::getbyte(), row.want) << "input \"" << row.text << "\"";
    EXPECT_EQ(dravel::cksum, uint8_t(0x11 + row.want)) << "input \"" << row.text << "\"";
    EXPECT_FALSE(dravel::ineof);
    std::fclose(dravel::fpi);
  }
}

TEST(DravelGetbyte, DropsCarriageReturnsAndStopsAtCtrlZ) {
  dravel::reset();
  dravel::fpi = std::tmpfile();
  ASSERT_NE(dravel::fpi, nullptr);
  std::fputs("\r4\r\r2A\x1a" "BC", dravel::fpi);
  std::rewind(dravel::fpi);
  EXPECT_EQ(dravel::getbyte(), 0x42);
  EXPECT_FALSE(dravel::ineof);
  // "A" and then Ctrl-Z: the byte is not whole, gives 0 and is not summed.
  EXPECT_EQ(dravel::getbyte(), 0x00);
  EXPECT_TRUE(dravel::ineof);
  EXPECT_EQ(dravel::cksum, 0x42);
  // Nothing after the Ctrl-Z is read.
  EXPECT_EQ(dravel::getch(), EOF);
  std::fclose(dravel::fpi);
}

TEST(DravelGetaddr, ReadsTwoOrThreeBytesMostSignificantFirst) {
  dravel::reset();
  dravel::fpi = std::tmpfile();
  ASSERT_NE(dravel::fpi, nullptr);
  std::fputs("BEEF123456", dravel::fpi);
  std::rewind(dravel::fpi);
  EXPECT_EQ(dravel::getaddr(4), 0xBEEF);
  EXPECT_EQ(dravel::getaddr(6), 0x123456);
  EXPECT_EQ(dravel::cksum, uint8_t(0xBE + 0xEF + 0x12 + 0x34 + 0x56));
  std::fclose(dravel::fpi);
}

// A second conversion in the same process must not see anything of the first: not its top
// address, its output position, its end of input or its open files.
TEST(DravelRun, RepeatedRunsStartFromScratch) {
  TempDir t;
  std::string console;

  // First run: top address 2000, then the input ends inside a record.
  writefile(t.path("a.s19"), dravelmodel::srecord(1, 0x2000, {1, 2, 3}) + "\r\nS1072008AA");
  EXPECT_EQ(convert(t.path("a.s19"), t.path("a.bin"), console), 1);
  EXPECT_EQ(console, banner + "Warnning: Address skip at 2008\n"
                              "Error: unexpected end of file in record at 2008\n");
  EXPECT_EQ(readfile(t.path("a.bin")), (std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 0, 0, 0xAA}));

  // Second run: records below 2000 are placed normally.
  writefile(t.path("b.s19"), dravelmodel::srecord(1, 0x0100, {9, 8}) + "\r\n" + dravelmodel::srecord(1, 0x0102, {7}) +
                                 "\r\nS9030000FC\r\n");
  EXPECT_EQ(convert(t.path("b.s19"), t.path("b.bin"), console), 0);
  EXPECT_EQ(console, banner + "Convert complete.\n");
  EXPECT_EQ(readfile(t.path("b.bin")), (std::vector<uint8_t>{9, 8, 7}));

  // A run that stops at an invalid record with more text behind it, then one more normal run,
  // which must not read that text.
  writefile(t.path("c.s19"), dravelmodel::srecord(1, 0x4000, {5}) + "\nS7\n" + dravelmodel::srecord(1, 0x0100, {0xEE}));
  EXPECT_EQ(convert(t.path("c.s19"), t.path("c.bin"), console), 1);
  EXPECT_EQ(console, banner + "Invalid record :S7\n");
  EXPECT_EQ(readfile(t.path("c.bin")), (std::vector<uint8_t>{5}));
  EXPECT_EQ(convert(t.path("b.s19"), t.path("b2.bin"), console), 0);
  EXPECT_EQ(console, banner + "Convert complete.\n");
  EXPECT_EQ(readfile(t.path("b2.bin")), (std::vector<uint8_t>{9, 8, 7}));
}

// An image far larger than the input and output blocks, with CR bytes strewn through the
// records and backward jumps across block edges, checked against a memory image built here.
TEST(DravelRun, LargeImageAcrossBlocks) {
  TempDir t;
  std::vector<uint8_t> mem(0x80000, 0);
  uint32_t top = 0x010000, end = top;
  std::string text;
  uint32_t seed = 12345;
  auto rnd = [&seed] { return seed = seed * 1103515245u + 12345u, uint8_t(seed >> 16); };
  auto place = [&](uint32_t a, size_t n, bool cr) {
    std::vector<uint8_t> data(n);
    for (uint8_t &b : data) b = rnd();
    std::string r = dravelmodel::srecord(2, a, data);
    if (cr) r.insert(r.size() / 2, "\r");
    text += r + "\r\n";
    for (size_t k = 0; k < n; ++k) mem[a - top + k] = data[k];
    if (a + n > end) end = uint32_t(a + n);
  };
  // 128 KiB in records of 32 bytes, every seventh with a CR in the middle.
  for (uint32_t a = top; a < top + 0x20000; a += 32) place(a, 32, (a / 32) % 7 == 0);
  place(0x010010, 16, false);       // back near the start
  place(0x088000, 40, true);        // a gap larger than the output block
  place(0x020000, 250, false);      // back into the middle, long record
  place(0x040000, 8, false);        // inside the gap's zeros
  place(0x08FF00, 251, false);      // beyond the end again
  text += "S804000000FB\r\n";
  mem.resize(end - top);
  writefile(t.path("big.s19"), text);

  std::string console;
  EXPECT_EQ(convert(t.path("big.s19"), "", console), 0);
  EXPECT_EQ(console.substr(console.size() - 18), "Convert complete.\n");
  EXPECT_EQ(console.find("CheckSum"), std::string::npos);
  const std::vector<uint8_t> got = readfile(t.path("big.bin"));
  ASSERT_EQ(got.size(), mem.size());
  EXPECT_TRUE(got == mem);
}

} // namespace
