// The yardstick of the benchmark: only the I/O that an assembly run cannot avoid. Reads the
// source twice in 64 KiB blocks, then writes LISTBYTES bytes to OUT.lst and OBJBYTES bytes to
// OUT.s19, 64 KiB at a time. Given the sizes of an assembly's listing and object file, it moves
// exactly the bytes that the assembly moved, with none of the work between.
//
//   floor SOURCE OUT LISTBYTES OBJBYTES
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr size_t BLOCK = 1 << 16;
char block[BLOCK];

// Reads the whole file in blocks; false when it cannot be opened.
bool readall(const char *name) {
  FILE *f = std::fopen(name, "rb");
  if (!f) return false;
  std::setvbuf(f, nullptr, _IONBF, 0);  // each fread below is one read of the file
  while (std::fread(block, 1, BLOCK, f) == BLOCK) {
  }
  std::fclose(f);
  return true;
}

// Writes bytes bytes of the block to a new file name; false on any failure.
bool writeall(const std::string &name, unsigned long long bytes) {
  FILE *f = std::fopen(name.c_str(), "wb");
  if (!f) return false;
  std::setvbuf(f, nullptr, _IONBF, 0);
  bool ok = true;
  while (bytes && ok) {
    size_t n = bytes < BLOCK ? size_t(bytes) : BLOCK;
    ok = std::fwrite(block, 1, n, f) == n;
    bytes -= n;
  }
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: floor SOURCE OUT LISTBYTES OBJBYTES\n");
    return 2;
  }
  if (!readall(argv[1]) || !readall(argv[1])) {
    std::fprintf(stderr, "floor: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string out = argv[2];
  if (!writeall(out + ".lst", std::strtoull(argv[3], nullptr, 10)) ||
      !writeall(out + ".s19", std::strtoull(argv[4], nullptr, 10))) {
    std::fprintf(stderr, "floor: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
