// Real 6809 programs written by others: each assembles with 0 errors and has every property that
// a run must have.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "asmcheck.h"
#include "asmrun.h"

namespace {

// The folder of the programs: KORLIN_CORPUS when set (then it must be there), else the folder
// beside the checkout, which a plain clone does not have.
const char *corpusenv() { return std::getenv("KORLIN_CORPUS"); }
std::string corpusdir() { return corpusenv() ? corpusenv() : KORLIN_CORPUS_DIR; }

const char *const programs[] = {
    "asmtest", "assist09", "crc32", "disasm", "eforth", "mondeb", "sbcbasic",
    "sbcmon", "sieve", "test09", "tinybas", "trace", "uslash", "wozmon",
};

class corpus : public ::testing::TestWithParam<const char *> {};

TEST_P(corpus, assemblesCleanAndConsistently) {
  std::string name = std::string(GetParam()) + ".asm";
  std::ifstream f(corpusdir() + "/" + name, std::ios::binary);
  if (!f && !corpusenv() && !std::filesystem::is_directory(corpusdir()))
    GTEST_SKIP() << "corpus folder not found: " << corpusdir()
                 << " (set KORLIN_CORPUS to require it elsewhere)";
  ASSERT_TRUE(f) << "corpus file missing: " << corpusdir() << "/" << name;
  std::ostringstream text;
  text << f.rdbuf();

  asmrun r = runkorlin({{name, text.str()}});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.errnums.empty());
  EXPECT_NE(r.console.find("Total errors=0\n"), std::string::npos);

  // Every property of a run: listing against the source lines, listing bytes against the
  // object file, the symbol table against the labels and each label against its line.
  asmcheck::korlinrun k;
  k.sources = {text.str()};
  k.status = r.status;
  k.console = r.console;
  k.lst = r.lst;
  k.s19 = r.s19;
  EXPECT_EQ(asmcheck::check(k), "");
  EXPECT_FALSE(r.records.empty());
}

INSTANTIATE_TEST_SUITE_P(programs, corpus, ::testing::ValuesIn(programs));

}  // namespace
