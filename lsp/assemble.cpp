// korlin run in-process on a program, with its files in memory: the sources handed to it as
// texts under the names its command line gives them, the listing taken from what it wrote, the
// console text gathered in memory. No file is read or written but through the text source.
#include "assemble.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "memfiles.h"
#include "names.h"
#include "text.h"

namespace korlinlsp {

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
    if (n == std::strlen(korlin::SYMBOLHEAD) && std::memcmp(s, korlin::SYMBOLHEAD, n) == 0) break;
    const listentry le = listentryof(s, n);
    if (le.kind == LS_MORE) {
      if (last) last->bytes.append(s + le.bytes, le.nbytes);
      continue;
    }
    last = nullptr;
    if ((le.kind != LS_CODE && le.kind != LS_VALUE) || le.ln >= r.listing.size()) continue;
    listinfo &li = r.listing[le.ln];
    li = listinfo{};
    li.present = true;
    li.value = le.kind == LS_VALUE;
    li.addr = le.addr;
    li.bytes.assign(s + le.bytes, le.nbytes);
    last = &li;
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
  labinfo l;
  for (const occurrence &o : r.occ)
    if (!r.labels.count(o.key) && labelentry(o.key.data(), o.key.size(), &l.value, &l.defln)) r.labels[o.key] = l;
}

}  // namespace

void linerange(const srcfile &f, uint32_t k, uint32_t &from, uint32_t &to) {
  from = f.lines[k];
  uint32_t lim = k + 1 < f.lines.size() ? f.lines[k + 1] : uint32_t(f.text.size());
  to = from;
  while (to < lim && f.text[to] != '\n' && f.text[to] != char(CTRLZ)) ++to;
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
    const char *line = r.console.data() + i;
    const size_t n = e - i;
    i = e + 1;
    uint64_t ln;
    size_t text;
    if (readerror(line, n, ln, text))
      r.errors.push_back({ln, std::string(line + text, n - text), errorcode(line + text, n - text)});
    else if (readfailure(line, n))
      r.fails.emplace_back(line, n);
  }
  r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  return r;
}

}  // namespace korlinlsp
