// korlin run in-process on a program, with its files in memory: the sources handed to it as
// texts under the names its command line gives them, the listing taken from what it wrote, the
// console text gathered in memory. No file is read or written but through the text source.
#include "assemble.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "memfiles.h"
#include "names.h"
#include "state.h"
#include "text.h"

namespace korlinlsp {

namespace {

constexpr char CTRLZ = 0x1A;  // ends korlin's reading of a source

}  // namespace

// Error lines, comment lines and the symbol table carry nothing.
void listingentries(const std::string &lst, asmresult &r) {
  listinfo *last = nullptr;
  for (size_t i = 0; i < lst.size();) {
    size_t e = lst.find('\n', i);
    if (e == std::string::npos) e = lst.size();
    const char *s = lst.data() + i;
    size_t n = e - i;
    if (n && s[n - 1] == '\r') --n;
    i = e + 1;
    if (n == 12 && std::memcmp(s, "SYMBOL TABLE", 12) == 0) break;
    size_t d = 0;
    uint64_t ln = 0;
    while (d < n && s[d] >= '0' && s[d] <= '9' && d < 20) ln = ln * 10 + uint64_t(s[d++] - '0');
    auto hex4 = [&](size_t at, uint16_t &v) {
      if (at + 4 > n) return false;
      v = 0;
      for (size_t k = at; k < at + 4; ++k) {
        int x = korlin::chis(uint8_t(s[k]), korlin::CH_HEX) ? korlin::chdigit[uint8_t(s[k])] : -1;
        if (x < 0) return false;
        v = uint16_t(v << 4 | x);
      }
      return true;
    };
    auto bytes = [&](size_t at) {
      std::string b;
      for (size_t k = at; k < at + 12 && k < n && s[k] != ' '; ++k) b += s[k];
      return b;
    };
    if (d == 0 && n >= 11 && std::memcmp(s, "      ", 6) == 0 && last) {
      uint16_t a;
      if (hex4(6, a)) last->bytes += bytes(11);  // a continuation line
      continue;
    }
    last = nullptr;
    if (d < 5 || d >= n || s[d] != ' ' || ln >= r.listing.size()) continue;
    listinfo li;
    if (hex4(d + 1, li.addr)) {
      li.present = true;
      li.bytes = bytes(d + 6);
    } else if (hex4(d + 6, li.addr)) {
      li.present = li.value = true;
    }
    if (li.present) {
      r.listing[ln] = li;
      last = &r.listing[ln];
    }
  }
}

namespace {

// Finds every label field and every symbol of the sources into r.occ.
void findnames(asmresult &r) {
  uint64_t ln = 0;
  std::vector<part> parts;
  for (uint32_t fi = 0; fi < r.files.size(); ++fi) {
    const srcfile &f = r.files[fi];
    for (uint32_t k = 0; k < f.lines.size(); ++k) {
      ++ln;
      uint32_t from, to;
      linerange(f, k, from, to);
      lineparts(f.text.data() + from, to - from, parts);
      for (const part &p : parts) {
        if (p.style != S_LABEL && p.style != S_SYMBOL) continue;
        r.occ.push_back({fi, from + p.from, from + p.to, ln, p.style == S_LABEL,
                         labelkey(f.text.data() + from + p.from, p.to - p.from)});
      }
    }
  }
}

// The labels' values and definition lines from korlin's label table, for every name in r.occ.
void labels(asmresult &r) {
  for (const occurrence &o : r.occ) {
    if (r.labels.count(o.key)) continue;
    std::memset(korlin::label, 0, sizeof korlin::label);
    std::memcpy(korlin::label, o.key.data(), o.key.size());
    if (!korlin::srchlabel()) continue;
    r.labels[o.key] = {korlin::labval(korlin::labelptr), korlin::labdef(korlin::labelptr)};
  }
}

}  // namespace

void linerange(const srcfile &f, uint32_t k, uint32_t &from, uint32_t &to) {
  from = f.lines[k];
  uint32_t lim = k + 1 < f.lines.size() ? f.lines[k + 1] : uint32_t(f.text.size());
  to = from;
  while (to < lim && f.text[to] != '\n' && f.text[to] != CTRLZ) ++to;
  while (to > from && f.text[to - 1] == '\r') --to;
}

bool termvalue(const char *p, uint32_t n, uint16_t &v) {
  const bool number = n > 0 && (p[0] == '$' || p[0] == '%' || p[0] == '\'' || korlin::chis(uint8_t(p[0]), korlin::CH_DEC));
  if (!number || n > uint32_t(korlin::LINEMAX - 1) || std::memchr(p, '\n', n)) return false;
  // The term as a line of its own, with the line feed and the slack every line has behind it.
  uint8_t line[korlin::INBUFSZ] = {};
  std::memcpy(line, p, n);
  line[n] = '\n';
  uint8_t *const inbuf = korlin::inbuf;
  const int inbuflen = korlin::inbuflen, inbufptr = korlin::inbufptr, pass = korlin::pass;
  const uint64_t maxln = korlin::maxln;
  korlin::inbuf = line;
  korlin::inbuflen = int(n) + 1;
  korlin::inbufptr = 0;
  korlin::pass = 1;  // errors are reported in pass 2 only: none here
  v = korlin::expr();
  const bool whole = korlin::inbufptr == int(n);
  korlin::inbuf = inbuf;
  korlin::inbuflen = inbuflen;
  korlin::inbufptr = inbufptr;
  korlin::pass = pass;
  korlin::maxln = maxln;
  return whole;
}

bool locateline(const asmresult &r, uint64_t ln, uint32_t &file, uint32_t &line) {
  for (uint32_t i = 0; i < r.files.size(); ++i) {
    const srcfile &f = r.files[i];
    if (ln > f.first && ln <= f.first + f.lines.size()) {
      file = i;
      line = uint32_t(ln - f.first - 1);
      return true;
    }
  }
  return false;
}

uint64_t sourcefiles(const program &p, const textsource &src, asmresult &r) {
  uint64_t ln = 0;
  for (size_t i = 0; i < p.files.size(); ++i) {
    srcfile f;
    f.path = p.files[i];
    f.found = src(f.path, f);
    f.lines = f.found ? readerlines(f.text) : std::vector<uint32_t>{};
    f.first = ln;
    ln += f.lines.size();
    r.files.push_back(std::move(f));
  }
  r.listing.resize(size_t(ln) + 1);
  return ln;
}

asmresult assemble(const program &p, const textsource &src, bool outputs) {
  auto t0 = std::chrono::steady_clock::now();
  asmresult r;
  korlin::memreset();
  sourcefiles(p, src, r);
  // A file that has no text is not there, and korlin says so as it would on the command line.
  for (size_t i = 0; i < r.files.size(); ++i)
    if (r.files[i].found) korlin::memsources[sourcename(p.args[i])] = r.files[i].text;
  r.status = korlin::memrun(p.args, r.console);
  findnames(r);
  labels(r);
  auto lst = korlin::memoutputs.find(common::outname(p.args[0], ".lst"));
  if (lst != korlin::memoutputs.end()) {
    listingentries(lst->second, r);
    if (outputs) r.listingtext = lst->second;
  }
  auto obj = korlin::memoutputs.find(common::outname(p.args[0], ".s19"));
  if (outputs && obj != korlin::memoutputs.end()) r.object = obj->second;
  korlin::memreset();

  // The console's lines: an error line for a line of the sources, else one that stopped the run.
  for (size_t i = 0; i < r.console.size();) {
    size_t e = r.console.find('\n', i);
    if (e == std::string::npos) e = r.console.size();
    std::string line = r.console.substr(i, e - i);
    i = e + 1;
    uint64_t n = 0;
    size_t d = 5;
    if (line.compare(0, 5, "Line ") == 0) {
      while (d < line.size() && line[d] >= '0' && line[d] <= '9' && d < 25)
        n = n * 10 + uint64_t(line[d++] - '0');
      if (d > 5 && line.compare(d, 7, ":error ") == 0) {
        r.errors.push_back({n, line.substr(d + 7)});
        continue;
      }
    }
    if (line.find(" open error") != std::string::npos || line.find(" read error") != std::string::npos ||
        line.find(" write error") != std::string::npos)
      r.fails.push_back(line);
  }
  r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  return r;
}

}  // namespace korlinlsp
