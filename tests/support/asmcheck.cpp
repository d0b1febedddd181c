#include "asmcheck.h"

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

namespace asmcheck {

namespace {

const char *const messages[8] = {
    "Syntax",          "Redefined label",         "No label for EQU or SET", "Undefined label",
    "Value out of range", "Forward reference label", "Unknown opcode",         "Register size mismatch",
};

const char banner[] = "MC6809 cross assembler for MS-DOS Ver1.53\n\n";

std::string fail(const char *what, const std::string &detail = "") {
  std::string s = what;
  if (!detail.empty()) s += ": " + detail.substr(0, 120);
  return s;
}

int hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two upper-case hex digits at s[p]; -1 when they are not.
int hexbyte(const std::string &s, size_t p) {
  if (p + 2 > s.size()) return -1;
  int a = hexdigit(s[p]), b = hexdigit(s[p + 1]);
  return a < 0 || b < 0 ? -1 : a * 16 + b;
}

int hex4(const std::string &s, size_t p) {
  int a = hexbyte(s, p), b = hexbyte(s, p + 2);
  return a < 0 || b < 0 ? -1 : a * 256 + b;
}

bool spaces(const std::string &s, size_t p, size_t n) {
  if (p + n > s.size()) return false;
  for (size_t i = 0; i < n; ++i)
    if (s[p + i] != ' ') return false;
  return true;
}

// Parses a decimal number at s[p]; p ends after it. False when there is no digit.
bool decimal(const std::string &s, size_t &p, uint64_t &n) {
  size_t start = p;
  n = 0;
  while (p < s.size() && s[p] >= '0' && s[p] <= '9' && p - start < 19) n = n * 10 + uint64_t(s[p++] - '0');
  return p > start;
}

// "Line N:error TEXT": the line number and the error number, false for anything else.
bool errorline(const std::string &l, uint64_t &ln, int &num) {
  if (l.compare(0, 5, "Line ") != 0) return false;
  size_t p = 5;
  if (!decimal(l, p, ln) || l.compare(p, 7, ":error ") != 0) return false;
  std::string text = l.substr(p + 7);
  for (num = 0; num < 8; ++num)
    if (text == messages[num]) return true;
  return false;
}

// Splits text at "\r\n"; false when a CR or LF stands alone or the last line has no line end.
bool crlflines(const std::string &text, std::vector<std::string> &out) {
  size_t p = 0;
  while (p < text.size()) {
    size_t e = text.find_first_of("\r\n", p);
    if (e == std::string::npos || text[e] != '\r' || e + 1 >= text.size() || text[e + 1] != '\n') return false;
    out.push_back(text.substr(p, e - p));
    p = e + 2;
  }
  return true;
}

// The fields of a source line that decide its listing: label name as stored (8 characters,
// a-z raised) and whether the operation is equ or set.
struct srcline {
  std::string text;
  bool comment = false;
  std::string label;  // empty: no label field
  std::string op;     // lower case
};

srcline fields(const std::string &text) {
  srcline s;
  s.text = text;
  s.comment = !text.empty() && (text[0] == '*' || text[0] == ';');
  if (s.comment) return s;
  size_t p = 0;
  auto end = [](char c) { return c == ' ' || c == '\t'; };
  while (p < text.size() && !end(text[p]) && text[p] != ':') {
    if (s.label.size() < 8) s.label += char(text[p] >= 'a' && text[p] <= 'z' ? text[p] - 32 : text[p]);
    ++p;
  }
  if (p < text.size() && text[p] == ':') ++p;
  while (p < text.size() && end(text[p])) ++p;
  while (p < text.size() && !end(text[p])) {
    s.op += char(text[p] >= 'A' && text[p] <= 'Z' ? text[p] + 32 : text[p]);
    ++p;
  }
  return s;
}

using bytelist = std::vector<std::pair<uint16_t, uint8_t>>;  // (address, byte) in file order

std::string checkobject(const std::string &s19, bytelist &bytes) {
  std::vector<std::string> recs;
  if (!crlflines(s19, recs)) return fail("object file: a line without CR LF");
  if (recs.empty() || recs.back() != "S9030000FC") return fail("object file: does not end with S9030000FC");
  for (size_t i = 0; i + 1 < recs.size(); ++i) {
    const std::string &r = recs[i];
    if (r.compare(0, 2, "S1") != 0) return fail("object file: not an S1 record", r);
    int count = hexbyte(r, 2);
    if (count < 4 || count > 35 || r.size() != size_t(4 + 2 * count)) return fail("object file: count", r);
    int sum = 0;
    for (int k = 0; k <= count; ++k) {
      int b = hexbyte(r, size_t(2 + 2 * k));
      if (b < 0) return fail("object file: not upper-case hex", r);
      sum += b;
    }
    if ((sum & 0xFF) != 0xFF) return fail("object file: checksum", r);
    uint16_t a = uint16_t(hex4(r, 4));
    for (int k = 0; k < count - 3; ++k) bytes.emplace_back(uint16_t(a + k), uint8_t(hexbyte(r, size_t(8 + 2 * k))));
  }
  return "";
}

}  // namespace

std::vector<std::string> sourcelines(const std::string &text) {
  std::string t = text.substr(0, text.find('\x1a'));
  std::string noc;
  noc.reserve(t.size());
  for (char c : t)
    if (c != '\r') noc += c;
  std::vector<std::string> out;
  size_t p = 0;
  while (p < noc.size()) {
    size_t e = noc.find('\n', p);
    bool haslf = e != std::string::npos;
    std::string phys = noc.substr(p, haslf ? e - p : std::string::npos);
    p = haslf ? e + 1 : noc.size();
    size_t nul = phys.find('\0');
    bool hasnul = nul != std::string::npos;
    std::string line = phys.substr(0, nul);
    size_t k = 0;
    while (line.size() - k >= 254) {
      out.push_back(line.substr(k, 254));
      k += 254;
    }
    if (k < line.size() || haslf || hasnul) out.push_back(line.substr(k));
  }
  return out;
}

std::string check(const korlinrun &r) {
  // Console.
  if (r.console.find('\0') != std::string::npos) return fail("console: NUL byte");
  if (r.console.compare(0, sizeof banner - 1, banner) != 0) return fail("console: banner");
  std::vector<std::pair<uint64_t, int>> conerrs;
  uint64_t contotal = 0;
  {
    size_t p = sizeof banner - 1;
    bool total = false;
    while (p < r.console.size()) {
      size_t e = r.console.find('\n', p);
      if (e == std::string::npos) return fail("console: text after the last line end");
      std::string l = r.console.substr(p, e - p);
      p = e + 1;
      if (total) return fail("console: text after the error total", l);
      uint64_t ln;
      int num;
      size_t q = 13;
      if (errorline(l, ln, num)) {
        conerrs.emplace_back(ln, num);
      } else if (l.compare(0, 13, "Total errors=") == 0 && decimal(l, q, contotal) && q == l.size()) {
        total = true;
      } else {
        return fail("console: unexpected line", l);
      }
    }
    if (!total) return fail("console: no error total");
  }
  if (contotal != conerrs.size()) return fail("console: the error total is not the number of error lines");
  int want = conerrs.size() > 255 ? 255 : int(conerrs.size());
  if (r.status != want)
    return fail("exit status", std::to_string(r.status) + " for " + std::to_string(conerrs.size()) + " errors");
  bool err5 = false;
  for (auto &e : conerrs) err5 = err5 || e.second == 5;

  // Object file.
  bytelist objbytes;
  std::string f = checkobject(r.s19, objbytes);
  if (!f.empty()) return f;

  // The source as the assembler sees it.
  std::vector<srcline> src;
  for (const std::string &s : r.sources)
    for (const std::string &l : sourcelines(s)) src.push_back(fields(l));

  // Listing.
  if (r.lst.find('\0') != std::string::npos) return fail("listing: NUL byte");
  std::vector<std::string> lines;
  if (!crlflines(r.lst, lines)) return fail("listing: a CR or LF that is not part of CR LF");
  if (lines.empty()) return fail("listing: empty");
  {
    const std::string &last = lines.back();
    uint64_t n;
    size_t q = 13;
    if (last.compare(0, 13, "Total errors=") != 0 || !decimal(last, q, n) || q != last.size())
      return fail("listing: does not end with the error total", last);
    if (n != contotal) return fail("listing: error total differs from the console's");
  }
  std::vector<std::pair<uint64_t, int>> lsterrs;
  bytelist lstbytes;
  std::map<std::string, std::vector<uint64_t>> labellines;  // name: lines defining it
  std::vector<std::string> labelorder;
  std::vector<int32_t> shown(src.size() + 1, -1);  // per line: address or listed value
  uint64_t entry = 0;                             // entries so far
  uint64_t pending = 0;                           // line of the error lines since the last entry
  int lastaddr = -1, lastcount = 0;               // ordinary entry whose bytes may continue
  size_t i = 0;
  for (; i + 1 < lines.size(); ++i) {
    const std::string &l = lines[i];
    uint64_t eln;
    int num;
    if (errorline(l, eln, num)) {
      if (pending && eln != pending) return fail("listing: error lines of two lines without an entry", l);
      pending = eln;
      lsterrs.emplace_back(eln, num);
      continue;
    }
    if (l.empty() && i + 1 < lines.size() && lines[i + 1] == "SYMBOL TABLE") break;
    if (spaces(l, 0, 6)) {  // continuation line: six more bytes of the entry before
      int a = hex4(l, 6);
      if (lastaddr < 0 || a != uint16_t(lastaddr + lastcount) || l.size() != 23 || l[10] != ' ')
        return fail("listing: continuation line", l);
      for (size_t p = 11; p < 23; p += 2) {
        if (l[p] == ' ') {
          if (!spaces(l, p, 23 - p)) return fail("listing: object column", l);
          break;
        }
        int b = hexbyte(l, p);
        if (b < 0) return fail("listing: object column", l);
        lstbytes.emplace_back(uint16_t(a + (p - 11) / 2), uint8_t(b));
        ++lastcount;
      }
      continue;
    }
    size_t p = 0;
    uint64_t ln;
    if (!decimal(l, p, ln) || p < 5 || p >= l.size() || l[p] != ' ') return fail("listing: unexpected line", l);
    if (ln != entry + 1) return fail("listing: entries out of order", l);
    entry = ln;
    if (pending && pending != ln) return fail("listing: error lines before the entry of another line", l);
    pending = 0;
    if (ln > src.size()) return fail("listing: more entries than source lines", l);
    const srcline &s = src[ln - 1];
    lastaddr = -1;
    if (s.comment) {
      if (!spaces(l, p, 19) || l.substr(p + 19) != s.text) return fail("listing: comment line not as read", l);
      continue;
    }
    bool equset = s.op == "equ" || s.op == "set";
    if (equset) {
      int v = hex4(l, p + 6);
      if (!spaces(l, p, 6) || v < 0 || !spaces(l, p + 10, 9)) return fail("listing: equ/set form", l);
      shown[ln] = v;
    } else {
      int a = hex4(l, p + 1);
      if (a < 0 || l.size() < p + 19 || l[p + 5] != ' ' || l[p + 18] != ' ') return fail("listing: ordinary form", l);
      shown[ln] = a;
      lastaddr = a;
      lastcount = 0;
      for (size_t q = p + 6; q < p + 18; q += 2) {
        if (l[q] == ' ') {
          if (!spaces(l, q, p + 18 - q)) return fail("listing: object column", l);
          break;
        }
        int b = hexbyte(l, q);
        if (b < 0) return fail("listing: object column", l);
        lstbytes.emplace_back(uint16_t(a + lastcount), uint8_t(b));
        ++lastcount;
      }
    }
    // The text column starts with the label field as written.
    size_t raw = s.text.find_first_of(" \t:");
    raw = std::min(raw == std::string::npos ? s.text.size() : raw, size_t(253));
    if (l.compare(p + 19, raw, s.text, 0, raw) != 0) return fail("listing: label column", l);
    if (!s.label.empty()) {
      auto &v = labellines[s.label];
      if (v.empty()) labelorder.push_back(s.label);
      v.push_back(ln);
    }
  }
  if (pending) return fail("listing: error lines after the last entry");
  if (entry != src.size())
    return fail("listing: entries", std::to_string(entry) + " for " + std::to_string(src.size()) + " source lines");
  if (lsterrs != conerrs) return fail("listing: error lines differ from the console's");
  if (lstbytes != objbytes) return fail("listing: object bytes differ from the object file's");

  // Symbol table.
  std::vector<std::pair<std::string, uint16_t>> symbols;
  if (i + 1 < lines.size()) {
    if (lines[i + 1] != "SYMBOL TABLE" || i + 2 >= lines.size() || !lines[i + 2].empty())
      return fail("listing: symbol table heading");
    size_t k = i + 3;
    for (; k < lines.size() && !lines[k].empty(); ++k) {
      const std::string &row = lines[k];
      size_t n = row.size() == 77 ? 5 : row.size() / 16;
      if (n == 0 || (n < 5 && row.size() != 16 * n) || (n == 5 && row.size() != 77))
        return fail("listing: symbol table row", row);
      if (k + 1 < lines.size() && !lines[k + 1].empty() && n != 5) return fail("listing: short symbol table row", row);
      for (size_t e = 0; e < n; ++e) {
        int v = hex4(row, 16 * e);
        if (v < 0 || row[16 * e + 4] != ' ' || (16 * e + 13 < row.size() && !spaces(row, 16 * e + 13, 3)))
          return fail("listing: symbol table entry", row);
        std::string name = row.substr(16 * e + 5, 8);
        name.erase(name.find_last_not_of(' ') + 1);
        symbols.emplace_back(name, uint16_t(v));
      }
    }
    size_t blank = symbols.size() % 5 == 0 ? 2 : 1;
    for (size_t b = 0; b < blank; ++b, ++k)
      if (k >= lines.size() || !lines[k].empty()) return fail("listing: blank lines after the symbol table");
    uint64_t n;
    size_t q = 13;
    if (k >= lines.size() || lines[k].compare(0, 13, "Total symbol=") != 0 || !decimal(lines[k], q, n) ||
        q != lines[k].size() || n != symbols.size() || k + 2 != lines.size())
      return fail("listing: symbol count");
  }
  if (symbols.size() != labelorder.size()) return fail("symbol table: not the labels of the source");
  for (size_t k = 0; k < symbols.size(); ++k) {
    const std::string &name = labelorder[k];
    if (symbols[k].first != name) return fail("symbol table: name or order", symbols[k].first + " / " + name);
    const std::vector<uint64_t> &def = labellines[name];
    uint16_t v = symbols[k].second;
    bool allset = true;
    for (uint64_t ln : def) allset = allset && src[ln - 1].op == "set";
    if (allset) {
      if (v != uint16_t(shown[def.back()])) return fail("symbol table: set label value", name);
    } else if (def.size() == 1) {
      uint64_t ln = def[0];
      bool equ = src[ln - 1].op == "equ";
      if ((equ || !err5) && v != uint16_t(shown[ln]))
        return fail(equ ? "symbol table: equ label value" : "symbol table: label value is not its line's address",
                    name + " line " + std::to_string(ln));
    }
  }
  return "";
}

}  // namespace asmcheck
