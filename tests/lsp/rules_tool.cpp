// Prints, as JSON, what the server makes of a file by korlin's line rules: where korlin's reader
// starts each line (editor line and UTF-16 column, from 1), and the parts of each editor line
// (UTF-16 offsets, the style's and the field's names), for the grammar's check (grammar_check.mjs).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "text.h"

using namespace korlinlsp;

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  const std::vector<uint32_t> starts = linestarts(text);
  std::string out = "{\"reader\":[";
  bool first = true;
  for (uint32_t off : readerlines(text)) {
    position p = positionof(text, starts, off);
    out += (first ? "" : ",") + std::string("[") + std::to_string(p.line + 1) + "," +
           std::to_string(p.col + 1) + "]";
    first = false;
  }
  out += "],\"parts\":[";
  for (uint32_t l = 0; l < starts.size(); ++l) {
    uint32_t from = starts[l];
    uint32_t to = l + 1 < starts.size() ? starts[l + 1] - 1 : uint32_t(text.size());
    out += l ? ",[" : "[";
    bool f = true;
    for (const part &pt : lineparts(text.data() + from, to - from)) {
      uint32_t a = positionof(text, starts, from + pt.from).col;
      uint32_t b = positionof(text, starts, from + pt.to).col;
      if (b <= a) continue;  // the later bytes of one character
      out += (f ? "" : ",") + std::string("[") + std::to_string(a) + "," + std::to_string(b) +
             ",\"" + stylename[pt.style] + "\",\"" + fieldname[pt.field] + "\"]";
      f = false;
    }
    out += "]";
  }
  out += "]}\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
