// The property checker that the fuzz targets and the hostile-input tests rely on: it accepts
// every reviewed golden run, and it rejects each kind of fault put into a good run.
#include "asmcheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "asmrun.h"
#include "names.h"

namespace {

namespace fs = std::filesystem;

// A golden case of a normal run as the checker sees it; false for cases that stop early.
bool goldenrun(const fs::path &dir, asmcheck::korlinrun &r) {
  std::vector<std::string> args;
  std::istringstream a(slurp(dir / "args"));
  for (std::string l; std::getline(a, l);)
    if (!l.empty()) args.push_back(l);
  if (args.empty()) return false;
  const std::string lst = common::outname(args[0], ".lst"), s19 = common::outname(args[0], ".s19");
  if (!fs::exists(dir / "out" / lst) || !fs::exists(dir / "out" / s19)) return false;
  r.console = slurp(dir / "stdout");
  if (r.console.find("Total errors=") == std::string::npos) return false;
  for (const std::string &n : args) r.sources.push_back(slurp(dir / "in" / common::inname(n, ".asm")));
  r.status = std::stoi(slurp(dir / "status"));
  r.lst = slurp(dir / "out" / lst);
  r.s19 = slurp(dir / "out" / s19);
  return true;
}

TEST(asmcheck, acceptsEveryGoldenRun) {
  int n = 0;
  for (const auto &e : fs::directory_iterator(fs::path(KORLIN_GOLDEN_DIR) / "korlin")) {
    asmcheck::korlinrun r;
    if (!goldenrun(e.path(), r)) continue;
    EXPECT_EQ(asmcheck::check(r), "") << e.path().filename();
    ++n;
  }
  EXPECT_GT(n, 20);
}

// A good run with labels, an equ, a set, errors, continuation lines and a symbol table.
asmcheck::korlinrun goodrun() {
  asmcheck::korlinrun r;
  r.sources = {"* head\nSTART lda #1\nV equ $10\nS set 1\nS set 2\n fcc /ABCDEFGH/\nL2: zork\n"};
  r.status = 1;
  r.console = "MC6809 cross assembler for MS-DOS Ver1.53\n\nLine 7:error Unknown opcode\nTotal errors=1\n";
  r.lst =
      "00001                   * head\r\n"
      "00002 0000 8601         START    lda     #1\r\n"
      "00003      0010         V        equ     $10\r\n"
      "00004      0001         S        set     1\r\n"
      "00005      0002         S        set     2\r\n"
      "00006 0002 414243444546          fcc     /ABCDEFGH/    \r\n"
      "      0008 4748        \r\n"
      "Line 7:error Unknown opcode\r\n"
      "00007 000A              L2:      zork\r\n"
      "\r\nSYMBOL TABLE\r\n\r\n"
      "0000 START      0010 V          0002 S          000A L2         \r\n"
      "\r\nTotal symbol=4\r\n"
      "Total errors=1\r\n";
  r.s19 = "S10D00008601414243444546474847\r\nS9030000FC\r\n";
  return r;
}

TEST(asmcheck, acceptsTheGoodRun) { EXPECT_EQ(asmcheck::check(goodrun()), ""); }

struct fault {
  const char *name;
  std::function<void(asmcheck::korlinrun &)> apply;
};

void replace(std::string &s, const std::string &from, const std::string &to) {
  size_t p = s.find(from);
  ASSERT_NE(p, std::string::npos) << from;
  s.replace(p, from.size(), to);
}

TEST(asmcheck, rejectsEachFault) {
  using R = asmcheck::korlinrun;
  const std::vector<fault> faults = {
      {"checksum", [](R &r) { replace(r.s19, "4847", "4846"); }},
      {"record count", [](R &r) { replace(r.s19, "S10D", "S10C"); }},
      {"lower-case hex", [](R &r) { replace(r.s19, "8601", "86a1"); }},
      {"no end record", [](R &r) { replace(r.s19, "S9030000FC\r\n", ""); }},
      {"LF without CR in the object", [](R &r) { replace(r.s19, "47\r\n", "47\n"); }},
      {"object byte not in the listing", [](R &r) { r.s19 = "S10E00008601414243444546474849FD\r\nS9030000FC\r\n"; }},
      {"exit status", [](R &r) { r.status = 0; }},
      {"console total", [](R &r) { replace(r.console, "errors=1", "errors=2"); }},
      {"listing total", [](R &r) { replace(r.lst, "Total errors=1", "Total errors=0"); }},
      {"error line missing in the listing", [](R &r) { replace(r.lst, "Line 7:error Unknown opcode\r\n", ""); }},
      {"error line before another entry",
       [](R &r) {
         replace(r.lst, "Line 7:error Unknown opcode\r\n", "");
         replace(r.lst, "00006 0002", "Line 7:error Unknown opcode\r\n00006 0002");
       }},
      {"label at another address", [](R &r) { replace(r.lst, "00002 0000 8601", "00002 0001 8601"); }},
      {"equ value", [](R &r) { replace(r.lst, "0010 V ", "0011 V "); }},
      {"set value", [](R &r) { replace(r.lst, "0002 S ", "0001 S "); }},
      {"symbol order", [](R &r) { replace(r.lst, "0010 V          0002 S  ", "0002 S          0010 V  "); }},
      {"symbol count", [](R &r) { replace(r.lst, "Total symbol=4", "Total symbol=5"); }},
      {"entry missing", [](R &r) { replace(r.lst, "00004      0001         S        set     1\r\n", ""); }},
      {"comment not as read", [](R &r) { replace(r.lst, "* head", "* hexd"); }},
      {"NUL in the listing", [](R &r) { replace(r.lst, "zork", std::string("zo\0k", 4)); }},
      {"NUL on the console", [](R &r) { replace(r.console, "Unknown", std::string("Unk\0own", 7)); }},
      {"continuation address", [](R &r) { replace(r.lst, "      0008 4748", "      0009 4748"); }},
      {"equ line in the ordinary form", [](R &r) { replace(r.lst, "00003      0010 ", "00003 0010      "); }},
  };
  for (const fault &f : faults) {
    R r = goodrun();
    f.apply(r);
    EXPECT_NE(asmcheck::check(r), "") << f.name;
  }
}

TEST(asmcheck, splitsSourceLinesAsTheReaderDoes) {
  using L = std::vector<std::string>;
  EXPECT_EQ(asmcheck::sourcelines(""), L{});
  EXPECT_EQ(asmcheck::sourcelines("a\r\nb"), (L{"a", "b"}));
  EXPECT_EQ(asmcheck::sourcelines("a\n\x1a" "b\n"), L{"a"});
  EXPECT_EQ(asmcheck::sourcelines(std::string("ab\0cd\nef\n", 9)), (L{"ab", "ef"}));
  EXPECT_EQ(asmcheck::sourcelines(std::string("\0", 1)), L{""});
  EXPECT_EQ(asmcheck::sourcelines(std::string(254, 'x') + "\n"), (L{std::string(254, 'x'), ""}));
  EXPECT_EQ(asmcheck::sourcelines(std::string(254, 'x')), (L{std::string(254, 'x')}));
  EXPECT_EQ(asmcheck::sourcelines(std::string(300, 'x')), (L{std::string(254, 'x'), std::string(46, 'x')}));
}

}  // namespace
