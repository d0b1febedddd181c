// The S-record reader.
#include "loader.h"

namespace korsim {

const char *const ldmsg[] = {
    "",
    "not an S-record",
    "unknown record type",
    "not a hexadecimal digit",
    "length does not match the byte count",
    "bad checksum",
    "address above $FFFF",
};

namespace {

int hexval(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Address bytes of each record type S0 to S9; 0 where the type is not defined.
const uint8_t addrbytes[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

// One record, the characters rec[0..n) without CR and line feed. Checks it; with put, hands its
// data bytes over. Returns an LD_ code; *end is set for an end record.
int record(const uint8_t *rec, size_t n, ldput put, bool *end) {
  if (n < 2 || rec[0] != 'S' || rec[1] < '0' || rec[1] > '9') return LD_NOTSREC;
  const int type = rec[1] - '0';
  const int ab = addrbytes[type];
  if (!ab) return LD_TYPE;
  for (size_t i = 2; i < n; ++i)
    if (hexval(rec[i]) < 0) return LD_HEX;
  if (n < 4 || (n - 2) % 2) return LD_LENGTH;
  const auto byte = [&](size_t i) { return uint8_t(hexval(rec[2 + 2 * i]) << 4 | hexval(rec[3 + 2 * i])); };
  const size_t count = byte(0);
  if (n != 4 + 2 * count || count < size_t(ab) + 1) return LD_LENGTH;
  unsigned sum = 0;
  for (size_t i = 0; i < count; ++i) sum += byte(i);
  if (uint8_t(~sum) != byte(count)) return LD_CHECKSUM;
  uint32_t addr = 0;
  for (int i = 0; i < ab; ++i) addr = addr << 8 | byte(1 + size_t(i));
  const size_t ndata = count - size_t(ab) - 1;
  if (type >= 1 && type <= 3) {
    if (ndata && addr + ndata - 1 > 0xFFFF) return LD_ADDRESS;
    if (put)
      for (size_t i = 0; i < ndata; ++i) put(uint16_t(addr + i), byte(1 + size_t(ab) + i));
  }
  *end = type >= 7;
  return LD_OK;
}

// One pass over the text; see srecload.
int pass(const uint8_t *data, size_t size, ldput put, unsigned long *line) {
  uint8_t rec[4 + 2 * 255 + 1];  // the longest record, and one more character to see it is longer
  size_t n = 0;
  bool over = false, end = false;
  *line = 1;
  for (size_t i = 0; i <= size && !end; ++i) {
    const uint8_t c = i < size ? data[i] : '\n';
    if (c == 0x1A) {
      size = i;
      --i;
      continue;
    }
    if (c == '\r') continue;
    if (c != '\n') {
      if (n < sizeof rec)
        rec[n++] = c;
      else
        over = true;
      continue;
    }
    if (n) {
      if (over) return LD_LENGTH;
      const int r = record(rec, n, put, &end);
      if (r != LD_OK) return r;
    }
    if (i == size) break;
    n = 0;
    over = false;
    ++*line;
  }
  return LD_OK;
}

}  // namespace

int srecload(const uint8_t *data, size_t size, ldput put, unsigned long *line) {
  const int r = pass(data, size, nullptr, line);
  if (r != LD_OK || !put) return r;
  return pass(data, size, put, line);
}

}  // namespace korsim
