// korsim's debug adapter: the message loop, and one handler for each request in the table
// requests, over the session (dapsession.h).
#include "dap.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <chrono>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "board.h"
#include "cpu.h"
#include "dapexpr.h"
#include "dapsession.h"
#include "dapterminal.h"
#include "disasm.h"
#include "inbox.h"
#include "korsim.h"
#include "message.h"
#include "programs.h"
#include "text.h"

namespace korsimdap {

using korlinlsp::boolof;
using korlinlsp::intof;
using korlinlsp::json;
using korlinlsp::member;
using korlinlsp::strof;
using korsim::cpu;
using korsim::mem;

korlinlsp::framer input;
std::function<void(const std::string &)> sendout;
bool initialized, configured, disconnected, waiting;

namespace {

constexpr int THREAD = 1;  // the processor, the one thread

// Variable references: the scopes, CC's flags, each label's bytes, each page's lines.
enum : int64_t {
  REF_REGISTERS = 1,
  REF_LABELS = 2,
  REF_MEMORY = 3,
  REF_FLAGS = 4,
  REF_PAGE = 0x100,      // + page: the 16 lines of a 256-byte page
  REF_LABEL = 0x10000,   // + index in the symbol table: the bytes at a label
};
constexpr int LABELBYTES = 8;                // bytes shown beside a label
constexpr int64_t READMAX = 0x10000;         // bytes of one readMemory at most
constexpr int64_t DISMAX = 4096;             // instructions of one disassemble at most
constexpr auto REALTIME_CATCHUP = std::chrono::milliseconds(100);  // a longer lag is not caught up
constexpr auto TERMWAIT = std::chrono::seconds(10);  // for the terminal program to connect
constexpr int TERMLOOK_MS = 20;                      // between two looks for its connection
constexpr int TERMDRAIN_MS = 1000;  // at the end, for the terminal to take the program's last bytes

// Where the program's terminal is (the launch's "console").
enum : uint8_t {
  TS_CONSOLE,  // the debug console: output events, lines typed there
  TS_ASKED,    // the client is asked to start the terminal program; the run waits for it
  TS_ON,       // the terminal program is connected: the ACIA's bytes and keys go through it
};

int64_t seq;            // of the adapter's last message
bool linesfrom1 = true; // the client's lines start at 1
bool stoponentry;
// Real time: the wall-clock moment and the cycles from which the run keeps pace.
std::chrono::steady_clock::time_point paceat;
uint64_t pacecycles;
bool clientterminal;  // the client can start a terminal (supportsRunInTerminalRequest)
uint8_t term;         // TS_ code
int64_t termseq;      // TS_ASKED: the seq of the runInTerminal request
std::chrono::steady_clock::time_point termdeadline;  // TS_ASKED: the connection is given up after it

// j[key] as an integer within lo to hi (a value beyond them is the nearest of them), or fallback.
int64_t boundof(const json &j, const char *key, int64_t fallback, int64_t lo, int64_t hi) {
  const int64_t v = intof(j, key, fallback);
  return v < lo ? lo : v > hi ? hi : v;
}
constexpr int64_t OFFSETMAX = 0x20000;  // an offset from a memory reference beyond the address space

// Sending.

void send(json msg) {
  msg["seq"] = ++seq;
  if (sendout) sendout(korlinlsp::frameout(korlinlsp::jsontext(msg)));
}

void event(const char *name, const json &body = nullptr) {
  json e = {{"type", "event"}, {"event", name}};
  if (!body.is_null()) e["body"] = body;
  send(std::move(e));
}

void respond(const json &req, const json &body = nullptr) {
  json r = {{"type", "response"}, {"request_seq", intof(req, "seq", 0)}, {"success", true},
            {"command", strof(req, "command")}};
  if (!body.is_null()) r["body"] = body;
  send(std::move(r));
}

void ask(const char *command, const json &args) {
  send({{"type", "request"}, {"command", command}, {"arguments", args}});
}

void fail(const json &req, const std::string &message) {
  send({{"type", "response"}, {"request_seq", intof(req, "seq", 0)}, {"success", false},
        {"command", strof(req, "command")}, {"message", message},
        {"body", {{"error", {{"id", 1}, {"format", message}, {"showUser", true}}}}}});
}

// Text back into bytes: a character up to U+00FF is its byte, any other one a '?'.
std::string bytesof(const std::string &text) {
  std::string b;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = uint8_t(text[i]);
    int n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (i + size_t(n) > text.size()) n = 1;
    if (n == 2) b += char((c & 0x1F) << 6 | (uint8_t(text[i + 1]) & 0x3F));
    else if (n == 1) b += char(c < 0x80 ? c : '?');
    else b += '?';
    i += size_t(n);
  }
  return b;
}

// Sends the program's bytes as text, each byte one character (Latin-1), so every byte shows.
void output(const char *category, const std::string &text) {
  if (!text.empty()) event("output", {{"category", category}, {"output", korlinlsp::editortext(text, true)}});
}

// What the run has produced: the program's bytes, korsim's lines, the log points' lines.
void flush() {
  if (term == TS_ON) termwrite(ses.tx);
  else output("stdout", ses.tx);
  ses.tx.clear();
  output("stderr", ses.says);
  ses.says.clear();
  output("console", ses.logs);
  ses.logs.clear();
}

// Numbers and places as the editor is told them.

std::string hex(unsigned v, int digits) {
  char b[8];
  std::snprintf(b, sizeof b, "$%0*X", digits, v & 0xFFFF);
  return b;
}
std::string reference(uint16_t a) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%04X", a);
  return b;
}

json sourceof(int file) {
  const std::string &path = ses.prog.files[size_t(file)].path;
  return {{"name", path.substr(path.find_last_of('/') + 1)}, {"path", korlinlsp::hostpath(path)}};
}
int64_t lineout(uint32_t line) { return int64_t(line) + (linesfrom1 ? 1 : 0); }

// Puts the source and line of the code at addr into j, when there is one.
void placeat(json &j, uint16_t addr) {
  const int c = codeindex(addr);
  if (c < 0) return;
  j["source"] = sourceof(ses.code[size_t(c)].file);
  j["line"] = lineout(ses.code[size_t(c)].line);
}

json breakpointjson(const breakpoint &b) {
  json j = {{"id", b.id}, {"verified", b.verified}};
  if (!b.message.empty()) j["message"] = b.message;
  if (b.kind == BK_LINE && b.file >= 0) {
    j["source"] = sourceof(b.file);
    j["line"] = lineout(b.line);
  }
  if (b.verified && b.kind != BK_LINE && b.kind != BK_DATA) {
    j["instructionReference"] = reference(b.addr);
    placeat(j, b.addr);
  }
  return j;
}

// A memory reference or address text (an expression) into an address; false when it is none.
bool addressof(const std::string &text, int64_t offset, int64_t &addr) {
  const value v = evaluate(text);
  if (!v.ok) return false;
  addr = (v.v & 0xFFFF) + offset;
  return true;
}

// The breakpoint's condition and hit count from a request's entry, checked now: an expression
// that cannot be evaluated, or a hit count of no form, leaves it unverified.
void conditions(breakpoint &b, const json &j) {
  b.condition = strof(j, "condition");
  b.hitcondition = strof(j, "hitCondition");
  b.logmessage = strof(j, "logMessage");
  if (!b.condition.empty()) {
    const value v = evaluate(b.condition);
    if (!v.ok) {
      b.verified = false;
      b.message = "condition: " + v.error;
    }
  }
  if (!b.hitcondition.empty() && !hitvalid(b.hitcondition)) {
    b.verified = false;
    b.message = "hit count '" + b.hitcondition + "' is not N, >N, >=N, =N, <N, <=N or %N";
  }
}

// The breakpoints of a kind set, answered with their states.
void answerbreaks(const json &req, uint8_t kind, int file, std::vector<breakpoint> list) {
  setbreaks(kind, file, list);
  json out = json::array();
  for (const breakpoint &b : ses.bps)
    if (b.kind == kind && (kind != BK_LINE || b.file == file)) out.push_back(breakpointjson(b));
  respond(req, {{"breakpoints", out}});
}

// The stop as an event.
void stopevent() {
  json hit = json::array();
  for (int id : ses.stop.hit) hit.push_back(id);
  json body = {{"reason", stopreasons[ses.stop.reason]}, {"description", ses.stop.description},
               {"threadId", THREAD}, {"allThreadsStopped", true}};
  if (!hit.empty()) body["hitBreakpointIds"] = hit;
  event("stopped", body);
}

// The run's end: what korsim prints at the end, the exit status, the end of the session.
void endevents() {
  output("stdout", ses.report);
  ses.report.clear();
  event("exited", {{"exitCode", ses.status}});
  event("terminated");
}

// Starts the run towards goal (continue, step...) from where it is stopped.
void resume(uint8_t goal) {
  go(goal);
  waiting = false;
  paceat = std::chrono::steady_clock::now();
  pacecycles = cpu.cycles;
}

// Whether the program has been launched and not ended: what most requests need.
bool needsrun(const json &req) {
  if (!ses.launched) return fail(req, "the program has not been launched"), false;
  return true;
}
bool needsstop(const json &req) {
  if (!needsrun(req)) return false;
  if (running()) return fail(req, "the program is running: pause it first"), false;
  return true;
}

// The lifecycle.

void initialize(const json &req, const json &args) {
  if (initialized) return fail(req, "initialize: the adapter is initialized already");
  initialized = true;
  linesfrom1 = boolof(args, "linesStartAt1", true);
  clientterminal = boolof(args, "supportsRunInTerminalRequest", false);
  respond(req, {
                   {"supportsConfigurationDoneRequest", true},
                   {"supportsFunctionBreakpoints", true},
                   {"supportsConditionalBreakpoints", true},
                   {"supportsHitConditionalBreakpoints", true},
                   {"supportsLogPoints", true},
                   {"supportsInstructionBreakpoints", true},
                   {"supportsDataBreakpoints", true},
                   {"supportsSetVariable", true},
                   {"supportsEvaluateForHovers", true},
                   {"supportsReadMemoryRequest", true},
                   {"supportsWriteMemoryRequest", true},
                   {"supportsDisassembleRequest", true},
                   {"supportsSteppingGranularity", true},
                   {"supportsTerminateRequest", true},
                   {"exceptionBreakpointFilters", json::array()},
               });
}

// A list of strings from a launch argument: false when it is there but is no such list.
bool strings(const json &j, std::vector<std::string> &out) {
  if (j.is_null()) return true;
  if (!j.is_array()) return false;
  for (const json &s : j) {
    if (!s.is_string()) return false;
    out.push_back(s.get<std::string>());
  }
  return true;
}

bool sourcefile(const std::string &name) {
  const size_t dot = name.find_last_of('.'), sep = name.find_last_of('/');
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return false;
  std::string ext = name.substr(dot);
  for (char &c : ext) c = char(std::tolower(uint8_t(c)));
  return ext == ".asm" || ext == ".a09" || ext == ".s09";
}

// The program's terminal.

// The debug console made the program's terminal, the terminal program given up or gone, and the
// console told why. When the run's configuration waited for the terminal and begin is set, it
// may begin now (the initialized event).
void consoleterminal(const std::string &why, bool begin) {
  const bool asked = term == TS_ASKED;
  termclose();
  term = TS_CONSOLE;
  output("console", why + ": the program's terminal is the debug console\n");
  if (asked && begin) event("initialized");
}

// Asks the client to start the terminal program in a terminal of kind ("integrated" or
// "external") with the title; the run's configuration waits until it connects. False, with why,
// when it cannot be asked.
bool askterminal(const std::string &kind, const std::string &title, std::string &why) {
  if (!clientterminal) {
    why = "the client cannot start a terminal (no runInTerminal)";
    return false;
  }
  const std::string path = termopen(why);
  if (path.empty()) return false;
  term = TS_ASKED;
  termseq = seq + 1;  // the number send gives the request
  termdeadline = std::chrono::steady_clock::now() + TERMWAIT;
  ask("runInTerminal", {{"kind", kind}, {"title", title}, {"cwd", korlinlsp::hostpath(ses.cwd)},
                            {"args", {selfpath(), "--dap-terminal", path}}});
  return true;
}

void launchreq(const json &req, const json &args) {
  if (ses.launched) return fail(req, "launch: the program has been launched already");
  launchargs a;
  const json &program = member(args, "program");
  a.sourcefile = strof(args, "sourceFile");
  if (!a.sourcefile.empty()) {
    if (!program.is_null()) return fail(req, "launch: 'program' and 'sourceFile' name the program twice");
  } else if (program.is_string() && !sourcefile(program.get<std::string>())) {
    a.object = program.get<std::string>();
  } else if (!strings(program.is_string() ? json::array({program}) : program, a.sources) || a.sources.empty()) {
    return fail(req, "launch: 'program' is neither an object file (.s19, .bin) nor a list of sources");
  }
  if (!strings(member(args, "args"), a.args)) return fail(req, "launch: 'args' is not a list of korsim's options");
  if (!strings(member(args, "sources"), a.objsources))
    return fail(req, "launch: 'sources' is not a list of korlin's arguments");
  a.cwd = strof(args, "cwd");
  const std::string timing = strof(args, "timing");
  if (!timing.empty() && timing != "fast" && timing != "realtime")
    return fail(req, "launch: 'timing' is neither \"fast\" nor \"realtime\"");
  a.realtime = timing == "realtime";
  a.nodebug = boolof(args, "noDebug", false);
  // Where the program's terminal is: the debug console, or a terminal the client starts.
  const std::string where = strof(args, "console");
  const char *kind = where.empty() || where == "internalConsole" ? nullptr
                     : where == "integratedTerminal"              ? "integrated"
                     : where == "externalTerminal"                ? "external"
                                                                  : "";
  if (kind && !*kind)
    return fail(req, "launch: 'console' is neither \"internalConsole\", \"integratedTerminal\" nor \"externalTerminal\"");
  stoponentry = boolof(args, "stopOnEntry", false);
  std::string console;
  int korlinstatus;
  const std::string why = launch(a, console, &korlinstatus);
  if (!why.empty()) {
    // korlin's console as it prints it, each error line beside its file and line.
    for (size_t i = 0; i < console.size();) {
      size_t e = console.find('\n', i);
      if (e == std::string::npos) e = console.size();
      const std::string line = console.substr(i, e - i + 1);
      i = e + 1;
      json body = {{"category", "stderr"}, {"output", korlinlsp::editortext(line, true)}};
      uint64_t ln = 0;
      size_t text;
      uint32_t fi, k;
      if (korlin::readerror(line.data(), line.size(), ln, text) && korlinlsp::locateline(ses.prog, ln, fi, k) &&
          fi < ses.edline.size()) {
        body["source"] = sourceof(int(fi));
        body["line"] = lineout(ses.edline[fi][k]);
      }
      event("output", body);
    }
    flush();
    return fail(req, why);
  }
  flush();
  respond(req);
  if (kind) {
    std::string termwhy;
    std::string title = "korsim:";
    for (const std::string &n : !a.sourcefile.empty() ? std::vector<std::string>{a.sourcefile}
                                : a.sources.empty()    ? std::vector<std::string>{a.object}
                                                       : a.sources)
      title += " " + n;
    if (askterminal(kind, title, termwhy)) return;  // initialized once the terminal is there
    output("console", termwhy + ": the program's terminal is the debug console\n");
  }
  event("initialized");
}

void configurationdone(const json &req, const json &) {
  if (!needsrun(req)) return;
  respond(req);
  if (configured) return;
  configured = true;
  if (term == TS_ASKED) consoleterminal("the run began before its terminal had connected", false);
  if (stoponentry && !ses.nodebug) {
    halt(SR_ENTRY);
    stopevent();
  } else {
    resume(GO_CONTINUE);
  }
}

void disconnect(const json &req, const json &) {
  respond(req);
  disconnected = true;
}

void terminate(const json &req, const json &) {
  respond(req);
  if (!ses.ended) {
    ses.ended = true;
    ses.goal = GO_NONE;
    event("terminated");
  }
}

// Breakpoints.

void setbreakpoints(const json &req, const json &args) {
  const json &src = member(args, "source");
  const std::string path = strof(src, "path");
  const int file = path.empty() ? -1 : fileindex(korlinlsp::normalpath(korlinlsp::pathfromhost(path)));
  std::vector<breakpoint> list;
  const json &given = member(args, "breakpoints");
  for (const json &j : given.is_array() ? given : json::array()) {
    const int64_t line = boundof(j, "line", -1, -1, int64_t(UINT32_MAX) + 1) - (linesfrom1 ? 1 : 0);
    breakpoint b;
    if (!ses.launched) b.message = "the program has not been launched";
    else if (file < 0) b.message = "'" + path + "' is not one of the program's sources";
    else if (line < 0 || line > UINT32_MAX) b.message = "no such line";
    else b = linebreak(file, uint32_t(line));
    conditions(b, j);
    list.push_back(b);
  }
  if (file < 0) {
    // Not one of the program's files: nothing is set, each one is answered unverified.
    json out = json::array();
    for (breakpoint &b : list) {
      b.id = ses.nextid++;
      out.push_back(breakpointjson(b));
    }
    return respond(req, {{"breakpoints", out}});
  }
  answerbreaks(req, BK_LINE, file, list);
}

// Instruction and function breakpoints: by address or label, with an offset for the former.
void addressbreaks(const json &req, const json &args, uint8_t kind) {
  std::vector<breakpoint> list;
  const json &given = member(args, "breakpoints");
  for (const json &j : given.is_array() ? given : json::array()) {
    const std::string where = kind == BK_FUNCTION ? strof(j, "name") : strof(j, "instructionReference");
    breakpoint b = addressbreak(kind, where);
    if (b.verified) b.addr = uint16_t(b.addr + boundof(j, "offset", 0, -OFFSETMAX, OFFSETMAX));
    conditions(b, j);
    list.push_back(b);
  }
  answerbreaks(req, kind, -1, list);
}
void setinstructionbreakpoints(const json &req, const json &args) { addressbreaks(req, args, BK_INSTRUCTION); }
void setfunctionbreakpoints(const json &req, const json &args) { addressbreaks(req, args, BK_FUNCTION); }

void setexceptionbreakpoints(const json &req, const json &) { respond(req, {{"breakpoints", json::array()}}); }

// The data breakpoint's id of a byte or word: "0010:2".
std::string dataid(uint16_t addr, int len) {
  char b[16];
  std::snprintf(b, sizeof b, "%04X:%d", addr, len);
  return b;
}

void databreakpointinfo(const json &req, const json &args) {
  if (!needsrun(req)) return;
  std::string name = strof(args, "name");
  const int64_t ref = intof(args, "variablesReference", 0);
  int64_t len = intof(args, "bytes", 0);
  std::string what = name;
  // A label's bytes: the byte or the word at it.
  if (ref >= REF_LABEL && ref < REF_LABEL + int64_t(korsim::labelcount())) {
    uint16_t v;
    what = korsim::labelat(size_t(ref - REF_LABEL), &v);
    if (name.find(".w") != std::string::npos) len = 2;
    name = what;
  } else if (ref != 0 && ref != REF_LABELS) {
    return respond(req, {{"dataId", nullptr}, {"description", "only memory can be watched: a label or an address"}});
  }
  if (name.size() > 2 && (name.compare(name.size() - 2, 2, ".w") == 0 || name.compare(name.size() - 2, 2, ".W") == 0)) {
    name.resize(name.size() - 2);
    len = 2;
  } else if (name.size() > 2 && (name.compare(name.size() - 2, 2, ".b") == 0 || name.compare(name.size() - 2, 2, ".B") == 0)) {
    name.resize(name.size() - 2);
    len = 1;
  }
  if (!name.empty() && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  int64_t addr;
  if (!addressof(name, 0, addr))
    return respond(req, {{"dataId", nullptr}, {"description", "'" + what + "' is neither a label nor an address"}});
  if (len != 2) len = 1;
  const std::string label = nameat(uint16_t(addr));
  respond(req, {{"dataId", dataid(uint16_t(addr), int(len))},
                {"description", (label.empty() ? "" : label + " ") + "(" + hex(unsigned(addr), 4) + "), " +
                                    (len == 2 ? "a word" : "a byte")},
                {"accessTypes", {"read", "write", "readWrite"}},
                {"canPersist", true}});
}

void setdatabreakpoints(const json &req, const json &args) {
  std::vector<breakpoint> list;
  const json &given = member(args, "breakpoints");
  for (const json &j : given.is_array() ? given : json::array()) {
    breakpoint b;
    b.kind = BK_DATA;
    const std::string id = strof(j, "dataId"), access = strof(j, "accessType");
    unsigned addr, len;
    char tail;
    if (std::sscanf(id.c_str(), "%4x:%u%c", &addr, &len, &tail) != 2 || (len != 1 && len != 2)) {
      b.message = "'" + id + "' is no data breakpoint of this adapter";
    } else {
      b.verified = true;
      b.addr = uint16_t(addr);
      b.len = uint8_t(len);
      b.how = access == "read" ? korsim::WATCH_READ
              : access == "readWrite" ? korsim::WATCH_READ | korsim::WATCH_WRITE
                                      : korsim::WATCH_WRITE;
    }
    conditions(b, j);
    list.push_back(b);
  }
  answerbreaks(req, BK_DATA, -1, list);
}

// Running and stepping.

void threads(const json &req, const json &) {
  respond(req, {{"threads", {{{"id", THREAD}, {"name", "MC6809"}}}}});
}

void step(const json &req, uint8_t goal) {
  if (!needsstop(req)) return;
  if (ses.ended) return fail(req, "the program has ended");
  respond(req, goal == GO_CONTINUE ? json{{"allThreadsContinued", true}} : json(nullptr));
  resume(goal);
}
void continuereq(const json &req, const json &) { step(req, GO_CONTINUE); }
void next(const json &req, const json &) { step(req, GO_OVER); }
void stepin(const json &req, const json &) { step(req, GO_STEP); }
void stepout(const json &req, const json &) { step(req, GO_OUT); }

void pause(const json &req, const json &) {
  if (!needsrun(req)) return;
  respond(req);
  if (!running()) return;
  halt(SR_PAUSE);
  waiting = false;
  flush();
  stopevent();
}

// Inspection.

void stacktrace(const json &req, const json &args) {
  if (!needsstop(req)) return;
  uint32_t lost;
  const std::vector<frameinfo> fs = frames(&lost);
  const int64_t most = korsim::CALLMAX + 2;  // the frames there can be: kept, the start's, the lost ones'
  const int64_t from = boundof(args, "startFrame", 0, 0, most), levels = boundof(args, "levels", 0, 0, most);
  const char *const kinds[] = {"", " (IRQ)", " (FIRQ)", " (NMI)", " (swi)", " (swi2)", " (swi3)"};
  json out = json::array();
  for (int64_t i = from; i < int64_t(fs.size()) && (levels <= 0 || i < from + levels); ++i) {
    const frameinfo &f = fs[size_t(i)];
    json j = {{"id", i}, {"name", f.name + kinds[f.kind]}, {"line", 0}, {"column", 0},
              {"instructionPointerReference", reference(f.pc)}};
    placeat(j, f.pc);
    if (j.contains("source")) j["column"] = linesfrom1 ? 1 : 0;
    out.push_back(j);
  }
  int64_t total = int64_t(fs.size());
  if (lost) {
    out.push_back({{"id", total}, {"name", std::to_string(lost) + " outer frames not kept"}, {"line", 0},
                   {"column", 0}, {"presentationHint", "label"}});
    ++total;
  }
  respond(req, {{"stackFrames", out}, {"totalFrames", total}});
}

void scopes(const json &req, const json &) {
  if (!needsstop(req)) return;
  respond(req, {{"scopes",
                 {{{"name", "Registers"}, {"presentationHint", "registers"}, {"variablesReference", REF_REGISTERS}, {"expensive", false}},
                  {{"name", "Labels"}, {"variablesReference", REF_LABELS}, {"namedVariables", korsim::labelcount()}, {"expensive", false}},
                  {{"name", "Memory"}, {"variablesReference", REF_MEMORY}, {"indexedVariables", 256}, {"expensive", true}}}}});
}

json variable(const std::string &name, const std::string &val, int64_t ref = 0, const std::string &eval = "") {
  json v = {{"name", name}, {"value", val}, {"variablesReference", ref}};
  if (!eval.empty()) v["evaluateName"] = eval;
  return v;
}

// The registers as the Registers scope shows them: name, width (1 or 2 bytes), value.
struct regview {
  const char *name;
  int width;
};
// clang-format off
constexpr regview regviews[] = {
    {"PC", 2}, {"A", 1}, {"B", 1}, {"D", 2}, {"X", 2}, {"Y", 2}, {"U", 2}, {"S", 2}, {"DP", 1}, {"CC", 1},
};
// clang-format on
constexpr const char *FLAGNAMES = "EFHINZVC";

std::string ccletters() {
  std::string s;
  for (int i = 0; i < 8; ++i) s += cpu.cc & (0x80 >> i) ? FLAGNAMES[i] : '-';
  return s;
}

// The bytes from addr, n of them, in hexadecimal.
std::string bytesat(uint16_t addr, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    char b[4];
    std::snprintf(b, sizeof b, i ? " %02X" : "%02X", mem[uint16_t(addr + i)]);
    s += b;
  }
  return s;
}

void variables(const json &req, const json &args) {
  if (!needsrun(req)) return;
  const int64_t ref = intof(args, "variablesReference", 0);
  json out = json::array();
  if (ref == REF_REGISTERS) {
    for (const regview &r : regviews) {
      const value v = evaluate(r.name);
      std::string shown = hex(unsigned(v.v), 2 * r.width);
      if (!std::strcmp(r.name, "CC")) shown += " " + ccletters();
      json j = variable(r.name, shown, std::strcmp(r.name, "CC") ? 0 : int64_t(REF_FLAGS), r.name);
      if (r.width == 2) j["memoryReference"] = reference(uint16_t(v.v));
      out.push_back(j);
    }
    out.push_back(variable("cycles", std::to_string(cpu.cycles)));
    out.push_back(variable("since the last stop", sincestop()));
  } else if (ref == REF_FLAGS) {
    for (int i = 0; i < 8; ++i)
      out.push_back(variable(std::string(1, FLAGNAMES[i]), cpu.cc & (0x80 >> i) ? "1" : "0"));
  } else if (ref == REF_LABELS) {
    for (size_t i = 0; i < korsim::labelcount(); ++i) {
      uint16_t v;
      const char *n = korsim::labelat(i, &v);
      json j = variable(n, hex(v, 4) + ": " + bytesat(v, 4), REF_LABEL + int64_t(i), n);
      j["memoryReference"] = reference(v);
      out.push_back(j);
    }
  } else if (ref >= REF_LABEL && ref < REF_LABEL + int64_t(korsim::labelcount())) {
    uint16_t v;
    const std::string n = korsim::labelat(size_t(ref - REF_LABEL), &v);
    out.push_back(variable("[" + n + "]", hex(mem[v], 2), 0, "[" + n + "]"));
    out.push_back(variable("[" + n + "].w", hex(unsigned(mem[v] << 8 | mem[uint16_t(v + 1)]), 4), 0, "[" + n + "].w"));
    out.push_back(variable("bytes", bytesat(v, LABELBYTES)));
  } else if (ref == REF_MEMORY) {
    const int64_t start = boundof(args, "start", 0, 0, 256), count = boundof(args, "count", 256, 0, 256);
    for (int64_t p = start; p < 256 && p < start + count; ++p)
      out.push_back(variable(hex(unsigned(p << 8), 4), bytesat(uint16_t(p << 8), 8) + " ...", REF_PAGE + p));
  } else if (ref >= REF_PAGE && ref < REF_PAGE + 256) {
    for (int row = 0; row < 16; ++row) {
      const uint16_t a = uint16_t((ref - REF_PAGE) << 8 | row << 4);
      std::string text;
      for (int i = 0; i < 16; ++i) {
        const uint8_t c = mem[uint16_t(a + i)];
        text += c >= 0x20 && c < 0x7F ? char(c) : '.';
      }
      json j = variable(hex(a, 4), bytesat(a, 16) + "  " + text);
      j["memoryReference"] = reference(a);
      out.push_back(j);
    }
  }
  respond(req, {{"variables", out}});
}

// The register or flag called name set to the value text; "" or why not.
std::string setregister(const std::string &name, const std::string &text) {
  value v;
  if (text == "true" || text == "false") {
    v.ok = true;
    v.v = text == "true";
  } else {
    v = evaluate(text);
  }
  if (!v.ok) return v.error;
  if (v.v < 0 || v.v > 0xFFFF) return "'" + text + "' does not fit in 16 bits";
  const uint16_t x = uint16_t(v.v);
  const char *f = name.size() == 1 ? std::strchr(FLAGNAMES, name[0]) : nullptr;
  if (f) {
    const uint8_t bit = uint8_t(0x80 >> (f - FLAGNAMES));
    cpu.cc = uint8_t(x ? cpu.cc | bit : cpu.cc & ~bit);
    return "";
  }
  for (const regview &r : regviews)
    if (name == r.name && r.width == 1 && x > 0xFF) return "'" + text + "' does not fit in a byte";
  if (name == "PC") cpu.pc = x;
  else if (name == "A") cpu.a = uint8_t(x);
  else if (name == "B") cpu.b = uint8_t(x);
  else if (name == "D") cpu.a = uint8_t(x >> 8), cpu.b = uint8_t(x);
  else if (name == "X") cpu.x = x;
  else if (name == "Y") cpu.y = x;
  else if (name == "U") cpu.u = x;
  else if (name == "S") cpu.s = x;
  else if (name == "DP") cpu.dp = uint8_t(x);
  else if (name == "CC") cpu.cc = uint8_t(x);
  else return "'" + name + "' cannot be set";
  return "";
}

void setvariable(const json &req, const json &args) {
  if (!needsstop(req)) return;
  const int64_t ref = intof(args, "variablesReference", 0);
  const std::string name = strof(args, "name"), text = strof(args, "value");
  std::string why = "'" + name + "' cannot be set";
  std::string shown;
  if (ref == REF_REGISTERS || ref == REF_FLAGS) {
    why = setregister(name, text);
    if (why.empty()) {
      const value v = evaluate(ref == REF_FLAGS ? "CC" : name);
      shown = ref == REF_FLAGS ? (cpu.cc & (0x80 >> (std::strchr(FLAGNAMES, name[0]) - FLAGNAMES)) ? "1" : "0")
              : name == "CC" ? hex(cpu.cc, 2) + " " + ccletters()
                             : hex(unsigned(v.v), v.width == W_BYTE ? 2 : 4);
    }
  } else if (ref >= REF_LABEL && ref < REF_LABEL + int64_t(korsim::labelcount()) && !name.empty() && name[0] == '[') {
    uint16_t at;
    korsim::labelat(size_t(ref - REF_LABEL), &at);
    const bool word = name.size() > 2 && name.compare(name.size() - 2, 2, ".w") == 0;
    const value v = evaluate(text);
    if (!v.ok) why = v.error;
    else if (v.v < 0 || v.v > (word ? 0xFFFF : 0xFF)) why = "'" + text + "' does not fit";
    else {
      why.clear();
      if (word) {
        mem[at] = uint8_t(v.v >> 8);
        mem[uint16_t(at + 1)] = uint8_t(v.v);
      } else {
        mem[at] = uint8_t(v.v);
      }
      shown = hex(unsigned(v.v), word ? 4 : 2);
    }
  }
  if (!why.empty()) return fail(req, why);
  respond(req, {{"value", shown}});
}

std::string base64(const uint8_t *p, size_t n) {
  static const char *const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  for (size_t i = 0; i < n; i += 3) {
    const uint32_t v = uint32_t(p[i]) << 16 | (i + 1 < n ? p[i + 1] << 8 : 0) | (i + 2 < n ? p[i + 2] : 0);
    s += digits[v >> 18];
    s += digits[v >> 12 & 63];
    s += i + 1 < n ? digits[v >> 6 & 63] : '=';
    s += i + 2 < n ? digits[v & 63] : '=';
  }
  return s;
}

// Base64 text into bytes; false when it is not base64.
bool unbase64(const std::string &s, std::string &out) {
  uint32_t acc = 0;
  int bits = 0;
  size_t pad = 0;
  for (char c : s) {
    int d;
    if (c >= 'A' && c <= 'Z') d = c - 'A';
    else if (c >= 'a' && c <= 'z') d = c - 'a' + 26;
    else if (c >= '0' && c <= '9') d = c - '0' + 52;
    else if (c == '+') d = 62;
    else if (c == '/') d = 63;
    else if (c == '=') {
      ++pad;
      continue;
    } else {
      return false;
    }
    if (pad) return false;  // digits after the padding
    acc = acc << 6 | uint32_t(d);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += char(acc >> bits & 0xFF);
    }
  }
  return pad <= 2;
}

void readmemory(const json &req, const json &args) {
  if (!needsrun(req)) return;
  int64_t addr;
  if (!addressof(strof(args, "memoryReference"), boundof(args, "offset", 0, -OFFSETMAX, OFFSETMAX), addr))
    return fail(req, "readMemory: '" + strof(args, "memoryReference") + "' is no address");
  const int64_t count = boundof(args, "count", 0, 0, READMAX);
  json body = {{"address", reference(uint16_t(addr < 0 ? 0 : addr))}};
  if (addr < 0 || addr > 0xFFFF) {
    body["unreadableBytes"] = count;
    return respond(req, body);
  }
  const int64_t n = addr + count > 0x10000 ? 0x10000 - addr : count;
  body["data"] = base64(mem + addr, size_t(n));
  if (n < count) body["unreadableBytes"] = count - n;
  respond(req, body);
}

void writememory(const json &req, const json &args) {
  if (!needsstop(req)) return;
  int64_t addr;
  if (!addressof(strof(args, "memoryReference"), boundof(args, "offset", 0, -OFFSETMAX, OFFSETMAX), addr) ||
      addr < 0 || addr > 0xFFFF)
    return fail(req, "writeMemory: '" + strof(args, "memoryReference") + "' is no address");
  std::string data;
  if (!unbase64(strof(args, "data"), data)) return fail(req, "writeMemory: the data is not base64");
  size_t n = data.size();
  if (addr + int64_t(n) > 0x10000) {
    if (!boolof(args, "allowPartial", false)) return fail(req, "writeMemory: the data runs past $FFFF");
    n = size_t(0x10000 - addr);
  }
  std::memcpy(mem + addr, data.data(), n);
  respond(req, {{"offset", 0}, {"bytesWritten", n}});
  event("memory", {{"memoryReference", reference(uint16_t(addr))}, {"offset", 0}, {"count", n}});
}

// The length of the instruction at addr (1 for an undefined one, so that a walk goes on).
int lengthat(uint16_t addr, char *text, size_t size) {
  uint8_t code[korsim::DIS_MAXLEN];
  for (int i = 0; i < korsim::DIS_MAXLEN; ++i) code[i] = mem[uint16_t(addr + i)];
  const int n = korsim::disasm(addr, code, text, size);
  return n ? n : 1;
}

void disassemble(const json &req, const json &args) {
  if (!needsrun(req)) return;
  int64_t at;
  if (!addressof(strof(args, "memoryReference"), boundof(args, "offset", 0, -OFFSETMAX, OFFSETMAX), at))
    return fail(req, "disassemble: '" + strof(args, "memoryReference") + "' is no address");
  const int64_t skip = boundof(args, "instructionOffset", 0, -DISMAX, DISMAX);
  const int64_t count = boundof(args, "instructionCount", 0, 0, DISMAX);
  char text[48];
  // The instructions before at: walked from far enough below, the listing's code lines taken as
  // starts where the walk meets them.
  int64_t a = at;
  if (skip < 0) {
    std::vector<int64_t> starts;
    const int64_t lo = at + skip * korsim::DIS_MAXLEN;
    for (int64_t b = lo < 0 ? 0 : lo; b < at && b <= 0xFFFF;) {
      starts.push_back(b);
      int64_t n = lengthat(uint16_t(b), text, sizeof text);
      for (int64_t k = 1; k < n; ++k)
        if (codeindex(uint16_t(b + k)) >= 0) n = k;  // a code line starts inside: the walk follows it
      b += n;
    }
    const size_t back = size_t(-skip);
    // Too few below: the places before the first are single bytes, below 0 invalid ones.
    a = starts.size() >= back ? starts[starts.size() - back]
                              : (starts.empty() ? at : starts.front()) - int64_t(back - starts.size());
  }
  for (int64_t k = 0; k < skip; ++k) a += a >= 0 && a <= 0xFFFF ? lengthat(uint16_t(a), text, sizeof text) : 1;
  json out = json::array();
  for (int64_t k = 0; k < count; ++k) {
    if (a < 0 || a > 0xFFFF) {
      char b[24];
      std::snprintf(b, sizeof b, a < 0 ? "-0x%llX" : "0x%llX", (unsigned long long)(a < 0 ? -a : a));
      out.push_back({{"address", b}, {"instruction", ""}, {"presentationHint", "invalid"}});
      ++a;
      continue;
    }
    const uint16_t ad = uint16_t(a);
    const int n = lengthat(ad, text, sizeof text);
    json j = {{"address", reference(ad)}, {"instructionBytes", bytesat(ad, n)}, {"instruction", text}};
    const std::string sym = nameat(ad);
    if (!sym.empty()) j["symbol"] = sym;
    const int c = codeindex(ad);
    if (c >= 0) {
      j["location"] = sourceof(ses.code[size_t(c)].file);
      j["line"] = lineout(ses.code[size_t(c)].line);
    }
    out.push_back(j);
    a += n;
  }
  respond(req, {{"instructions", out}});
}

void evaluatereq(const json &req, const json &args) {
  const std::string text = strof(args, "expression"), context = strof(args, "context");
  // A line typed in the console while the program runs is for the program: Enter as CR.
  if (context == "repl" && running()) {
    if (!typed(bytesof(text) + (ses.raw ? "\n" : "\r")))
      return fail(req, "the program has not taken what was typed before: this line is dropped");
    waiting = false;
    return respond(req, {{"result", ""}, {"variablesReference", 0}});
  }
  if (!needsrun(req)) return;
  const value v = evaluate(text);
  if (!v.ok) return fail(req, v.error);
  std::string result = shown(v);
  json body = {{"variablesReference", 0}};
  if (v.label || v.width == W_WORD) {
    const uint16_t addr = uint16_t(v.v);
    body["memoryReference"] = reference(addr);
    if (v.label) result = hex(addr, 4) + ", [" + text + "] = " + hex(mem[addr], 2);
  }
  body["result"] = result;
  respond(req, body);
}

// The requests: name and handler.
struct request {
  const char *name;
  void (*fn)(const json &req, const json &args);
};
// clang-format off
constexpr request requests[] = {
    {"initialize", initialize},
    {"launch", launchreq},
    {"configurationDone", configurationdone},
    {"disconnect", disconnect},
    {"terminate", terminate},
    {"setBreakpoints", setbreakpoints},
    {"setInstructionBreakpoints", setinstructionbreakpoints},
    {"setFunctionBreakpoints", setfunctionbreakpoints},
    {"setExceptionBreakpoints", setexceptionbreakpoints},
    {"dataBreakpointInfo", databreakpointinfo},
    {"setDataBreakpoints", setdatabreakpoints},
    {"threads", threads},
    {"continue", continuereq},
    {"next", next},
    {"stepIn", stepin},
    {"stepOut", stepout},
    {"pause", pause},
    {"stackTrace", stacktrace},
    {"scopes", scopes},
    {"variables", variables},
    {"setVariable", setvariable},
    {"readMemory", readmemory},
    {"writeMemory", writememory},
    {"disassemble", disassemble},
    {"evaluate", evaluatereq},
};
// clang-format on

}  // namespace

void reset() {
  input = korlinlsp::framer{};
  initialized = configured = disconnected = waiting = false;
  seq = 0;
  linesfrom1 = true;
  stoponentry = false;
  clientterminal = false;
  term = TS_CONSOLE;
  termseq = 0;
  termclose();
  sessionclear();
}

void handle(const std::string &body) {
  const json msg = json::parse(body, nullptr, false);
  const json none = json::object();
  if (msg.is_discarded()) return fail(none, "the message is not JSON");
  if (!msg.is_object() || strof(msg, "type") != "request" || !member(msg, "command").is_string()) {
    if (msg.is_object() && strof(msg, "type") == "response") {
      // To the request of ours: a terminal that could not be started leaves the debug console.
      if (term == TS_ASKED && intof(msg, "request_seq", -1) == termseq && !boolof(msg, "success", false))
        consoleterminal("the terminal could not be started (" + strof(msg, "message") + ")", true);
      return;
    }
    if (msg.is_object() && strof(msg, "type") == "event") return;
    return fail(msg.is_object() ? msg : none, "the message is not a request");
  }
  const std::string name = strof(msg, "command");
  const request *found = nullptr;
  for (const request &r : requests)
    if (name == r.name) found = &r;
  if (!found) return fail(msg, "'" + name + "' is not a request of this adapter");
  if (!initialized && name != "initialize") return fail(msg, "the first request must be initialize");
  try {
    found->fn(msg, member(msg, "arguments"));
  } catch (const std::exception &e) {
    fail(msg, std::string("internal error: ") + e.what());
  }
}

bool running() { return ses.launched && !ses.ended && ses.goal != GO_NONE; }

void pump(uint64_t budget) {
  const uint8_t a = advance(budget);
  flush();
  if (a == ADV_STOPPED) stopevent();
  else if (a == ADV_ENDED) endevents();
  else if (a == ADV_WAITING) waiting = true;
}

int serve(int in, int out) {
#ifdef _WIN32
  // The protocol's bytes as they are: no CR put before a line feed, none taken out.
  _setmode(in, _O_BINARY);
  _setmode(out, _O_BINARY);
#else
  std::signal(SIGPIPE, SIG_IGN);  // a client that has gone shows as a failed write
#endif
  reset();
  bool gone = false;
  sendout = [out, &gone](const std::string &s) {
    if (!gone && !korlinlsp::writeall(out, s)) gone = true;
  };
  // The client's input, and the terminal's once it has connected, read by threads of their own,
  // so that the loop waits for either and for the run's next slice at once, on every host.
  auto box = std::make_shared<korlinlsp::inbox>();
  const size_t client = korlinlsp::readinto(box, in, false);
  size_t keys = SIZE_MAX;  // the terminal's stream
  std::vector<std::string> got;
  std::vector<bool> ended;
  for (bool end = false; !disconnected && !gone;) {
    std::string body;
    for (int r; !disconnected && (r = korlinlsp::framenext(input, body)) != korlinlsp::FRAME_NEED;)
      if (r == korlinlsp::FRAME_MESSAGE) handle(body);
      else fail(json::object(), "a header without a valid Content-Length");
    if (disconnected || gone || end) break;
    // While the program runs, the client is looked at between slices; in real time the run waits
    // for the wall clock to catch up with the board's.
    int timeout = -1;
    uint64_t budget = SLICE;
    const auto now = std::chrono::steady_clock::now();
    if (running() && !waiting) {
      timeout = 0;
      if (ses.realtime) {
        if (now - paceat > REALTIME_CATCHUP && double(cpu.cycles - pacecycles) <
            std::chrono::duration<double>(now - paceat - REALTIME_CATCHUP).count() * korsim::board.clock) {
          paceat = now;  // a long lag (the machine was busy): not caught up
          pacecycles = cpu.cycles;
        }
        const uint64_t due = pacecycles + uint64_t(std::chrono::duration<double>(now - paceat).count() * korsim::board.clock);
        if (due <= cpu.cycles) {
          const double ahead = double(cpu.cycles - due) / korsim::board.clock;
          timeout = 1 + int(ahead * 1000 < 10 ? ahead * 1000 : 10);
          budget = 0;
        } else {
          budget = due - cpu.cycles < SLICE ? due - cpu.cycles : SLICE;
        }
      }
    }
    // The terminal the client was asked to start: its connection looked for now and then.
    if (term == TS_ASKED) {
      const int c = termaccept();
      if (c >= 0) {
        term = TS_ON;
        keys = korlinlsp::readinto(box, c, true);
        event("initialized");
        continue;
      }
      if (now >= termdeadline) {
        consoleterminal("the terminal program did not connect within 10 s", true);
        continue;
      }
    }
    termflush();
    if ((term == TS_ASKED || termpending()) && (timeout < 0 || timeout > TERMLOOK_MS)) timeout = TERMLOOK_MS;
    if (korlinlsp::inboxtake(*box, timeout, got, ended)) {
      korlinlsp::framefeed(input, got[client].data(), got[client].size());
      got[client].clear();
      end = ended[client];  // the client has gone: what it sent before is handled first
      if (keys < got.size()) {
        // Keys as they are typed, each byte unchanged, as korsim's console takes them.
        if (term == TS_ON && !got[keys].empty() && typed(got[keys])) waiting = false;
        got[keys].clear();
        if (ended[keys] && term == TS_ON) consoleterminal("the terminal has closed", false);
      }
    }
    if (running() && !waiting && budget) pump(budget);
  }
  termdrain(TERMDRAIN_MS);
  termclose();
  return 0;
}

}  // namespace korsimdap
