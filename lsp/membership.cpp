// Which programs hold a file, and when each is due.
#include "membership.h"

#include <algorithm>
#include <cstring>

#include "diagnostics.h"
#include "server.h"

namespace korlinlsp {

bool rawtext(const std::string &path, std::string &out) {
  auto it = docs.find(path);
  if (it != docs.end()) {
    out = it->second.text;
    return true;
  }
  return readdisk(path, out, BODYMAX);
}

bool isprograms(const std::string &path) {
  return path.size() > std::strlen(PROGRAMSFILE) &&
         path.compare(path.size() - std::strlen(PROGRAMSFILE) - 1, std::string::npos,
                      "/" + std::string(PROGRAMSFILE)) == 0;
}

json programsrange(const program &p, int arg) {
  std::string text;
  rawtext(programsfile(p.dir), text);
  const std::vector<uint32_t> starts = linestarts(text);
  const size_t a = arg >= 0 ? size_t(arg) : 0, b = arg >= 0 ? size_t(arg) : p.args.size() - 1;
  auto at = [&](uint32_t col) {
    if (p.line < 0 || size_t(p.line) >= starts.size()) return json{{"line", std::max(p.line, 0)}, {"character", col}};
    position q = positionof(text, starts, starts[size_t(p.line)] + col);
    return json{{"line", q.line}, {"character", q.col}};
  };
  return {{"start", at(p.argat[a])}, {"end", at(p.argat[b] + uint32_t(p.args[b].size()))}};
}

std::vector<std::string> programsof(const std::string &path) {
  std::vector<std::string> keys;
  for (program &p : programsholding(path, roots, rawtext)) {
    keys.push_back(p.key);
    known[p.key] = std::move(p);
  }
  return keys;
}

std::vector<std::string> holders(const std::string &path) {
  std::vector<std::string> ks;
  if (isprograms(path)) {
    const std::string dir = dirof(path);
    std::vector<std::pair<int, std::string>> bylines;
    for (const auto &[k, r] : results) {
      auto it = known.find(k);
      if (it != known.end() && it->second.line >= 0 && it->second.dir == dir) bylines.push_back({it->second.line, k});
    }
    std::sort(bylines.begin(), bylines.end());
    for (auto &[line, k] : bylines) ks.push_back(std::move(k));
    return ks;
  }
  for (const std::string &k : programsof(path))
    if (results.count(k)) ks.push_back(k);
  return ks;
}

bool awaited(const std::string &path, const std::string &key) {
  if (isprograms(path)) {
    const std::string dir = dirof(path);
    return std::any_of(dirty.begin(), dirty.end(), [&](const auto &d) {
      auto it = known.find(d.first);
      return d.first != key && it != known.end() && it->second.line >= 0 && it->second.dir == dir;
    });
  }
  const std::vector<std::string> ks = programsof(path);
  return std::any_of(ks.begin(), ks.end(), [&](const std::string &k) { return k != key && dirty.count(k) > 0; });
}

void touch(const std::string &path, int delayms) {
  auto due = steady::now() + std::chrono::milliseconds(delayms);
  for (const std::string &k : programsof(path)) {
    auto it = dirty.find(k);
    if (it == dirty.end() || it->second > due || delayms > 0) dirty[k] = due;
  }
}

void programschanged(const std::string &dir) {
  std::vector<std::string> stale;
  std::vector<program> ofdir;
  for (const auto &[k, r] : results) {
    auto it = known.find(k);
    if (it != known.end() && it->second.dir == dir) ofdir.push_back(it->second);
  }
  for (const program &p : ofdir) {
    bool still = false;
    for (const std::string &f : p.files) {
      std::vector<std::string> ks = programsof(f);
      still = still || std::find(ks.begin(), ks.end(), p.key) != ks.end();
    }
    if (!still) stale.push_back(p.key);
  }
  std::vector<std::string> open;
  const std::string under = dir == "/" ? dir : dir + "/";
  for (const auto &[path, d] : docs)
    if (path.compare(0, under.size(), under) == 0 && !isprograms(path)) open.push_back(path);
  for (const std::string &path : open)
    for (const std::string &k : programsof(path)) dirty[k] = steady::now();
  for (const std::string &k : stale) forget(k);
}

void closed(const std::string &path) {
  for (const std::string &k : programsof(path)) {
    const program &p = known[k];
    if (std::any_of(p.files.begin(), p.files.end(), [](const std::string &f) { return docs.count(f) > 0; }))
      dirty[k] = steady::now();
    else
      forget(k);
  }
}

void diskchanged(const std::string &path) {
  for (const auto &[k, r] : results)
    if (std::any_of(r.files.begin(), r.files.end(), [&](const srcfile &f) { return f.path == path; }))
      dirty[k] = steady::now();
}

void rootschanged() {
  std::vector<std::string> open;
  for (const auto &[path, d] : docs)
    if (!isprograms(path)) open.push_back(path);
  for (const std::string &path : open) touch(path, 0);
}

}  // namespace korlinlsp
