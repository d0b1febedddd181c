#include <csignal>

#include "server.h"

int main() {
  std::signal(SIGPIPE, SIG_IGN);  // a client that has gone shows as a failed write
  return korlinlsp::run(0, 1);
}
