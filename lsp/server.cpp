// The language server: the state, the message loop and one handler for each method.
#include "server.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cycles.h"
#include "state.h"
#include "text.h"

namespace korlinlsp {

framer input;
bool initialized, shutdownseen, exitseen;
std::unordered_map<std::string, document> docs;
std::unordered_map<std::string, asmresult> results;
std::unordered_map<std::string, program> known;
std::map<std::string, steady::time_point> dirty;
std::unordered_map<std::string, std::set<std::string>> diagfiles;
std::function<void(const std::string &)> sendout;
std::vector<double> timings;

void reset() {
  input = framer{};
  initialized = shutdownseen = exitseen = false;
  docs.clear();
  results.clear();
  known.clear();
  dirty.clear();
  diagfiles.clear();
  timings.clear();
}

namespace {

// The legend of the semantic tokens: the token types, by their T_ codes.
enum : uint8_t { T_VARIABLE, T_KEYWORD, T_MACRO, T_STRING, T_NUMBER, T_PARAMETER, T_OPERATOR, T_COMMENT, T_NONE };
constexpr const char *tokentypes[T_NONE] = {"variable", "keyword", "macro",    "string",
                                            "number",   "parameter", "operator", "comment"};
constexpr uint32_t MOD_DECLARATION = 1;  // the bit of the modifier "declaration"

// Sending.

// Writes one message through sendout.
void send(const json &msg) {
  if (sendout) sendout(frameout(jsontext(msg)));
}

// The answer to request id.
void reply(const json &id, const json &result) {
  send({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

// The error answer to request id (null when the request had none that could be read).
void fail(const json &id, int code, const std::string &message) {
  send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

// A notification of the server's.
void notify(const char *method, const json &params) {
  send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

// The path of params.textDocument.uri ("" when absent).
std::string docpath(const json &params) {
  std::string uri = strof(member(params, "textDocument"), "uri");
  return uri.empty() ? uri : uritopath(uri);
}

// params.position, false when it is not there.
bool positionin(const json &params, position &p) {
  const json &pos = member(params, "position");
  int64_t l = intof(pos, "line", -1), c = intof(pos, "character", -1);
  if (l < 0 || c < 0 || l > UINT32_MAX || c > UINT32_MAX) return false;
  p = {uint32_t(l), uint32_t(c)};
  return true;
}

// Files and programs.

// The text of a file: the open document's, else the file's on disk.
bool textof(const std::string &path, std::string &out) {
  auto it = docs.find(path);
  if (it != docs.end()) {
    out = it->second.text;
    return true;
  }
  return readdisk(path, out, BODYMAX);
}

// The programs that hold the file at path, by korlin.programs in its folder, or its lone program.
// Each is noted in known.
std::vector<std::string> programsof(const std::string &path) {
  std::vector<std::string> keys;
  if (!path.empty() && path[0] == '/') {
    std::string dir = dirof(path), text;
    if (textof(dir + "/" + PROGRAMSFILE, text))
      for (program &p : parseprograms(dir, text))
        if (std::find(p.files.begin(), p.files.end(), path) != p.files.end()) {
          keys.push_back(p.key);
          known[p.key] = std::move(p);
        }
  }
  if (keys.empty()) {
    program p = loneprogram(path);
    keys.push_back(p.key);
    known[p.key] = std::move(p);
  }
  return keys;
}

// The URI of a file: the client's own for an open document, else made from the path.
std::string uriof(const std::string &path) {
  auto it = docs.find(path);
  return it != docs.end() ? it->second.uri : pathtouri(path);
}

// Positions in results.

// The editor range of bytes from..to of a file, as a protocol range.
json rangeof(const srcfile &f, const std::vector<uint32_t> &starts, uint32_t from, uint32_t to) {
  position a = positionof(f.text, starts, from), b = positionof(f.text, starts, to);
  return {{"start", {{"line", a.line}, {"character", a.col}}},
          {"end", {{"line", b.line}, {"character", b.col}}}};
}

// The editor line starts of each file of a result, made when first asked for.
struct startcache {
  const asmresult &r;
  std::vector<std::vector<uint32_t>> s;
  explicit startcache(const asmresult &res) : r(res), s(res.files.size()) {}
  const std::vector<uint32_t> &of(uint32_t fi) {
    if (s[fi].empty()) s[fi] = linestarts(r.files[fi].text);
    return s[fi];
  }
};

// The field of a line that each korlin message concerns; F_NONE: the whole line.
constexpr uint8_t F_NONE = 0xFF;
struct errfield {
  int err;  // E_ code
  uint8_t field;
};
// clang-format off
constexpr errfield errfields[] = {
    {korlin::E_SYNTAX, F_OPERAND},    {korlin::E_REDEF, F_LABEL},
    {korlin::E_NOLABEL, F_OPERATION}, {korlin::E_UNDEF, F_OPERAND},
    {korlin::E_RANGE, F_OPERAND},     {korlin::E_FWDREF, F_OPERAND},
    {korlin::E_OPCODE, F_OPERATION},  {korlin::E_REGSIZE, F_OPERAND},
};
// clang-format on

// The byte range of the field that message text concerns on reader line k of file f (for an
// undefined label, the first symbol of the operand that names no label), else the whole line.
void errrange(const asmresult &r, const srcfile &f, uint32_t k, const std::string &text,
              uint32_t &from, uint32_t &to) {
  linerange(f, k, from, to);
  uint8_t field = F_NONE;
  int err = -1;
  for (const errfield &e : errfields)
    if (text == korlin::errmsg[e.err]) {
      field = e.field;
      err = e.err;
    }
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

// Diagnostics.

// The diagnostics of program key's last run, by path.
std::map<std::string, json> diagnosticsof(const std::string &key) {
  std::map<std::string, json> out;
  const asmresult &r = results[key];
  for (const srcfile &f : r.files) out[f.path] = json::array();
  startcache sc(r);
  for (const asmerror &e : r.errors) {
    uint32_t fi, k, from, to;
    json d = {{"severity", SEVERITY_ERROR}, {"source", "korlin"}, {"message", e.text}};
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
  // A run stopped by a file that could not be read: said at the top of the first source.
  for (const std::string &s : r.fails)
    if (!r.files.empty())
      out[r.files[0].path].push_back({{"severity", SEVERITY_ERROR},
                                      {"source", "korlin"},
                                      {"message", s},
                                      {"range", rangeof(r.files[0], sc.of(0), 0, 0)}});
  return out;
}

// Diagnostics by program key and path, made once for one round of publishing.
using diagcache = std::map<std::string, std::map<std::string, json>>;

// Sends the diagnostics of the file at path: those of every program that holds it now, as last
// assembled, each once.
void publishfile(const std::string &path, diagcache &byprog) {
  json all = json::array();
  for (const std::string &k : programsof(path)) {
    if (!results.count(k)) continue;
    if (!byprog.count(k)) byprog[k] = diagnosticsof(k);
    for (const json &d : byprog[k][path])
      if (std::find(all.begin(), all.end(), d) == all.end()) all.push_back(d);
  }
  notify("textDocument/publishDiagnostics", {{"uri", uriof(path)}, {"diagnostics", all}});
}

// Sends the diagnostics of every file of program key, and of those that were in it at its last run.
void publish(const std::string &key) {
  std::set<std::string> files = diagfiles[key];
  diagfiles[key].clear();
  for (const srcfile &f : results[key].files) {
    files.insert(f.path);
    diagfiles[key].insert(f.path);
  }
  diagcache byprog;
  for (const std::string &path : files) publishfile(path, byprog);
}

// Forgets program key, and sends the diagnostics of its files without it (but for files of a
// program about to be assembled, which sends them then).
void forget(const std::string &key) {
  std::set<std::string> files = diagfiles[key];
  results.erase(key);
  known.erase(key);
  dirty.erase(key);
  diagfiles.erase(key);
  diagcache byprog;
  for (const std::string &path : files) {
    std::vector<std::string> ks = programsof(path);
    if (std::none_of(ks.begin(), ks.end(), [](const std::string &k) { return dirty.count(k) > 0; }))
      publishfile(path, byprog);
  }
}

// Whether path names a korlin.programs file.
bool isprograms(const std::string &path) {
  return path.size() > std::strlen(PROGRAMSFILE) &&
         path.compare(path.size() - std::strlen(PROGRAMSFILE) - 1, std::string::npos,
                      "/" + std::string(PROGRAMSFILE)) == 0;
}

// Assembles program key now and sends its diagnostics.
void assemblenow(const std::string &key) {
  auto t0 = steady::now();
  dirty.erase(key);
  auto it = known.find(key);
  if (it == known.end()) return;
  results[key] = assemble(it->second, textof);
  publish(key);
  timings.push_back(std::chrono::duration<double, std::milli>(steady::now() - t0).count());
}

// The result of program key, assembled first when a change is pending.
const asmresult &ensure(const std::string &key) {
  if (dirty.count(key) || !results.count(key)) assemblenow(key);
  return results[key];
}

// After korlin.programs of folder dir changed: the programs it no longer lists are forgotten, and
// the open sources of the folder are assembled in the programs it lists now.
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
  for (const auto &[path, d] : docs)
    if (dirof(path) == dir && !isprograms(path)) open.push_back(path);
  for (const std::string &path : open)
    for (const std::string &k : programsof(path)) dirty[k] = steady::now();
  for (const std::string &k : stale) forget(k);
}

// Marks every program that holds path for assembly after delay.
void touch(const std::string &path, int delayms) {
  auto due = steady::now() + std::chrono::milliseconds(delayms);
  for (const std::string &k : programsof(path)) {
    auto it = dirty.find(k);
    if (it == dirty.end() || it->second > due || delayms > 0) dirty[k] = due;
  }
}

// What stands at a position of a document: the result of its first program, the file's index in
// it, the byte offset, and the label or symbol there (null when none).
struct spot {
  const asmresult *r = nullptr;
  uint32_t file = 0, off = 0;
  const occurrence *occ = nullptr;
  std::vector<std::string> keys;  // every program of the document
};

// What stands at params.textDocument and params.position, assembled first when a change is
// pending; false when the document or position cannot be read or the file is in no result.
bool spotat(const json &params, spot &s) {
  std::string path = docpath(params);
  position pos;
  if (path.empty() || !positionin(params, pos)) return false;
  s.keys = programsof(path);
  s.r = &ensure(s.keys[0]);
  auto it = std::find_if(s.r->files.begin(), s.r->files.end(),
                         [&](const srcfile &f) { return f.path == path; });
  if (it == s.r->files.end()) return false;
  s.file = uint32_t(it - s.r->files.begin());
  s.off = offsetat(it->text, linestarts(it->text), pos);
  auto lo = std::lower_bound(s.r->occ.begin(), s.r->occ.end(), s.file,
                             [](const occurrence &o, uint32_t f) { return o.file < f; });
  for (auto o = lo; o != s.r->occ.end() && o->file == s.file && o->from <= s.off; ++o)
    if (s.off <= o->to) s.occ = &*o;
  return true;
}

// The location of the definition of key in r: its label field on the definition line.
bool definitionof(const asmresult &r, const std::string &key, json &loc) {
  auto lab = r.labels.find(key);
  if (lab == r.labels.end()) return false;
  for (const occurrence &o : r.occ)
    if (o.def && o.key == key && o.ln == lab->second.defln) {
      const srcfile &f = r.files[o.file];
      loc = {{"uri", uriof(f.path)}, {"range", rangeof(f, linestarts(f.text), o.from, o.to)}};
      return true;
    }
  return false;
}

// v as "$XXXX".
std::string hex4(uint16_t v) {
  char b[8];
  std::snprintf(b, sizeof b, "$%04X", v);
  return b;
}

// "file.asm line N" of korlin's line ln.
std::string wherestr(const asmresult &r, uint64_t ln) {
  uint32_t fi, k;
  if (!locateline(r, ln, fi, k)) return "line " + std::to_string(ln);
  const std::string &p = r.files[fi].path;
  const srcfile &f = r.files[fi];
  position at = positionof(f.text, linestarts(f.text), f.lines[k]);
  return p.substr(p.find_last_of('/') + 1) + " line " + std::to_string(at.line + 1);
}

// Methods.

// Answers with the server's capabilities; from now on requests are served.
void initialize(const json &id, const json &) {
  initialized = true;
  json types = json::array();
  for (const char *t : tokentypes) types.push_back(t);
  json legend = {{"tokenTypes", types}, {"tokenModifiers", {"declaration"}}};
  json caps = {
      {"positionEncoding", "utf-16"},
      {"textDocumentSync", {{"openClose", true}, {"change", SYNC_INCREMENTAL}}},
      {"hoverProvider", true},
      {"definitionProvider", true},
      {"referencesProvider", true},
      {"renameProvider", true},
      {"documentSymbolProvider", true},
      {"workspaceSymbolProvider", true},
      {"completionProvider", {{"triggerCharacters", json::array()}}},
      {"semanticTokensProvider", {{"legend", legend}, {"full", true}}},
  };
  reply(id, {{"capabilities", caps}, {"serverInfo", {{"name", "korlin-lsp"}, {"version", KORLIN_VERSION}}}});
}

// Answers null; from now on only exit is accepted.
void shutdown(const json &id, const json &) {
  shutdownseen = true;
  reply(id, nullptr);
}

// Ends the message loop.
void exitnote(const json &, const json &) { exitseen = true; }

// Keeps the document's text and has its programs assembled at once.
void didopen(const json &, const json &params) {
  const json &td = member(params, "textDocument");
  std::string uri = strof(td, "uri");
  if (uri.empty()) return;
  document d{uri, strof(td, "text"), intof(td, "version", 0)};
  std::string path = uritopath(uri);
  docs[path] = std::move(d);
  if (isprograms(path)) return programschanged(dirof(path));
  touch(path, 0);
}

// Applies the changes (a whole new text, or a range replaced, in order) and has the document's
// programs assembled after the quiet time.
void didchange(const json &, const json &params) {
  std::string path = docpath(params);
  auto it = docs.find(path);
  if (it == docs.end()) return;
  document &d = it->second;
  const json &changes = member(params, "contentChanges");
  if (!changes.is_array()) return;
  for (const json &c : changes) {
    if (!member(c, "text").is_string()) continue;
    std::string text = c["text"].get<std::string>();
    const json &range = member(c, "range");
    if (!range.is_object()) {
      d.text = std::move(text);
      continue;
    }
    auto pos = [](const json &p) {
      int64_t l = intof(p, "line", 0), ch = intof(p, "character", 0);
      return position{uint32_t(std::clamp<int64_t>(l, 0, UINT32_MAX)),
                      uint32_t(std::clamp<int64_t>(ch, 0, UINT32_MAX))};
    };
    std::vector<uint32_t> starts = linestarts(d.text);
    uint32_t a = offsetat(d.text, starts, pos(member(range, "start")));
    uint32_t b = offsetat(d.text, starts, pos(member(range, "end")));
    if (b < a) std::swap(a, b);
    d.text.replace(a, b - a, text);
  }
  d.version = intof(member(params, "textDocument"), "version", d.version);
  if (isprograms(path)) return programschanged(dirof(path));
  touch(path, DEBOUNCE_MS);
}

// A program none of whose files is open any more is forgotten (its diagnostics go); the others
// are assembled again, with the file as saved.
void didclose(const json &, const json &params) {
  std::string path = docpath(params);
  if (!docs.count(path)) return;
  docs.erase(path);
  if (isprograms(path)) return programschanged(dirof(path));
  for (const std::string &k : programsof(path)) {
    const program &p = known[k];
    if (std::any_of(p.files.begin(), p.files.end(), [](const std::string &f) { return docs.count(f) > 0; }))
      dirty[k] = steady::now();
    else
      forget(k);
  }
}

// Has the document's programs assembled at once (a saved file may be read by another program).
void didsave(const json &, const json &params) {
  std::string path = docpath(params);
  if (path.empty()) return;
  if (isprograms(path)) return programschanged(dirof(path));
  touch(path, 0);
}

// Files changed on disk: korlin.programs changes the programs of its folder; a source that is not
// open is assembled again in the programs that hold it.
void watched(const json &, const json &params) {
  const json &changes = member(params, "changes");
  if (!changes.is_array()) return;
  for (const json &c : changes) {
    std::string uri = strof(c, "uri");
    if (uri.empty()) continue;
    std::string path = uritopath(uri);
    if (isprograms(path)) {
      programschanged(dirof(path));
      continue;
    }
    if (docs.count(path)) continue;
    for (const auto &[k, r] : results)
      if (std::any_of(r.files.begin(), r.files.end(), [&](const srcfile &f) { return f.path == path; }))
        dirty[k] = steady::now();
  }
}

// On a label or symbol: its value and where it is defined; elsewhere on a line: the line's
// address and bytes, or the value of an equ or set line, from the listing; else null.
void hover(const json &id, const json &params) {
  spot s;
  if (!spotat(params, s)) return reply(id, nullptr);
  const asmresult &r = *s.r;
  std::string md;
  if (s.occ) {
    auto lab = r.labels.find(s.occ->key);
    if (lab == r.labels.end()) return reply(id, nullptr);
    md = "**" + s.occ->key + "** = `" + hex4(lab->second.value) + "` (" +
         std::to_string(lab->second.value) + "), defined in " + wherestr(r, lab->second.defln);
  } else {
    const srcfile &f = r.files[s.file];
    auto k = std::upper_bound(f.lines.begin(), f.lines.end(), s.off) - f.lines.begin();
    if (k == 0) return reply(id, nullptr);
    uint64_t ln = f.first + uint64_t(k);
    if (ln >= r.listing.size() || !r.listing[ln].present) return reply(id, nullptr);
    const listinfo &li = r.listing[ln];
    if (li.value) {
      md = "value `" + hex4(li.addr) + "`";
    } else {
      md = "`" + hex4(li.addr) + "`";
      std::vector<uint8_t> bytes;
      if (!li.bytes.empty()) {
        md += ":";
        for (size_t i = 0; i + 1 < li.bytes.size(); i += 2) {
          md += " " + li.bytes.substr(i, 2);
          bytes.push_back(uint8_t(korlin::chdigit[uint8_t(li.bytes[i])] << 4 | korlin::chdigit[uint8_t(li.bytes[i + 1])]));
        }
      }
      // A machine instruction's cycles (data bytes are no instruction).
      uint32_t from, to;
      linerange(f, uint32_t(k - 1), from, to);
      for (const part &p : lineparts(f.text.data() + from, to - from))
        if (p.field == F_OPERATION && p.style == S_OPERATION) {
          std::string c = cycles(bytes);
          if (!c.empty()) md += ", " + c;
        }
    }
    md += " (line " + std::to_string(ln) + " of the listing)";
  }
  reply(id, {{"contents", {{"kind", "markdown"}, {"value", md}}}});
}

// The label field that defines the label or symbol at the position, or null.
void definition(const json &id, const json &params) {
  spot s;
  json loc;
  if (!spotat(params, s) || !s.occ || !definitionof(*s.r, s.occ->key, loc)) return reply(id, nullptr);
  reply(id, loc);
}

// Every place of name key in the programs keys, each place once.
json placesof(const std::vector<std::string> &keys, const std::string &key, bool decl,
              std::map<std::string, json> *edits, const std::string &newtext) {
  json out = json::array();
  std::set<std::pair<std::string, uint32_t>> seen;
  for (const std::string &k : keys) {
    const asmresult &r = ensure(k);
    startcache sc(r);
    for (const occurrence &o : r.occ) {
      if (o.key != key || (o.def && !decl)) continue;
      const srcfile &f = r.files[o.file];
      if (!seen.insert({f.path, o.from}).second) continue;
      json range = rangeof(f, sc.of(o.file), o.from, o.to);
      if (edits) (*edits)[uriof(f.path)].push_back({{"range", range}, {"newText", newtext}});
      else out.push_back({{"uri", uriof(f.path)}, {"range", range}});
    }
  }
  return out;
}

// Every place of the label or symbol at the position in the programs of the document, its
// definitions too when context.includeDeclaration is true.
void references(const json &id, const json &params) {
  spot s;
  if (!spotat(params, s) || !s.occ) return reply(id, json::array());
  bool decl = member(member(params, "context"), "includeDeclaration") == json(true);
  reply(id, placesof(s.keys, s.occ->key, decl, nullptr, ""));
}

// Why name cannot be a label ("" when it can): a label that operands can name is a symbol of at
// most 8 characters, and no register name.
std::string badlabel(const std::string &name) {
  if (name.empty()) return "an empty name";
  if (name.size() > size_t(korlin::LABLEN)) return "longer than 8 significant characters";
  auto ok = [](uint8_t c, bool first) {
    return korlin::chis(c, first ? korlin::CH_SYM1 : korlin::CH_SYM);
  };
  for (size_t i = 0; i < name.size(); ++i)
    if (!ok(uint8_t(name[i]), i == 0)) return "not a symbol (letters, digits, _ . $, not first a digit or $)";
  if (name == ".") return "the location counter";
  if (isregister(name.data(), uint32_t(name.size()))) return "a register name";
  return "";
}

// A workspace edit that renames the label at the position in every file of the document's
// programs, or ERR_REQUEST_FAILED with the reason: no label there, a name that cannot be a label,
// or one that another label of those programs has.
void rename(const json &id, const json &params) {
  spot s;
  std::string name = strof(params, "newName");
  if (!spotat(params, s) || !s.occ || !s.r->labels.count(s.occ->key))
    return fail(id, ERR_REQUEST_FAILED, "No label here to rename");
  std::string why = badlabel(name);
  if (!why.empty()) return fail(id, ERR_REQUEST_FAILED, "'" + name + "' cannot be a label: " + why);
  std::string nk = labelkey(name.data(), uint32_t(name.size()));
  for (const std::string &k : s.keys) {
    const asmresult &r = ensure(k);
    auto lab = r.labels.find(nk);
    if (nk != s.occ->key && lab != r.labels.end())
      return fail(id, ERR_REQUEST_FAILED, "'" + name + "' would clash with the label " + nk +
                                              " defined in " + wherestr(r, lab->second.defln));
  }
  std::map<std::string, json> edits;
  placesof(s.keys, s.occ->key, true, &edits, name);
  reply(id, {{"changes", edits}});
}

// The symbol kind of the label on korlin's line ln: a value (equ, set), code, or data.
int symkind(const asmresult &r, const occurrence &o) {
  const srcfile &f = r.files[o.file];
  uint32_t fi, k, from, to;
  if (!locateline(r, o.ln, fi, k)) return SYMBOL_VARIABLE;
  linerange(f, k, from, to);
  for (const part &p : lineparts(f.text.data() + from, to - from))
    if (p.field == F_OPERATION) {
      std::string op = labelkey(f.text.data() + from + p.from, p.to - p.from);
      if (op == "EQU" || op == "SET") return SYMBOL_CONSTANT;
      return p.style == S_OPERATION ? SYMBOL_FUNCTION : SYMBOL_VARIABLE;
    }
  return SYMBOL_FUNCTION;
}

// The labels defined in the document, with their values and kinds (value, code or data).
void docsymbols(const json &id, const json &params) {
  std::string path = docpath(params);
  if (path.empty()) return reply(id, json::array());
  const asmresult &r = ensure(programsof(path)[0]);
  json out = json::array();
  for (uint32_t fi = 0; fi < r.files.size(); ++fi) {
    const srcfile &f = r.files[fi];
    if (f.path != path) continue;
    std::vector<uint32_t> starts = linestarts(f.text);
    for (const occurrence &o : r.occ) {
      if (o.file != fi || !o.def) continue;
      auto lab = r.labels.find(o.key);
      uint32_t k = uint32_t(o.ln - f.first - 1), from, to;
      linerange(f, k, from, to);
      json sym = {{"name", f.text.substr(o.from, o.to - o.from)},
                  {"kind", symkind(r, o)},
                  {"range", rangeof(f, starts, from, to)},
                  {"selectionRange", rangeof(f, starts, o.from, o.to)}};
      if (lab != r.labels.end()) sym["detail"] = hex4(lab->second.value);
      out.push_back(sym);
    }
    break;  // a file named twice gives its symbols once
  }
  reply(id, out);
}

// The labels of every program assembled so far whose names hold the query (any case), at most
// WSMAX.
void wssymbols(const json &id, const json &params) {
  std::string q = strof(params, "query");
  for (char &c : q) c = char(korlin::chupper[uint8_t(c)]);
  json out = json::array();
  std::set<std::pair<std::string, uint32_t>> seen;
  std::vector<std::string> keys;
  for (const auto &[k, r] : results) keys.push_back(k);
  std::sort(keys.begin(), keys.end());
  for (const std::string &k : keys) {
    const asmresult &r = ensure(k);
    startcache sc(r);
    for (const occurrence &o : r.occ) {
      if (!o.def || out.size() >= WSMAX) continue;
      if (!q.empty() && o.key.find(q) == std::string::npos) continue;
      const srcfile &f = r.files[o.file];
      if (!seen.insert({f.path, o.from}).second) continue;
      out.push_back({{"name", f.text.substr(o.from, o.to - o.from)},
                     {"kind", symkind(r, o)},
                     {"location", {{"uri", uriof(f.path)},
                                   {"range", rangeof(f, sc.of(o.file), o.from, o.to)}}}});
    }
  }
  reply(id, out);
}

// By the field the cursor ends: in the operation field every mnemonic and pseudo-operation;
// in the operand field of an operation that takes one the registers, and the program's labels
// unless the operand is a register list; nothing in a label, a comment or a comment line.
void completion(const json &id, const json &params) {
  std::string path = docpath(params), text;
  position pos;
  if (path.empty() || !positionin(params, pos) || !textof(path, text)) return reply(id, json::array());
  std::vector<uint32_t> starts = linestarts(text);
  if (pos.line >= starts.size()) return reply(id, json::array());
  uint32_t ls = starts[pos.line], off = offsetat(text, starts, pos);
  const char *line = text.data() + ls;
  uint32_t n = off - ls;
  // The field that the text before the cursor ends in.
  std::vector<part> parts = lineparts(line, n);
  uint8_t field = parts.empty() ? uint8_t(F_LABEL) : parts.back().field;
  if (n > 0 && (line[0] == '*' || line[0] == ';')) return reply(id, json::array());
  bool afterblank = n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t');
  if (n == 0 || (field == F_LABEL && !afterblank)) return reply(id, json::array());
  if (afterblank) field = field == F_LABEL ? F_OPERATION : field == F_OPERATION ? F_OPERAND : F_COMMENT;
  json items = json::array();
  if (field == F_OPERATION) {
    for (const opname &o : operations())
      items.push_back({{"label", o.name}, {"kind", COMPLETION_KEYWORD},
                       {"detail", o.info.pseudo ? "pseudo-operation" : "instruction"}});
  } else if (field == F_OPERAND) {
    // Only where the operation takes an operand.
    auto op = std::find_if(parts.begin(), parts.end(), [](const part &p) { return p.field == F_OPERATION; });
    if (op == parts.end()) return reply(id, json::array());
    opinfo info = operationof(line + op->from, op->to - op->from);
    if (info.kind != K_OPERAND && info.kind != K_REGISTERS) return reply(id, json::array());
    for (const char *r : registers) items.push_back({{"label", r}, {"kind", COMPLETION_VARIABLE}, {"detail", "register"}});
    if (info.kind == K_OPERAND) {
      const asmresult &r = ensure(programsof(path)[0]);
      std::set<std::string> seen;
      for (const occurrence &o : r.occ) {
        auto lab = r.labels.find(o.key);
        if (!o.def || lab == r.labels.end() || !seen.insert(o.key).second) continue;
        items.push_back({{"label", r.files[o.file].text.substr(o.from, o.to - o.from)},
                         {"kind", COMPLETION_CONSTANT},
                         {"detail", hex4(lab->second.value)}});
      }
    }
  }
  reply(id, {{"isIncomplete", false}, {"items", items}});
}

// The token type of each part style (T_ codes), T_NONE for parts that get no token.
// clang-format off
constexpr uint8_t styletokens[S_IGNORED + 1] = {
    T_VARIABLE,  // S_LABEL
    T_NONE,      // S_PUNCT
    T_KEYWORD,   // S_OPERATION
    T_MACRO,     // S_PSEUDO
    T_NONE,      // S_UNKNOWN: its diagnostic says enough
    T_STRING,    // S_STRING
    T_STRING,    // S_TEXT
    T_STRING,    // S_CHAR
    T_NUMBER,    // S_NUMBER
    T_VARIABLE,  // S_SYMBOL
    T_PARAMETER, // S_REGISTER
    T_KEYWORD,   // S_LOCATION
    T_OPERATOR,  // S_OPERATOR
    T_NONE,      // S_PLAIN
    T_COMMENT,   // S_COMMENT
    T_COMMENT,   // S_LINECOMMENT
    T_COMMENT,   // S_IGNORED
};
// clang-format on

// The parts of every line of the document as tokens of the legend (lineparts: the page's split).
void semantictokens(const json &id, const json &params) {
  std::string path = docpath(params), text;
  if (path.empty() || !textof(path, text)) return reply(id, {{"data", json::array()}});
  std::vector<uint32_t> data;
  std::vector<uint32_t> starts = linestarts(text);
  uint32_t prevline = 0, prevcol = 0;
  for (uint32_t l = 0; l < starts.size(); ++l) {
    uint32_t from = starts[l];
    uint32_t to = l + 1 < starts.size() ? starts[l + 1] - 1 : uint32_t(text.size());
    if (to > from && text[to - 1] == '\r') --to;
    const char *line = text.data() + from;
    bool ascii = std::all_of(line, line + (to - from), [](char c) { return uint8_t(c) < 0x80; });
    for (const part &p : lineparts(line, to - from)) {
      uint8_t t = styletokens[p.style];
      if (t == T_NONE) continue;
      uint32_t a = p.from, b = p.to;
      if (!ascii) {
        a = positionof(text, starts, from + p.from).col;
        b = positionof(text, starts, from + p.to).col;
      }
      if (b <= a) continue;
      uint32_t dl = l - prevline, dc = dl ? a : a - prevcol;
      data.insert(data.end(), {dl, dc, b - a, uint32_t(t), p.style == S_LABEL ? MOD_DECLARATION : 0u});
      prevline = l;
      prevcol = a;
    }
  }
  // Written out directly: a large file has hundreds of thousands of numbers.
  std::string out = "{\"jsonrpc\":\"2.0\",\"id\":" + jsontext(id) + ",\"result\":{\"data\":[";
  out.reserve(out.size() + data.size() * 4 + 4);
  char num[16];
  for (size_t i = 0; i < data.size(); ++i) {
    int n = std::snprintf(num, sizeof num, i ? ",%u" : "%u", data[i]);
    out.append(num, size_t(n));
  }
  out += "]}}";
  if (sendout) sendout(frameout(out));
}

// The methods: name, whether it is a request (answered) or a notification, and the handler.
struct method {
  const char *name;
  bool request;
  void (*fn)(const json &id, const json &params);
};
// clang-format off
constexpr method methods[] = {
    {"initialize", true, initialize},
    {"shutdown", true, shutdown},
    {"exit", false, exitnote},
    {"textDocument/didOpen", false, didopen},
    {"textDocument/didChange", false, didchange},
    {"textDocument/didClose", false, didclose},
    {"textDocument/didSave", false, didsave},
    {"workspace/didChangeWatchedFiles", false, watched},
    {"textDocument/hover", true, hover},
    {"textDocument/definition", true, definition},
    {"textDocument/references", true, references},
    {"textDocument/rename", true, rename},
    {"textDocument/documentSymbol", true, docsymbols},
    {"workspace/symbol", true, wssymbols},
    {"textDocument/completion", true, completion},
    {"textDocument/semanticTokens/full", true, semantictokens},
};
// clang-format on

}  // namespace

void handle(const std::string &body) {
  json msg = json::parse(body, nullptr, false);
  if (msg.is_discarded()) return fail(nullptr, ERR_PARSE, "Parse error: the message is not JSON");
  if (!msg.is_object()) return fail(nullptr, ERR_INVALID_REQUEST, "Invalid request: not a message object");
  const json &idv = member(msg, "id");
  bool hasid = msg.contains("id");
  json id = idv.is_string() || idv.is_number_integer() ? idv : json(nullptr);
  const json &m = member(msg, "method");
  if (!m.is_string()) {
    if (hasid && (msg.contains("result") || msg.contains("error"))) return;  // a response: none expected
    return fail(id, ERR_INVALID_REQUEST, "Invalid request: no method");
  }
  if (hasid && id.is_null()) return fail(nullptr, ERR_INVALID_REQUEST, "Invalid request: the id is not a number or string");
  const std::string name = m.get<std::string>();
  const method *found = nullptr;
  for (const method &x : methods)
    if (name == x.name) found = &x;
  if (!hasid) {
    // Notifications: before initialize only exit counts; unknown ones are passed over.
    if (found && !found->request && (initialized || name == "exit")) found->fn(nullptr, member(msg, "params"));
    return;
  }
  if (!found || !found->request) return fail(id, ERR_NO_METHOD, "Method not found: " + name);
  if (!initialized && name != "initialize") return fail(id, ERR_NOT_INITIALIZED, "Server not initialized");
  if (initialized && name == "initialize") return fail(id, ERR_INVALID_REQUEST, "Already initialized");
  if (shutdownseen) return fail(id, ERR_INVALID_REQUEST, "Shut down: only exit is accepted");
  try {
    found->fn(id, member(msg, "params"));
  } catch (const std::exception &e) {
    fail(id, ERR_INTERNAL, std::string("Internal error: ") + e.what());
  }
}

void refresh(bool all) {
  auto now = steady::now();
  std::vector<std::string> due;
  for (const auto &[k, when] : dirty)
    if (all || when <= now) due.push_back(k);
  for (const std::string &k : due) assemblenow(k);
}

int nextdue() {
  if (dirty.empty()) return -1;
  auto first = std::min_element(dirty.begin(), dirty.end(),
                                [](const auto &a, const auto &b) { return a.second < b.second; })->second;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(first - steady::now()).count();
  return ms < 0 ? 0 : int(ms);
}

int run(int in, int out) {
  sendout = [out](const std::string &s) { writeall(out, s); };
  std::vector<char> buf(1 << 16);
  bool eof = false;
  while (!exitseen && !eof) {
    // Take every whole message already received before assembling anything.
    std::string body;
    for (int r; !exitseen && (r = framenext(input, body)) != FRAME_NEED;)
      if (r == FRAME_MESSAGE) handle(body);
      else fail(nullptr, ERR_PARSE, "Parse error: a header without a valid Content-Length");
    if (exitseen) break;
    pollfd p{in, POLLIN, 0};
    int wait = nextdue();
    int n = ::poll(&p, 1, wait);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) {
      refresh(false);
      continue;
    }
    ssize_t got = ::read(in, buf.data(), buf.size());
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) eof = true;
    else framefeed(input, buf.data(), size_t(got));
  }
  return exitseen && shutdownseen ? EXIT_CLEAN : EXIT_NO_SHUTDOWN;
}

std::string uritopath(const std::string &uri) {
  if (uri.compare(0, 7, "file://") != 0) return uri;
  std::string s = uri.substr(7), out;
  // file://host/path: the host is dropped (only local files are read).
  size_t slash = s.find('/');
  s = slash == std::string::npos ? "/" : s.substr(slash);
  auto hex = [&s](size_t i) { return korlin::chis(uint8_t(s[i]), korlin::CH_HEX); };
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex(i + 1) && hex(i + 2)) {
      out += char(korlin::chdigit[uint8_t(s[i + 1])] << 4 | korlin::chdigit[uint8_t(s[i + 2])]);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return normalpath(out);
}

std::string pathtouri(const std::string &path) {
  if (path.empty() || path[0] != '/') return path;
  std::string out = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      out += char(c);
    } else {
      char b[4];
      std::snprintf(b, sizeof b, "%%%02X", c);
      out += b;
    }
  }
  return out;
}

}  // namespace korlinlsp
