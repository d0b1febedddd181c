// Real 6809 programs written by others: each assembles with 0 errors, the listing and the object
// file agree byte for byte, and every label defined by its location has its line's address.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "asmrun.h"

namespace {

std::string corpusdir() {
  const char *env = std::getenv("KORLIN_CORPUS");
  return env ? env : KORLIN_CORPUS_DIR;
}

const char *const programs[] = {
    "asmtest", "assist09", "crc32", "disasm", "eforth", "mondeb", "sbcbasic",
    "sbcmon", "sieve", "test09", "tinybas", "trace", "uslash", "wozmon",
};

class corpus : public ::testing::TestWithParam<const char *> {};

TEST_P(corpus, assemblesCleanAndConsistently) {
  std::string name = std::string(GetParam()) + ".asm";
  std::ifstream f(corpusdir() + "/" + name, std::ios::binary);
  ASSERT_TRUE(f) << "corpus file missing: " << corpusdir() << "/" << name;
  std::ostringstream text;
  text << f.rdbuf();

  asmrun r = runkorlin({{name, text.str()}});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.errnums.empty());
  EXPECT_NE(r.console.find("Total errors=0\n"), std::string::npos);

  std::vector<listentry> entries = listing(r.lst);
  std::vector<std::pair<uint16_t, uint8_t>> fromlst, fromobj;
  for (const listentry &e : entries)
    for (size_t i = 0; i < e.bytes.size(); ++i) fromlst.push_back({uint16_t(e.addr + i), e.bytes[i]});
  for (const srecord &s : r.records)
    for (size_t i = 0; i < s.data.size(); ++i) fromobj.push_back({uint16_t(s.addr + i), s.data[i]});
  EXPECT_FALSE(fromobj.empty());
  EXPECT_TRUE(fromlst == fromobj) << "listing and object file disagree";

  int checked = 0;
  for (const listentry &e : entries) {
    if (e.label.empty() || e.op == "equ" || e.op == "set") continue;
    ASSERT_EQ(r.symbols.count(e.label), 1u) << e.label;
    EXPECT_EQ(r.symbols[e.label], e.addr) << e.label << " on line " << e.line;
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(programs, corpus, ::testing::ValuesIn(programs));

}  // namespace
