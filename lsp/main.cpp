// korlin-lsp: the language server on its standard streams. As the only argument, --help and
// --version answer, and --grammar prints the TextMate grammar made from the instruction table.
#include <csignal>
#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "grammar.h"
#include "server.h"

int main(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs("korlin-lsp " KORLIN_VERSION "\n", stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--grammar") == 0) {
    std::fputs(korlinlsp::grammar().c_str(), stdout);
    return 0;
  }
  if (argc != 1) {
    std::fputs("USAGE:korlin-lsp\n"
               "The language server of korlin, on standard input and output: an editor starts it.\n"
               "The manual: " KORLIN_LSP_MANUAL "\n",
               argc == 2 && std::strcmp(argv[1], "--help") == 0 ? stdout : stderr);
    return argc == 2 && std::strcmp(argv[1], "--help") == 0 ? 0 : 1;
  }
#ifdef _WIN32
  // The protocol's bytes as they are: no CR put before a line feed, none taken out.
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
#else
  std::signal(SIGPIPE, SIG_IGN);  // a client that has gone shows as a failed write
#endif
  return korlinlsp::run(0, 1);
}
