// The debug adapter's session, without the protocol: the program launched as korsim would run it
// (its sources and listing read into code lines), the breakpoints by line, address, label and
// data, and the run in slices towards a goal (continue, step, step over, step out) until it stops
// or ends. dap.cpp speaks the protocol over it; everything is plain data the tests read and set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assemble.h"

namespace korsimdap {

// Kinds of breakpoint.
enum : uint8_t { BK_LINE, BK_INSTRUCTION, BK_FUNCTION, BK_DATA };

// Why the program stopped (the protocol's reasons, by SR_ code in stopreasons).
enum : uint8_t { SR_ENTRY, SR_STEP, SR_BREAKPOINT, SR_INSTRUCTION, SR_FUNCTION, SR_DATA, SR_PAUSE, SR_COUNT };
extern const char *const stopreasons[SR_COUNT];

// What the run is on its way to.
enum : uint8_t {
  GO_NONE,      // stopped (or not started, or ended)
  GO_CONTINUE,  // until a breakpoint or the end
  GO_STEP,      // one instruction, or a wait up to the interrupt that ends it
  GO_OVER,      // one instruction, a routine or interrupt it enters run to its return
  GO_OUT,       // until the current routine returns
};

// What a slice of the run came to (advance).
enum : uint8_t {
  ADV_RUNNING,  // the goal still lies ahead
  ADV_STOPPED,  // stopped: stop holds why
  ADV_ENDED,    // the run ended as korsim ends it: status holds its exit status
  ADV_WAITING,  // swi3 waits for a byte typed: nothing runs until input comes
};

struct breakpoint {
  int id = 0;
  uint8_t kind = BK_LINE;
  bool verified = false;
  uint16_t addr = 0;
  uint8_t len = 1;        // BK_DATA: the bytes watched
  uint8_t how = 0;        // BK_DATA: WATCH_ bits
  int file = -1;          // BK_LINE: the file, and the editor line (from 0) it stands on
  uint32_t line = 0;
  std::string condition, hitcondition, logmessage;
  std::string message;    // why it was moved, or why it is not verified
  uint64_t hits = 0;
};

// A line of the sources whose listing entry is a machine instruction.
struct codeline {
  uint16_t addr;
  int file;
  uint32_t line;  // editor line, from 0
};

// A frame of the call stack as shown: the routine, and where it is (pc for the innermost, the
// call for the others).
struct frameinfo {
  std::string name;
  uint16_t pc;
  uint8_t kind;  // FR_ code of the frame it stands for
};

struct stopinfo {
  uint8_t reason = SR_ENTRY;  // SR_ code
  std::string description;    // what the editor shows for it
  std::vector<int> hit;       // the breakpoints hit
};

// How the launch request describes the run.
struct launchargs {
  std::vector<std::string> sources;     // korlin's arguments, to assemble first; or none
  std::string sourcefile;               // or a source, whose program (korlin.programs) is assembled
  std::string object;                   // the object file, when no sources
  std::vector<std::string> objsources;  // the object's sources (korlin's arguments), or none
  std::vector<std::string> args;        // korsim's options
  std::string cwd;                      // the folder to run in, or "" for the adapter's
  bool realtime = false;                // at the board's clock
  bool nodebug = false;                 // breakpoints passed over
};

// The session. Reset by sessionclear.
struct sessionstate {
  bool launched, ended;
  bool realtime, nodebug, raw;
  std::string cwd;                    // the folder the run's names are read in (a path)
  korlinlsp::asmresult prog;          // the sources (files) and the listing by korlin's line
  std::vector<codeline> code;         // every code line, in korlin's line order
  std::vector<int32_t> codeat;        // by address: the index in code of its line, or -1
  std::vector<std::string> names;     // by address: the label on the code line there
  std::vector<std::vector<uint32_t>> edline;  // by file, by reader line: the editor line
  std::vector<uint8_t> untilmap;      // the --until addresses, as breakmap holds them
  std::vector<breakpoint> bps;
  int nextid;
  uint16_t startpc;                   // where the run started
  uint8_t goal;                       // GO_ code
  uint16_t overpc;                    // GO_OVER: the instruction stepped over
  bool overrun;                       // GO_OVER: a routine or interrupt entered runs to its return
  bool stoppedonce;                   // it has stopped (not just started)
  bool passbreak;                     // the run goes on from a breakpoint at pc where it stopped
  uint64_t stopcycles;                // the cycles at the last stop
  uint64_t span;                      // the cycles from the stop before it to the last stop
  stopinfo stop;                      // the last stop
  int status;                         // the exit status once ended
  std::vector<uint8_t> rx;            // bytes typed, not yet received
  size_t rxpos;
  std::string tx;                     // bytes transmitted, not yet sent to the editor
  std::string says;                   // korsim's message lines, not yet sent
  std::string logs;                   // log points' lines, not yet sent
  std::string report;                 // what korsim prints at the end (--regs, --dump)
};
extern sessionstate ses;

// Bytes typed that the program has not taken yet, at most (more are dropped, and said so).
constexpr size_t RXMAX = size_t(1) << 20;

// Puts the session back into its start-up form, korsim's listing and watches with it.
void sessionclear();

// Launches the run a: in the folder a.cwd, the sources assembled by korlin in memory (their
// console lines into console, and a non-zero korlin status into *korlinstatus), or the object
// file with the listing beside it or named by --listing, and korsim's options (their messages in
// ses.says). The program stands at its start, not yet run. Returns "" or why it cannot run.
std::string launch(const launchargs &a, std::string &console, int *korlinstatus);

// The index in ses.prog.files of the source at path (absolute, normalised), or -1.
int fileindex(const std::string &path);
// Where the code at addr stands in the sources: its index in ses.code, or -1.
int codeindex(uint16_t addr);
// The label a routine or instruction at addr is known by: the label on its code line, else the
// listing's first label of that value, else "".
std::string nameat(uint16_t addr);

// A breakpoint on editor line line (from 0) of file: on that line's code, or moved to the next line
// of the file that has code (and says so in message), or not verified when none follows.
breakpoint linebreak(int file, uint32_t line);
// A breakpoint at the address or label text (an expression of dapexpr.h); not verified when it
// is none.
breakpoint addressbreak(uint8_t kind, const std::string &text);
// Replaces the breakpoints of a kind (of one file for BK_LINE) with list, each given its id, and
// marks the addresses and watches for the core.
void setbreaks(uint8_t kind, int file, std::vector<breakpoint> list);

// Sets the run towards goal from where it stands (GO_NONE: pause).
void go(uint8_t goal);
// Runs towards the goal for budget cycles at most; returns an ADV_ code (ses.stop, ses.status
// say more).
uint8_t advance(uint64_t budget);
// Stops the run where it is, for the reason given.
void halt(uint8_t reason);

// Bytes typed in the editor for the receiver (and swi3): a line, with its Enter as CR (LF with
// --raw-input). Returns false when the queue is full and they were dropped.
bool typed(const std::string &bytes);

// The call stack as shown, innermost first; with the number of outer frames not kept in *lost.
std::vector<frameinfo> frames(uint32_t *lost);

// The cycles from the stop before to the last stop (at the run's start, 0), in cycles and as time
// at the board's clock: "1234 cycles since the last stop, 1.234 ms at 1 MHz".
std::string sincestop();

}  // namespace korsimdap
