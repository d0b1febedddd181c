// The language server: the state, one handler for each method (the table methods) and the message
// loop. The handlers call on membership.cpp for which programs hold a file, on diagnostics.cpp for
// what a run found, and on uris.cpp for the URIs of files.
#include "server.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "cycles.h"
#include "diagnostics.h"
#include "inbox.h"
#include "membership.h"
#include "text.h"
#include "uris.h"

namespace korlinlsp {

framer input;
bool initialized, shutdownseen, exitseen;
std::unordered_map<std::string, document> docs;
std::unordered_map<std::string, asmresult> results;
std::unordered_map<std::string, program> known;
std::map<std::string, steady::time_point> dirty;
std::unordered_map<std::string, std::set<std::string>> diagfiles;
std::vector<std::string> roots;
bool markdown, addresshints, hintrefresh, createfiles;
int64_t sentrequests;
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
  roots.clear();
  markdown = addresshints = hintrefresh = createfiles = false;
  sentrequests = 0;
  timings.clear();
}

void send(const json &msg) {
  if (sendout) sendout(frameout(jsontext(msg)));
}

void notify(const char *method, const json &params) {
  send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

json rangeof(const srcfile &f, const std::vector<uint32_t> &starts, uint32_t from, uint32_t to) {
  position a = positionof(f.text, starts, from, f.bytewise), b = positionof(f.text, starts, to, f.bytewise);
  return {{"start", {{"line", a.line}, {"character", a.col}}},
          {"end", {{"line", b.line}, {"character", b.col}}}};
}

namespace {

// The legend of the semantic tokens: the token types, by their T_ codes.
enum : uint8_t { T_VARIABLE, T_KEYWORD, T_MACRO, T_STRING, T_NUMBER, T_PARAMETER, T_OPERATOR, T_COMMENT, T_NONE };
constexpr const char *tokentypes[T_NONE] = {"variable", "keyword", "macro",    "string",
                                            "number",   "parameter", "operator", "comment"};
constexpr uint32_t MOD_DECLARATION = 1;  // the bit of the modifier "declaration"

// Answers.

// The answer to request id.
void reply(const json &id, const json &result) {
  send({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

// The error answer to request id (null when the request had none that could be read).
void fail(const json &id, int code, const std::string &message) {
  send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

// params.position, false when it is not there.
bool positionin(const json &params, position &p) {
  const json &pos = member(params, "position");
  int64_t l = intof(pos, "line", -1), c = intof(pos, "character", -1);
  if (l < 0 || c < 0 || l > UINT32_MAX || c > UINT32_MAX) return false;
  p = {uint32_t(l), uint32_t(c)};
  return true;
}

// The editor lines of params.range, first to last (included); false when it is not there.
bool linesin(const json &params, uint32_t &first, uint32_t &last) {
  const json &range = member(params, "range");
  const int64_t a = intof(member(range, "start"), "line", -1), b = intof(member(range, "end"), "line", -1);
  if (a < 0 || b < a) return false;
  first = uint32_t(std::min<int64_t>(a, UINT32_MAX));
  last = uint32_t(std::min<int64_t>(b, UINT32_MAX));
  return true;
}

// The bytes of files.

// Whether the file at path holds its text in an 8-bit encoding: its bytes are no UTF-8.
bool eightbitfile(const std::string &path) {
  std::string bytes;
  return readdisk(path, bytes, BODYMAX) && !isutf8(bytes);
}

// The bytes korlin reads of a source: an open document's text (one byte a character when its file
// is 8-bit, noting the characters that have none), else the file's bytes; false when there is
// neither.
bool sourceof(const std::string &path, srcfile &out) {
  out.nobytes.clear();
  auto it = docs.find(path);
  if (it != docs.end()) {
    out.bytewise = it->second.bytewise;
    out.text = out.bytewise ? eightbit(it->second.text, out.nobytes) : it->second.text;
    return true;
  }
  if (!readdisk(path, out.text, BODYMAX)) return false;
  out.bytewise = !isutf8(out.text);
  return true;
}

// Assembly.

// Assembles program key now and sends its diagnostics.
void assemblenow(const std::string &key) {
  auto t0 = steady::now();
  dirty.erase(key);
  auto it = known.find(key);
  if (it == known.end()) return;
  results[key] = assemble(it->second, sourceof);
  publish(key);
  timings.push_back(std::chrono::duration<double, std::milli>(steady::now() - t0).count());
}

// The result of program key, assembled first when a change is pending.
const asmresult &ensure(const std::string &key) {
  if (dirty.count(key) || !results.count(key)) assemblenow(key);
  return results[key];
}

// Positions in results.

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
  s.off = offsetat(it->text, linestarts(it->text), pos, it->bytewise);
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
  position at = positionof(f.text, linestarts(f.text), f.lines[k], f.bytewise);
  return p.substr(p.find_last_of('/') + 1) + " line " + std::to_string(at.line + 1);
}

// Methods.

// The inlay hints setting in options (initializationOptions, or the settings' "korlin" section):
// "addressHints" true or false; anything else leaves it as it is.
void hintsetting(const json &options) {
  const json &v = member(options, "addressHints");
  if (v.is_boolean()) addresshints = v.get<bool>();
}

// The workspace's folders of params: its workspaceFolders, else its rootUri, else its rootPath.
void takeroots(const json &params) {
  roots.clear();
  const json &folders = member(params, "workspaceFolders");
  if (folders.is_array())
    for (const json &f : folders)
      if (!strof(f, "uri").empty()) roots.push_back(uritopath(strof(f, "uri")));
  if (roots.empty() && !strof(params, "rootUri").empty()) roots.push_back(uritopath(strof(params, "rootUri")));
  const std::string rootpath = strof(params, "rootPath");
  if (roots.empty() && !rootpath.empty() && rootpath[0] == '/') roots.push_back(normalpath(rootpath));
  // Folders of the file system only (uritopath keeps a URI of another scheme as it came).
  roots.erase(std::remove_if(roots.begin(), roots.end(), [](const std::string &r) { return r.empty() || r[0] != '/'; }),
              roots.end());
}

// Answers with the server's capabilities; from now on requests are served. Takes from the client
// its workspace's folders, whether hover may be markdown, whether it can be asked to fetch inlay
// hints again, and the initialization options.
void initialize(const json &id, const json &params) {
  initialized = true;
  takeroots(params);
  const json &caps0 = member(params, "capabilities");
  const json &formats = member(member(member(caps0, "textDocument"), "hover"), "contentFormat");
  markdown = formats.is_array() && std::find(formats.begin(), formats.end(), json("markdown")) != formats.end();
  hintrefresh = member(member(member(caps0, "workspace"), "inlayHint"), "refreshSupport") == json(true);
  const json &ops = member(member(member(caps0, "workspace"), "workspaceEdit"), "resourceOperations");
  createfiles = ops.is_array() && std::find(ops.begin(), ops.end(), json("create")) != ops.end();
  hintsetting(member(params, "initializationOptions"));
  json types = json::array();
  for (const char *t : tokentypes) types.push_back(t);
  json legend = {{"tokenTypes", types}, {"tokenModifiers", {"declaration"}}};
  json caps = {
      {"positionEncoding", "utf-16"},
      {"textDocumentSync", {{"openClose", true}, {"change", SYNC_INCREMENTAL}, {"save", true}}},
      {"hoverProvider", true},
      {"definitionProvider", true},
      {"referencesProvider", true},
      {"documentHighlightProvider", true},
      {"renameProvider", true},
      {"documentSymbolProvider", true},
      {"workspaceSymbolProvider", true},
      {"completionProvider", {{"triggerCharacters", json::array()}}},
      {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
      {"inlayHintProvider", true},
      {"semanticTokensProvider", {{"legend", legend}, {"full", true}, {"range", true}}},
      {"workspace", {{"workspaceFolders", {{"supported", true}, {"changeNotifications", true}}}}},
  };
  reply(id, {{"capabilities", caps}, {"serverInfo", {{"name", "korlin-lsp"}, {"version", KORLIN_VERSION}}}});
}

// The settings changed: the "korlin" section's inlay hints setting; the client is asked to fetch
// the hints again when it can be.
void configuration(const json &, const json &params) {
  const bool was = addresshints;
  hintsetting(member(member(params, "settings"), "korlin"));
  if (addresshints != was && hintrefresh)
    send({{"jsonrpc", "2.0"}, {"id", "korlin-" + std::to_string(++sentrequests)}, {"method", "workspace/inlayHint/refresh"}});
}

// Workspace folders added and removed.
void folders(const json &, const json &params) {
  const json &ev = member(params, "event");
  const json &gone = member(ev, "removed"), &added = member(ev, "added");
  if (gone.is_array())
    for (const json &f : gone) roots.erase(std::remove(roots.begin(), roots.end(), uritopath(strof(f, "uri"))), roots.end());
  if (added.is_array())
    for (const json &f : added) {
      std::string r = uritopath(strof(f, "uri"));
      if (!r.empty() && r[0] == '/') roots.push_back(r);
    }
  rootschanged();  // the open sources may now belong to programs of other folders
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
  std::string path = uritopath(uri);
  document d{uri, strof(td, "text"), intof(td, "version", 0), !isprograms(path) && eightbitfile(path)};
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
  closed(path);
}

// Has the document's programs assembled at once (a saved file may be read by another program),
// with the encoding the file is saved in now.
void didsave(const json &, const json &params) {
  std::string path = docpath(params);
  if (path.empty()) return;
  if (isprograms(path)) return programschanged(dirof(path));
  auto it = docs.find(path);
  if (it != docs.end()) it->second.bytewise = eightbitfile(path);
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
    auto open = docs.find(path);
    if (open != docs.end()) {
      // Written, perhaps by the editor itself: the encoding it holds the text in may be another.
      const bool bytewise = eightbitfile(path);
      if (bytewise != open->second.bytewise) {
        open->second.bytewise = bytewise;
        touch(path, 0);
      }
      continue;
    }
    diskchanged(path);
  }
}

// Hover text in the client's format (markdown, or plain text): a name set off, and code.
std::string strong(const std::string &name) {
  if (!markdown) return name;
  std::string s = "**";
  for (char c : name) {
    if (c && std::strchr("\\`*_[]<>", c)) s += '\\';
    s += c;
  }
  return s + "**";
}
std::string code(const std::string &text) { return markdown ? "`" + text + "`" : text; }

// The names of the control characters 00 to 1F hex, and of 7F.
// clang-format off
constexpr const char *controlnames[0x20] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",
};
// clang-format on
constexpr uint16_t DEL = 0x7F, C1FIRST = 0x80, C1LAST = 0x9F, LATIN1LAST = 0xFF;

// What a value is as a character: a control character's name, a printable one quoted (Latin-1
// above 7F hex), "" for none (above FF hex, or a control character of 80 to 9F hex).
std::string charof(uint16_t v) {
  if (v < 0x20) return controlnames[v];
  if (v == DEL) return "DEL";
  if (v > LATIN1LAST || (v >= C1FIRST && v <= C1LAST)) return "";
  return "'" + utf8of(v) + "'";
}

// A value in hexadecimal, decimal, binary and as a character: a byte with two digits and eight
// bits, a larger value with four and sixteen.
std::string valuetext(uint16_t v) {
  const int bits = v > LATIN1LAST ? 16 : 8;
  char hex[8];
  std::snprintf(hex, sizeof hex, bits == 8 ? "$%02X" : "$%04X", v);
  std::string bin = "%";
  for (int i = bits - 1; i >= 0; --i) bin += char('0' + (v >> i & 1));
  std::string out = code(hex) + " = " + std::to_string(v) + " = " + code(bin);
  const std::string c = charof(v);
  if (!c.empty()) out += " = character " + code(c);
  return out;
}

// The number or character constant of the operand field at byte off of reader line k of file f,
// as korlin reads it; false when there is none at off.
bool numberat(const srcfile &f, uint32_t k, uint32_t off, uint16_t &v) {
  uint32_t from, to;
  linerange(f, k, from, to);
  if (off < from || off > to) return false;
  for (const part &p : lineparts(f.text.data() + from, to - from))
    if (p.field == F_OPERAND && (p.style == S_NUMBER || p.style == S_CHAR) && from + p.from <= off && off <= from + p.to)
      return termvalue(f.text.data() + from + p.from, p.to - p.from, v);
  return false;
}

// On a label or symbol: its value and where it is defined, or that no label defines it; on a
// number of an operand: its value; elsewhere on a line: the line's address and bytes, or the value
// of an equ or set line, from the listing; else null. In markdown or plain text, as the client
// takes it.
void hover(const json &id, const json &params) {
  spot s;
  if (!spotat(params, s)) return reply(id, nullptr);
  const asmresult &r = *s.r;
  const srcfile &f = r.files[s.file];
  const auto k = std::upper_bound(f.lines.begin(), f.lines.end(), s.off) - f.lines.begin();
  std::string text;
  uint16_t v;
  if (s.occ) {
    auto lab = r.labels.find(s.occ->key);
    if (lab == r.labels.end()) {
      text = strong(s.occ->key) + ": " + korlin::errortext(korlin::E_UNDEF);
    } else {
      text = strong(s.occ->key) + " = " + code(hex4(lab->second.value)) + " (" + std::to_string(lab->second.value) +
             "), defined in " + wherestr(r, lab->second.defln);
    }
  } else if (k > 0 && numberat(f, uint32_t(k - 1), s.off, v)) {
    text = valuetext(v);
  } else {
    if (k == 0) return reply(id, nullptr);
    uint64_t ln = f.first + uint64_t(k);
    if (ln >= r.listing.size() || !r.listing[ln].present) return reply(id, nullptr);
    const listinfo &li = r.listing[ln];
    if (li.value) {
      text = "value " + code(hex4(li.addr));
    } else {
      text = code(hex4(li.addr));
      std::vector<uint8_t> bytes;
      if (!li.bytes.empty()) {
        text += ":";
        for (size_t i = 0; i + 1 < li.bytes.size(); i += 2) {
          text += " " + li.bytes.substr(i, 2);
          bytes.push_back(uint8_t(korlin::hexvalue(uint8_t(li.bytes[i])) << 4 | korlin::hexvalue(uint8_t(li.bytes[i + 1]))));
        }
      }
      // A machine instruction's cycles (data bytes are no instruction).
      uint32_t from, to;
      linerange(f, uint32_t(k - 1), from, to);
      for (const part &p : lineparts(f.text.data() + from, to - from))
        if (p.field == F_OPERATION && p.style == S_OPERATION) {
          std::string c = cycles(bytes);
          if (!c.empty()) text += ", " + c;
        }
    }
    text += " (line " + std::to_string(ln) + " of the listing)";
  }
  reply(id, {{"contents", {{"kind", markdown ? "markdown" : "plaintext"}, {"value", text}}}});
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

// The places of the label or symbol at the position in its document, in the document's first
// program: its definitions as written to, its uses as read.
void highlight(const json &id, const json &params) {
  spot s;
  if (!spotat(params, s) || !s.occ) return reply(id, json::array());
  const asmresult &r = *s.r;
  const std::string &path = r.files[s.file].path;
  startcache sc(r);
  json out = json::array();
  std::set<uint32_t> seen;
  for (const occurrence &o : r.occ) {
    if (o.key != s.occ->key || r.files[o.file].path != path || !seen.insert(o.from).second) continue;
    out.push_back({{"range", rangeof(r.files[o.file], sc.of(o.file), o.from, o.to)},
                   {"kind", o.def ? HIGHLIGHT_WRITE : HIGHLIGHT_READ}});
  }
  reply(id, out);
}

// Why name cannot be a label ("" when it can): a label that operands can name is a symbol of at
// most 8 characters, and no register name.
std::string badlabel(const std::string &name) {
  if (name.empty()) return "an empty name";
  if (name.size() > size_t(korlin::LABLEN)) return "longer than 8 significant characters";
  for (size_t i = 0; i < name.size(); ++i)
    if (!korlin::issymbol(uint8_t(name[i]), i == 0)) return "not a symbol (letters, digits, _ . $, not first a digit or $)";
  if (name == ".") return "the location counter";
  if (isregister(name.data(), uint32_t(name.size()))) return "a register name";
  return "";
}

// The programs that renaming name key, started in the programs keys, must edit to leave each
// assembling as before: those, and every program that holds a file where one of them has the name,
// taken in until no more come (a shared file's edit changes each program that holds it).
std::vector<std::string> renamescope(std::vector<std::string> keys, const std::string &key) {
  std::set<std::string> in(keys.begin(), keys.end()), files;
  for (size_t i = 0; i < keys.size(); ++i) {
    const asmresult &r = ensure(keys[i]);
    for (const occurrence &o : r.occ) {
      if (o.key != key || !files.insert(r.files[o.file].path).second) continue;
      for (const std::string &k : programsof(r.files[o.file].path))
        if (in.insert(k).second) keys.push_back(k);
    }
  }
  return keys;
}

// A workspace edit that renames the label at the position in every file of every program the
// rename reaches (renamescope), or ERR_REQUEST_FAILED with the reason: no label there, a name that
// cannot be a label, or one that one of those programs has already, as a label or as a name of
// its sources that no label defines.
void rename(const json &id, const json &params) {
  spot s;
  std::string name = strof(params, "newName");
  if (!spotat(params, s) || !s.occ || std::none_of(s.keys.begin(), s.keys.end(), [&](const std::string &k) {
        return ensure(k).labels.count(s.occ->key) > 0;
      }))
    return fail(id, ERR_REQUEST_FAILED, "No label here to rename");
  std::string why = badlabel(name);
  if (!why.empty()) return fail(id, ERR_REQUEST_FAILED, "'" + name + "' cannot be a label: " + why);
  const std::string key = s.occ->key, nk = labelkey(name.data(), uint32_t(name.size()));
  const std::vector<std::string> scope = renamescope(s.keys, key);
  for (const std::string &k : scope) {
    if (nk == key) break;
    const asmresult &r = ensure(k);
    const std::string in = scope.size() > 1 ? " (program \"" + programname(known[k]) + "\")" : "";
    auto lab = r.labels.find(nk);
    if (lab != r.labels.end())
      return fail(id, ERR_REQUEST_FAILED, "'" + name + "' would clash with the label " + nk + " defined in " +
                                              wherestr(r, lab->second.defln) + in);
    auto use = std::find_if(r.occ.begin(), r.occ.end(), [&](const occurrence &o) { return o.key == nk; });
    if (use != r.occ.end())
      return fail(id, ERR_REQUEST_FAILED, "'" + name + "' would clash with " + nk + " used in " + wherestr(r, use->ln) +
                                              in + ", which no label defines: it would name this label there");
  }
  std::map<std::string, json> edits;
  placesof(scope, key, true, &edits, name);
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
      json sym = {{"name", editortext(f.text.substr(o.from, o.to - o.from), f.bytewise)},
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
  for (char &c : q) c = char(korlin::upperof(uint8_t(c)));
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
      out.push_back({{"name", editortext(f.text.substr(o.from, o.to - o.from), f.bytewise)},
                     {"kind", symkind(r, o)},
                     {"location", {{"uri", uriof(f.path)},
                                   {"range", rangeof(f, sc.of(o.file), o.from, o.to)}}}});
    }
  }
  reply(id, out);
}

// The instructions besides the branches whose operand is a place in the code.
constexpr const char *jumps[] = {"jsr", "jmp"};
// How far up completion looks for an operation field whose case it follows.
constexpr uint32_t CASELINES = 200;

// Whether the n bytes at p, holding letters, are all upper case (else lower case is taken).
bool uppercase(const char *p, uint32_t n, bool &any) {
  bool lower = false, upper = false;
  for (uint32_t i = 0; i < n; ++i) {
    lower = lower || korlin::upperof(uint8_t(p[i])) != uint8_t(p[i]);
    upper = upper || korlin::lowerof(uint8_t(p[i])) != uint8_t(p[i]);
  }
  any = lower || upper;
  return upper && !lower;
}

// w in upper case when upper is true, else as it is (the table's names are lower case).
std::string incase(std::string w, bool upper) {
  if (upper)
    for (char &c : w) c = char(korlin::upperof(uint8_t(c)));
  return w;
}

// By the field the cursor ends: in the operation field every mnemonic and pseudo-operation;
// in the operand field of an operation that takes one the registers, and the program's labels
// unless the operand is a register list (labels first for a branch, jsr or jmp); nothing in a
// label, a comment or a comment line. Mnemonics come in the case being typed, else in that of the
// nearest operation above; registers in that of the line's operation; each item replaces the
// whole word at the cursor.
void completion(const json &id, const json &params) {
  std::string path = docpath(params);
  srcfile src;
  position pos;
  if (path.empty() || !positionin(params, pos) || !sourceof(path, src)) return reply(id, json::array());
  const std::string &text = src.text;
  std::vector<uint32_t> starts = linestarts(text);
  if (pos.line >= starts.size()) return reply(id, json::array());
  uint32_t ls = starts[pos.line], off = offsetat(text, starts, pos, src.bytewise);
  const char *line = text.data() + ls;
  uint32_t n = off - ls;
  // The field that the text before the cursor ends in.
  std::vector<part> parts = lineparts(line, n);
  uint8_t field = parts.empty() ? uint8_t(F_LABEL) : parts.back().field;
  if (n > 0 && (line[0] == '*' || line[0] == ';')) return reply(id, json::array());
  bool afterblank = n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t');
  if (n == 0 || (field == F_LABEL && !afterblank)) return reply(id, json::array());
  if (afterblank) field = field == F_LABEL ? F_OPERATION : field == F_OPERATION ? F_OPERAND : F_COMMENT;
  if (field != F_OPERATION && field != F_OPERAND) return reply(id, json::array());
  // The word at the cursor, which an item replaces: the operation field, or the symbol of the
  // operand (its "." and "$" too).
  uint32_t lineend = pos.line + 1 < starts.size() ? starts[pos.line + 1] - 1 : uint32_t(text.size());
  if (lineend > ls && text[lineend - 1] == '\r') --lineend;
  uint32_t a = off, b = off;
  if (field == F_OPERATION) {
    for (const part &p : lineparts(line, lineend - ls))
      if (p.field == F_OPERATION && ls + p.from <= off && off <= ls + p.to) {
        a = ls + p.from;
        b = ls + p.to;
      }
  } else {
    while (a > ls && korlin::issymbol(uint8_t(text[a - 1]), false)) --a;
    while (b < lineend && korlin::issymbol(uint8_t(text[b]), false)) ++b;
  }
  const json range = rangeof(src, starts, a, b);
  // The case: in the operation field the word's so far, else that of the operation of this line
  // (in the operand field: labels in it are often of another case) or of the nearest one above.
  bool any = false, upper = field == F_OPERATION && uppercase(text.data() + a, off - a, any);
  for (uint32_t l = pos.line + 1; !any && l-- > 0 && pos.line - l <= CASELINES;) {
    const uint32_t e = l + 1 < starts.size() ? starts[l + 1] - 1 : uint32_t(text.size());
    for (const part &p : l == pos.line ? parts : lineparts(text.data() + starts[l], e - starts[l]))
      if (p.field == F_OPERATION && (p.style == S_OPERATION || p.style == S_PSEUDO))
        upper = uppercase(text.data() + starts[l] + p.from, p.to - p.from, any);
  }
  auto item = [&](const std::string &name, int kind, const std::string &detail, const std::string &sort) {
    return json{{"label", name}, {"kind", kind}, {"detail", detail}, {"sortText", sort + name},
                {"textEdit", {{"range", range}, {"newText", name}}}};
  };
  json items = json::array();
  if (field == F_OPERATION) {
    for (const opname &o : operations())
      items.push_back(item(incase(o.name, upper), COMPLETION_KEYWORD, o.info.pseudo ? "pseudo-operation" : "instruction", ""));
  } else {
    // Only where the operation takes an operand.
    auto op = std::find_if(parts.begin(), parts.end(), [](const part &p) { return p.field == F_OPERATION; });
    if (op == parts.end()) return reply(id, json::array());
    opinfo info = operationof(line + op->from, op->to - op->from);
    if (info.kind != K_OPERAND && info.kind != K_REGISTERS) return reply(id, json::array());
    const std::string opname = labelkey(line + op->from, op->to - op->from);
    bool place = info.cls == korlin::C_BRANCH || info.cls == korlin::C_LBRANCH;
    for (const char *j : jumps) place = place || opname == labelkey(j, uint32_t(std::strlen(j)));
    const std::string regsort = place ? "1" : "0", labsort = place ? "0" : "1";
    for (const char *r : registers) items.push_back(item(incase(r, upper), COMPLETION_VARIABLE, "register", regsort));
    if (info.kind == K_OPERAND) {
      const asmresult &r = ensure(programsof(path)[0]);
      std::set<std::string> seen;
      for (const occurrence &o : r.occ) {
        auto lab = r.labels.find(o.key);
        if (!o.def || lab == r.labels.end() || !seen.insert(o.key).second) continue;
        const srcfile &f = r.files[o.file];
        items.push_back(item(editortext(f.text.substr(o.from, o.to - o.from), f.bytewise), COMPLETION_CONSTANT,
                             hex4(lab->second.value), labsort));
      }
    }
  }
  reply(id, {{"isIncomplete", false}, {"items", items}});
}

// Code actions.

// The file names that korlin's sources go by, as editors know them.
constexpr const char *sourceexts[] = {".asm", ".a09", ".s09"};
constexpr size_t FOLDERMAX = 256;  // sources of a folder looked through for a label at most
constexpr size_t EDITSMAX = 2;     // steps apart that a name may be from the mnemonic it suggests
constexpr size_t SUGGESTMAX = 3;   // mnemonics suggested for an unknown one at most

// The steps from a to b, each the insertion, deletion or change of a character or the swap of two
// neighbours.
size_t distance(const std::string &a, const std::string &b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// The mnemonics and pseudo-operations nearest to the unknown operation op (lower case): those the
// fewest steps away, at most EDITSMAX steps and fewer than op has characters; those that begin as
// op does the longest way first, else in table order.
std::vector<std::string> nearest(const std::string &op) {
  std::vector<std::string> out;
  size_t best = EDITSMAX + 1;
  for (const opname &o : operations()) {
    const size_t d = distance(op, o.name);
    if (d > best || d >= op.size()) continue;
    if (d < best) out.clear();
    best = d;
    out.push_back(o.name);
  }
  auto common = [&op](const std::string &n) {
    size_t i = 0;
    while (i < n.size() && i < op.size() && n[i] == op[i]) ++i;
    return i;
  };
  std::stable_sort(out.begin(), out.end(), [&](const std::string &a, const std::string &b) { return common(a) > common(b); });
  if (out.size() > SUGGESTMAX) out.resize(SUGGESTMAX);
  return out;
}

// Whether name is that of a source file.
bool issource(const std::string &name) {
  for (const char *e : sourceexts) {
    const size_t n = std::strlen(e);
    if (name.size() > n && name.compare(name.size() - n, n, e) == 0) return true;
  }
  return false;
}

// Whether the label field of a line of the source at path defines key.
bool defines(const std::string &path, const std::string &key) {
  srcfile f;
  if (!sourceof(path, f)) return false;
  f.lines = readerlines(f.text);
  std::vector<part> parts;
  for (uint32_t k = 0; k < f.lines.size(); ++k) {
    uint32_t from, to;
    linerange(f, k, from, to);
    lineparts(f.text.data() + from, to - from, parts);
    if (!parts.empty() && parts[0].style == S_LABEL &&
        labelkey(f.text.data() + from + parts[0].from, parts[0].to - parts[0].from) == key)
      return true;
  }
  return false;
}

// The argument that names the source at path on a korlin command line run in folder dir: its
// path from dir, without ".asm" where korlin appends it; "" when the line of korlin.programs
// cannot hold it (a blank or "#" in it).
std::string argumentof(const std::string &path, const std::string &dir) {
  const std::string under = dir == "/" ? dir : dir + "/";
  if (path.compare(0, under.size(), under) != 0) return "";
  std::string arg = path.substr(under.size());
  if (arg.empty() || arg.find_first_of(" \t\r#") != std::string::npos) return "";
  const std::string stem = arg.size() > 4 ? arg.substr(0, arg.size() - 4) : "";
  return !stem.empty() && sourcename(stem) == arg ? stem : arg;
}

// A source of program p's folder (or of its first file's folder) that defines key and is not in
// p: its path, or "".
std::string definer(const program &p, const std::string &key) {
  std::vector<std::string> dirs{p.dir};
  if (!p.files.empty() && dirof(p.files[0]) != p.dir) dirs.push_back(dirof(p.files[0]));
  for (const std::string &dir : dirs) {
    std::error_code ec;
    std::vector<std::string> names;
    for (auto it = std::filesystem::directory_iterator(dir, ec);
         !ec && it != std::filesystem::directory_iterator() && names.size() < FOLDERMAX; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (issource(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
      const std::string path = normalpath(dir + "/" + name);
      if (std::find(p.files.begin(), p.files.end(), path) == p.files.end() && !argumentof(path, p.dir).empty() &&
          defines(path, key))
        return path;
    }
  }
  return "";
}

// The edit that adds the source at path to program p's command line in korlin.programs: at the end
// of its line; for a lone program, a new line of its file and that source (korlin.programs made
// when it is not there and the client can make files). Null when there is none.
json addtoprogram(const program &p, const std::string &path) {
  const std::string arg = argumentof(path, p.dir), list = programsfile(p.dir);
  if (arg.empty()) return nullptr;
  auto insert = [](const std::string &uri, const json &at, const std::string &text) {
    return json{{"changes", {{uri, {{{"range", {{"start", at}, {"end", at}}}, {"newText", text}}}}}}};
  };
  if (p.line >= 0) return insert(uriof(list), programsrange(p, int(p.args.size()) - 1)["end"], " " + arg);
  const std::string self = argumentof(p.files[0], p.dir);
  if (self.empty()) return nullptr;
  std::string text;
  if (rawtext(list, text)) {
    position end = positionof(text, linestarts(text), uint32_t(text.size()));
    return insert(uriof(list), {{"line", end.line}, {"character", end.col}},
                  (text.empty() || text.back() == '\n' ? "" : "\n") + self + " " + arg + "\n");
  }
  if (!createfiles) return nullptr;
  const json top = {{"line", 0}, {"character", 0}};
  return {{"documentChanges",
           {{{"kind", "create"}, {"uri", pathtouri(list)}},
            {{"textDocument", {{"uri", pathtouri(list)}, {"version", nullptr}}},
             {"edits", {{{"range", {{"start", top}, {"end", top}}}, {"newText", self + " " + arg + "\n"}}}}}}}};
}

// The operation field of reader line k of file f: its byte range in the text, false when the line
// has none.
bool operationfield(const srcfile &f, uint32_t k, uint32_t &from, uint32_t &to) {
  uint32_t a, b;
  linerange(f, k, a, b);
  for (const part &p : lineparts(f.text.data() + a, b - a))
    if (p.field == F_OPERATION) {
      from = a + p.from;
      to = a + p.to;
      return true;
    }
  return false;
}

// Quick fixes for korlin's errors on the lines of params.range of the document, in each program
// that holds it: for an unknown opcode the nearest mnemonics; for a short branch out of range its
// long form; for an undefined label that a source of the program's folder defines, that source
// added to the program in korlin.programs.
void codeactions(const json &id, const json &params) {
  std::string path = docpath(params);
  json out = json::array();
  uint32_t first, last;
  if (path.empty() || !linesin(params, first, last)) return reply(id, out);
  std::set<std::string> titles;
  for (const std::string &key : programsof(path)) {
    const asmresult &r = ensure(key);
    startcache sc(r);
    for (const asmerror &e : r.errors) {
      uint32_t fi, k, from, to;
      if (!locateline(r, e.ln, fi, k) || r.files[fi].path != path) continue;
      const srcfile &f = r.files[fi];
      const std::vector<uint32_t> &starts = sc.of(fi);
      const uint32_t line = positionof(f.text, starts, f.lines[k], f.bytewise).line;
      if (line < first || line > last) continue;
      errrange(r, f, k, e.text, from, to);
      const json diag = diagnostic(e.text, rangeof(f, starts, from, to));
      // An action that replaces bytes a..b of the line with text.
      auto action = [&](const std::string &title, uint32_t a, uint32_t b, const std::string &text, bool preferred) {
        if (!titles.insert(title).second) return;
        json edit = {{"changes", {{uriof(path), {{{"range", rangeof(f, starts, a, b)}, {"newText", text}}}}}}};
        out.push_back({{"title", title}, {"kind", "quickfix"}, {"diagnostics", {diag}}, {"isPreferred", preferred}, {"edit", edit}});
      };
      uint32_t a, b;
      if (e.code == korlin::E_OPCODE && operationfield(f, k, a, b)) {
        const std::string op = f.text.substr(a, b - a);
        bool any;
        const bool upper = uppercase(op.data(), uint32_t(op.size()), any);
        std::string lower = op;
        for (char &c : lower) c = char(korlin::lowerof(uint8_t(c)));
        const std::vector<std::string> names = nearest(lower);
        for (const std::string &n : names)
          action("did you mean " + incase(n, upper) + "?", a, b, incase(n, upper), n == names[0]);
      } else if (e.code == korlin::E_RANGE && operationfield(f, k, a, b) &&
                 operationof(f.text.data() + a, b - a).cls == korlin::C_BRANCH) {
        const std::string op = f.text.substr(a, b - a);
        bool any;
        const std::string longop = incase("l", uppercase(op.data(), uint32_t(op.size()), any)) + op;
        if (operationof(longop.data(), uint32_t(longop.size())).cls == korlin::C_LBRANCH)
          action("use the long branch " + longop, a, b, longop, true);
      } else if (e.code == korlin::E_UNDEF) {
        const program &p = known[key];
        const std::string src = definer(p, labelkey(f.text.data() + from, to - from));
        json edit = src.empty() ? json(nullptr) : addtoprogram(p, src);
        const std::string title = "add " + src.substr(src.find_last_of('/') + 1) + " to the program \"" + programname(p) +
                                  "\" in " + PROGRAMSFILE;
        if (!edit.is_null() && titles.insert(title).second)
          out.push_back({{"title", title}, {"kind", "quickfix"}, {"diagnostics", {diag}}, {"isPreferred", true}, {"edit", edit}});
      }
    }
  }
  reply(id, out);
}

// Inlay hints: with address hints on, at the end of each line of params.range that holds a label
// or an operation, the address the listing gives it.
void inlayhints(const json &id, const json &params) {
  std::string path = docpath(params);
  json out = json::array();
  uint32_t first, last;
  if (!addresshints || path.empty() || !linesin(params, first, last)) return reply(id, out);
  const asmresult &r = ensure(programsof(path)[0]);
  auto it = std::find_if(r.files.begin(), r.files.end(), [&](const srcfile &f) { return f.path == path; });
  if (it == r.files.end()) return reply(id, out);
  const srcfile &f = *it;
  const std::vector<uint32_t> starts = linestarts(f.text);
  if (first >= starts.size()) return reply(id, out);
  const uint64_t lo = starts[first], hi = uint64_t(last) + 1 < starts.size() ? starts[last + 1] : uint64_t(f.text.size()) + 1;
  std::vector<part> parts;
  for (auto l = std::lower_bound(f.lines.begin(), f.lines.end(), uint32_t(lo)); l != f.lines.end() && *l < hi; ++l) {
    const uint32_t k = uint32_t(l - f.lines.begin());
    const uint64_t ln = f.first + k + 1;
    if (ln >= r.listing.size() || !r.listing[ln].present || r.listing[ln].value) continue;
    uint32_t from, to;
    linerange(f, k, from, to);
    lineparts(f.text.data() + from, to - from, parts);
    if (std::none_of(parts.begin(), parts.end(), [](const part &p) { return p.field == F_LABEL || p.field == F_OPERATION; }))
      continue;
    position end = positionof(f.text, starts, to, f.bytewise);
    out.push_back({{"position", {{"line", end.line}, {"character", end.col}}},
                   {"label", hex4(r.listing[ln].addr)},
                   {"paddingLeft", true}});
  }
  reply(id, out);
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

// The tokens of the editor lines first to last (included) of a source, as the legend's numbers:
// the parts of each line (lineparts: the page's split), each relative to the one before, the first
// to the start of the text.
std::vector<uint32_t> tokensof(const srcfile &src, const std::vector<uint32_t> &starts, uint32_t first, uint32_t last) {
  const std::string &text = src.text;
  std::vector<uint32_t> data;
  std::vector<part> parts;
  uint32_t prevline = 0, prevcol = 0;
  for (uint32_t l = first; l <= last && l < starts.size(); ++l) {
    uint32_t from = starts[l];
    uint32_t to = l + 1 < starts.size() ? starts[l + 1] - 1 : uint32_t(text.size());
    if (to > from && text[to - 1] == '\r') --to;
    const char *line = text.data() + from;
    // Columns are bytes but for the characters of more than one byte of a UTF-8 text.
    const bool bytecols = src.bytewise || std::all_of(line, line + (to - from), [](char c) { return uint8_t(c) < 0x80; });
    lineparts(line, to - from, parts);
    for (const part &p : parts) {
      uint8_t t = styletokens[p.style];
      if (t == T_NONE) continue;
      uint32_t a = p.from, b = p.to;
      if (!bytecols) {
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
  return data;
}

// Answers request id with the tokens data, written out directly: a large file has hundreds of
// thousands of numbers.
void replytokens(const json &id, const std::vector<uint32_t> &data) {
  std::string out = "{\"jsonrpc\":\"2.0\",\"id\":" + jsontext(id) + ",\"result\":{\"data\":[";
  out.reserve(out.size() + data.size() * 3 + 4);
  char num[12];
  for (size_t i = 0; i < data.size(); ++i) {
    if (i) out += ',';
    char *e = num + sizeof num, *q = e;
    uint32_t v = data[i];
    do *--q = char('0' + v % 10);
    while ((v /= 10) != 0);
    out.append(q, size_t(e - q));
  }
  out += "]}}";
  if (sendout) sendout(frameout(out));
}

// The tokens of every line of the document.
void semantictokens(const json &id, const json &params) {
  std::string path = docpath(params);
  srcfile src;
  if (path.empty() || !sourceof(path, src)) return reply(id, {{"data", json::array()}});
  replytokens(id, tokensof(src, linestarts(src.text), 0, UINT32_MAX));
}

// The tokens of the lines of params.range.
void semantictokensrange(const json &id, const json &params) {
  std::string path = docpath(params);
  srcfile src;
  uint32_t first, last;
  if (path.empty() || !linesin(params, first, last) || !sourceof(path, src)) return reply(id, {{"data", json::array()}});
  replytokens(id, tokensof(src, linestarts(src.text), first, last));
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
    {"textDocument/documentHighlight", true, highlight},
    {"textDocument/codeAction", true, codeactions},
    {"textDocument/inlayHint", true, inlayhints},
    {"workspace/didChangeConfiguration", false, configuration},
    {"workspace/didChangeWorkspaceFolders", false, folders},
    {"textDocument/semanticTokens/full", true, semantictokens},
    {"textDocument/semanticTokens/range", true, semantictokensrange},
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
  sendout = [out](const std::string &s) { writeall(out, s); };  // false once the client has gone
  // The input is read by a thread of its own, so that this loop can wait for the next bytes and
  // for the next assembly that falls due at once, on every host.
  auto box = std::make_shared<inbox>();
  readinto(box, in, false);
  std::vector<std::string> got;
  std::vector<bool> ended;
  for (bool end = false;;) {
    // Take every whole message already received before assembling anything.
    std::string body;
    for (int r; !exitseen && (r = framenext(input, body)) != FRAME_NEED;)
      if (r == FRAME_MESSAGE) handle(body);
      else fail(nullptr, ERR_PARSE, "Parse error: a header without a valid Content-Length");
    if (exitseen || end) break;
    if (!inboxtake(*box, nextdue(), got, ended)) {
      refresh(false);
      continue;
    }
    framefeed(input, got[0].data(), got[0].size());
    got[0].clear();
    end = ended[0];  // the input has ended: what came before it is handled first
  }
  return exitseen && shutdownseen ? EXIT_CLEAN : EXIT_NO_SHUTDOWN;
}

}  // namespace korlinlsp
