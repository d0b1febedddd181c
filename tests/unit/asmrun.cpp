#include "asmrun.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "names.h"
#include "state.h"

std::string slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

namespace {

int hexval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  throw std::runtime_error("bad hex digit in object file");
}

int hexbyte(const std::string &s, size_t p) { return hexval(s.at(p)) * 16 + hexval(s.at(p + 1)); }

// Parses S1 records, checking count and checksum, so no test can pass on a broken record.
std::vector<srecord> parse(const std::string &s19) {
  std::vector<srecord> out;
  std::istringstream in(s19);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.back() != '\r') throw std::runtime_error("record without CR LF");
    line.pop_back();
    if (line == "S9030000FC") continue;
    if (line.compare(0, 2, "S1") != 0) throw std::runtime_error("not an S1 record: " + line);
    int count = hexbyte(line, 2);
    if (line.size() != size_t(4 + 2 * count)) throw std::runtime_error("bad count: " + line);
    int sum = 0;
    for (int i = 0; i < count + 1; ++i) sum += hexbyte(line, 2 + 2 * i);
    if ((sum & 0xFF) != 0xFF) throw std::runtime_error("bad checksum: " + line);
    srecord r;
    r.addr = uint16_t(hexbyte(line, 4) << 8 | hexbyte(line, 6));
    for (int i = 0; i < count - 3; ++i) r.data.push_back(uint8_t(hexbyte(line, 8 + 2 * i)));
    out.push_back(r);
  }
  return out;
}

int errnum(const std::string &text) {
  for (int i = 0; i < korlin::E_COUNT; ++i)
    if (text == korlin::errmsg[i]) return i;
  return -1;
}

}  // namespace

std::vector<uint8_t> asmrun::bytes() const {
  std::vector<uint8_t> b;
  for (const srecord &r : records) b.insert(b.end(), r.data.begin(), r.data.end());
  return b;
}

std::string hexbytes(const std::vector<uint8_t> &b) {
  std::string s;
  char buf[4];
  for (uint8_t x : b) {
    std::snprintf(buf, sizeof buf, "%02X", x);
    if (!s.empty()) s += ' ';
    s += buf;
  }
  return s;
}

namespace {

// The console of a run: its text kept, and onconsole called after each write.
struct console {
  std::string text;
  const std::function<void(const std::string &)> *onconsole;
  static ssize_t write(void *self, const char *buf, size_t n) {
    console &c = *static_cast<console *>(self);
    c.text.append(buf, n);
    if (*c.onconsole) (*c.onconsole)(c.text);
    return ssize_t(n);
  }
};

}  // namespace

asmrun runkorlin(const std::vector<std::pair<std::string, std::string>> &files,
                 std::vector<std::string> args,
                 const std::function<void(const std::string &)> &onconsole) {
  char tmpl[] = "/tmp/korlintestXXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
  std::string dir = tmpl;
  char oldcwd[4096];
  if (!getcwd(oldcwd, sizeof oldcwd) || chdir(dir.c_str()) != 0) throw std::runtime_error("chdir");
  for (const auto &f : files) std::ofstream(f.first, std::ios::binary) << f.second;
  if (args.empty())
    for (const auto &f : files) args.push_back(f.first);

  std::vector<char *> argv;
  std::string prog = "korlin";
  argv.push_back(prog.data());
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  console c{{}, &onconsole};
  FILE *con = fopencookie(&c, "w", {nullptr, &console::write, nullptr, nullptr});
  std::setvbuf(con, nullptr, _IONBF, 0);  // each write reaches onconsole at once
  asmrun r;
  r.status = korlin::run(int(argv.size() - 1), argv.data(), con);
  std::fclose(con);
  r.console = c.text;

  r.lst = slurp(common::outname(args[0], ".lst"));
  r.s19 = slurp(common::outname(args[0], ".s19"));
  if (chdir(oldcwd) != 0) throw std::runtime_error("chdir back");
  std::string rm = "rm -rf '" + dir + "'";
  if (std::system(rm.c_str()) != 0) throw std::runtime_error("rm");

  std::string line;
  r.records = parse(r.s19);
  size_t st = r.lst.find("\r\nSYMBOL TABLE\r\n\r\n");
  if (st != std::string::npos) {
    std::istringstream sym(r.lst.substr(st + 18));
    while (std::getline(sym, line) && line != "\r") {
      for (size_t p = 0; p + 13 <= line.size(); p += 16) {
        std::string name = line.substr(p + 5, 8);
        name.erase(name.find_last_not_of(' ') + 1);
        r.symbols[name] = uint16_t(std::stoul(line.substr(p, 4), nullptr, 16));
      }
    }
  }
  std::istringstream in(r.console);
  while (std::getline(in, line)) {
    unsigned long long n;
    char text[64];
    if (std::sscanf(line.c_str(), "Line %llu:error %63[^\n]", &n, text) == 2) {
      r.errlines.push_back(n);
      r.errnums.push_back(errnum(text));
    }
  }
  return r;
}

std::vector<listentry> listing(const std::string &lst) {
  std::vector<listentry> out;
  std::istringstream in(lst);
  std::string l;
  auto hexcol = [](const std::string &col, std::vector<uint8_t> &b) {
    for (size_t p = 0; p + 1 < col.size() && col[p] != ' '; p += 2) b.push_back(uint8_t(hexbyte(col, p)));
  };
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l == "SYMBOL TABLE" || l.compare(0, 13, "Total errors=") == 0) break;
    if (l.compare(0, 5, "Line ") == 0) continue;
    if (l.size() >= 23 && l.compare(0, 6, "      ") == 0 && l[10] == ' ' && !out.empty()) {
      hexcol(l.substr(11, 12), out.back().bytes);  // continuation line
      continue;
    }
    if (l.size() < 24 || l[5] != ' ') continue;
    std::string text = l.substr(24);
    if (!text.empty() && (text[0] == '*' || text[0] == ';') && l.compare(6, 18, std::string(18, ' ')) == 0)
      continue;  // comment line
    listentry e;
    e.line = std::stoull(l.substr(0, 5));
    if (l[6] != ' ') {
      e.addr = uint16_t(std::stoul(l.substr(6, 4), nullptr, 16));
      hexcol(l.substr(11, 12), e.bytes);
    }
    size_t p = 0;
    while (p < text.size() && text[p] != ' ' && text[p] != '\t' && text[p] != ':') {
      if (e.label.size() < 8) e.label += char(text[p] >= 'a' && text[p] <= 'z' ? text[p] - 32 : text[p]);
      ++p;
    }
    if (p < text.size() && text[p] == ':') ++p;
    while (p < text.size() && text[p] == ' ') ++p;
    while (p < text.size() && text[p] != ' ') {
      e.op += char(text[p] >= 'A' && text[p] <= 'Z' ? text[p] + 32 : text[p]);
      ++p;
    }
    out.push_back(e);
  }
  return out;
}

asmrun runsource(const std::string &text) { return runkorlin({{"prog.asm", text}}); }
