// Runs a command several times and reports the median wall time and the peak resident memory;
// with a second command, runs the two in turn and reports the median of their ratios as well.
//
//   measure RUNS COMMAND [ARGS...] [--vs COMMAND_B [ARGS...]]
//
// Prints "MEDIAN_SECONDS PEAK_KIB", and with --vs "MEDIAN_A PEAK_A MEDIAN_B PEAK_B MEDIAN_A/B":
// A and B run alternately (A B A B ...) and the ratio is taken pair by pair, so that a machine
// whose speed drifts during the runs moves both sides of each ratio alike. The commands'
// standard output goes to /dev/null.
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct sample {
  double seconds;
  long peakkib;
};

// Runs the command once; false when it cannot be started.
bool runonce(char **cmd, sample &s) {
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    int fd = open("/dev/null", O_WRONLY);
    dup2(fd, 1);
    execvp(cmd[0], cmd);
    _exit(127);
  }
  int status;
  struct rusage ru;
  if (wait4(pid, &status, 0, &ru) < 0) return false;
  auto t1 = std::chrono::steady_clock::now();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
    std::fprintf(stderr, "measure: cannot run %s\n", cmd[0]);
    return false;
  }
  s.seconds = std::chrono::duration<double>(t1 - t0).count();
  s.peakkib = ru.ru_maxrss;
  return true;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: measure RUNS COMMAND [ARGS...] [--vs COMMAND_B [ARGS...]]\n");
    return 2;
  }
  int runs = std::max(1, std::atoi(argv[1]));
  char **a = argv + 2, **b = nullptr;
  for (int i = 2; i < argc; ++i)
    if (std::strcmp(argv[i], "--vs") == 0) {
      argv[i] = nullptr;  // ends A's argument vector
      b = argv + i + 1;
      break;
    }
  if (!a[0] || (b && !b[0])) {
    std::fprintf(stderr, "measure: a command is missing\n");
    return 2;
  }
  std::vector<double> ta, tb, ratio;
  long pa = 0, pb = 0;
  for (int r = 0; r < runs; ++r) {
    sample s;
    if (!runonce(a, s)) return 2;
    ta.push_back(s.seconds);
    pa = std::max(pa, s.peakkib);
    if (!b) continue;
    if (!runonce(b, s)) return 2;
    tb.push_back(s.seconds);
    pb = std::max(pb, s.peakkib);
    ratio.push_back(s.seconds > 0 ? ta.back() / s.seconds : 0);
  }
  if (!b) {
    std::printf("%.4f %ld\n", median(ta), pa);
    return 0;
  }
  std::printf("%.4f %ld %.4f %ld %.2f\n", median(ta), pa, median(tb), pb, median(ratio));
  return 0;
}
