// The console: standard input to the program, its output to standard output, Ctrl-C.
#include <csignal>
#include <cstdio>

#include "board.h"
#include "korsim.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace korsim {

namespace {

bool raw;        // bytes passed unchanged
bool terminal;   // standard input is a terminal in single-key mode
volatile std::sig_atomic_t sigint;
uint8_t inbuf[4096];
size_t inlen, inpos;
bool inend;

#ifndef _WIN32
struct termios saved;
#endif

void onsigint(int) { sigint = 1; }

// Fills the input buffer by one read; false at the end of the input.
bool fill() {
  if (inend) return false;
#ifdef _WIN32
  const size_t n = std::fread(inbuf, 1, sizeof inbuf, stdin);
#else
  const ssize_t n = read(0, inbuf, sizeof inbuf);
#endif
  if (n <= 0) {
    inend = true;
    return false;
  }
  inlen = size_t(n);
  inpos = 0;
  return true;
}

}  // namespace

void consolebegin(bool rawinput) {
  raw = rawinput;
  sigint = 0;
  inlen = inpos = 0;
  inend = false;
  terminal = false;
  std::signal(SIGINT, onsigint);
#ifdef _WIN32
  // The program's bytes pass unchanged both ways while it runs.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#else
  if (isatty(0) && tcgetattr(0, &saved) == 0) {
    struct termios t = saved;
    t.c_lflag &= tcflag_t(~(ICANON | ECHO));
    t.c_iflag &= tcflag_t(~(ICRNL | INLCR));
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    terminal = tcsetattr(0, TCSANOW, &t) == 0;
  }
#endif
}

void consoleend() {
  std::fflush(stdout);
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_TEXT);
#else
  if (terminal) tcsetattr(0, TCSANOW, &saved);
#endif
  terminal = false;
  std::signal(SIGINT, SIG_DFL);
}

int inbyte(bool wait) {
  (void)wait;  // only a terminal is asked without waiting
  if (inpos == inlen) {
#ifndef _WIN32
    if (terminal && !wait) {
      std::fflush(stdout);  // the program waits for a key: show what it wrote
      struct pollfd p = {0, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) return RX_NONE;
    }
#endif
    if (terminal) std::fflush(stdout);
    if (!fill()) return RX_END;
  }
  uint8_t c = inbuf[inpos++];
  if (!raw && !terminal && c == '\n') c = '\r';
  return c;
}

void outbyte(uint8_t v) { std::putchar(v); }

bool interrupted() { return sigint != 0; }

}  // namespace korsim
