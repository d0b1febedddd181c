// The page's way into the two programs. Each call is one run of korlin or dravel, exactly as from
// a command line, over files in the in-memory file system of the WebAssembly module; the console
// text goes to a file there, so the page reads the same bytes a terminal would show.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dravel.h"
#include "formats.h"

namespace {

// Status of a run whose console file could not be created: no run took place.
constexpr int NOCONSOLE = -1;

// Runs one program: argv[0] is prog, then the arguments of args, which are separated by line
// feeds (names of the page's files never hold one). The console text is written to the file
// named con. Returns the program's exit status, or NOCONSOLE.
template <typename Run>
int runprog(Run run, const char *prog, const char *args, const char *con) {
  std::vector<std::string> words{prog};
  for (const char *p = args; *p;) {
    const char *e = p;
    while (*e && *e != '\n') ++e;
    words.emplace_back(p, e);
    p = *e ? e + 1 : e;
  }
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  std::FILE *f = std::fopen(con, "wb");
  if (!f) return NOCONSOLE;
  int status = run(int(words.size()), argv.data(), f);
  std::fclose(f);
  return status;
}

}  // namespace

extern "C" {

// korlin with the source files of args; returns its exit status.
EMSCRIPTEN_KEEPALIVE int webkorlin(const char *args, const char *con) {
  // The module's file system holds the page's files: the run takes them as the host's.
  // The module's file system holds the page's files: the run takes them as the host's.
  return runprog(korlin::hostrun, "korlin", args, con);
}

// dravel with the arguments of args; returns its exit status.
EMSCRIPTEN_KEEPALIVE int webdravel(const char *args, const char *con) {
  return runprog(dravel::run, "dravel", args, con);
}

// The object file name of the last korlin run (empty when it stopped before naming it).
EMSCRIPTEN_KEEPALIVE const char *webobject() { return korlin::objectname().c_str(); }

// The image name of the last dravel run (empty when it stopped before naming it).
EMSCRIPTEN_KEEPALIVE const char *webimage() { return dravel::ofile.c_str(); }

}  // extern "C"
