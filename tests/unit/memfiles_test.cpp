// korlin with its files in memory (memfiles) gives what the command line gives on the host's files:
// every golden case run in-process, its sources from memory, compared with its expected console
// text, exit status and output files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "asmrun.h"
#include "memfiles.h"

namespace fs = std::filesystem;

namespace {

// Cases that rest on what only a file system has: a folder where an output goes, a device that
// fills up, a source that cannot be read.
const std::set<std::string> hostonly = {"listing_unwritable", "object_unwritable", "object_write_error",
                                        "source_read_error"};

}  // namespace

TEST(memfiles, everyGoldenCaseAsOnTheHostsFiles) {
  size_t ran = 0, cases = 0;
  for (const auto &c : fs::directory_iterator(fs::path(KORLIN_GOLDEN_DIR) / "korlin")) {
    const std::string name = c.path().filename().string();
    ++cases;
    if (hostonly.count(name)) continue;
    SCOPED_TRACE(name);
    korlin::memreset();
    // Every file of in/ is a source (a folder named like a source is none, as on the host).
    if (fs::exists(c.path() / "in"))
      for (const auto &f : fs::recursive_directory_iterator(c.path() / "in"))
        if (f.is_regular_file())
          korlin::memsources[fs::relative(f.path(), c.path() / "in").string()] = slurp(f.path());
    std::vector<std::string> args;
    std::istringstream as(slurp(c.path() / "args"));
    for (std::string a; std::getline(as, a);) args.push_back(a);
    std::string console;
    int status = korlin::memrun(args, console);
    EXPECT_EQ(console, slurp(c.path() / "stdout"));
    EXPECT_EQ(status, std::atoi(slurp(c.path() / "status").c_str()));
    // The outputs: every file of out/, and no other.
    std::set<std::string> want;
    if (fs::exists(c.path() / "out"))
      for (const auto &f : fs::recursive_directory_iterator(c.path() / "out"))
        if (f.is_regular_file()) {
          std::string rel = fs::relative(f.path(), c.path() / "out").string();
          want.insert(rel);
          auto it = std::find_if(korlin::memoutputs.begin(), korlin::memoutputs.end(), [&](const auto &o) {
            return fs::path(o.first).lexically_normal() == fs::path(rel);
          });
          ASSERT_NE(it, korlin::memoutputs.end()) << rel;
          EXPECT_EQ(it->second, slurp(f.path())) << rel;
        }
    EXPECT_EQ(korlin::memoutputs.size(), want.size());
    ++ran;
  }
  korlin::memreset();
  EXPECT_GT(ran, 0u);
  EXPECT_EQ(ran + hostonly.size(), cases);
}
