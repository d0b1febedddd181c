// Fuzz target: korsim's debug adapter, given the byte stream a client sends, fed to its reader in
// chunks whose sizes the first byte chooses, each message handled and the program run a little
// after it, in a folder holding a small program. The same messages must come out however the
// input is cut (for inputs without an over-long header line); every message that is neither a
// response nor an event gets exactly one response, to its seq; every message sent is framed JSON,
// a response, an event or the request to start a terminal, numbered one after the other; and a
// second run of the same input sends the same.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dap.h"
#include "fuzzframe.h"
#include "message.h"

namespace {

using korlinlsp::json;

size_t insize;  // of the input being run
[[noreturn]] void broken(const char *what) { fuzzutil::broken(what, insize); }

// A program with a routine, an interrupt, output and input, for launches to find.
const char *const PROGRAM = R"(ACIA	equ	$E000
COUNT	equ	$0010
	org	$C000
START	lds	#$0400
	clr	COUNT
	lda	#$05
	sta	$E011
	andcc	#$EF
LOOP	bsr	SEND
	inc	COUNT
	lda	ACIA
	bita	#$01
	beq	LOOP
	lda	ACIA+1
	cmpa	#'q
	bne	LOOP
	swi
SEND	lda	#'.
	sta	ACIA+1
	rts
TICK	lda	$E010
	rti
	org	$FFF8
	fdb	TICK
	org	$FFFE
	fdb	START
)";

// s with the private folder of a terminal's socket (korsim-XXXXXX, a new name each time) named
// the same every time.
std::string steady(std::string s) {
  const std::string mark = "/korsim-";
  for (size_t at = s.find(mark); at != std::string::npos; at = s.find(mark, at + 1))
    s.replace(at + mark.size(), std::min<size_t>(6, s.size() - at - mark.size()), "XXXXXX");
  return s;
}

// Everything the adapter sends for the messages, as the adapter's loop handles them, the program
// run a few slices after each.
std::vector<std::string> session(const std::vector<std::string> &messages, std::map<int64_t, int> &asked) {
  static std::string dir;
  if (dir.empty()) {
    fuzzutil::workdir();
    fuzzutil::writefile("prog.asm", PROGRAM);
    char b[4096];
    dir = getcwd(b, sizeof b);
  }
  if (chdir(dir.c_str()) != 0) broken("the work folder is gone");
  korsimdap::reset();
  std::vector<std::string> sent;
  korsimdap::sendout = [&](const std::string &s) { sent.push_back(steady(s)); };
  asked.clear();
  for (const std::string &m : messages) {
    if (m[0] != 'M') continue;
    // Whatever is neither a response nor an event is answered, a request by its seq (0 when it
    // has none to name).
    const json j = json::parse(m.substr(1), nullptr, false);
    const json type = j.is_object() ? j.value("type", json()) : json();
    if (type != "response" && type != "event")
      ++asked[j.is_object() ? korlinlsp::intof(j, "seq", 0) : 0];
    korsimdap::handle(m.substr(1));
    if (korsimdap::disconnected) break;
    for (int k = 0; k < 4 && korsimdap::running() && !korsimdap::waiting; ++k) korsimdap::pump(4096);
  }
  return sent;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  insize = size;
  const std::vector<std::string> cut = fuzzutil::messagesof(data, size);

  std::map<int64_t, int> asked, again;
  const std::vector<std::string> sent = session(cut, asked);
  std::map<int64_t, int> answered;
  int64_t seq = 0;
  for (const std::string &s : sent) {
    korlinlsp::framer f;
    korlinlsp::framefeed(f, s.data(), s.size());
    std::string body;
    if (korlinlsp::framenext(f, body) != korlinlsp::FRAME_MESSAGE || f.pos != s.size()) broken("a message sent unframed");
    const json j = json::parse(body, nullptr, false);
    if (!j.is_object()) broken("a message sent that is not a JSON object");
    if (j.value("seq", int64_t(-1)) != ++seq) broken("the adapter's messages are not numbered one after the other");
    const std::string type = j.value("type", "");
    if (type == "event") {
      if (!j.contains("event") || !j["event"].is_string()) broken("an event without its name");
      continue;
    }
    if (type == "request") {
      // The adapter's one request: the client asked to start the program's terminal.
      if (j.value("command", "") != "runInTerminal" || !j.contains("arguments") || !j["arguments"].is_object() ||
          !j["arguments"].contains("args") || !j["arguments"]["args"].is_array())
        broken("a request sent that is not runInTerminal with its command");
      continue;
    }
    if (type != "response") broken("a message sent that is neither a response, an event nor a request");
    if (!j.contains("success") || !j["success"].is_boolean()) broken("a response without success");
    if (!j["success"].get<bool>() && !(j.contains("message") && j["message"].is_string())) broken("a failure without its message");
    ++answered[j.value("request_seq", int64_t(0))];
  }
  for (const auto &[id, n] : asked)
    if (answered[id] != n) broken("a request without exactly one response");
  for (const auto &[id, n] : answered)
    if (!asked.count(id)) broken("a response to no request");
  if (session(cut, again) != sent) broken("a second run of the same input sends something else");
  korsimdap::reset();  // a terminal's channel asked for is removed
  return 0;
}
