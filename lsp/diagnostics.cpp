// The diagnostics of the programs' runs, and their sending.
#include "diagnostics.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "membership.h"
#include "server.h"
#include "text.h"
#include "uris.h"

namespace korlinlsp {

// The byte range of the field that message text concerns on reader line k of file f (for an
// undefined label, the first symbol of the operand that names no label), else the whole line.
void errrange(const asmresult &r, const srcfile &f, uint32_t k, const std::string &text,
              uint32_t &from, uint32_t &to) {
  linerange(f, k, from, to);
  const int err = errorcode(text.data(), text.size());
  const uint8_t field = errorfield(err);
  if (field == F_NONE) return;
  uint32_t a = UINT32_MAX, b = 0;
  for (const part &p : lineparts(f.text.data() + from, to - from)) {
    if (p.field != field || p.style == S_PUNCT) continue;
    if (err == korlin::E_UNDEF && p.style == S_SYMBOL &&
        !r.labels.count(labelkey(f.text.data() + from + p.from, p.to - p.from))) {
      a = p.from;
      b = p.to;
      break;
    }
    a = std::min(a, p.from);
    b = std::max(b, p.to);
  }
  if (a == UINT32_MAX) return;
  to = from + b;
  from += a;
}

json diagnostic(const std::string &message, const json &range) {
  return json{{"severity", SEVERITY_ERROR}, {"source", "korlin"}, {"message", message}, {"range", range}};
}

namespace {

// The message of a character that an 8-bit file has no byte for.
std::string nobytemessage(const nobyte &c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", unsigned(c.code));
  return "\"" + utf8of(c.code) + "\" (" + code + ") has no byte in Latin-1, the 8-bit encoding of this file: " +
         "korlin reads \"" + std::string(c.n, NOBYTE) + "\"";
}

// The diagnostics of program key's last run, by path: korlin's errors at their files, the
// characters without a byte, and a source that could not be opened at the line of korlin.programs
// that names it.
std::map<std::string, json> diagnosticsof(const std::string &key) {
  std::map<std::string, json> out;
  const asmresult &r = results[key];
  auto prog = known.find(key);
  const bool listed = prog != known.end() && prog->second.line >= 0;
  if (listed) out[programsfile(prog->second.dir)] = json::array();
  for (const srcfile &f : r.files) out[f.path] = json::array();
  startcache sc(r);
  for (const asmerror &e : r.errors) {
    uint32_t fi, k, from, to;
    json d = diagnostic(e.text, nullptr);
    if (locateline(r, e.ln, fi, k)) {
      errrange(r, r.files[fi], k, e.text, from, to);
      d["range"] = rangeof(r.files[fi], sc.of(fi), from, to);
    } else if (!r.files.empty()) {
      fi = 0;
      d["range"] = rangeof(r.files[0], sc.of(0), 0, 0);
      d["message"] = "Line " + std::to_string(e.ln) + ": " + e.text;
    } else {
      continue;
    }
    out[r.files[fi].path].push_back(d);
  }
  for (uint32_t fi = 0; fi < r.files.size(); ++fi)
    for (const nobyte &c : r.files[fi].nobytes)
      out[r.files[fi].path].push_back(diagnostic(nobytemessage(c), rangeof(r.files[fi], sc.of(fi), c.from, c.from + c.n)));
  // A run stopped by a file that could not be read. korlin stops at the first source it cannot
  // open, the first that had no text: said on the argument that names it in korlin.programs; any
  // other stop at the top of the first source.
  auto missing = std::find_if(r.files.begin(), r.files.end(), [](const srcfile &f) { return !f.found; });
  for (const std::string &s : r.fails) {
    if (listed && missing != r.files.end())
      out[programsfile(prog->second.dir)].push_back(diagnostic(s, programsrange(prog->second, int(missing - r.files.begin()))));
    else if (!r.files.empty())
      out[r.files[0].path].push_back(diagnostic(s, rangeof(r.files[0], sc.of(0), 0, 0)));
  }
  return out;
}

// Diagnostics by program key and path, made once for one round of publishing.
using diagcache = std::map<std::string, std::map<std::string, json>>;

// Names the programs that diagnostic d of a file shared by the programs ks comes from (indexes
// from, into ks): each listed one's line of korlin.programs as related information, and, when it
// does not come from all of them, the programs in the message.
void attribute(json &d, const std::vector<size_t> &from, const std::vector<std::string> &ks) {
  json related = json::array();
  std::string names;
  for (size_t i : from) {
    const program &p = known[ks[i]];
    const std::string name = "\"" + programname(p) + "\"";
    names += (names.empty() ? "" : ", ") + name;
    if (p.line >= 0)
      related.push_back({{"location", {{"uri", uriof(programsfile(p.dir))}, {"range", programsrange(p, -1)}}},
                         {"message", "program " + name}});
  }
  if (!related.empty()) d["relatedInformation"] = related;
  if (from.size() < ks.size())
    d["message"] = d["message"].get<std::string>() + (from.size() > 1 ? " (programs " : " (program ") + names + ")";
}

// Sends the diagnostics of the file at path: those of every program that holds it now, as last
// assembled, each once; in a source that several programs hold, each says which it comes from.
void publishfile(const std::string &path, diagcache &byprog) {
  const std::vector<std::string> ks = holders(path);
  std::vector<std::pair<json, std::vector<size_t>>> all;  // each diagnostic, and the programs it comes from
  // What tells diagnostics apart: where they stand and what they say.
  using place = std::tuple<int64_t, int64_t, int64_t, int64_t, std::string>;
  std::map<place, size_t> seen;
  for (size_t i = 0; i < ks.size(); ++i) {
    if (!byprog.count(ks[i])) byprog[ks[i]] = diagnosticsof(ks[i]);
    for (const json &d : byprog[ks[i]][path]) {
      const json &a = member(member(d, "range"), "start"), &b = member(member(d, "range"), "end");
      place at{intof(a, "line", -1), intof(a, "character", -1), intof(b, "line", -1), intof(b, "character", -1),
               strof(d, "message")};
      auto [it, fresh] = seen.emplace(std::move(at), all.size());
      if (fresh) all.push_back({d, {}});
      std::vector<size_t> &from = all[it->second].second;
      if (from.empty() || from.back() != i) from.push_back(i);
    }
  }
  json out = json::array();
  for (auto &[d, from] : all) {
    if (ks.size() > 1 && !isprograms(path)) attribute(d, from, ks);
    out.push_back(std::move(d));
  }
  notify("textDocument/publishDiagnostics", {{"uri", uriof(path)}, {"diagnostics", out}});
}

}  // namespace

void publish(const std::string &key) {
  std::set<std::string> files = diagfiles[key];
  diagfiles[key].clear();
  for (const srcfile &f : results[key].files) {
    files.insert(f.path);
    diagfiles[key].insert(f.path);
  }
  const program &p = known[key];
  if (p.line >= 0) {
    files.insert(programsfile(p.dir));
    diagfiles[key].insert(programsfile(p.dir));
  }
  diagcache byprog;
  for (const std::string &path : files)
    if (!awaited(path, key)) publishfile(path, byprog);
}

void forget(const std::string &key) {
  std::set<std::string> files = diagfiles[key];
  results.erase(key);
  known.erase(key);
  dirty.erase(key);
  diagfiles.erase(key);
  diagcache byprog;
  for (const std::string &path : files)
    if (!awaited(path, key)) publishfile(path, byprog);
}

}  // namespace korlinlsp
