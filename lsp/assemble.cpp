// korlin run in-process on a program. The sources are handed to it as files in a private
// temporary folder, named by their place in the program, and the listing is read back from there;
// the console text goes to memory.
#include "assemble.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "state.h"
#include "text.h"

namespace korlinlsp {

namespace {

std::string workdir;  // the private folder, made on first use

constexpr char CTRLZ = 0x1A;  // ends korlin's reading of a source

bool writefile(const std::string &name, const std::string &text) {
  FILE *f = std::fopen(name.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

bool readfile(const std::string &name, std::string &out) {
  FILE *f = std::fopen(name.c_str(), "rb");
  if (!f) return false;
  out.clear();
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return true;
}

// Replaces every occurrence of from in s by to.
void replaceall(std::string &s, const std::string &from, const std::string &to) {
  for (size_t i = 0; (i = s.find(from, i)) != std::string::npos; i += to.size())
    s.replace(i, from.size(), to);
}

// Reads the listing's entries into r.listing: the line number, then the address and bytes, or the
// value of an equ or set line; continuation lines add their bytes. Error lines, comment lines and
// the symbol table carry nothing.
void readlisting(const std::string &lst, asmresult &r) {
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

// Finds every label field and every symbol of the sources into r.occ.
void findnames(asmresult &r) {
  uint64_t ln = 0;
  for (uint32_t fi = 0; fi < r.files.size(); ++fi) {
    const srcfile &f = r.files[fi];
    for (uint32_t k = 0; k < f.lines.size(); ++k) {
      ++ln;
      uint32_t from, to;
      linerange(f, k, from, to);
      for (const part &p : lineparts(f.text.data() + from, to - from)) {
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

asmresult assemble(const program &p, const textsource &src) {
  auto t0 = std::chrono::steady_clock::now();
  asmresult r;
  if (workdir.empty()) {
    const char *tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/korlin-lsp-XXXXXX";
    if (!mkdtemp(&tmpl[0])) {
      r.fails.push_back("no temporary folder for the sources");
      return r;
    }
    workdir = tmpl;
  }
  // Each different file once, named by its first place in the program.
  std::map<std::string, std::string> names;
  std::vector<std::string> args{"korlin"};
  uint64_t ln = 0;
  for (size_t i = 0; i < p.files.size(); ++i) {
    srcfile f;
    f.path = p.files[i];
    f.found = src(f.path, f.text);
    f.lines = f.found ? readerlines(f.text) : std::vector<uint32_t>{};
    f.first = ln;
    ln += f.lines.size();
    auto it = names.find(f.path);
    if (it == names.end()) {
      std::string name = workdir + "/s" + std::to_string(i) + ".asm";
      std::remove(name.c_str());
      if (f.found) writefile(name, f.text);
      it = names.emplace(f.path, name).first;
    }
    args.push_back(it->second);
    r.files.push_back(std::move(f));
  }
  r.listing.resize(size_t(ln) + 1);
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);

  char *cbuf = nullptr;
  size_t clen = 0;
  FILE *con = open_memstream(&cbuf, &clen);
  if (!con) {
    r.fails.push_back("no memory for korlin's console");
    return r;
  }
  r.status = korlin::run(int(args.size()), argv.data(), con);
  std::fclose(con);
  r.console.assign(cbuf, clen);
  std::free(cbuf);
  findnames(r);
  labels(r);
  std::string lst;
  if (readfile(workdir + "/s0.lst", lst)) readlisting(lst, r);
  for (size_t i = 0; i < p.files.size(); ++i)
    replaceall(r.console, "'" + args[i + 1] + "'", "'" + sourcename(p.args[i]) + "'");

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

void assembleclose() {
  if (workdir.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(workdir, ec);
  workdir.clear();
}

}  // namespace korlinlsp
