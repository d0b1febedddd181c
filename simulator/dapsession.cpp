// The debug adapter's session: launch, code lines, breakpoints and the run towards its goal, over
// korsim's command line (prepare, endrun) and its run rules (machine.h).
#include "dapsession.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "board.h"
#include "cpu.h"
#include "dapexpr.h"
#include "disasm.h"
#include "korsim.h"
#include "machine.h"
#include "names.h"
#include "programs.h"
#include "text.h"

namespace korsimdap {

using namespace korsim;

const char *const stopreasons[SR_COUNT] = {"entry", "step", "breakpoint", "instruction breakpoint",
                                           "function breakpoint", "data breakpoint", "pause"};

sessionstate ses;

namespace {

// The board's hooks: transmitted bytes kept for the editor, typed ones received (typed input
// never ends: RX_NONE while none is there).
void transmitbyte(uint8_t v) { ses.tx.push_back(char(v)); }
int receivebyte() {
  if (ses.rxpos == ses.rx.size()) return RX_NONE;
  return ses.rx[ses.rxpos++];
}
void sayto(const char *line) {
  ses.says += line;
  ses.says += '\n';
}

// The text of a file on disk, for the program's sources.
bool fromdisk(const std::string &path, std::string &out) { return korlinlsp::readdisk(path, out, IMAGEMAX); }
// A source as korlin reads it: the file's bytes (the adapter has no editor's text).
bool sourcefromdisk(const std::string &path, korlinlsp::srcfile &out) { return fromdisk(path, out.text); }

// The sources of an object file at the absolute path obj: the program of korlin.programs in its
// folder whose object file it is, else the source named after it, if there is one.
korlinlsp::program objectsources(const std::string &obj) {
  const std::string dir = korlinlsp::dirof(obj);
  std::string text;
  if (fromdisk(dir + "/" + korlinlsp::PROGRAMSFILE, text))
    for (korlinlsp::program &p : korlinlsp::parseprograms(dir, text))
      if (korlinlsp::joinpath(dir, common::outname(p.args[0], ".s19")) == obj) return p;
  korlinlsp::program p;
  const std::string src = common::outname(obj, ".asm");
  if (fromdisk(src, text)) p = korlinlsp::loneprogram(src);
  return p;
}

// The editor line of every reader line of every file.
void readlines() {
  const korlinlsp::asmresult &r = ses.prog;
  ses.edline.assign(r.files.size(), {});
  for (size_t fi = 0; fi < r.files.size(); ++fi) {
    const korlinlsp::srcfile &f = r.files[fi];
    const std::vector<uint32_t> starts = korlinlsp::linestarts(f.text);
    for (uint32_t off : f.lines) ses.edline[fi].push_back(korlinlsp::positionof(f.text, starts, off).line);
  }
}

// The code lines, with the labels on them.
void readcode() {
  korlinlsp::asmresult &r = ses.prog;
  ses.code.clear();
  ses.codeat.assign(0x10000, -1);
  ses.names.assign(0x10000, std::string());
  for (uint64_t ln = 1; ln < r.listing.size(); ++ln) {
    const korlinlsp::listinfo &li = r.listing[ln];
    uint32_t fi, k;
    if (!li.present || li.value || li.bytes.empty() || !korlinlsp::locateline(r, ln, fi, k)) continue;
    const korlinlsp::srcfile &f = r.files[fi];
    uint32_t from, to;
    korlinlsp::linerange(f, k, from, to);
    const char *text = f.text.data() + from;
    bool instruction = false;
    std::string label;
    for (const korlinlsp::part &p : korlinlsp::lineparts(text, to - from)) {
      if (p.field == korlinlsp::F_LABEL && p.style == korlinlsp::S_LABEL)
        label = korlinlsp::labelkey(text + p.from, p.to - p.from);
      if (p.field == korlinlsp::F_OPERATION) {
        const korlinlsp::opinfo op = korlinlsp::operationof(text + p.from, p.to - p.from);
        instruction = op.known && !op.pseudo;
      }
    }
    if (!instruction) continue;
    if (ses.codeat[li.addr] < 0) ses.codeat[li.addr] = int32_t(ses.code.size());
    if (ses.names[li.addr].empty()) ses.names[li.addr] = label;
    ses.code.push_back({li.addr, int(fi), ses.edline[fi][k]});
  }
}

// Whether the address is one of --until's.
bool until(uint16_t a) { return ses.untilmap[a] != 0; }

// The core's marks: breakmap from --until and the verified breakpoints of address (all passed over
// without debugging), watchmap from the data breakpoints.
void markbreaks() {
  std::memcpy(breakmap, ses.untilmap.data(), sizeof breakmap);
  watchclear();
  bool any = false;
  for (const breakpoint &b : ses.bps) {
    if (!b.verified || ses.nodebug) continue;
    if (b.kind == BK_DATA) {
      for (int i = 0; i < b.len; ++i) {
        const uint16_t a = uint16_t(b.addr + i);
        watchset(a, uint8_t(watchmap[a] | b.how));
      }
    } else {
      breakmap[b.addr] = 1;
    }
    any = true;
  }
  for (uint8_t m : ses.untilmap) any |= m != 0;
  cpu.breaks = any;
}

// Whether breakpoint b, whose place the run has reached, stops it: its condition holds and its
// hit count is reached (a log point logs its message instead). A condition that cannot be
// evaluated stops, saying why.
bool stopsat(breakpoint &b, stopinfo &s) {
  if (!b.condition.empty()) {
    const value v = evaluate(b.condition);
    if (!v.ok) {
      s.description = "the condition '" + b.condition + "' cannot be evaluated: " + v.error;
      return true;
    }
    if (!v.v) return false;
  }
  ++b.hits;
  if (!b.hitcondition.empty() && !hitsatisfied(b.hitcondition, b.hits)) return false;
  if (!b.logmessage.empty()) {
    ses.logs += interpolate(b.logmessage) + "\n";
    return false;
  }
  return true;
}

// The instruction at addr as the disassembler gives it.
std::string instruction(uint16_t addr) {
  uint8_t code[DIS_MAXLEN];
  for (int i = 0; i < DIS_MAXLEN; ++i) code[i] = mem[uint16_t(addr + i)];
  char text[48];
  disasm(addr, code, text, sizeof text);
  return text;
}

// An address as the editor is told it: "$C00B", with its label where it has one.
std::string addressname(uint16_t a) {
  char b[8];
  std::snprintf(b, sizeof b, "$%04X", a);
  const std::string n = nameat(a);
  return n.empty() ? b : n + " (" + b + ")";
}

// The stop for the breakpoints of the kinds at pc (or of data at the byte the core reports);
// false when none stops the run.
bool breakstop(bool data, stopinfo &s) {
  s = stopinfo{};
  bool stops = false;
  for (breakpoint &b : ses.bps) {
    if (!b.verified || (b.kind == BK_DATA) != data) continue;
    if (data ? uint16_t(cpu.watchaddr - b.addr) >= b.len || !(b.how & cpu.watchhow) : b.addr != cpu.pc)
      continue;
    if (!stopsat(b, s)) continue;
    if (!stops) {
      s.reason = b.kind == BK_DATA          ? SR_DATA
                 : b.kind == BK_INSTRUCTION ? SR_INSTRUCTION
                 : b.kind == BK_FUNCTION    ? SR_FUNCTION
                                            : SR_BREAKPOINT;
    }
    stops = true;
    s.hit.push_back(b.id);
  }
  if (stops && data && s.description.empty())
    s.description = addressname(cpu.watchaddr) + (cpu.watchhow == WATCH_WRITE ? " written by " : " read by ") +
                    instruction(cpu.watchpc) + " at " + addressname(cpu.watchpc);
  return stops;
}

// Ends the run with the RUN_ code r as korsim ends it; returns ADV_ENDED.
uint8_t ended(int r) {
  ses.status = endrun(r);
  ses.report = endreport();
  ses.ended = true;
  ses.goal = GO_NONE;
  return ADV_ENDED;
}

// Stops the run for s; returns ADV_STOPPED.
uint8_t stopped(const stopinfo &s) {
  ses.stop = s;
  ses.span = cpu.cycles - ses.stopcycles;
  ses.stopcycles = cpu.cycles;
  ses.stop.description = (s.description.empty() ? std::string(stopreasons[s.reason]) : s.description) + "; " + sincestop();
  ses.goal = GO_NONE;
  ses.stoppedonce = true;
  return ADV_STOPPED;
}

uint8_t stepped() {
  stopinfo s;
  s.reason = SR_STEP;
  return stopped(s);
}

// What the RUN_ code r of a run or a step means for the session, a breakpoint at pc aside:
// RUN_ON goes on (ADV_RUNNING), a watch stops or goes on, a wait for input, or an end (an --until
// address among them).
uint8_t outcome(int r) {
  stopinfo s;
  switch (r) {
    case RUN_ON:
    case RUN_OUT: return ADV_RUNNING;
    case RUN_INPUT: return ADV_WAITING;
    case RUN_WATCH: return breakstop(true, s) ? stopped(s) : uint8_t(ADV_RUNNING);
    default: return ended(r);
  }
}

// One step: an instruction (past a breakpoint at pc), or the wait up to the interrupt that ends
// it, for budget cycles at most. Returns ADV_RUNNING once the step is done and nothing stopped
// the run (*done set) or while the wait goes on (*done clear); else what stopped or ended it, or
// ADV_WAITING while a host call waits for its byte.
uint8_t stepone(uint64_t budget, bool *done) {
  *done = false;
  ses.passbreak = false;
  const uint64_t lim = cyclelimit();
  if (cpu.cycles >= lim) return ended(RUN_SPENT);
  const uint64_t end = cpu.wait == W_RUN ? cpu.cycles + 1 : lim - cpu.cycles > budget ? cpu.cycles + budget : lim;
  const int r = runstep(end);
  if (r == RUN_ON && cpu.wait != W_RUN) return ADV_RUNNING;
  if (r == RUN_INPUT) return ADV_WAITING;
  *done = true;
  return outcome(r);
}

// The routine that the run waited for has returned: a step over whose instruction an interrupt
// came before goes on with it, anything else is a step done.
uint8_t returned() {
  cpu.outdepth = 0;
  if (ses.goal == GO_OVER && cpu.pc == ses.overpc) {
    ses.overrun = false;
    return ADV_RUNNING;
  }
  return stepped();
}

// Whether the run has gone out of the routine it waits for.
bool out() { return cpu.outdepth && calls.depth < cpu.outdepth; }

}  // namespace

void sessionclear() {
  ses.launched = ses.ended = false;
  ses.realtime = ses.nodebug = ses.raw = false;
  ses.cwd.clear();
  ses.prog = korlinlsp::asmresult{};
  ses.code.clear();
  ses.codeat.assign(0x10000, -1);
  ses.names.assign(0x10000, std::string());
  ses.edline.clear();
  ses.untilmap.assign(sizeof breakmap, 0);
  ses.bps.clear();
  ses.nextid = 1;
  ses.startpc = 0;
  ses.goal = GO_NONE;
  ses.overpc = 0;
  ses.overrun = false;
  ses.stoppedonce = ses.passbreak = false;
  ses.stopcycles = ses.span = 0;
  ses.stop = stopinfo{};
  ses.status = 0;
  ses.rx.clear();
  ses.rxpos = 0;
  ses.tx.clear();
  ses.says.clear();
  ses.logs.clear();
  ses.report.clear();
  sayline = sayto;
  watchclear();
  clearlisting();  // no label of an earlier run is known
}

std::string launch(const launchargs &a, std::string &console, int *korlinstatus) {
  *korlinstatus = 0;
  if (!a.cwd.empty() && ::chdir(a.cwd.c_str()) != 0) return "cwd: the folder '" + a.cwd + "' cannot be entered";
  char buf[4096];
  const std::string cwd = korlinlsp::pathfromhost(::getcwd(buf, sizeof buf) ? buf : "/");
  ses.cwd = cwd;
  ses.realtime = a.realtime;
  ses.nodebug = a.nodebug;
  std::vector<std::string> argv = {"korsim"};
  argv.insert(argv.end(), a.args.begin(), a.args.end());
  std::vector<givenfile> given;
  korlinlsp::program p;
  p.dir = cwd;
  std::vector<std::string> sources = a.sources;
  if (!a.sourcefile.empty()) {
    // The first program that holds the source, in the run's folder, named by its files.
    const std::string path = korlinlsp::normalpath(korlinlsp::joinpath(cwd, korlinlsp::pathfromhost(a.sourcefile)));
    const std::vector<korlinlsp::program> held = korlinlsp::programsholding(path, {cwd}, fromdisk);
    for (const std::string &f : held[0].files) sources.push_back(korlinlsp::hostpath(f));
  }
  if (!sources.empty()) {
    // korlin in memory; its object file and listing handed to korsim under their names.
    p.args = sources;
    for (const std::string &s : sources) p.files.push_back(korlinlsp::joinpath(cwd, korlinlsp::sourcename(korlinlsp::pathfromhost(s))));
    ses.prog = korlinlsp::assemble(p, sourcefromdisk, true);
    readlines();
    console = ses.prog.console;
    if (ses.prog.status != 0 || ses.prog.object.empty()) {
      *korlinstatus = ses.prog.status;
      const size_t n = ses.prog.errors.size();
      return n ? "korlin found " + std::to_string(n) + (n == 1 ? " error" : " errors") + ": the program is not run"
               : "korlin could not assemble the program: it is not run";
    }
    const std::string obj = common::outname(sources[0], ".s19"), lst = common::outname(sources[0], ".lst");
    given.push_back({obj, ses.prog.object});
    given.push_back({lst, ses.prog.listingtext});
    argv.insert(argv.end(), {"--listing", lst, "--", obj});
  } else {
    const std::string obj = korlinlsp::joinpath(cwd, korlinlsp::pathfromhost(a.object));
    // The listing: named by --listing, else the one beside the object file.
    std::string lst;
    for (size_t i = 0; i + 1 < a.args.size(); ++i)
      if (a.args[i] == "--listing") lst = korlinlsp::joinpath(cwd, korlinlsp::pathfromhost(a.args[i + 1]));
    std::string text;
    if (lst.empty()) {
      lst = common::outname(obj, ".lst");
      if (fromdisk(lst, text)) argv.insert(argv.end(), {"--listing", korlinlsp::hostpath(lst)});
      else lst.clear();
    } else if (!fromdisk(lst, text)) {
      lst.clear();
    }
    argv.insert(argv.end(), {"--", a.object});
    if (!a.objsources.empty()) {
      p.args = a.objsources;
      for (const std::string &s : a.objsources) p.files.push_back(korlinlsp::joinpath(cwd, korlinlsp::sourcename(korlinlsp::pathfromhost(s))));
    } else {
      p = objectsources(obj);
    }
    if (!lst.empty() && !p.files.empty()) {
      korlinlsp::sourcefiles(p, sourcefromdisk, ses.prog);
      korlinlsp::listingentries(text, ses.prog);
      readlines();
    }
  }
  std::vector<char *> cargv;
  for (std::string &s : argv) cargv.push_back(&s[0]);
  const int r = prepare(int(cargv.size()), cargv.data(), &given, true);
  if (r >= 0) {
    const size_t nl = ses.says.find('\n');
    return "korsim: " + ses.says.substr(0, nl);
  }
  board.transmit = transmitbyte;
  board.receive = receivebyte;
  machine.hostread = receivebyte;
  ses.raw = rawinput();
  cpu.track = true;
  ses.startpc = cpu.pc;
  std::memcpy(ses.untilmap.data(), breakmap, sizeof breakmap);
  readcode();
  markbreaks();
  ses.launched = true;
  return "";
}

int fileindex(const std::string &path) {
  for (size_t i = 0; i < ses.prog.files.size(); ++i)
    if (ses.prog.files[i].path == path) return int(i);
  return -1;
}

int codeindex(uint16_t addr) { return ses.codeat.empty() ? -1 : ses.codeat[addr]; }

std::string nameat(uint16_t addr) {
  if (!ses.names.empty() && !ses.names[addr].empty()) return ses.names[addr];
  const char *n = labelof(addr);
  return n ? n : "";
}

breakpoint linebreak(int file, uint32_t line) {
  breakpoint b;
  b.kind = BK_LINE;
  b.file = file;
  b.line = line;
  // The first code line of the file at or after the line (code lines are in the file's order).
  const codeline *best = nullptr;
  for (const codeline &c : ses.code)
    if (c.file == file && c.line >= line && (!best || c.line < best->line)) best = &c;
  if (!best) {
    b.message = "no code at or after line " + std::to_string(line + 1) + " of this file";
    return b;
  }
  b.verified = true;
  b.addr = best->addr;
  if (best->line != line) {
    b.message = "moved to line " + std::to_string(best->line + 1) + ", the next line with code";
    b.line = best->line;
  }
  return b;
}

breakpoint addressbreak(uint8_t kind, const std::string &text) {
  breakpoint b;
  b.kind = kind;
  const value v = evaluate(text);
  if (!v.ok) {
    b.message = v.error;
    return b;
  }
  if (v.v < 0 || v.v > 0xFFFF) {
    b.message = "'" + text + "' is no address";
    return b;
  }
  b.verified = true;
  b.addr = uint16_t(v.v);
  return b;
}

void setbreaks(uint8_t kind, int file, std::vector<breakpoint> list) {
  std::vector<breakpoint> kept;
  for (breakpoint &b : ses.bps)
    if (b.kind != kind || (kind == BK_LINE && b.file != file)) kept.push_back(std::move(b));
  for (breakpoint &b : list) {
    b.id = ses.nextid++;
    kept.push_back(std::move(b));
  }
  ses.bps = std::move(kept);
  markbreaks();
}

void go(uint8_t goal) {
  ses.goal = goal;
  ses.passbreak = ses.stoppedonce;
  cpu.outdepth = 0;
  ses.overpc = cpu.pc;
  ses.overrun = false;
  // Out of the outermost routine there is nothing to return to: the run goes on.
  if (goal == GO_OUT) {
    if (calls.depth == 0) ses.goal = GO_CONTINUE;
    else cpu.outdepth = calls.depth;
  }
}

void halt(uint8_t reason) {
  stopinfo s;
  s.reason = reason;
  stopped(s);
  cpu.outdepth = 0;
}

uint8_t advance(uint64_t budget) {
  if (ses.ended) return ADV_ENDED;
  if (ses.goal == GO_NONE) return ADV_STOPPED;
  bool done;
  if (ses.goal == GO_STEP) {
    const uint8_t a = stepone(budget, &done);
    return done && a == ADV_RUNNING ? stepped() : a;
  }
  if (ses.goal == GO_OVER && !ses.overrun) {
    const uint32_t depth = calls.depth;
    const uint8_t a = stepone(budget, &done);
    if (!done || a != ADV_RUNNING) return a;
    if (calls.depth <= depth) return stepped();
    // A call or an interrupt was entered: it runs to its return.
    ses.overrun = true;
    cpu.outdepth = calls.depth;
  }
  // A run: on from a breakpoint where it stopped, then slices up to the board's next need at most.
  const uint64_t lim = cyclelimit();
  const bool pass = ses.passbreak;
  ses.passbreak = false;
  if (pass && cpu.breaks && breakmap[cpu.pc] && !until(cpu.pc)) {
    const uint8_t a = stepone(budget, &done);
    if (!done || a != ADV_RUNNING) return a;
    if (out()) return returned();
  }
  const uint64_t end = lim - cpu.cycles > budget ? cpu.cycles + budget : lim;
  while (cpu.cycles < end) {
    const int r = runevent(runslice(end), lim);
    if (r == RUN_OUT) return returned();
    if (r == RUN_BREAK && !until(cpu.pc)) {
      stopinfo s;
      if (breakstop(false, s)) return stopped(s);
      const uint8_t a = stepone(budget, &done);
      if (!done || a != ADV_RUNNING) return a;
      if (out()) return returned();
      continue;
    }
    const uint8_t a = outcome(r);
    if (a != ADV_RUNNING) return a;
  }
  if (cpu.cycles >= lim) return ended(RUN_SPENT);
  return ADV_RUNNING;
}

bool typed(const std::string &bytes) {
  if (ses.rxpos == ses.rx.size()) {
    ses.rx.clear();
    ses.rxpos = 0;
  }
  if (ses.rx.size() - ses.rxpos + bytes.size() > RXMAX) return false;
  ses.rx.insert(ses.rx.end(), bytes.begin(), bytes.end());
  return true;
}

std::vector<frameinfo> frames(uint32_t *lost) {
  std::vector<frameinfo> out;
  uint16_t pc = cpu.pc;
  for (uint32_t i = calls.depth; i > calls.lost; --i) {
    const callframe &f = calls.frame[(i - 1) % CALLMAX];
    out.push_back({nameat(f.entry), pc, f.kind});
    if (out.back().name.empty()) out.back().name = addressname(f.entry);
    pc = f.from;
  }
  *lost = calls.lost;
  if (!calls.lost) {
    out.push_back({nameat(ses.startpc), pc, FR_CALL});
    if (out.back().name.empty()) out.back().name = addressname(ses.startpc);
  }
  return out;
}

std::string sincestop() {
  const uint64_t c = ses.span;
  const double secs = double(c) / board.clock;
  char t[96];
  const double mhz = board.clock / 1e6;
  char clock[32];
  if (board.clock % 1000000 == 0) std::snprintf(clock, sizeof clock, "%g MHz", mhz);
  else std::snprintf(clock, sizeof clock, "%g kHz", board.clock / 1e3);
  if (secs >= 1) std::snprintf(t, sizeof t, "%.3f s", secs);
  else if (secs >= 1e-3) std::snprintf(t, sizeof t, "%.3f ms", secs * 1e3);
  else std::snprintf(t, sizeof t, "%.3f µs", secs * 1e6);
  return std::to_string(c) + (c == 1 ? " cycle" : " cycles") + " since the last stop, " + t + " at " + clock;
}

}  // namespace korsimdap
