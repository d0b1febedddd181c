// Times the server on sources given as files: each is opened as a document, then a one-character
// change is made and undone RUNS times; each change is assembled and its diagnostics sent, as
// after the quiet time. Prints, per file, its lines and the median and largest time of those
// re-assemblies (korlin's run, the listing and label look-ups, the diagnostics), and the time of
// a hover right after a change, of the semantic tokens of the whole file and of a screenful (60
// lines) in its middle.
//
//   lsp_bench RUNS FILE...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "server.h"
#include "uris.h"

using namespace korlinlsp;

namespace {

double now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void message(const std::string &method, const json &params, bool request = false) {
  static int id = 0;
  json m = {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
  if (request) m["id"] = ++id;
  handle(m.dump());
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  int runs = std::atoi(argv[1]);
  size_t sent = 0;
  sendout = [&](const std::string &s) { sent += s.size(); };
  message("initialize", {{"capabilities", json::object()}}, true);
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str(), uri = pathtouri(std::string(argv[i]));
    long lines = std::count(text.begin(), text.end(), '\n');
    message("textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"languageId", "korlin"}, {"version", 1}, {"text", text}}}});
    refresh(true);
    timings.clear();
    json at = {{"textDocument", {{"uri", uri}}}, {"position", {{"line", lines / 2}, {"character", 9}}}};
    double hover = 0, tokens = 0;
    for (int r = 0; r < runs; ++r) {
      // A blank put at the end of the first line, then taken away again.
      json range = {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}};
      message("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2 + 2 * r}}},
                                         {"contentChanges", {{{"range", range}, {"text", r % 2 ? "" : " "}}}}});
      if (r % 2) {
        message("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 3 + 2 * r}}},
                                           {"contentChanges", {{{"range", {{"start", {{"line", 0}, {"character", 0}}},
                                                                           {"end", {{"line", 0}, {"character", 1}}}}},
                                                                {"text", ""}}}}});
        double t0 = now();
        message("textDocument/hover", at, true);  // assembles the pending change first
        hover = std::max(hover, now() - t0);
      } else {
        refresh(true);
      }
    }
    double t0 = now();
    message("textDocument/semanticTokens/full", {{"textDocument", {{"uri", uri}}}}, true);
    tokens = now() - t0;
    constexpr long SCREEN = 60;
    json screen = {{"start", {{"line", lines / 2}, {"character", 0}}}, {"end", {{"line", lines / 2 + SCREEN}, {"character", 0}}}};
    t0 = now();
    message("textDocument/semanticTokens/range", {{"textDocument", {{"uri", uri}}}, {"range", screen}}, true);
    double ranged = now() - t0;
    std::vector<double> t = timings;
    std::sort(t.begin(), t.end());
    std::printf("%s: %ld lines, re-assembly median %.2f ms, largest %.2f ms (%zu runs); hover after a change "
                "%.2f ms at most; semantic tokens %.2f ms, of a screenful %.2f ms\n",
                argv[i], lines, t.empty() ? 0 : t[t.size() / 2], t.empty() ? 0 : t.back(), t.size(), hover, tokens,
                ranged);
    message("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
  }
  std::printf("%zu bytes sent\n", sent);
  return 0;
}
