// korlin-lsp: the server's state, the codes it answers with, and its routines. Defined in
// server.cpp beside reset(), which puts all of it back into the start-up state.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "assemble.h"
#include "frame.h"
#include "message.h"
#include "programs.h"
#include "text.h"

namespace korlinlsp {

// Error codes of responses.
enum : int {
  ERR_PARSE = -32700,           // the body is not JSON
  ERR_INVALID_REQUEST = -32600, // JSON, but not a message; or a request after shutdown
  ERR_NO_METHOD = -32601,       // a request for a method the server does not have
  ERR_INVALID_PARAMS = -32602,  // the parameters are not of the method's form
  ERR_INTERNAL = -32603,        // the server failed on a request
  ERR_NOT_INITIALIZED = -32002, // a request before initialize
  ERR_REQUEST_FAILED = -32803,  // a rename that is refused
};

// Exit statuses of run.
enum : int {
  EXIT_CLEAN = 0,       // exit after shutdown
  EXIT_NO_SHUTDOWN = 1, // exit without shutdown, or the input ended
};

// Protocol numbers used in answers.
enum : int {
  SEVERITY_ERROR = 1,
  SYNC_INCREMENTAL = 2,
  SYMBOL_FUNCTION = 12, SYMBOL_VARIABLE = 13, SYMBOL_CONSTANT = 14,
  COMPLETION_VARIABLE = 6, COMPLETION_KEYWORD = 14, COMPLETION_CONSTANT = 21,
  HIGHLIGHT_READ = 2, HIGHLIGHT_WRITE = 3,
};

constexpr int DEBOUNCE_MS = 30;  // quiet time after a change before the program is assembled
constexpr size_t WSMAX = 1000;   // workspace symbols in one answer at most

using steady = std::chrono::steady_clock;

// An open document: its URI as the client names it, its text and version, and whether the file
// holds it in an 8-bit encoding (its bytes on disk are no UTF-8), so that korlin reads one byte a
// character.
struct document {
  std::string uri, text;
  int64_t version = 0;
  bool bytewise = false;
};

// The state. Each comment says who changes it.
extern framer input;                                    // run, handle's caller
extern bool initialized, shutdownseen, exitseen;        // the lifecycle methods
extern std::unordered_map<std::string, document> docs;  // by path; didOpen, didChange, didClose
extern std::unordered_map<std::string, asmresult> results;  // by program key; refresh
extern std::unordered_map<std::string, program> known;      // every program seen, by key
extern std::map<std::string, steady::time_point> dirty;  // programs to assemble, by when
// The files whose diagnostics came from each program at its last run; publish.
extern std::unordered_map<std::string, std::set<std::string>> diagfiles;
extern std::vector<std::string> roots;  // the workspace's folders; initialize, workspace folders
extern bool markdown;      // hover text in markdown, which the client takes; initialize
extern bool addresshints;  // inlay hints of the listing's addresses; initialize, configuration
extern bool hintrefresh;   // the client can be asked to fetch inlay hints again; initialize
extern bool createfiles;   // the client's workspace edits can create files; initialize
extern int64_t sentrequests;  // requests the server has sent the client (their ids); configuration
extern std::function<void(const std::string &)> sendout;  // writes one framed message
extern std::vector<double> timings;  // milliseconds of each assembly and its diagnostics

// Puts the state back into its start-up form (sendout excepted).
void reset();
// Handles one message body: a request gets its answer through sendout, a notification its effect.
// Never throws; a body that is not a message gets the protocol's error answer.
void handle(const std::string &body);
// Assembles every program whose quiet time has passed (all of them when all is true) and sends
// their diagnostics.
void refresh(bool all);
// The time until the next program is due, in milliseconds, or -1 when none is.
int nextdue();
// The server over the streams in and out (file descriptors) until exit or the end of the input,
// in read by a thread of its own; returns an EXIT_ status.
int run(int in, int out);

// What the handlers and the server's other files (membership, diagnostics, uris) share.

// Writes one message through sendout.
void send(const json &msg);
// Sends a notification of the server's.
void notify(const char *method, const json &params);
// The editor range of bytes from..to of a file, as a protocol range; starts is linestarts(f.text).
json rangeof(const srcfile &f, const std::vector<uint32_t> &starts, uint32_t from, uint32_t to);
// The editor line starts of each file of a result, made when first asked for.
struct startcache {
  const asmresult &r;
  std::vector<std::vector<uint32_t>> s;
  explicit startcache(const asmresult &res) : r(res), s(res.files.size()) {}
  const std::vector<uint32_t> &of(uint32_t fi) {
    if (s[fi].empty()) s[fi] = linestarts(r.files[fi].text);
    return s[fi];
  }
};

}  // namespace korlinlsp
