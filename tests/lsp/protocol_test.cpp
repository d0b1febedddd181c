// korlin-lsp driven over its standard streams, as an editor drives it: a two-file program through
// every method, then bad input of every kind. The server is the built program (or the one
// KORLIN_LSP names), in a process of its own; every answer is waited for with a time limit, so a
// hang fails the test.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The server's program: the one that the environment's KORLIN_LSP names (the Windows server under
// Wine, say), else the one built here.
const char *serverprogram() {
  const char *p = std::getenv("KORLIN_LSP");
  return p && *p ? p : KORLIN_LSP;
}

// A running server and the client end of its streams.
struct client {
  pid_t pid = -1;
  int to = -1, from = -1;
  std::string in;            // bytes received and not yet taken
  std::deque<json> notes;    // notifications received while waiting for an answer
  int nextid = 1;

  client() {
    int a[2], b[2];
    if (pipe(a) || pipe(b)) return;
    pid = fork();
    if (pid == 0) {
      dup2(a[0], 0);
      dup2(b[1], 1);
      close(a[1]);
      close(b[0]);
      execl(serverprogram(), serverprogram(), static_cast<char *>(nullptr));
      _exit(127);
    }
    close(a[0]);
    close(b[1]);
    to = a[1];
    from = b[0];
  }
  ~client() {
    if (to >= 0) close(to);
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (from >= 0) close(from);
  }
  void raw(const std::string &bytes) {
    for (size_t k = 0; k < bytes.size();) {
      ssize_t w = write(to, bytes.data() + k, bytes.size() - k);
      ASSERT_GT(w, 0);
      k += size_t(w);
    }
  }
  void send(const json &m) {
    std::string b = m.dump();
    raw("Content-Length: " + std::to_string(b.size()) + "\r\n\r\n" + b);
  }
  // The next message, or null after seconds without one.
  json next(int seconds = 30) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      size_t h = in.find("\r\n\r\n");
      if (h != std::string::npos) {
        size_t len = std::stoul(in.substr(in.find(':') + 1));
        if (in.size() >= h + 4 + len) {
          json m = json::parse(in.substr(h + 4, len));
          in.erase(0, h + 4 + len);
          return m;
        }
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{from, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) return nullptr;
      char buf[65536];
      ssize_t n = read(from, buf, sizeof buf);
      if (n <= 0) return nullptr;
      in.append(buf, size_t(n));
    }
  }
  // Sends a request and waits for its answer.
  json request(const std::string &method, const json &params, int seconds = 30) {
    int id = nextid++;
    send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    return answer(id, seconds);
  }
  json answer(const json &id, int seconds = 30) {
    for (;;) {
      json m = next(seconds);
      if (m.is_null()) return {{"timeout", true}};
      if (m.contains("id") && m["id"] == id && !m.contains("method")) return m;
      notes.push_back(m);
    }
  }
  void notify(const std::string &method, const json &params) {
    send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
  }
  // The diagnostics next published for uri.
  json diagnostics(const std::string &uri) {
    for (;;) {
      while (!notes.empty()) {
        json m = notes.front();
        notes.pop_front();
        if (m["method"] == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri)
          return m["params"]["diagnostics"];
      }
      json m = next();
      if (m.is_null()) return {{"timeout", true}};
      notes.push_back(m);
    }
  }
  // The exit status, once the server has ended (-1 if it has not within 10 seconds).
  int status() {
    for (int i = 0; i < 1000; ++i) {
      int st;
      if (waitpid(pid, &st, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      }
      usleep(10000);
    }
    return -1;
  }
};

// The URI of a file as the client names it. Where the environment names a drive (KORLIN_LSP_DRIVE,
// "z:" for the Windows server under Wine, whose drive Z: is the root), with that drive before the
// path, as an editor on Windows sends it: file:///z%3A/tmp/...
std::string uri(const fs::path &p) {
  const char *drive = std::getenv("KORLIN_LSP_DRIVE");
  std::string d = drive && *drive ? std::string("/") + drive[0] + "%3A" : "";
  return "file://" + d + p.string();
}

json pos(int line, int ch) { return {{"line", line}, {"character", ch}}; }
json range(int l1, int c1, int l2, int c2) { return {{"start", pos(l1, c1)}, {"end", pos(l2, c2)}}; }

const char *const PROG =
    "* two files, one program\n"
    "        org     $C000\n"
    "START   ldx     #MSG\n"
    "        jsr     PUTS    print it\n"
    "DONE    bra     DONE\n"
    "COUNT   equ     3\n";
const char *const LIB =
    "PUTS    lda     ,x+\n"
    "        beq     PEND\n"
    "        sta     $E001\n"
    "        bra     PUTS\n"
    "PEND    rts\n"
    "MSG     fcc     /hi/\n";

struct ProtocolTest : ::testing::Test {
  fs::path dir;
  std::string prog, lib;
  void SetUp() override {
    char tmpl[] = "/tmp/korlin-lsp-test-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir = tmpl;
    // The server's temporary folder: it must stay empty, as the server writes no file.
    fs::create_directory(dir / "tmp");
    setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    std::ofstream(dir / "korlin.programs") << "# the program\nprog lib\n";
    std::ofstream(dir / "prog.asm") << PROG;
    std::ofstream(dir / "lib.asm") << LIB;
    prog = uri(dir / "prog.asm");
    lib = uri(dir / "lib.asm");
  }
  void TearDown() override { fs::remove_all(dir); }
};

json doc(const std::string &uri) { return {{"uri", uri}}; }
json at(const std::string &uri, int line, int ch) { return {{"textDocument", doc(uri)}, {"position", pos(line, ch)}}; }

}  // namespace

TEST_F(ProtocolTest, EveryFeatureOnATwoFileProgram) {
  client c;
  // Before initialize a request is refused.
  EXPECT_EQ(c.request("textDocument/hover", at(prog, 3, 18))["error"]["code"], -32002);
  json init = c.request("initialize", {{"processId", nullptr}, {"capabilities", json::object()}});
  json caps = init["result"]["capabilities"];
  for (const char *k : {"hoverProvider", "definitionProvider", "referencesProvider", "renameProvider",
                        "documentSymbolProvider", "workspaceSymbolProvider", "completionProvider",
                        "semanticTokensProvider"})
    EXPECT_TRUE(caps.contains(k)) << k;
  c.notify("initialized", json::object());

  c.notify("textDocument/didOpen", {{"textDocument", {{"uri", prog}, {"languageId", "korlin"}, {"version", 1}, {"text", PROG}}}});
  EXPECT_EQ(c.diagnostics(prog), json::array());
  c.notify("textDocument/didOpen", {{"textDocument", {{"uri", lib}, {"languageId", "korlin"}, {"version", 1}, {"text", LIB}}}});
  EXPECT_EQ(c.diagnostics(lib), json::array());

  // Unsaved changes in both files: an unknown opcode in lib.asm, an undefined label in prog.asm.
  // Each diagnostic stands at its own file and line, on the field it concerns.
  c.notify("textDocument/didChange", {{"textDocument", {{"uri", lib}, {"version", 2}}},
                                      {"contentChanges", {{{"range", range(2, 8, 2, 11)}, {"text", "stax"}}}}});
  c.notify("textDocument/didChange", {{"textDocument", {{"uri", prog}, {"version", 2}}},
                                      {"contentChanges", {{{"range", range(3, 19, 3, 20)}, {"text", "Z"}}}}});
  json dp, dl;
  for (int i = 0; i < 4 && (dp.empty() || dl.empty()); ++i) {
    json m = c.next();
    ASSERT_FALSE(m.is_null());
    if (m["method"] != "textDocument/publishDiagnostics") continue;
    if (m["params"]["uri"] == prog) dp = m["params"]["diagnostics"];
    if (m["params"]["uri"] == lib) dl = m["params"]["diagnostics"];
  }
  ASSERT_EQ(dp.size(), 1u) << dp;
  EXPECT_EQ(dp[0]["message"], "Undefined label");
  EXPECT_EQ(dp[0]["range"], range(3, 16, 3, 20));  // PUTZ
  ASSERT_EQ(dl.size(), 1u) << dl;
  EXPECT_EQ(dl[0]["message"], "Unknown opcode");
  EXPECT_EQ(dl[0]["range"], range(2, 8, 2, 12));  // stax
  // Both changed back, in one change of the whole text each.
  c.notify("textDocument/didChange", {{"textDocument", {{"uri", lib}, {"version", 3}}}, {"contentChanges", {{{"text", LIB}}}}});
  c.notify("textDocument/didChange", {{"textDocument", {{"uri", prog}, {"version", 3}}}, {"contentChanges", {{{"text", PROG}}}}});

  // Hover: a label's value and definition; an instruction's address and bytes.
  json h = c.request("textDocument/hover", at(prog, 3, 18));
  EXPECT_EQ(h["result"]["contents"]["value"], "**PUTS** = `$C008` (49160), defined in lib.asm line 1");
  h = c.request("textDocument/hover", at(prog, 3, 9));
  EXPECT_EQ(h["result"]["contents"]["value"], "`$C003`: BD C0 08, 8 cycles (line 4 of the listing)");
  h = c.request("textDocument/hover", at(lib, 5, 10));  // fcc: data, no cycles
  EXPECT_EQ(h["result"]["contents"]["value"], "`$C012`: 68 69 (line 12 of the listing)");
  h = c.request("textDocument/hover", at(prog, 5, 10));
  EXPECT_EQ(h["result"]["contents"]["value"].get<std::string>().substr(0, 13), "value `$0003`");
  EXPECT_EQ(c.request("textDocument/hover", at(prog, 0, 3))["result"], nullptr);

  // Definition in the other file; references in both.
  json d = c.request("textDocument/definition", at(prog, 3, 17))["result"];
  EXPECT_EQ(d["uri"], lib);
  EXPECT_EQ(d["range"], range(0, 0, 0, 4));
  json refs = c.request("textDocument/references", {{"textDocument", doc(lib)}, {"position", pos(0, 1)},
                                                     {"context", {{"includeDeclaration", true}}}})["result"];
  EXPECT_EQ(refs.size(), 3u) << refs;
  refs = c.request("textDocument/references", {{"textDocument", doc(lib)}, {"position", pos(0, 1)},
                                                {"context", {{"includeDeclaration", false}}}})["result"];
  EXPECT_EQ(refs.size(), 2u) << refs;

  // Rename across the files; refused names.
  json ed = c.request("textDocument/rename", {{"textDocument", doc(prog)}, {"position", pos(3, 17)}, {"newName", "PRINT"}});
  json ch = ed["result"]["changes"];
  ASSERT_EQ(ch.size(), 2u) << ed;
  EXPECT_EQ(ch[prog], json::array({{{"range", range(3, 16, 3, 20)}, {"newText", "PRINT"}}}));
  EXPECT_EQ(ch[lib].size(), 2u);
  for (const char *bad : {"TOOLONGER", "1ST", "MSG", "x", "a b", ""}) {
    json r = c.request("textDocument/rename", {{"textDocument", doc(prog)}, {"position", pos(3, 17)}, {"newName", bad}});
    EXPECT_EQ(r["error"]["code"], -32803) << bad << r;
  }
  EXPECT_NE(c.request("textDocument/rename", {{"textDocument", doc(prog)}, {"position", pos(3, 17)}, {"newName", "puts"}})["result"],
            nullptr);  // the same label in another case

  // Symbols.
  json syms = c.request("textDocument/documentSymbol", {{"textDocument", doc(lib)}})["result"];
  ASSERT_EQ(syms.size(), 3u) << syms;
  EXPECT_EQ(syms[0]["name"], "PUTS");
  EXPECT_EQ(syms[0]["kind"], 12);
  EXPECT_EQ(syms[2]["name"], "MSG");
  EXPECT_EQ(syms[2]["detail"], "$C012");
  json cnt = c.request("textDocument/documentSymbol", {{"textDocument", doc(prog)}})["result"];
  EXPECT_EQ(cnt.back()["name"], "COUNT");
  EXPECT_EQ(cnt.back()["kind"], 14);
  json ws = c.request("workspace/symbol", {{"query", "pu"}})["result"];
  ASSERT_EQ(ws.size(), 1u) << ws;
  EXPECT_EQ(ws[0]["location"]["uri"], lib);

  // Completion: operations in the operation field, registers and labels in the operand field,
  // nothing in a label or comment.
  c.notify("textDocument/didChange", {{"textDocument", {{"uri", prog}, {"version", 4}}},
                                      {"contentChanges", {{{"range", range(6, 0, 6, 0)}, {"text", "        ld\n        lda     M\n"}}}}});
  auto labels = [&](int line, int col) {
    std::set<std::string> s;
    json r = c.request("textDocument/completion", at(prog, line, col))["result"];
    for (const json &i : r.is_object() ? r["items"] : r) s.insert(i["label"].get<std::string>());
    return s;
  };
  std::set<std::string> ops = labels(6, 10);
  EXPECT_TRUE(ops.count("lda") && ops.count("fcc") && ops.count("setdp") && ops.count("pshs")) << ops.size();
  EXPECT_FALSE(ops.count("MSG"));
  std::set<std::string> opnd = labels(7, 17);
  EXPECT_TRUE(opnd.count("MSG") && opnd.count("PUTS") && opnd.count("x") && opnd.count("pcr"));
  EXPECT_FALSE(opnd.count("lda"));
  EXPECT_TRUE(labels(2, 3).empty());   // in the label START
  EXPECT_TRUE(labels(3, 30).empty());  // in the comment

  // Semantic tokens: the fields of a line as the page colours them.
  json data = c.request("textDocument/semanticTokens/full", {{"textDocument", doc(prog)}})["result"]["data"];
  std::vector<int> want = {0, 0, 24, 7, 0,    // the comment line
                           1, 8, 3, 2, 0,     // org: a pseudo-operation
                           0, 8, 5, 4, 0,     // $C000
                           1, 0, 5, 0, 1,     // START: a label's definition
                           0, 8, 3, 1, 0};    // ldx
  ASSERT_GE(data.size(), want.size());
  EXPECT_EQ(std::vector<int>(data.begin(), data.begin() + long(want.size())), want);

  EXPECT_TRUE(fs::is_empty(dir / "tmp"));  // nothing kept in a temporary folder while it runs
  EXPECT_EQ(c.request("shutdown", nullptr)["result"], nullptr);
  EXPECT_EQ(c.request("textDocument/hover", at(prog, 3, 18))["error"]["code"], -32600);
  c.notify("exit", nullptr);
  EXPECT_EQ(c.status(), 0);
  // No file was written: beside the sources, nor in the temporary folder.
  std::set<std::string> files;
  for (const auto &f : fs::recursive_directory_iterator(dir)) files.insert(fs::relative(f.path(), dir).string());
  EXPECT_EQ(files, (std::set<std::string>{"korlin.programs", "lib.asm", "prog.asm", "tmp"}));
}

TEST_F(ProtocolTest, BadInputGetsErrorsOrEmptyAnswers) {
  client c;
  c.request("initialize", {{"capabilities", json::object()}});
  // Malformed JSON, a message that is no object, an unknown method: protocol errors.
  c.raw("Content-Length: 9\r\n\r\n{\"id\":1,}");
  EXPECT_EQ(c.answer(nullptr)["error"]["code"], -32700);
  c.raw("Content-Length: 2\r\n\r\n[]");
  EXPECT_EQ(c.answer(nullptr)["error"]["code"], -32600);
  EXPECT_EQ(c.request("no/such/method", json::object())["error"]["code"], -32601);
  c.notify("no/such/notification", json::object());  // no answer at all
  // Parameters of the wrong form: empty answers.
  EXPECT_EQ(c.request("textDocument/hover", {{"textDocument", 5}})["result"], nullptr);
  EXPECT_EQ(c.request("textDocument/references", "x")["result"], json::array());
  EXPECT_EQ(c.request("textDocument/documentSymbol", nullptr)["result"], json::array());
  // A wrong Content-Length: too short cuts the body, whose rest is passed over up to the next
  // message; a header with no length at all is answered as a parse error.
  c.raw("Content-Length: 5\r\n\r\n{\"jsonrpc\":\"2.0\",\"id\":77,\"method\":\"shutdown\"}");
  EXPECT_EQ(c.answer(nullptr)["error"]["code"], -32700);
  c.raw("Content-Type: x\r\n\r\n");
  EXPECT_EQ(c.answer(nullptr)["error"]["code"], -32700);
  EXPECT_TRUE(c.request("workspace/symbol", {{"query", ""}}).contains("result"));

  // Binary bytes in a buffer, and a file of a million lines: diagnostics, and answers after them.
  std::string bin;
  for (int i = 0; i < 256; ++i) bin += char(i < 128 ? i : 'A');
  bin += "\n lda #1\x00 x\n\x1a after";
  std::string b = uri(dir / "bin.asm");
  c.notify("textDocument/didOpen", {{"textDocument", {{"uri", b}, {"languageId", "korlin"}, {"version", 1}, {"text", bin}}}});
  EXPECT_TRUE(c.diagnostics(b).is_array());
  EXPECT_TRUE(c.request("textDocument/semanticTokens/full", {{"textDocument", doc(b)}})["result"]["data"].is_array());
  std::string big;
  for (int i = 0; i < 1000000; ++i) big += i % 3 ? " nop\n" : "L" + std::to_string(i) + " lda L" + std::to_string(i) + "\n";
  std::string m = uri(dir / "million.asm");
  c.notify("textDocument/didOpen", {{"textDocument", {{"uri", m}, {"languageId", "korlin"}, {"version", 1}, {"text", big}}}});
  json dg = c.diagnostics(m);
  EXPECT_EQ(dg, json::array());
  json h = c.request("textDocument/hover", at(m, 999999, 14));
  EXPECT_EQ(h["result"]["contents"]["value"].get<std::string>().substr(0, 11), "**L999999**");
  // The input ends without shutdown or exit: the server ends, with status 1.
  close(c.to);
  c.to = -1;
  EXPECT_EQ(c.status(), 1);
}

TEST_F(ProtocolTest, ProgramsFollowKorlinPrograms) {
  client c;
  c.request("initialize", {{"capabilities", json::object()}});
  // Without korlin.programs, prog.asm is a program of its own, and PUTS and MSG are undefined.
  fs::remove(dir / "korlin.programs");
  c.notify("textDocument/didOpen", {{"textDocument", {{"uri", prog}, {"languageId", "korlin"}, {"version", 1}, {"text", PROG}}}});
  json d = c.diagnostics(prog);
  ASSERT_EQ(d.size(), 2u) << d;
  EXPECT_EQ(d[0]["message"], "Undefined label");
  // The file written, as the editor reports it: lib.asm now comes after prog.asm.
  std::ofstream(dir / "korlin.programs") << "prog lib\n";
  c.notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", uri(dir / "korlin.programs")}, {"type", 1}}}}});
  EXPECT_EQ(c.diagnostics(prog), json::array());
  // Edited in the editor, unsaved: lib.asm first, and its labels are then defined before use.
  std::string kp = uri(dir / "korlin.programs");
  c.notify("textDocument/didOpen", {{"textDocument", {{"uri", kp}, {"languageId", "plaintext"}, {"version", 1}, {"text", "prog\n"}}}});
  EXPECT_EQ(c.diagnostics(prog).size(), 2u);
  c.notify("textDocument/didChange", {{"textDocument", {{"uri", kp}, {"version", 2}}}, {"contentChanges", {{{"text", "lib prog\n"}}}}});
  EXPECT_EQ(c.diagnostics(prog), json::array());
  json h = c.request("textDocument/hover", at(prog, 3, 18));
  EXPECT_EQ(h["result"]["contents"]["value"], "**PUTS** = `$0000` (0), defined in lib.asm line 1");
  // Closing the last open file of a program clears its diagnostics.
  c.notify("textDocument/didChange", {{"textDocument", {{"uri", prog}, {"version", 2}}},
                                      {"contentChanges", {{{"range", range(1, 8, 1, 11)}, {"text", "orgx"}}}}});
  EXPECT_EQ(c.diagnostics(prog).size(), 1u);
  c.notify("textDocument/didClose", {{"textDocument", {{"uri", prog}}}});
  EXPECT_EQ(c.diagnostics(prog), json::array());
}
