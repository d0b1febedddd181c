// Times korsim's debug adapter against korsim itself: a continue to a breakpoint, with one
// breakpoint and one data breakpoint set, in emulated cycles per second beside korsim's run of
// the same cycles, and how long a step takes to answer.
//
//   dapbench KORSIM PROGRAM.s19 CYCLES RUNS
//
// The program is bench/simloop.asm's: the breakpoint is on START with a hit count that puts the
// stop at the first START after CYCLES cycles (the rounds differ in length: they are counted
// first, by a log point on START in a run of CYCLES cycles), the data breakpoint on a byte of the
// direct page that the loop never writes (so every access to that page goes through the watch). Each run of the adapter is
// followed by korsim run for as many cycles (--cycles); the medians of both and of the ratios
// taken pair by pair are printed, then the median and the longest of 200 steps' answers.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using clk = std::chrono::steady_clock;

constexpr int STEPS = 200;
constexpr int TIMEOUT_MS = 600000;

[[noreturn]] void die(const std::string &why) {
  std::fprintf(stderr, "dapbench: %s\n", why.c_str());
  std::exit(1);
}

// The adapter, and what it has sent that is not yet taken.
struct adapter {
  pid_t pid;
  int to, from;
  std::string in;
  int seq = 0;
};

adapter start(const char *korsim) {
  int a[2], b[2];
  if (pipe(a) || pipe(b)) die("pipe");
  adapter d;
  d.pid = fork();
  if (d.pid == 0) {
    dup2(a[0], 0);
    dup2(b[1], 1);
    close(a[1]);
    close(b[0]);
    execl(korsim, korsim, "--dap", static_cast<char *>(nullptr));
    _exit(127);
  }
  close(a[0]);
  close(b[1]);
  d.to = a[1];
  d.from = b[0];
  return d;
}

void request(adapter &d, const char *command, const std::string &args) {
  const std::string body = "{\"seq\":" + std::to_string(++d.seq) + ",\"type\":\"request\",\"command\":\"" + command +
                           "\",\"arguments\":" + args + "}";
  const std::string msg = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  if (write(d.to, msg.data(), msg.size()) != ssize_t(msg.size())) die("the adapter does not read");
}

// The next message's body.
std::string message(adapter &d) {
  for (;;) {
    const size_t end = d.in.find("\r\n\r\n");
    if (end != std::string::npos) {
      const size_t n = std::strtoul(d.in.c_str() + d.in.find(':') + 1, nullptr, 10);
      if (d.in.size() >= end + 4 + n) {
        std::string body = d.in.substr(end + 4, n);
        d.in.erase(0, end + 4 + n);
        return body;
      }
    }
    pollfd p{d.from, POLLIN, 0};
    if (poll(&p, 1, TIMEOUT_MS) <= 0) die("no answer from the adapter");
    char buf[65536];
    const ssize_t got = read(d.from, buf, sizeof buf);
    if (got <= 0) die("the adapter has gone");
    d.in.append(buf, size_t(got));
  }
}

// Takes messages up to the one that holds text (the adapter's JSON keeps its keys in order).
std::string until(adapter &d, const std::string &text) {
  for (;;) {
    std::string m = message(d);
    if (m.find("\"success\":false") != std::string::npos) die("a request failed: " + m);
    if (m.find(text) != std::string::npos) return m;
  }
}

// The adapter's cycle count at its stop.
uint64_t cycles(adapter &d) {
  request(d, "variables", "{\"variablesReference\":1}");
  const std::string m = until(d, "\"command\":\"variables\"");
  const size_t at = m.find("\"name\":\"cycles\",\"value\":\"");
  if (at == std::string::npos) die("no cycles among the registers");
  return std::strtoull(m.c_str() + at + 25, nullptr, 10);
}

void finish(adapter &d) {
  request(d, "disconnect", "{}");
  close(d.to);
  close(d.from);
  waitpid(d.pid, nullptr, 0);
}

// How many times the program reaches START within n cycles.
uint64_t rounds(const char *korsim, const std::string &program, uint64_t n) {
  adapter d = start(korsim);
  request(d, "initialize", "{\"adapterID\":\"korsim\"}");
  request(d, "launch", "{\"program\":\"" + program + "\",\"args\":[\"--cycles\",\"" + std::to_string(n) + "\"]}");
  until(d, "\"event\":\"initialized\"");
  request(d, "setFunctionBreakpoints", "{\"breakpoints\":[{\"name\":\"START\",\"logMessage\":\"START\"}]}");
  request(d, "configurationDone", "{}");
  uint64_t count = 0;
  for (;;) {
    const std::string m = message(d);
    if (m.find("\"event\":\"exited\"") != std::string::npos) break;
    if (m.find("\"category\":\"console\"") == std::string::npos) continue;
    for (size_t at = 0; (at = m.find("START\\n", at)) != std::string::npos; ++at) ++count;
  }
  finish(d);
  return count;
}

// One continue to the breakpoint: its seconds, and the cycles at the stop.
double dapcontinue(const char *korsim, const std::string &program, uint64_t hits, uint64_t *at) {
  adapter d = start(korsim);
  request(d, "initialize", "{\"adapterID\":\"korsim\"}");
  request(d, "launch", "{\"program\":\"" + program + "\"}");
  until(d, "\"event\":\"initialized\"");
  request(d, "setFunctionBreakpoints",
          "{\"breakpoints\":[{\"name\":\"START\",\"hitCondition\":\"" + std::to_string(hits) + "\"}]}");
  request(d, "setDataBreakpoints", "{\"breakpoints\":[{\"dataId\":\"0004:1\",\"accessType\":\"write\"}]}");
  until(d, "\"command\":\"setDataBreakpoints\"");
  const auto t0 = clk::now();
  request(d, "configurationDone", "{}");
  until(d, "\"event\":\"stopped\"");
  const double secs = std::chrono::duration<double>(clk::now() - t0).count();
  *at = cycles(d);
  finish(d);
  return secs;
}

// korsim itself for as many cycles: its seconds.
double korsimrun(const char *korsim, const std::string &program, uint64_t n) {
  const std::string c = std::to_string(n);
  const auto t0 = clk::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!freopen("/dev/null", "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(126);
    execl(korsim, korsim, "--cycles", c.c_str(), program.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  int status;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die("korsim did not run");
  return std::chrono::duration<double>(clk::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 5) die("usage: dapbench KORSIM PROGRAM.s19 CYCLES RUNS");
  const char *korsim = argv[1];
  const std::string program = argv[2];
  const uint64_t want = std::strtoull(argv[3], nullptr, 10);
  const int runs = std::atoi(argv[4]);
  const uint64_t hits = rounds(korsim, program, want) + 1;
  std::vector<double> dap, plain, ratio;
  uint64_t at = 0;
  for (int i = 0; i < runs; ++i) {
    dap.push_back(dapcontinue(korsim, program, hits, &at));
    plain.push_back(korsimrun(korsim, program, at));
    ratio.push_back(plain.back() / dap.back());
  }
  std::printf("adapter: continue to a breakpoint, %llu cycles: %.3f s, %.0f million cycles/s; korsim %.3f s, %.0f million "
              "cycles/s; adapter/korsim %.2f (target at least 0.80)\n",
              (unsigned long long)at, median(dap), at / median(dap) / 1e6, median(plain), at / median(plain) / 1e6,
              median(ratio));

  // Steps from the start of the loop, each timed from the request to its stop.
  adapter d = start(korsim);
  request(d, "initialize", "{\"adapterID\":\"korsim\"}");
  request(d, "launch", "{\"program\":\"" + program + "\",\"stopOnEntry\":true}");
  until(d, "\"event\":\"initialized\"");
  request(d, "configurationDone", "{}");
  until(d, "\"event\":\"stopped\"");
  std::vector<double> ms;
  for (int i = 0; i < STEPS; ++i) {
    const auto t0 = clk::now();
    request(d, "stepIn", "{\"threadId\":1}");
    until(d, "\"event\":\"stopped\"");
    ms.push_back(std::chrono::duration<double, std::milli>(clk::now() - t0).count());
  }
  finish(d);
  std::printf("adapter: a step answers in %.3f ms (median of %d), %.3f ms at most (target under 10 ms)\n", median(ms),
              STEPS, *std::max_element(ms.begin(), ms.end()));
  return 0;
}
