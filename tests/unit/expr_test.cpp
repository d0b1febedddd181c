// The expression evaluator, called directly on prepared lines in pass 2.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "errnames.h"
#include "state.h"

namespace {

// Pass-2 context at line 20, location 1000 hex, with labels defined on line 10 (earlier) and
// line 30 (later). Console and listing go to memory.
class exprctx : public ::testing::Test {
 protected:
  std::string console, lsttext;  // what the console and the listing received
  korlin::stream con, *was = nullptr;

  void SetUp() override {
    korlin::reset();
    con.out = &console;
    was = korlin::fpcon;
    korlin::fpcon = &con;
    korlin::fpl.out = &lsttext;
    korlin::pass = 1;
    deflabel("START", 0x0100, 10);
    deflabel("LONGNAME", 0x0200, 10);
    deflabel(".5", 0x0007, 10);
    deflabel("_X", 0x0003, 10);
    deflabel("A$B", 0x0004, 10);
    deflabel("LATER", 0x0300, 30);
    korlin::pass = 2;
    korlin::ln = 20;
    korlin::lc = 0x1000;
  }
  void TearDown() override {
    korlin::fpcon = was;
    korlin::closestream(korlin::fpl);
  }
  static void deflabel(const char *name, uint16_t v, uint64_t line) {
    std::memset(korlin::label, 0, sizeof korlin::label);
    std::strcpy(korlin::label, name);
    korlin::ln = line;
    korlin::lc = v;
    korlin::psudcls = 0;
    korlin::labelstep();
  }
  // Evaluates text (a line end is appended) and returns the value; errs gets the error numbers.
  uint16_t eval(const std::string &text, std::vector<int> &errs) {
    std::string line = text + "\n";
    std::memcpy(korlin::inbuf, line.data(), line.size());
    korlin::inbuf[line.size()] = 0;
    korlin::inbuflen = int(line.size());
    korlin::inbufptr = 0;
    size_t before = console.size();
    uint16_t v = korlin::expr();
    errs.clear();
    std::string out = console.substr(before);
    for (size_t p = 0; (p = out.find(":error ", p)) != std::string::npos; ++p) {
      std::string msg = out.substr(p + 7, out.find('\n', p) - p - 7);
      for (int i = 0; i < korlin::E_COUNT; ++i)
        if (msg == korlin::errmsg[i]) errs.push_back(i);
    }
    return v;
  }
};

struct exprcase {
  const char *text;
  uint16_t value;
  char stop;              // character the cursor is left on
  uint64_t maxln;         // forward-reference mark afterwards
  std::vector<int> errs;  // error numbers
};

constexpr uint64_t U = korlin::UNDEFLN;

// clang-format off
const exprcase exprcases[] = {
    // Strictly left to right, no precedence.
    {"2+3*4", 20, '\n', 0, {}},
    {"10-2-3", 5, '\n', 0, {}},
    {"10/3", 3, '\n', 0, {}},
    {"6&3|8", 10, '\n', 0, {}},
    {"-1", 0xFFFF, '\n', 0, {}},
    {"+5", 5, '\n', 0, {}},
    {"-2/2", 0x7FFF, '\n', 0, {}},
    {"300*300", uint16_t(90000), '\n', 0, {}},
    {"$FFFF*$FFFF", 1, '\n', 0, {}},
    // Constants.
    {"$FFFF+1", 0, '\n', 0, {}},
    {"65536", 0, '\n', 0, {}},
    {"70000", 4464, '\n', 0, {}},
    {"$12345", 0x2345, '\n', 0, {}},
    {"%101", 5, '\n', 0, {}},
    {"%12", 1, '2', 0, {}},
    {"$ff", 255, '\n', 0, {}},
    {"$FF", 255, '\n', 0, {}},
    {"$", 0, '\n', 0, {}},
    {"%", 0, '\n', 0, {}},
    {"'A", 65, '\n', 0, {}},
    {"'a", 97, '\n', 0, {}},
    {"'", 32, '\n', 0, {}},
    {"'A'", 65, '\'', 0, {}},
    {"' ", 32, '\n', 0, {}},
    {"'\xE9", 0xE9, '\n', 0, {}},
    {"'++1", '+' + 1, '\n', 0, {}},
    // Location counter.
    {"*", 0x1000, '\n', 0, {}},
    {".", 0x1000, '\n', 0, {}},
    {".+2", 0x1002, '\n', 0, {}},
    {"**2", 0x2000, '\n', 0, {}},
    // Symbols: 8 significant characters, upper-cased; definition lines raise maxln.
    {".5", 7, '\n', 10, {}},
    {"_x", 3, '\n', 10, {}},
    {"a$b", 4, '\n', 10, {}},
    {"start+1", 0x0101, '\n', 10, {}},
    {"LONGNAME1", 0x0200, '\n', 10, {}},
    {"longname2", 0x0200, '\n', 10, {}},
    {"LATER", 0x0300, '\n', 30, {}},
    {"LATER-START", 0x0200, '\n', 30, {}},
    {"NOWHERE", 0, '\n', U, {E_UNDEF}},
    {"NOWHERE+START", 0x0100, '\n', U, {E_UNDEF}},
    {"START+NOWHERE+LATER", 0x0400, '\n', U, {E_UNDEF}},
    // Where an expression ends.
    {"1 + 2", 1, ' ', 0, {}},
    {"1,2", 1, ',', 0, {}},
    {"1]", 1, ']', 0, {}},
    {"5*-2", 0, '2', 0, {E_SYNTAX}},
    {"5+", 5, '\0', 0, {E_SYNTAX}},
    {"", 0, '\0', 0, {E_SYNTAX}},
    {"#5", 0, '5', 0, {E_SYNTAX}},
    {"(1)", 0, '1', 0, {E_SYNTAX}},
    // Division by zero gives 0 and E_RANGE.
    {"5/0", 0, '\n', 0, {E_RANGE}},
    {"5/0+1", 1, '\n', 0, {E_RANGE}},
};
// clang-format on

TEST_F(exprctx, table) {
  for (const exprcase &c : exprcases) {
    SCOPED_TRACE(c.text);
    std::vector<int> errs;
    uint16_t v = eval(c.text, errs);
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(char(korlin::ch()), c.stop);
    EXPECT_EQ(korlin::maxln, c.maxln);
    EXPECT_EQ(errs, c.errs);
  }
}

TEST_F(exprctx, markIsResetByEveryExpression) {
  std::vector<int> errs;
  eval("NOWHERE", errs);
  ASSERT_EQ(korlin::maxln, U);
  eval("1+2", errs);
  EXPECT_EQ(korlin::maxln, 0u);
}

TEST_F(exprctx, pass1ReportsNothing) {
  korlin::pass = 1;
  std::vector<int> errs;
  EXPECT_EQ(eval("NOWHERE+5/0", errs), 0);
  EXPECT_TRUE(errs.empty());
  EXPECT_EQ(korlin::errors, 0u);
  EXPECT_EQ(korlin::maxln, U);
}

}  // namespace
