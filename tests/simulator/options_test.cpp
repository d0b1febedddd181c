// korsim's command line read in-process (prepare, with the program given in memory): number
// options at the ends of their ranges, and --dump's whole address space.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korsim.h"

using namespace korsim;

namespace {

std::string said;  // the message lines of the last prepare

void sayto(const char *line) {
  said += line;
  said += '\n';
}

// prepare over "korsim ARGS... prog.s19", prog.s19 holding a sync at $0000 for the host board.
// Returns its result (-1: the run can begin); the messages are in said.
int prepared(std::vector<std::string> args) {
  const std::vector<givenfile> files = {{"prog.s19", "S104000013E8\nS9030000FC\n"}};
  args.insert(args.begin(), "korsim");
  args.push_back("prog.s19");
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(&a[0]);
  said.clear();
  sayline = sayto;
  const int r = prepare(int(argv.size()), argv.data(), &files, false);
  sayline = nullptr;
  return r;
}

}  // namespace

TEST(options, numbersAreCheckedAgainstTheirMaximumToTheLastDigit) {
  struct row {
    std::vector<std::string> args;
    const char *says;  // "" when taken
  } const rows[] = {
      {{"--tick", "10000"}, ""},
      {{"--tick", "10001"}, "--tick: '10001' is not a number from 0 to 10000\n"},
      {{"--clock", "100000000"}, ""},
      {{"--clock", "100000001"}, "--clock: '100000001' is not a number from 1 to 100000000\n"},
      {{"--dump", "0:65536"}, ""},
      {{"--dump", "0:65537"}, "--dump: '0:65537' is not ADDR or ADDR:COUNT with a COUNT from 1 to 65536\n"},
      {{"--dump", "0:$10001"}, "--dump: '0:$10001' is not ADDR or ADDR:COUNT with a COUNT from 1 to 65536\n"},
  };
  for (const row &r : rows) {
    std::string line;
    for (const std::string &a : r.args) line += a + " ";
    SCOPED_TRACE(line);
    std::vector<std::string> args = {"--host"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    EXPECT_EQ(prepared(args), *r.says ? STATUS_FAIL : -1);
    EXPECT_EQ(said, r.says);
  }
}

TEST(options, aDumpOfAllMemoryShowsEveryLine) {
  ASSERT_EQ(prepared({"--host", "--dump", "$FFF8:65536"}), -1);
  const std::string out = endreport();
  // 4096 lines of 16 bytes, wrapping past $FFFF: from $FFF8 round to $FFE8, the sync loaded at
  // $0000 the ninth byte of the first.
  size_t lines = 0;
  for (const char c : out) lines += c == '\n';
  EXPECT_EQ(lines, 4096u);
  EXPECT_EQ(out.substr(0, 32), "FFF8  00 00 00 00 00 00 00 00 13");
  EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1, 5), "FFE8 ");
}
