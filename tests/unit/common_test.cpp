// The library both programs link: the rule by which an output file is named after its input.
#include <gtest/gtest.h>

#include <string>

#include "names.h"

namespace {

struct namecase {
  const char *path;
  size_t ext;        // where the extension begins, npos for none
  const char *lst;   // the name with ".lst"
};

// clang-format off
const namecase namecases[] = {
    {"prog",            std::string::npos, "prog.lst"},
    {"prog.asm",        4,                 "prog.lst"},
    {"prog.",           4,                 "prog.lst"},
    {"a.b.c",           1,                 "a.lst"},       // the first "." of the file name
    {".hidden",         0,                 ".lst"},
    {"",                std::string::npos, ".lst"},
    {"dir.d/prog",      std::string::npos, "dir.d/prog.lst"},  // a "." in a directory is none
    {"dir.d/prog.s19",  10,                "dir.d/prog.lst"},
    {"./prog.asm",      6,                 "./prog.lst"},
    {"../up/x.y/p.q.r", 11,                "../up/x.y/p.lst"},
    {"dir/",            std::string::npos, "dir/.lst"},
    {"/abs/prog.a",     9,                 "/abs/prog.lst"},
};
// clang-format on

TEST(names, extensionAndOutputName) {
  for (const namecase &c : namecases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(common::extpos(c.path), c.ext);
    EXPECT_EQ(common::outname(c.path, ".lst"), c.lst);
  }
  EXPECT_EQ(common::outname("dir.d/prog.s19", ".bin"), "dir.d/prog.bin");
}

}  // namespace
