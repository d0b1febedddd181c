// The page's way into the two programs. Each call is one run of korlin or dravel, exactly as from
// a command line, over files in the in-memory file system of the WebAssembly module; the console
// text goes to a file there, so the page reads the same bytes a terminal would show.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dravel.h"
#include "formats.h"

namespace {

// Status of a run whose console file could not be created: no run took place.
constexpr int NOCONSOLE = -1;

// Runs one program: argv[0] is prog, then the arguments of args, which are separated by line
// feeds (names of the page's files never hold one). The console text is written to the file
// named con. Returns the program's exit status, or NOCONSOLE.
template <typename Run>
int runprog(Run run, const char *prog, const char *args, const char *con) {
  std::vector<std::string> words{prog};
  for (const char *p = args; *p;) {
    const char *e = p;
    while (*e && *e != '\n') ++e;
    words.emplace_back(p, e);
    p = *e ? e + 1 : e;
  }
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  std::FILE *f = std::fopen(con, "wb");
  if (!f) return NOCONSOLE;
  int status = run(int(words.size()), argv.data(), f);
  std::fclose(f);
  return status;
}

std::vector<uint8_t> inbox;     // a text the page hands over (webbuffer)
std::vector<uint32_t> results;  // what the last reader found, for the page to read (webresults)

}  // namespace

extern "C" {

// korlin with the source files of args; returns its exit status.
EMSCRIPTEN_KEEPALIVE int webkorlin(const char *args, const char *con) {
  // The module's file system holds the page's files: the run takes them as the host's.
  return runprog(korlin::hostrun, "korlin", args, con);
}

// dravel with the arguments of args; returns its exit status.
EMSCRIPTEN_KEEPALIVE int webdravel(const char *args, const char *con) {
  return runprog(dravel::run, "dravel", args, con);
}

// The object file name of the last korlin run (empty when it stopped before naming it).
EMSCRIPTEN_KEEPALIVE const char *webobject() { return korlin::objectname().c_str(); }

// The image name of the last dravel run (empty when it stopped before naming it).
EMSCRIPTEN_KEEPALIVE const char *webimage() { return dravel::ofile.c_str(); }

// korlin's readers of its own formats, for the page. A text is copied into webbuffer(n) first;
// a reader's numbers are left at webresults().

// A buffer of n bytes in the module's memory, valid until the next call of webbuffer.
EMSCRIPTEN_KEEPALIVE uint8_t *webbuffer(size_t n) {
  inbox.assign(n + 1, 0);
  return inbox.data();
}
EMSCRIPTEN_KEEPALIVE const uint32_t *webresults() { return results.data(); }

// The code lines of the listing text of n bytes in webbuffer: every entry with object bytes whose
// operation is a machine instruction, as pairs of korlin's line number and the address in
// webresults, their count returned; after them the number of the listing's lines before its
// symbol table (all of them when it has none).
EMSCRIPTEN_KEEPALIVE uint32_t webcodelines(size_t n) {
  results.clear();
  const char *t = reinterpret_cast<const char *>(inbox.data());
  n = n < inbox.size() ? n : inbox.size();
  std::vector<korlin::part> parts;
  uint32_t lines = 0;
  for (size_t i = 0; i < n; ++lines) {
    const char *nl = static_cast<const char *>(std::memchr(t + i, '\n', n - i));
    const size_t e = nl ? size_t(nl - t) : n;
    const char *s = t + i;
    size_t len = e - i;
    if (len && s[len - 1] == '\r') --len;
    i = e + 1;
    if (len == std::strlen(korlin::SYMBOLHEAD) && std::memcmp(s, korlin::SYMBOLHEAD, len) == 0) break;
    const korlin::listentry le = korlin::listentryof(s, len);
    if (le.kind != korlin::LS_CODE || le.nbytes == 0) continue;
    korlin::lineparts(s + le.text, uint32_t(len - le.text), parts);
    for (const korlin::part &p : parts)
      if (p.field == korlin::F_OPERATION && p.style == korlin::S_OPERATION) {
        results.push_back(uint32_t(le.ln));
        results.push_back(le.addr);
        break;
      }
  }
  const uint32_t count = uint32_t(results.size() / 2);
  results.push_back(lines);
  return count;
}

// The labels of the listing text of n bytes in webbuffer, as its symbol table shows them: triples
// of the value, where the name starts in the text and its length in webresults; returns their
// count. A line of the table that holds anything else gives the labels before it.
EMSCRIPTEN_KEEPALIVE uint32_t websymbols(size_t n) {
  results.clear();
  const char *t = reinterpret_cast<const char *>(inbox.data());
  n = n < inbox.size() ? n : inbox.size();
  bool table = false;
  std::vector<korlin::symbolentry> found;
  for (size_t i = 0; i < n;) {
    const char *nl = static_cast<const char *>(std::memchr(t + i, '\n', n - i));
    const size_t e = nl ? size_t(nl - t) : n;
    size_t len = e - i;
    if (len && t[i + len - 1] == '\r') --len;
    const char *s = t + i;
    if (!table) {
      table = len == std::strlen(korlin::SYMBOLHEAD) && std::memcmp(s, korlin::SYMBOLHEAD, len) == 0;
    } else {
      if (len >= std::strlen(korlin::SYMBOLTOTAL) && std::memcmp(s, korlin::SYMBOLTOTAL, std::strlen(korlin::SYMBOLTOTAL)) == 0) break;
      found.clear();
      korlin::symbolentries(s, len, found);
      for (const korlin::symbolentry &f : found) {
        results.push_back(f.value);
        results.push_back(uint32_t(i + f.name));
        results.push_back(f.len);
      }
    }
    i = e + 1;
  }
  return uint32_t(results.size() / 3);
}

// The error lines ("Line N:error ...", as the console and the listing have them) of the text of n
// bytes in webbuffer: pairs of the line's index (from 0, lines ended by line feeds, a CR before
// one not part of its line) and korlin's line number N in webresults; returns their count.
EMSCRIPTEN_KEEPALIVE uint32_t weberrorlines(size_t n) {
  results.clear();
  const char *t = reinterpret_cast<const char *>(inbox.data());
  n = n < inbox.size() ? n : inbox.size();
  uint32_t index = 0;
  for (size_t i = 0; i < n; ++index) {
    const char *nl = static_cast<const char *>(std::memchr(t + i, '\n', n - i));
    const size_t e = nl ? size_t(nl - t) : n;
    size_t len = e - i;
    if (len && t[i + len - 1] == '\r') --len;
    uint64_t ln;
    size_t text;
    if (korlin::readerror(t + i, len, ln, text)) {
      results.push_back(index);
      results.push_back(uint32_t(ln));
    }
    i = e + 1;
  }
  return uint32_t(results.size() / 2);
}

// The error total of the console text of n bytes in webbuffer: N of its first line "Total
// errors=N" (lines ended by line feeds, a CR before one not part of its line), or -1 when it has
// none (the run stopped before its end).
EMSCRIPTEN_KEEPALIVE double weberrortotal(size_t n) {
  const char *t = reinterpret_cast<const char *>(inbox.data());
  n = n < inbox.size() ? n : inbox.size();
  for (size_t i = 0; i < n;) {
    const char *nl = static_cast<const char *>(std::memchr(t + i, '\n', n - i));
    const size_t e = nl ? size_t(nl - t) : n;
    size_t len = e - i;
    if (len && t[i + len - 1] == '\r') --len;
    uint64_t errors;
    if (korlin::readtotal(t + i, len, errors)) return double(errors);
    i = e + 1;
  }
  return -1;
}

// The key by which korlin's label table knows the name of n bytes in webbuffer (labelkey), put
// in the buffer's place; returns its length. The symbol table shows each label by its key.
EMSCRIPTEN_KEEPALIVE uint32_t weblabelkey(size_t n) {
  n = n < inbox.size() ? n : inbox.size();
  const std::string key = korlin::labelkey(reinterpret_cast<const char *>(inbox.data()), n);
  std::memcpy(inbox.data(), key.data(), key.size());
  return uint32_t(key.size());
}

// Where each line that korlin's reader makes of the text of n bytes in webbuffer starts, as byte
// offsets in webresults; returns their number.
EMSCRIPTEN_KEEPALIVE uint32_t webreaderlines(size_t n) {
  n = n < inbox.size() ? n : inbox.size();
  results = korlin::readerlines(std::string(reinterpret_cast<const char *>(inbox.data()), n));
  return uint32_t(results.size());
}

// The parts of the line of n bytes in webbuffer (without its line end), as korlin splits a line
// into fields: four numbers each in webresults (from, to, style, field: S_ and F_ codes);
// returns their number.
EMSCRIPTEN_KEEPALIVE uint32_t weblineparts(size_t n) {
  static std::vector<korlin::part> parts;
  n = n < inbox.size() ? n : inbox.size();
  korlin::lineparts(reinterpret_cast<const char *>(inbox.data()), uint32_t(n), parts);
  results.clear();
  for (const korlin::part &p : parts)
    for (uint32_t v : {p.from, p.to, uint32_t(p.style), uint32_t(p.field)}) results.push_back(v);
  return uint32_t(parts.size());
}

// The names of the styles of the parts (S_ codes in order) and of the fields (F_ codes in order),
// each list separated by blanks, the two by a line feed.
EMSCRIPTEN_KEEPALIVE const char *webpartnames() {
  static const std::string names = [] {
    std::string s;
    for (const char *n : korlin::stylename) s += std::string(s.empty() ? "" : " ") + n;
    s += '\n';
    for (const char *n : korlin::fieldname) s += std::string(s.back() == '\n' ? "" : " ") + n;
    return s;
  }();
  return names.c_str();
}

// Every operation of korlin's instruction table, in table order: a line each, its name, the kind
// of its operand (kindname) and "pseudo" or "instruction", separated by blanks.
EMSCRIPTEN_KEEPALIVE const char *weboperations() {
  static const std::string names = [] {
    std::string s;
    for (const korlin::opname &o : korlin::operations())
      s += o.name + " " + korlin::kindname[o.info.kind] + (o.info.pseudo ? " pseudo\n" : " instruction\n");
    return s;
  }();
  return names.c_str();
}

}  // extern "C"
