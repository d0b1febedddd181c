#include "cpurun.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "cpu.h"

using namespace korsim;

void cpusetup(const std::vector<uint8_t> &code) {
  cpuclear();
  std::memset(mem, 0, sizeof mem);
  std::memset(pagemap, PG_RAM, sizeof pagemap);
  std::memset(breakmap, 0, sizeof breakmap);
  for (size_t i = 0; i < code.size(); ++i) mem[0x1000 + i] = code[i];
  cpu.pc = 0x1000;
}

std::vector<uint8_t> hexcode(const std::string &s) {
  std::vector<uint8_t> b;
  std::istringstream in(s);
  std::string t;
  while (in >> t) b.push_back(uint8_t(std::stoul(t, nullptr, 16)));
  return b;
}

namespace {

// The register of a name, with its width in bytes; nullptr for none.
void *reg(const std::string &n, int *w) {
  struct r {
    const char *name;
    void *p;
    int w;
  } const regs[] = {{"A", &cpu.a, 1}, {"B", &cpu.b, 1},   {"DP", &cpu.dp, 1}, {"CC", &cpu.cc, 1},
                    {"X", &cpu.x, 2}, {"Y", &cpu.y, 2},   {"U", &cpu.u, 2},   {"S", &cpu.s, 2},
                    {"PC", &cpu.pc, 2}};
  for (const r &x : regs)
    if (n == x.name) {
      *w = x.w;
      return x.p;
    }
  return nullptr;
}

// A CC value written as letters or in hexadecimal.
bool ccvalue(const std::string &v, unsigned *out) {
  if (v.size() == 8 && v.find_first_not_of("EFHINZVC-") == std::string::npos) {
    const char *names = "EFHINZVC";
    unsigned cc = 0;
    for (int i = 0; i < 8; ++i) {
      if (v[size_t(i)] == '-') continue;
      if (v[size_t(i)] != names[i]) return false;
      cc |= 0x80u >> i;
    }
    *out = cc;
    return true;
  }
  *out = unsigned(std::stoul(v, nullptr, 16));
  return true;
}

// Walks the items of s, calling f(name, value) for each; returns what it could not read.
template <typename F>
std::string items(const std::string &s, F f) {
  std::istringstream in(s);
  std::string t, bad;
  while (in >> t) {
    const size_t eq = t.find('=');
    if (eq == std::string::npos) {
      bad += " " + t;
      continue;
    }
    f(t.substr(0, eq), t.substr(eq + 1), bad);
  }
  return bad;
}

}  // namespace

std::string cpuapply(const std::string &s) {
  return items(s, [](const std::string &n, const std::string &v, std::string &bad) {
    if (n.size() > 2 && n[0] == '[') {
      unsigned a = unsigned(std::stoul(n.substr(1, n.size() - 2), nullptr, 16));
      for (size_t i = 0; i + 1 < v.size(); i += 2)
        mem[uint16_t(a++)] = uint8_t(std::stoul(v.substr(i, 2), nullptr, 16));
      return;
    }
    if (n == "D") {
      const unsigned d = unsigned(std::stoul(v, nullptr, 16));
      cpu.a = uint8_t(d >> 8);
      cpu.b = uint8_t(d);
      return;
    }
    int w;
    void *p = reg(n, &w);
    unsigned x;
    if (!p || !(n == "CC" ? ccvalue(v, &x) : (x = unsigned(std::stoul(v, nullptr, 16)), true))) {
      bad += " " + n;
      return;
    }
    if (w == 1)
      *static_cast<uint8_t *>(p) = uint8_t(x);
    else
      *static_cast<uint16_t *>(p) = uint16_t(x);
  });
}

std::string cpucompare(const std::string &s) {
  std::string diff;
  std::string bad = items(s, [&](const std::string &n, const std::string &v, std::string &b) {
    char got[64];
    if (n.size() > 2 && n[0] == '[') {
      unsigned a = unsigned(std::stoul(n.substr(1, n.size() - 2), nullptr, 16));
      std::string g;
      for (size_t i = 0; i + 1 < v.size(); i += 2) {
        std::snprintf(got, sizeof got, "%02X", mem[uint16_t(a + i / 2)]);
        g += got;
      }
      if (g != v) diff += " " + n + "=" + g;
      return;
    }
    unsigned want, have;
    if (n == "D") {
      want = unsigned(std::stoul(v, nullptr, 16));
      have = unsigned(cpu.a << 8 | cpu.b);
    } else {
      int w;
      void *p = reg(n, &w);
      if (!p || !(n == "CC" ? ccvalue(v, &want) : (want = unsigned(std::stoul(v, nullptr, 16)), true))) {
        b += " " + n;
        return;
      }
      have = w == 1 ? *static_cast<uint8_t *>(p) : *static_cast<uint16_t *>(p);
    }
    if (have != want) {
      if (n == "CC") {
        char l[9];
        for (int i = 0; i < 8; ++i) l[i] = have & (0x80u >> i) ? "EFHINZVC"[i] : '-';
        l[8] = 0;
        diff += " CC=" + std::string(l);
      } else {
        std::snprintf(got, sizeof got, " %s=%X", n.c_str(), have);
        diff += got;
      }
    }
  });
  return bad.empty() ? diff : diff + " (unreadable:" + bad + ")";
}
