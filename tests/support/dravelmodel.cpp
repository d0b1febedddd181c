#include "dravelmodel.h"

#include <cstdint>
#include <cstdio>

namespace dravelmodel {

namespace {

// The input as the converter reads it: CR bytes dropped, ended by a Ctrl-Z byte.
struct reader {
  std::string s;
  size_t pos = 0;
  bool eof = false;
  int getch() {
    if (pos >= s.size()) {
      eof = true;
      return -1;
    }
    return uint8_t(s[pos++]);
  }
};

uint8_t digit(int c) {
  c &= 0xFF;
  if (c >= 'a' && c <= 'f') return uint8_t(c - 'a' + 10);
  return uint8_t(c > '9' ? c - 0x37 : c - 0x30);
}

void say(std::string &con, const char *fmt, unsigned v) {
  char buf[80];
  int n = std::snprintf(buf, sizeof buf, fmt, v);
  con.append(buf, size_t(n));
}

}  // namespace

result convert(const std::string &input) {
  result r;
  reader in;
  for (char c : input.substr(0, input.find('\x1a')))
    if (c != '\r') in.s += c;
  r.console = "\n<< S1/S2 record convert to binary file >>>\n";

  uint8_t cksum = 0;
  auto getbyte = [&]() -> uint8_t {
    int c1 = in.getch(), c2 = in.getch();
    if (in.eof) return 0;
    uint8_t b = uint8_t(digit(c1) * 16 + digit(c2));
    cksum = uint8_t(cksum + b);
    return b;
  };
  auto put = [&](int64_t pos, uint8_t b) {
    if (size_t(pos) >= r.image.size()) r.image.resize(size_t(pos) + 1, '\0');
    r.image[size_t(pos)] = char(b);
  };

  int64_t laddr = -1, topaddr = 0;
  bool end = false;
  while (!in.eof && !end) {
    if (in.getch() != 'S') continue;
    int i = in.getch();
    if (i == '0') continue;
    if (i == '8' || i == '9') break;
    if (i != '1' && i != '2') {
      r.console += "Invalid record :S";
      r.console += char(i);
      r.console += '\n';
      r.status = 1;
      return r;
    }
    cksum = 0;
    int leng = getbyte() - (i == '1' ? 3 : 4);
    int64_t addr = 0;
    for (int k = 0; k < (i == '1' ? 2 : 3); ++k) addr = addr << 8 | getbyte();
    const int64_t radr = addr;
    bool ok = !in.eof;
    if (ok && laddr == -1) {
      topaddr = laddr = addr;
    } else if (ok && addr != laddr) {
      say(r.console, "Warnning: Address skip at %04X\n", unsigned(addr & 0xFFFF));
      if (addr < topaddr) {
        r.console += "Error: address back before top address, ignored.\n";
        continue;
      }
      // The image holds zeros wherever no record wrote: a jump forward only makes it longer.
      if (size_t(addr - topaddr) > r.image.size()) r.image.resize(size_t(addr - topaddr), '\0');
    }
    for (; ok && leng > 0; --leng) {
      uint8_t b = getbyte();
      if (in.eof) break;
      put(addr - topaddr, b);
      ++addr;
    }
    if (ok) {
      getbyte();
      ok = !in.eof;
    }
    if (!ok) {
      say(r.console, "Error: unexpected end of file in record at %04X\n", unsigned(radr & 0xFFFF));
      r.status = 1;
      return r;
    }
    if (uint8_t(cksum + 1) != 0) say(r.console, "warnning: CheckSum error at %04X\n", unsigned(laddr & 0xFFFF));
    laddr = addr;
  }
  r.console += "Convert complete.\n";
  return r;
}

std::string srecord(int type, uint32_t a, const std::vector<uint8_t> &data) {
  std::vector<uint8_t> body{uint8_t(data.size() + (type == 1 ? 3 : 4))};
  if (type == 2) body.push_back(uint8_t(a >> 16));
  body.push_back(uint8_t(a >> 8));
  body.push_back(uint8_t(a));
  body.insert(body.end(), data.begin(), data.end());
  uint8_t sum = 0;
  for (uint8_t b : body) sum = uint8_t(sum + b);
  body.push_back(uint8_t(~sum));
  std::string s = type == 1 ? "S1" : "S2";
  char hex[3];
  for (uint8_t b : body) {
    std::snprintf(hex, sizeof hex, "%02X", b);
    s += hex;
  }
  return s;
}

}  // namespace dravelmodel
