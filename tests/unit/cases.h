// Table-driven cases: one source line assembled at 1000 hex in pass 2, with the labels
// LOW = 0012, X = 0040, NEAR = 1010, FAR = 1234 defined before it and FWD = 2000 after it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asmrun.h"

struct linecase {
  const char *line;          // the operation and operand, without the leading tab
  int dp;                    // direct page
  const char *bytes;         // expected object bytes, as "86 10"
  std::vector<int> errnums;  // expected error numbers, in order
};

inline std::ostream &operator<<(std::ostream &o, const linecase &c) { return o << c.line; }

inline asmrun runline(const linecase &c) {
  char dp[32];
  std::snprintf(dp, sizeof dp, "\tsetdp\t$%02X\n", c.dp);
  std::string src = std::string("LOW\tequ\t$12\nX\tequ\t$40\nNEAR\tequ\t$1010\nFAR\tequ\t$1234\n") + dp +
                    "\torg\t$1000\n\t" + c.line + "\nFWD\tequ\t$2000\n";
  return runsource(src);
}

inline void checkline(const linecase &c) {
  asmrun r = runline(c);
  EXPECT_EQ(hexbytes(r.bytes()), c.bytes);
  if (!r.records.empty()) {
    EXPECT_EQ(r.records[0].addr, 0x1000);
  }
  EXPECT_EQ(r.errnums, c.errnums);
  for (uint64_t l : r.errlines) EXPECT_EQ(l, 7u);
  EXPECT_EQ(r.status, int(c.errnums.size()));
}
