// The run's files in memory: a source is read from its text, an output appended to a text of its
// own, each through a stream of the run (state.h) that points at it.
#include "memfiles.h"

#include <algorithm>
#include <filesystem>

namespace korlin {

std::map<std::string, std::string> memsources;
std::map<std::string, std::string> memoutputs;

namespace {

bool memsame(const std::string &a, const std::string &b) {
  return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
}

// Opens the text of source name (or of a name that is the same file) into s; false when there
// is none.
bool memsource(const std::string &name, stream &s) {
  auto it = memsources.find(name);
  if (it == memsources.end())
    it = std::find_if(memsources.begin(), memsources.end(), [&](const auto &m) { return memsame(m.first, name); });
  if (it == memsources.end()) return false;
  s = stream{};
  s.in = &it->second;
  return true;
}

// Opens output file name into s, in memoutputs; one of that name written before is replaced.
bool memoutput(const std::string &name, stream &s) {
  std::string &text = memoutputs[name];
  text.clear();
  s = stream{};
  s.out = &text;
  return true;
}

}  // namespace

const fileio memfiles = {memsource, memoutput, memsame};

void memreset() {
  memsources.clear();
  memoutputs.clear();
}

int memrun(const std::vector<std::string> &args, std::string &console) {
  std::vector<std::string> words{"korlin"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  console.clear();
  stream con;
  con.out = &console;
  return run(int(words.size()), argv.data(), con, memfiles);
}

}  // namespace korlin
