// The command line over the core and the board: options, loading, the run and its end, the
// trace, the listing's labels and lines, the console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace korsim {

// Exit statuses.
enum : int { STATUS_OK = 0, STATUS_FAIL = 1, STATUS_ILLEGAL = 2 };

// Runs korsim with the command line argv[0..argc); returns the exit status. Starts from nothing:
// every run in one process is like the first.
int run(int argc, char **argv);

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
