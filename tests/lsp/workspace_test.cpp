// korlin-lsp over a copy of the examples, whose korlin.programs makes board.asm a file of two
// programs: renames, the programs of a folder above, diagnostics that name their program, and the
// quick fix that adds a source to a program. Each result is held against the korlin program run
// on the files as the edits leave them.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "asmrun.h"
#include "client.h"
#include "programs.h"

namespace fs = std::filesystem;

namespace {

// The command lines that korlin.programs of dir lists.
std::vector<std::string> programlines(const fs::path &dir) {
  std::vector<std::string> out;
  for (const korlinlsp::program &p : korlinlsp::parseprograms(dir, slurp(dir / "korlin.programs")))
    out.push_back(korlinlsp::programname(p));
  return out;
}

// Applies the text edits of a workspace edit's "changes" to the files (ASCII text: a column is a
// byte).
void apply(const json &changes) {
  for (const auto &[uri, edits] : changes.items()) {
    fs::path file = uri.substr(7);
    std::string text = slurp(file);
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') starts.push_back(i + 1);
    auto off = [&](const json &p) { return starts[p["line"].get<size_t>()] + p["character"].get<size_t>(); };
    std::vector<std::pair<size_t, json>> byend;
    for (const json &e : edits) byend.push_back({off(e["range"]["start"]), e});
    std::sort(byend.begin(), byend.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[from, e] : byend) text.replace(from, off(e["range"]["end"]) - from, e["newText"].get<std::string>());
    std::ofstream(file, std::ios::binary) << text;
  }
}

struct WorkspaceTest : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = tempfolder();
    ASSERT_FALSE(dir.empty());
    for (const auto &f : fs::directory_iterator(EXAMPLES))
      if (f.path().extension() == ".asm" || f.path().filename() == "korlin.programs") fs::copy(f.path(), dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string uri(const std::string &name) const { return "file://" + (dir / name).string(); }
  void start(client &c, const std::string &root) {
    c.request("initialize", {{"rootUri", uri(root)}, {"capabilities", json::object()}});
    c.notify("initialized", json::object());
  }
  void open(client &c, const std::string &name) { c.notify("textDocument/didOpen", opened(uri(name), slurp(dir / name))); }
  // Each program of korlin.programs assembled with korlin: its object file, or "errors: CONSOLE"
  // when it reports any.
  std::map<std::string, std::string> objects() {
    std::map<std::string, std::string> out;
    for (const std::string &line : programlines(dir)) {
      int st = -1;
      std::string console = korlinrun(dir, line, &st);
      std::string first = line.substr(0, line.find(' '));
      out[line] = st == 0 ? slurp(dir / (first + ".s19")) : "errors: " + console;
    }
    return out;
  }
};

}  // namespace

// A rename started in any file of a shared program: either every program of korlin.programs still
// assembles to the same object file, or it is refused with the reason. A file shared by two
// programs takes the other program's uses along (ACINIT, used by both), and the clash check covers
// every program reached (DUMP, a label of hexdump.asm; M.HELLO, one of messages.asm).
TEST_F(WorkspaceTest, RenameLeavesEveryProgramAssemblingAsBefore) {
  struct row {
    const char *file;
    int line, col;
    const char *name;
    bool refused;
  };
  const row rows[] = {
      {"messages.asm", 31, 6, "INITAC", false},   // jsr ACINIT
      {"messages.asm", 31, 6, "DUMP", true},      // a label of hexdump.asm, in the other program
      {"board.asm", 15, 2, "INITAC", false},      // ACINIT's definition
      {"board.asm", 15, 2, "M.HELLO", true},      // an equ of messages.asm
      {"hexdump.asm", 25, 6, "INITAC", false},    // jsr ACINIT
      {"hexdump.asm", 25, 6, "START", true},      // a label of hexdump.asm itself
      {"hexdump.asm", 34, 1, "HELLO", false},     // DUMP: hexdump's alone, HELLO is messages.asm's
      {"messages.asm", 82, 1, "ACINIT", true},    // HELLO to a label of board.asm
  };
  const std::map<std::string, std::string> before = objects();
  for (const auto &[line, obj] : before) ASSERT_EQ(obj.substr(0, 2), "S1") << line << ": " << obj;
  for (const row &r : rows) {
    SCOPED_TRACE(std::string(r.file) + " to " + r.name);
    client c;
    start(c, ".");
    open(c, r.file);
    json ans = c.request("textDocument/rename", {{"textDocument", doc(uri(r.file))}, {"position", pos(r.line, r.col)},
                                                 {"newName", r.name}});
    if (r.refused) {
      EXPECT_EQ(ans["error"]["code"], -32803) << ans;
      EXPECT_NE(ans["error"]["message"].get<std::string>().find("clash"), std::string::npos) << ans;
      continue;
    }
    ASSERT_TRUE(ans.contains("result")) << ans;
    const json files = ans["result"]["changes"];
    apply(files);
    for (const auto &[line, obj] : objects()) EXPECT_EQ(obj, before.at(line)) << line << " after " << files.dump();
    // Back as it was for the next row.
    for (const auto &f : fs::directory_iterator(EXAMPLES))
      if (f.path().extension() == ".asm") fs::copy(f.path(), dir, fs::copy_options::overwrite_existing);
  }
}

// A source in a folder below the one of korlin.programs belongs to the program that names it, as
// far up as the workspace reaches; outside it, a source is a program of its own.
TEST_F(WorkspaceTest, ProgramsOfTheFoldersAbove) {
  fs::create_directory(dir / "lib");
  fs::rename(dir / "board.asm", dir / "lib" / "board.asm");
  std::ofstream(dir / "korlin.programs") << "hexdump lib/board\n";
  int st = -1;
  ASSERT_NE(korlinrun(dir, "hexdump lib/board", &st).find("Total errors=0"), std::string::npos);
  struct row {
    const char *root;
    size_t errors;  // of lib/board.asm opened alone
  };
  for (const row &r : {row{".", 0}, row{"lib", 1}}) {
    SCOPED_TRACE(r.root);
    client c;
    start(c, r.root);
    open(c, "lib/board.asm");
    json d = c.diagnostics(uri("lib/board.asm"));
    EXPECT_EQ(d.size(), r.errors) << d;  // START, which hexdump.asm defines
    // Its label, hovered in hexdump.asm, is defined in lib/board.asm.
    open(c, "hexdump.asm");
    EXPECT_EQ(c.diagnostics(uri("hexdump.asm")), json::array());
    json h = c.request("textDocument/hover", at(uri("hexdump.asm"), 25, 6));
    EXPECT_NE(h["result"]["contents"]["value"].get<std::string>().find("defined in board.asm line 16"), std::string::npos) << h;
  }
  // korlin.programs no longer names it: lib/board.asm, open, is a program of its own.
  client c;
  start(c, ".");
  open(c, "lib/board.asm");
  ASSERT_EQ(c.diagnostics(uri("lib/board.asm")), json::array());
  std::ofstream(dir / "korlin.programs") << "hexdump\n";
  c.notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", uri("korlin.programs")}, {"type", 2}}}}});
  json d = c.diagnosticswhere(uri("lib/board.asm"), [](const json &x) { return !x.empty(); });
  ASSERT_EQ(d.size(), 1u) << d;
  EXPECT_EQ(d[0]["message"], "Undefined label");
}

// An error that only one of the programs of a shared file has says which one, and every one of
// them points at its line of korlin.programs, from the first diagnostics sent on; a file that a
// line names and that is not there is reported on that line, at that name.
TEST_F(WorkspaceTest, DiagnosticsSayWhichProgramTheyComeFrom) {
  client c;
  start(c, ".");
  c.notify("textDocument/didOpen", opened(uri("board.asm"), slurp(dir / "board.asm") + "\tjsr\tDUMP\n\tbitb\t#TDRX\n"));
  // The first diagnostics sent are those of both programs: none is sent while one of them is due.
  json d = c.diagnostics(uri("board.asm"));
  ASSERT_EQ(d.size(), 2u) << d;
  std::map<std::string, json> bymessage;
  for (const json &x : d) bymessage[x["message"]] = x;
  // DUMP is hexdump.asm's: only "messages board" lacks it. TDRX is undefined in both.
  const std::string one = "Undefined label (program \"messages board\")";
  ASSERT_TRUE(bymessage.count(one)) << d;
  EXPECT_EQ(bymessage[one]["range"], range(85, 5, 85, 9));
  const json rel = bymessage[one]["relatedInformation"];
  ASSERT_EQ(rel.size(), 1u) << rel;
  EXPECT_EQ(rel[0]["location"]["uri"], uri("korlin.programs"));
  EXPECT_EQ(rel[0]["location"]["range"], range(7, 0, 7, 14));  // "messages board"
  ASSERT_TRUE(bymessage.count("Undefined label")) << d;
  EXPECT_EQ(bymessage["Undefined label"]["range"], range(86, 7, 86, 11));
  EXPECT_EQ(bymessage["Undefined label"]["relatedInformation"].size(), 2u);

  // A missing file: on its name in korlin.programs, and nowhere in the sources.
  std::ofstream(dir / "korlin.programs") << "# the dump\nhexdump board nothere\n";
  c.notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", uri("korlin.programs")}, {"type", 2}}}}});
  json p = c.diagnosticswhere(uri("korlin.programs"), [](const json &x) { return !x.empty(); });
  ASSERT_EQ(p.size(), 1u) << p;
  EXPECT_EQ(p[0]["message"], "source file 'nothere.asm' open error");
  EXPECT_EQ(p[0]["range"], range(1, 14, 1, 21));
  EXPECT_EQ(c.latest[uri("board.asm")], json::array());
}

// An undefined label that another source of the folder defines: the quick fix adds that source to
// the program's line of korlin.programs (after which korlin assembles it without error), or, for a
// source that no line names, makes korlin.programs with a line for both where the client can.
TEST_F(WorkspaceTest, QuickFixAddsTheSourceThatDefinesALabel) {
  std::ofstream(dir / "korlin.programs") << "hello\nhexdump   # the dump\n";
  client c;
  start(c, ".");
  open(c, "hexdump.asm");
  json acts = c.request("textDocument/codeAction", {{"textDocument", doc(uri("hexdump.asm"))}, {"range", range(25, 0, 25, 0)},
                                                    {"context", {{"diagnostics", json::array()}}}})["result"];
  ASSERT_EQ(acts.size(), 1u) << acts;
  EXPECT_EQ(acts[0]["title"], "add board.asm to the program \"hexdump\" in korlin.programs");
  EXPECT_EQ(acts[0]["diagnostics"][0]["message"], "Undefined label");
  apply(acts[0]["edit"]["changes"]);
  EXPECT_EQ(slurp(dir / "korlin.programs"), "hello\nhexdump board   # the dump\n");
  int st = -1;
  korlinrun(dir, "hexdump board", &st);
  EXPECT_EQ(st, 0);

  // A lone source, no korlin.programs: made, where the client can make files.
  fs::remove(dir / "korlin.programs");
  for (bool create : {false, true}) {
    client c2;
    json caps = create ? json{{"workspace", {{"workspaceEdit", {{"resourceOperations", {"create"}}}}}}} : json::object();
    c2.request("initialize", {{"rootUri", uri(".")}, {"capabilities", caps}});
    open(c2, "hexdump.asm");
    acts = c2.request("textDocument/codeAction", {{"textDocument", doc(uri("hexdump.asm"))}, {"range", range(25, 0, 25, 0)},
                                                  {"context", {{"diagnostics", json::array()}}}})["result"];
    if (!create) {
      EXPECT_EQ(acts, json::array());
      continue;
    }
    ASSERT_EQ(acts.size(), 1u) << acts;
    const json ch = acts[0]["edit"]["documentChanges"];
    ASSERT_EQ(ch.size(), 2u) << ch;
    EXPECT_EQ(ch[0], (json{{"kind", "create"}, {"uri", uri("korlin.programs")}}));
    EXPECT_EQ(ch[1]["edits"][0]["newText"], "hexdump board\n");
  }
}
