// Output files built in place: an output block that gathers a file's text and hands it to its
// stream a whole block at a time, and the hexadecimal digits that the listing and the S-record
// writer put into it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "state.h"

namespace korlin {

// An output file gathered in blocks and handed to its stream a whole block of 64 KiB at a time.
// Text is built in place: room() says where the next characters go, and add(n) counts the n
// written there, at most ROOM of them. The rule between the two: nothing else may write to the
// block from room() until add(), since a write in between would land where room() pointed. So a
// line's error lines reach the listing before its entry is begun (error() is never called while
// an entry is built).
struct outblock {
  static constexpr size_t BLOCK = 1 << 16, ROOM = 4096;
  stream &f;  // the file, opened unbuffered: each block is one write
  size_t len = 0;
  char buf[BLOCK + ROOM];
  explicit outblock(stream &file) : f(file) {}
  char *room() {
    if (len >= BLOCK) spill();
    return buf + len;
  }
  void add(size_t n) { len += n; }
  // Writes one whole block and keeps what follows it.
  void spill() {
    writestream(f, buf, BLOCK);
    std::memmove(buf, buf + BLOCK, len - BLOCK);
    len -= BLOCK;
  }
  // Writes everything gathered.
  void flush() {
    if (len) writestream(f, buf, len);
    len = 0;
  }
  // Appends n characters.
  void put(const char *p, size_t n) {
    for (size_t k; n; p += k, n -= k) {
      k = n < ROOM ? n : ROOM;
      std::memcpy(room(), p, k);
      add(k);
    }
  }
  // Appends a string constant, its length taken from the constant.
  template <size_t N>
  void put(const char (&text)[N]) {
    put(text, N - 1);
  }
};

// The hexadecimal digits, upper case.
constexpr char hextbl[17] = "0123456789ABCDEF";

// The two digits of every byte value, from hextbl.
constexpr std::array<char, 512> hexpairtbl() {
  std::array<char, 512> t{};
  for (int v = 0; v < 256; ++v) {
    t[size_t(2 * v)] = hextbl[v >> 4];
    t[size_t(2 * v + 1)] = hextbl[v & 15];
  }
  return t;
}
inline constexpr std::array<char, 512> hexpairs = hexpairtbl();

// Writes v as two or four upper-case hexadecimal digits at p; returns the end.
inline char *put2x(char *p, uint8_t v) {
  std::memcpy(p, &hexpairs[2 * v], 2);
  return p + 2;
}
inline char *put4x(char *p, uint16_t v) { return put2x(put2x(p, uint8_t(v >> 8)), uint8_t(v)); }

// Writes the line end CR LF at p; returns the new end.
inline char *putcrlf(char *p) {
  p[0] = '\r';
  p[1] = '\n';
  return p + 2;
}

}  // namespace korlin
