// The korlin.programs rule.
#include "programs.h"

#include <sys/stat.h>

#include <cstdio>

#include "names.h"

namespace korlinlsp {

const char *const PROGRAMSFILE = "korlin.programs";

std::string sourcename(const std::string &arg) { return common::inname(arg, ".asm"); }

std::string dirof(const std::string &path) {
  size_t sep = path.find_last_of('/');
  return sep == std::string::npos ? "." : sep == 0 ? "/" : path.substr(0, sep);
}

std::string normalpath(const std::string &path) {
  std::vector<std::string> steps;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string s = path.substr(i, j - i);
    if (s == "..") {
      if (!steps.empty()) steps.pop_back();
    } else if (!s.empty() && s != ".") {
      steps.push_back(s);
    }
    i = j + 1;
  }
  std::string out;
  for (const std::string &s : steps) out += "/" + s;
  return out.empty() ? "/" : out;
}

bool readdisk(const std::string &path, std::string &out, uint64_t max) {
  struct stat st;
  if (path.empty() || path[0] != '/' || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      uint64_t(st.st_size) > max)
    return false;
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  char buf[1 << 16];
  size_t n;
  while (out.size() <= max && (n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  bool ok = !std::ferror(f) && out.size() <= max;  // a file that grew while read is refused too
  std::fclose(f);
  return ok;
}

std::string joinpath(const std::string &dir, const std::string &name) {
  return normalpath(!name.empty() && name[0] == '/' ? name : dir + "/" + name);
}

std::vector<program> parseprograms(const std::string &dir, const std::string &text) {
  std::vector<program> out;
  size_t i = 0;
  for (int line = 0; i < text.size(); ++line) {
    size_t e = text.find('\n', i);
    if (e == std::string::npos) e = text.size();
    std::string s = text.substr(i, e - i);
    i = e + 1;
    size_t hash = s.find('#');
    if (hash != std::string::npos) s.resize(hash);
    program p;
    p.dir = dir;
    p.line = line;
    for (size_t k = 0; k < s.size();) {
      while (k < s.size() && (s[k] == ' ' || s[k] == '\t' || s[k] == '\r')) ++k;
      size_t w = k;
      while (k < s.size() && s[k] != ' ' && s[k] != '\t' && s[k] != '\r') ++k;
      if (k > w) p.args.push_back(s.substr(w, k - w));
    }
    if (p.args.empty()) continue;
    p.key = dir;
    for (const std::string &a : p.args) {
      p.files.push_back(joinpath(dir, sourcename(a)));
      p.key += "\n" + a;
    }
    out.push_back(std::move(p));
  }
  return out;
}

program loneprogram(const std::string &path) {
  program p;
  p.dir = dirof(path);
  size_t sep = path.find_last_of('/');
  p.args.push_back(path.substr(sep + 1));
  p.files.push_back(path);
  p.key = path;
  return p;
}

}  // namespace korlinlsp
