// Runs a command several times and reports the median wall time and the peak resident memory.
//
//   measure RUNS COMMAND [ARGS...]
//
// Prints "MEDIAN_SECONDS PEAK_KIB". The command's standard output goes to /dev/null.
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: measure RUNS COMMAND [ARGS...]\n");
    return 2;
  }
  int runs = std::atoi(argv[1]);
  std::vector<double> times;
  long peak = 0;
  for (int r = 0; r < runs; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      int fd = open("/dev/null", O_WRONLY);
      dup2(fd, 1);
      execvp(argv[2], argv + 2);
      _exit(127);
    }
    int status;
    struct rusage ru;
    if (wait4(pid, &status, 0, &ru) < 0) return 2;
    auto t1 = std::chrono::steady_clock::now();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
      std::fprintf(stderr, "measure: cannot run %s\n", argv[2]);
      return 2;
    }
    times.push_back(std::chrono::duration<double>(t1 - t0).count());
    peak = std::max(peak, ru.ru_maxrss);
  }
  std::sort(times.begin(), times.end());
  std::printf("%.4f %ld\n", times[times.size() / 2], peak);
  return 0;
}
