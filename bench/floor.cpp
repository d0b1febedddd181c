// The yardstick of the benchmark: only the I/O that an assembly run cannot avoid. Reads the
// source twice, line by line with a 255-byte buffer, and on the second reading writes each line
// plus 24 bytes (about the size of a listing) to the output file.
//
//   floor SOURCE OUTPUT
#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: floor SOURCE OUTPUT\n");
    return 1;
  }
  static const char pad[25] = "                        ";
  char line[255];
  for (int pass = 1; pass <= 2; ++pass) {
    FILE *in = std::fopen(argv[1], "rb");
    if (!in) return 1;
    FILE *out = pass == 2 ? std::fopen(argv[2], "wb") : nullptr;
    if (pass == 2 && !out) return 1;
    while (std::fgets(line, sizeof line, in)) {
      if (out) {
        std::fputs(line, out);
        std::fwrite(pad, 1, 24, out);
      }
    }
    std::fclose(in);
    if (out) std::fclose(out);
  }
  return 0;
}
