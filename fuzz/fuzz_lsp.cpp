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
#include "fuzzframe.h"
#include "server.h"

namespace {

using korlinlsp::json;

size_t insize;  // of the input being run
[[noreturn]] void broken(const char *what) { fuzzutil::broken(what, insize); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  insize = size;
  const std::vector<std::string> cut = fuzzutil::messagesof(data, size);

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
