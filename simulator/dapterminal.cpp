// The channel between the debug adapter and the program's terminal in the editor, and the
// terminal program at its other end.
#include "dapterminal.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "korsim.h"
#include "message.h"

namespace korsimdap {

#ifdef _WIN32

std::string termopen(std::string &why) {
  why = "this korsim has no terminal of its own on Windows";
  return "";
}
int termaccept() { return -1; }
void termwrite(const std::string &) {}
void termflush() {}
bool termpending() { return false; }
void termdrain(int) {}
void termclose() {}
std::string selfpath() { return "korsim"; }
int terminalrelay(const char *) {
  std::fputs("--dap-terminal: not available on Windows\n", stderr);
  return korsim::STATUS_FAIL;
}

#else

namespace {

// The channel. Reset by termclose.
struct channel {
  int listener = -1;     // the listening socket, until the terminal has connected
  int conn = -1;         // the channel's own descriptor of the terminal's connection, once it has
  std::string dir, path; // the private folder and the socket in it, while they exist
  std::string pending;   // bytes for the terminal that it has not taken yet
};
channel chan;

#ifdef MSG_NOSIGNAL
constexpr int SENDFLAGS = MSG_DONTWAIT | MSG_NOSIGNAL;
#else
constexpr int SENDFLAGS = MSG_DONTWAIT;
#endif

// Removes the socket's file and its folder, once.
void unlinkchannel() {
  if (!chan.path.empty()) ::unlink(chan.path.c_str());
  if (!chan.dir.empty()) ::rmdir(chan.dir.c_str());
  chan.path.clear();
  chan.dir.clear();
}

}  // namespace

std::string termopen(std::string &why) {
  termclose();
  const char *tmp = std::getenv("TMPDIR");
  const std::string base = tmp && *tmp == '/' ? tmp : "/tmp";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string name = base + "/korsim-XXXXXX";
  if (name.size() + sizeof "/tty" > sizeof addr.sun_path) name = "/tmp/korsim-XXXXXX";  // too long a path for a socket
  std::vector<char> t(name.begin(), name.end());
  t.push_back('\0');
  if (!::mkdtemp(t.data())) {  // made with mode 0700: only the user can enter it
    why = "no private folder can be made in " + base + " (" + std::strerror(errno) + ")";
    return "";
  }
  chan.dir = t.data();
  chan.path = chan.dir + "/tty";
  std::memcpy(addr.sun_path, chan.path.c_str(), chan.path.size() + 1);
  chan.listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (chan.listener < 0 || ::fcntl(chan.listener, F_SETFD, FD_CLOEXEC) < 0 ||
      ::fcntl(chan.listener, F_SETFL, O_NONBLOCK) < 0 ||
      ::bind(chan.listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) < 0 || ::listen(chan.listener, 1) < 0) {
    why = std::string("no socket for the terminal (") + std::strerror(errno) + ")";
    termclose();
    return "";
  }
  return chan.path;
}

int termaccept() {
  if (chan.listener < 0) return -1;
  const int c = ::accept(chan.listener, nullptr, nullptr);
  if (c < 0) return -1;
#ifdef SO_PEERCRED
  // Only the user's own program could have reached the folder; the peer is checked all the same.
  struct ucred who {};
  socklen_t len = sizeof who;
  if (::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &who, &len) != 0 || who.uid != ::geteuid()) {
    ::close(c);
    return -1;
  }
#endif
  ::fcntl(c, F_SETFD, FD_CLOEXEC);
  ::fcntl(c, F_SETFL, ::fcntl(c, F_GETFL) & ~O_NONBLOCK);  // its reader blocks; writes do not wait
  // The reader owns c and closes it at the end; the channel writes and shuts the socket through a
  // descriptor of its own, so that neither ever uses a number the other has closed.
  const int w = ::fcntl(c, F_DUPFD_CLOEXEC, 0);
  if (w < 0) {
    ::close(c);
    return -1;
  }
  ::close(chan.listener);
  chan.listener = -1;
  unlinkchannel();
  chan.conn = w;
  return c;
}

void termwrite(const std::string &bytes) {
  if (chan.conn < 0 || bytes.empty()) return;
  const size_t room = TERMMAX - chan.pending.size();
  chan.pending.append(bytes, 0, bytes.size() < room ? bytes.size() : room);
  termflush();
}

void termflush() {
  while (chan.conn >= 0 && !chan.pending.empty()) {
    const ssize_t n = ::send(chan.conn, chan.pending.data(), chan.pending.size(), SENDFLAGS);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal takes no more for now, or has gone (its reader sees that)
    chan.pending.erase(0, size_t(n));
  }
}

bool termpending() { return !chan.pending.empty(); }

void termdrain(int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (termflush(); chan.conn >= 0 && termpending(); termflush()) {
    using std::chrono::milliseconds;
    const auto left = std::chrono::duration_cast<milliseconds>(until - std::chrono::steady_clock::now()).count();
    pollfd p{chan.conn, POLLOUT, 0};
    if (left <= 0 || (::poll(&p, 1, int(left)) < 0 && errno != EINTR) || (p.revents & (POLLERR | POLLHUP)))
      return;
  }
}

void termclose() {
  if (chan.listener >= 0) ::close(chan.listener);
  unlinkchannel();
  // Shut, the socket ends its reader's read, and the reader closes its own descriptor then.
  if (chan.conn >= 0) {
    ::shutdown(chan.conn, SHUT_RDWR);
    ::close(chan.conn);
  }
  chan = channel{};
}

std::string selfpath() {
  char b[4096];
  const ssize_t n = ::readlink("/proc/self/exe", b, sizeof b - 1);
  return n > 0 ? std::string(b, size_t(n)) : "korsim";
}

int terminalrelay(const char *path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (std::strlen(path) >= sizeof addr.sun_path || s < 0 ||
      (std::memcpy(addr.sun_path, path, std::strlen(path) + 1),
       ::connect(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)) {
    std::fprintf(stderr, "--dap-terminal: the debug adapter cannot be reached at '%s'\n", path);
    return korsim::STATUS_FAIL;
  }
  std::signal(SIGPIPE, SIG_IGN);  // an adapter that has gone shows as a failed write
  korsim::consolebegin(true);
  pollfd p[2] = {{s, POLLIN, 0}, {0, POLLIN, 0}};
  std::vector<char> buf(1 << 12);
  while (!korsim::interrupted()) {
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[0].revents) {
      const ssize_t n = ::read(s, buf.data(), buf.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || !korlinlsp::writeall(1, std::string(buf.data(), size_t(n)))) break;  // the adapter has closed it
    }
    if (p[1].revents) {
      const ssize_t n = ::read(0, buf.data(), buf.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) p[1].fd = -1;  // no more keys: the program's bytes still come
      else if (!korlinlsp::writeall(s, std::string(buf.data(), size_t(n)))) break;
    }
  }
  korsim::consoleend();
  ::close(s);
  return korsim::STATUS_OK;
}

#endif

}  // namespace korsimdap
