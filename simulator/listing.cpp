// korlin's listing, read back: the text of every line that has object bytes, by its address, and
// the symbol table.
#include <cstring>
#include <string>
#include <vector>

#include "korsim.h"
#include "formats.h"

namespace korsim {

namespace {

std::vector<char> textpool;  // the kept source texts, each NUL-terminated
uint32_t textat[0x10000];    // 1 + the offset in textpool of the text of each address, 0 for none

struct label {
  uint64_t key;  // the name as korlin compares it (labelcode)
  uint16_t value;
  std::string name;  // as the symbol table shows it
};
std::vector<label> labels;

// Whether l starts with head.
bool startswith(const std::string &l, const char *head) { return l.compare(0, std::strlen(head), head) == 0; }

// One line of the source part: an entry, a continuation line, an error line, or an empty one
// (listentryof, readerror). Keeps the text of every entry with object bytes by its address.
// Returns false when it is none of these.
bool sourcepart(const std::string &l) {
  const korlin::listentry e = korlin::listentryof(l.data(), l.size());
  uint64_t ln;
  size_t at;
  if (e.kind == korlin::LS_OTHER) return l.empty() || korlin::readerror(l.data(), l.size(), ln, at);
  if (e.kind == korlin::LS_CODE && e.nbytes) {
    std::string text = l.substr(e.text);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    textat[e.addr] = uint32_t(textpool.size() + 1);
    textpool.insert(textpool.end(), text.begin(), text.end());
    textpool.push_back(0);
  }
  return true;
}

}  // namespace

void clearlisting() {
  textpool.clear();
  labels.clear();
  std::memset(textat, 0, sizeof textat);
}

unsigned long readlisting(const uint8_t *data, size_t size) {
  clearlisting();
  enum { SOURCE, SYMBOLS, TOTALS, DONE } part = SOURCE;
  unsigned long ln = 0;
  size_t i = 0;
  while (i < size) {
    size_t j = i;
    while (j < size && data[j] != '\n') ++j;
    std::string l(reinterpret_cast<const char *>(data) + i, j - i);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    i = j + 1;
    ++ln;
    if (l.find('\0') != std::string::npos) return ln;
    switch (part) {
      case SOURCE:
        if (l == korlin::SYMBOLHEAD)
          part = SYMBOLS;
        else if (startswith(l, korlin::ERRORTOTAL))
          part = DONE;  // a program without labels has no symbol table
        else if (!sourcepart(l))
          return ln;
        break;
      case SYMBOLS: {
        if (startswith(l, korlin::SYMBOLTOTAL)) {
          part = TOTALS;
          break;
        }
        std::vector<korlin::symbolentry> found;
        if (!korlin::symbolentries(l.data(), l.size(), found)) return ln;
        for (const korlin::symbolentry &e : found) {
          label lb;
          lb.value = e.value;
          lb.key = korlin::labelcode(l.c_str() + e.name, e.len);
          lb.name = l.substr(e.name, e.len);
          labels.push_back(lb);
        }
        break;
      }
      case TOTALS:
        if (startswith(l, korlin::ERRORTOTAL)) part = DONE;
        break;
      case DONE:
        if (!l.empty()) return ln;
        break;
    }
  }
  if (part != DONE) return ln + 1;
  return 0;
}

bool findlabel(const char *name, uint16_t *v) {
  const uint64_t key = korlin::labelcode(name, std::strlen(name));
  for (const label &lb : labels)
    if (lb.key == key) {
      *v = lb.value;
      return true;
    }
  return false;
}

size_t labelcount() { return labels.size(); }

const char *labelat(size_t i, uint16_t *value) {
  *value = labels[i].value;
  return labels[i].name.c_str();
}

const char *labelof(uint16_t value) {
  for (const label &lb : labels)
    if (lb.value == value) return lb.name.c_str();
  return nullptr;
}

const char *sourceline(uint16_t addr) {
  return textat[addr] ? textpool.data() + textat[addr] - 1 : nullptr;
}

}  // namespace korsim
