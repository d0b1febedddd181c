// The korlin.programs rule.
#include "programs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "names.h"

namespace korlinlsp {

// Turns the text of korlin.programs into program records and finds those that hold a source.
// programsholding drives it: programdirs picks the folders, the caller's read supplies each list,
// parseprograms splits it, and a lone program stands in when no line matches. Paths are compared
// as plain strings, so both sides must be in the form normalpath gives. The other functions
// convert between host and internal paths and read files within a size limit.
const char *const PROGRAMSFILE = "korlin.programs";

std::string sourcename(const std::string &arg) { return common::inname(arg, ".asm"); }

std::string dirof(const std::string &path) {
  size_t sep = path.find_last_of('/');
  return sep == std::string::npos ? "." : sep == 0 ? "/" : path.substr(0, sep);
}

// Rebuilds the path from its steps: "/a/./b/../c/" gives "/a/c". A ".." at the top is dropped, and
// the result always starts with "/", even for a relative path.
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

std::string hostpath(const std::string &path) {
#ifdef _WIN32
  // /c:/dir/file, the path of file:///c%3A/dir/file, is c:/dir/file on Windows.
  if (path.size() >= 3 && path[0] == '/' && std::isalpha(static_cast<unsigned char>(path[1])) && path[2] == ':')
    return path.substr(1);
#endif
  return path;
}

std::string pathfromhost(const std::string &path) {
#ifdef _WIN32
  // c:\dir\file (or c:/dir/file) is /c:/dir/file, its drive in lower case as the editors write it.
  std::string p = path;
  for (char &c : p)
    if (c == '\\') c = '/';
  if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
    p[0] = char(std::tolower(static_cast<unsigned char>(p[0])));
    p = "/" + p;
  }
  return p;
#else
  return path;
#endif
}

bool readdisk(const std::string &path, std::string &out, uint64_t max) {
  if (path.empty() || path[0] != '/') return false;
  const std::string host = hostpath(path);
  std::error_code ec;
  // Checked before opening, since opening a pipe could block. file_size gives the largest value on
  // failure, which counts as over the limit.
  if (!std::filesystem::is_regular_file(host, ec) || std::filesystem::file_size(host, ec) > max || ec)
    return false;
  std::FILE *f = std::fopen(host.c_str(), "rb");
  if (!f) return false;
  // Emptied only once the file is open: an earlier refusal leaves out untouched, a later one
  // leaves partial contents in it.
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
  // Blank and comment lines count too, because continue still runs ++line, so p.line stays the
  // real line of the file.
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
      if (k > w) {
        p.args.push_back(s.substr(w, k - w));
        // Counted from the start of the line: "hexdump board" gives 0 and 8.
        p.argat.push_back(uint32_t(w));
      }
    }
    if (p.args.empty()) continue;
    p.key = dir;
    for (const std::string &a : p.args) {
      p.files.push_back(joinpath(dir, sourcename(a)));
      // An argument cannot contain a newline, so joining with one keeps different argument lists
      // apart.
      p.key += "\n" + a;
    }
    out.push_back(std::move(p));
  }
  return out;
}

namespace {

// Whether folder dir is folder root or lies inside it (both normal paths).
bool within(const std::string &dir, const std::string &root) {
  // The root folder alone ends in "/", so the boundary test below would fail for it.
  if (root == "/") return true;
  // The character after the prefix must be "/": "/work" does not hold "/workshop".
  return dir.compare(0, root.size(), root) == 0 && (dir.size() == root.size() || dir[root.size()] == '/');
}

}  // namespace

std::vector<std::string> programdirs(const std::string &path, const std::vector<std::string> &roots) {
  std::string dir = dirof(path), top;
  for (const std::string &r : roots) {
    std::string root = normalpath(r);
    // Every root that passes is a prefix of dir, so the shortest is the outermost. With roots /w/a
    // and /w, /w/a/b/x.asm gives /w/a/b, /w/a, /w.
    if (within(dir, root) && (top.empty() || root.size() < top.size())) top = root;
  }
  std::vector<std::string> out{dir};
  while (!top.empty() && dir != top && dir != "/") out.push_back(dir = dirof(dir));
  return out;
}

std::string programname(const program &p) {
  std::string s;
  for (const std::string &a : p.args) s += (s.empty() ? "" : " ") + a;
  return s;
}

program loneprogram(const std::string &path) {
  program p;
  p.dir = dirof(path);
  size_t sep = path.find_last_of('/');
  // Without a "/", sep + 1 wraps to 0 and the whole path is taken.
  p.args.push_back(path.substr(sep + 1));
  p.files.push_back(path);
  p.key = path;
  return p;
}

std::string programsfile(const std::string &dir) { return (dir == "/" ? "" : dir) + "/" + PROGRAMSFILE; }

std::vector<program> programsholding(const std::string &path, const std::vector<std::string> &roots,
                                     const std::function<bool(const std::string &, std::string &)> &read) {
  std::vector<program> held;
  if (!path.empty() && path[0] == '/') {
    std::string text;
    for (const std::string &dir : programdirs(path, roots))
      if (read(programsfile(dir), text))
        for (program &p : parseprograms(dir, text))
          if (std::find(p.files.begin(), p.files.end(), path) != p.files.end()) held.push_back(std::move(p));
  }
  // Keeps the result non-empty, so callers can take the first program unchecked; a path that is
  // not absolute also ends here.
  if (held.empty()) held.push_back(loneprogram(path));
  return held;
}

}  // namespace korlinlsp
