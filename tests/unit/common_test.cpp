// The library both programs link: the rules by which an output file is named after its input, and
// an argument names its input.
#include <gtest/gtest.h>

#include <string>

#include "names.h"

namespace {

struct namecase {
  const char *path;
  size_t ext;        // where the extension begins, npos for none
  const char *lst;   // the name with ".lst"
  const char *src;   // the source it names
};

// clang-format off
const namecase namecases[] = {
    {"prog",            std::string::npos, "prog.lst",       "prog.asm"},
    {"prog.asm",        4,                 "prog.lst",       "prog.asm"},
    {"prog.",           4,                 "prog.lst",       "prog."},
    {"a.b.c",           1,                 "a.lst",          "a.b.c"},  // the first "." of the file name
    {".hidden",         0,                 ".lst",           ".hidden"},
    {"",                std::string::npos, ".lst",           ".asm"},
    {"dir.d/prog",      std::string::npos, "dir.d/prog.lst", "dir.d/prog.asm"},  // a "." in a directory is none
    {"dir.d/prog.s19",  10,                "dir.d/prog.lst", "dir.d/prog.s19"},
    {"./prog.asm",      6,                 "./prog.lst",     "./prog.asm"},
    {"../up/x.y/p.q.r", 11,                "../up/x.y/p.lst", "../up/x.y/p.q.r"},
    {"dir/",            std::string::npos, "dir/.lst",       "dir/.asm"},
    {"/abs/prog.a",     9,                 "/abs/prog.lst",  "/abs/prog.a"},
};
// clang-format on

TEST(names, extensionAndOutputName) {
  for (const namecase &c : namecases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(common::extpos(c.path), c.ext);
    EXPECT_EQ(common::outname(c.path, ".lst"), c.lst);
    EXPECT_EQ(common::inname(c.path, ".asm"), c.src);
  }
  EXPECT_EQ(common::outname("dir.d/prog.s19", ".bin"), "dir.d/prog.bin");
}

}  // namespace
