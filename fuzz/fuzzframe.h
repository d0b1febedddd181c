// Shared by the targets that read a client's byte stream (lsp, dap): the messages the framing
// reader takes from it when it is fed a given number of bytes at a time.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "frame.h"
#include "fuzzutil.h"

namespace fuzzutil {

// The bodies ("M" and the body) and bad headers ("B") the reader gives for in, fed chunk bytes at
// a time. Every body must be a part of the input, and the reader must not give more than the
// input holds.
inline std::vector<std::string> readall(const std::string &in, size_t chunk) {
  korlinlsp::framer f;
  std::vector<std::string> out;
  std::string body;
  for (size_t i = 0; i <= in.size(); i += chunk) {
    if (i < in.size()) korlinlsp::framefeed(f, in.data() + i, std::min(chunk, in.size() - i));
    for (int r, n = 0; (r = korlinlsp::framenext(f, body)) != korlinlsp::FRAME_NEED; ++n) {
      if (n > int(in.size()) + 2) broken("the reader gives more than the input holds", in.size());
      if (r == korlinlsp::FRAME_MESSAGE && in.find(body) == std::string::npos) broken("a body that is not in the input", in.size());
      out.push_back(r == korlinlsp::FRAME_MESSAGE ? "M" + body : "B");
    }
  }
  return out;
}

// The messages of a fuzz input: its first byte chooses the chunk size (1 to 64) in which the rest
// is fed to the reader, and the messages must not depend on it (below the header limit, where a
// cut can put a header block over the limit). Returns them as readall gives them.
inline std::vector<std::string> messagesof(const uint8_t *data, size_t size) {
  const size_t chunk = 1 + data[0] % 64;
  const std::string in(reinterpret_cast<const char *>(data) + 1, size - 1);
  std::vector<std::string> whole = readall(in, in.size() + 1), cut = readall(in, chunk);
  if (in.size() < korlinlsp::HEADERMAX && whole != cut) broken("the messages depend on how the input is cut", size);
  return cut;
}

}  // namespace fuzzutil
