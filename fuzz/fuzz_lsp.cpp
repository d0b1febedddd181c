// Fuzz target: the server's message reader and its handling of what it reads. The input is the
// byte stream a client sends, fed in chunks whose sizes the first byte chooses. Every message that
// the reader takes must be a part of the input that it consumed, and for inputs without an
// over-long header line the same messages must come out however the input is cut; every request
// with a usable id gets exactly one answer, every message sent is framed JSON, and a notification
// from the client is never answered.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "frame.h"
#include "server.h"

namespace {

using korlinlsp::json;

[[noreturn]] void broken(const char *what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

// The bodies and bad headers the reader gives for in, fed chunk bytes at a time.
std::vector<std::string> readall(const std::string &in, size_t chunk) {
  korlinlsp::framer f;
  std::vector<std::string> out;
  std::string body;
  for (size_t i = 0; i <= in.size(); i += chunk) {
    if (i < in.size()) korlinlsp::framefeed(f, in.data() + i, std::min(chunk, in.size() - i));
    for (int r, n = 0; (r = korlinlsp::framenext(f, body)) != korlinlsp::FRAME_NEED; ++n) {
      if (n > int(in.size()) + 2) broken("the reader gives more than the input holds");
      if (r == korlinlsp::FRAME_MESSAGE && in.find(body) == std::string::npos) broken("a body that is not in the input");
      out.push_back(r == korlinlsp::FRAME_MESSAGE ? "M" + body : "B");
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const size_t chunk = 1 + data[0] % 64;
  const std::string in(reinterpret_cast<const char *>(data) + 1, size - 1);
  std::vector<std::string> whole = readall(in, in.size() + 1), cut = readall(in, chunk);
  if (in.size() < korlinlsp::HEADERMAX && whole != cut) broken("the messages depend on how the input is cut");

  // The messages handled, as the server's loop handles them.
  korlinlsp::reset();
  std::vector<std::string> sent;
  korlinlsp::sendout = [&](const std::string &s) { sent.push_back(s); };
  std::map<std::string, int> asked;  // answers owed, by id
  for (const std::string &m : cut) {
    if (m[0] != 'M') continue;
    json j = json::parse(m.substr(1), nullptr, false);
    // Everything with a usable id is answered, but a response of the client's own.
    bool response = !(j.contains("method") && j["method"].is_string()) && (j.contains("result") || j.contains("error"));
    if (j.is_object() && !response && j.contains("id") && (j["id"].is_string() || j["id"].is_number_integer()))
      ++asked[j["id"].dump()];
    korlinlsp::handle(m.substr(1));
    korlinlsp::refresh(true);
    if (korlinlsp::exitseen) break;
  }
  std::map<std::string, int> answered;
  for (const std::string &s : sent) {
    korlinlsp::framer f;
    korlinlsp::framefeed(f, s.data(), s.size());
    std::string body;
    if (korlinlsp::framenext(f, body) != korlinlsp::FRAME_MESSAGE || f.pos != s.size()) broken("a message sent unframed");
    json j = json::parse(body, nullptr, false);
    if (!j.is_object() || j.value("jsonrpc", "") != "2.0") broken("a message sent that is not JSON-RPC");
    if (j.contains("method")) continue;  // the server's own notifications
    if (!j.contains("id")) broken("an answer without id");
    if (!j["id"].is_null()) ++answered[j["id"].dump()];
  }
  if (korlinlsp::exitseen) return 0;  // what followed exit was never read
  for (const auto &[id, n] : asked)
    if (answered[id] != n) broken("a request without exactly one answer");
  for (const auto &[id, n] : answered)
    if (!asked.count(id)) broken("an answer to no request");
  return 0;
}
