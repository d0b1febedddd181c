// The run's files in memory: a source is read through a stream over its text, an output gathered
// by a stream that grows a buffer.
#include "memfiles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace korlin {

std::map<std::string, std::string> memsources;
std::map<std::string, std::string> memoutputs;

namespace {

// The buffer of each output stream, as the stream leaves it when it is closed.
struct gathered {
  char *buf = nullptr;
  size_t len = 0;
};
std::map<std::string, gathered> streams;

bool memsame(const std::string &a, const std::string &b) {
  return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
}

// A stream over the text of source name (or of a name that is the same file), or null when there
// is none.
FILE *memsource(const std::string &name) {
  auto it = memsources.find(name);
  if (it == memsources.end())
    it = std::find_if(memsources.begin(), memsources.end(), [&](const auto &s) { return memsame(s.first, name); });
  if (it == memsources.end()) return nullptr;
  static char none[1];  // the text of an empty source
  std::string &t = it->second;
  FILE *f = fmemopen(t.empty() ? none : &t[0], t.size(), "rb");
  // Where a stream over no bytes is refused, an empty device reads as well.
  return f || !t.empty() ? f : std::fopen("/dev/null", "rb");
}

// A stream that gathers output file name; one of that name written before is replaced.
FILE *memoutput(const std::string &name) {
  gathered &g = streams[name];
  std::free(g.buf);
  g = gathered{};
  return open_memstream(&g.buf, &g.len);
}

// After a run, which has closed its output streams: what each gathered into memoutputs.
void memcollect() {
  for (auto &[name, g] : streams) {
    memoutputs[name] = g.buf ? std::string(g.buf, g.len) : std::string();
    std::free(g.buf);
  }
  streams.clear();
}

}  // namespace

const fileio memfiles = {memsource, memoutput, memsame};

void memreset() {
  memsources.clear();
  memoutputs.clear();
  for (auto &[name, g] : streams) std::free(g.buf);
  streams.clear();
}

int memrun(const std::vector<std::string> &args, std::string &console) {
  std::vector<std::string> words{"korlin"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  char *buf = nullptr;
  size_t len = 0;
  FILE *con = open_memstream(&buf, &len);
  if (!con) return STATUS_FAIL;
  int status = run(int(words.size()), argv.data(), con, memfiles);
  std::fclose(con);
  console.assign(buf, len);
  std::free(buf);
  memcollect();
  return status;
}

}  // namespace korlin
