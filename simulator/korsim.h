// The command line over the core and the board: options, loading, the run and its end, the
// trace, the listing's labels and lines, the console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace korsim {

// Exit statuses.
enum : int { STATUS_OK = 0, STATUS_FAIL = 1, STATUS_ILLEGAL = 2 };

// Runs korsim with the command line argv[0..argc); returns the exit status. Starts from nothing:
// every run in one process is like the first.
int run(int argc, char **argv);

// The run as the command line sets it up and ends it, for the debug adapter too (dap.cpp).

// A file handed over in memory, under the name the command line gives it.
struct givenfile {
  std::string name, data;
};

// Where each message line goes: standard error, or this routine when it is set.
extern void (*sayline)(const char *line);

// Sets a run up from the command line argv[0..argc) as korsim does, without running it: the
// options, the board, the listing, the addresses, every file loaded (a file named in given taken
// from there), the trace file, the start (runstart, --start, the --until addresses in breakmap
// and cpu.breaks). For the adapter, a file that is not a regular file cannot be opened and
// --trace is refused. The board's hooks and swi3's are the caller's. Returns -1 when the run can
// begin, else the exit status, the message said.
int prepare(int argc, char **argv, const std::vector<givenfile> *given, bool adapter);
// The --cycles of the options (UINT64_MAX without it); whether --raw-input was given.
uint64_t cyclelimit();
bool rawinput();

// Besides the RUN_ codes of machine.h: the cycles of --cycles are spent.
enum : int { RUN_SPENT = -1 };
// Says why the run ended (a RUN_ code other than RUN_ON: RUN_BREAK at an --until address);
// returns the exit status.
int endrun(int r);
// Closes the trace file, and gives what the options print at the end (--regs, --dump).
std::string endreport();

// The listing (listing.cpp): korlin's listing read into the source text of each address that
// starts an instruction's line, and the symbol table.

// Reads the listing text data[0..size). Returns 0, or the number of the first line that is not
// what a korlin listing holds (the line count plus one when the end, its symbol table or its
// error total, is missing).
unsigned long readlisting(const uint8_t *data, size_t size);
// Empties what readlisting kept.
void clearlisting();
// The value of the label name (any case, 8 significant characters) into *v; false when the
// listing has no such label.
bool findlabel(const char *name, uint16_t *v);
// The labels of the symbol table, in its order: how many, and the name and value of the i-th.
size_t labelcount();
const char *labelat(size_t i, uint16_t *value);
// The first label of the symbol table whose value is value, or nullptr.
const char *labelof(uint16_t value);
// The source text of the line whose bytes start at addr, or nullptr.
const char *sourceline(uint16_t addr);

// The console (console.cpp): standard input to the receiver and the host calls, transmitted
// bytes to standard output.

// Sets the input up: a terminal goes into single-key mode without echo (undone by consoleend);
// from a pipe or file a line feed becomes CR unless raw.
void consolebegin(bool raw);
// Puts the terminal back and writes out what is pending.
void consoleend();
// The next input byte: RX_NONE when none is there yet (only asked with wait false, at a
// terminal), RX_END at the end of the input.
int inbyte(bool wait);
// A byte for standard output.
void outbyte(uint8_t v);
// Whether Ctrl-C was pressed (SIGINT) since consolebegin.
bool interrupted();

}  // namespace korsim
