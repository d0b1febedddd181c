// The program's terminal in the editor: a small program that the client starts in a terminal of
// its own (korsim --dap-terminal PATH, through the runInTerminal request) connects back to the
// adapter and passes the keys and the program's bytes unchanged between that terminal and the
// adapter. The channel is a Unix socket in a folder only the user can enter (mode 0700, made by
// mkdtemp), which takes one connection and is removed then: nobody else can reach the adapter
// through it, nor read or inject the program's bytes. Not on Windows: there the debug console
// stays the terminal.
#pragma once

#include <cstddef>
#include <string>

namespace korsimdap {

// The bytes for the terminal that could not be sent yet, kept at most (more are dropped).
constexpr size_t TERMMAX = size_t(1) << 20;

// Opens the channel: the private folder and its listening socket. Returns the socket's path, or
// "" with why in why.
std::string termopen(std::string &why);
// The connection of the terminal program, taken without waiting once it has come: a file
// descriptor of it for the caller to read and close at its end (the channel writes through one of
// its own), or -1 while none has come. The listening socket and its folder are removed then.
int termaccept();
// Sends bytes to the connected terminal without waiting; what the terminal has not taken yet is
// kept for termflush (TERMMAX bytes at most). Nothing when none is connected.
void termwrite(const std::string &bytes);
// Sends what termwrite kept, as far as the terminal takes it; whether some is still kept.
void termflush();
bool termpending();
// Sends what termwrite kept, waiting up to ms milliseconds for the terminal to take it: before the
// channel is closed, so that the program's last bytes are shown.
void termdrain(int ms);
// Closes the channel in whatever state it is: the listening socket and its folder removed, the
// connection shut (its reader sees the end), what was kept dropped.
void termclose();

// The running korsim's own file, for the command that starts the terminal program ("korsim", to be
// found on the search path, where the host does not say).
std::string selfpath();

// The terminal program, korsim --dap-terminal PATH: connects to the adapter's socket at path,
// puts its terminal into korsim's single-key mode without echo (consolebegin), and passes the
// keys to the adapter and the adapter's bytes to standard output until the adapter closes the
// connection or Ctrl-C is pressed. Returns the exit status.
int terminalrelay(const char *path);

}  // namespace korsimdap
