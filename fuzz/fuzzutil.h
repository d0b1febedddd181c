// Shared by the fuzz targets: a private work directory, whole-file reads and writes, console
// capture, and the failure report that stops the fuzzer.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzutil {

// Makes a fresh directory (in memory when /dev/shm exists) and changes into it, once per process.
inline void workdir() {
  static bool done = false;
  if (done) return;
  done = true;
  std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm/korlinfuzzXXXXXX" : "/tmp/korlinfuzzXXXXXX";
  if (!mkdtemp(tmpl.data()) || chdir(tmpl.c_str()) != 0) {
    std::perror("fuzz work directory");
    std::abort();
  }
  // The directory goes when the process ends normally; a crash leaves it for inspection.
  static std::string dir = tmpl;
  std::atexit([] {
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) std::fputs("could not remove the fuzz work directory\n", stderr);
  });
}

inline void writefile(const char *name, const std::string &s) {
  FILE *f = std::fopen(name, "wb");
  if (!f || std::fwrite(s.data(), 1, s.size(), f) != s.size() || std::fclose(f) != 0) {
    std::perror(name);
    std::abort();
  }
}

// The file's contents; empty when it does not exist.
inline std::string readfile(const char *name) {
  std::string s;
  FILE *f = std::fopen(name, "rb");
  if (!f) return s;
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

// Collects what a run writes to its console stream.
struct console {
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  std::string take() {
    std::fclose(f);
    std::string s(buf, len);
    std::free(buf);
    return s;
  }
};

// Reports a broken property with the input's size and stops, so libFuzzer keeps the input.
[[noreturn]] inline void broken(const std::string &what, size_t size) {
  std::fprintf(stderr, "\nPROPERTY BROKEN (input of %zu bytes): %s\n", size, what.c_str());
  std::abort();
}

}  // namespace fuzzutil
