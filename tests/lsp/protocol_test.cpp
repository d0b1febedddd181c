// korlin-lsp driven over its standard streams, as an editor drives it (client.h): a two-file
// program through every method, then bad input of every kind. The server is the built program (or
// the one KORLIN_LSP names: the Windows server under Wine, say).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <array>
#include <fstream>
#include <set>
#include <string>

#include "asmrun.h"
#include "client.h"

namespace fs = std::filesystem;

namespace {

// The URI of a file as the client names it. Where the environment names a drive (KORLIN_LSP_DRIVE,
// "z:" for the Windows server under Wine, whose drive Z: is the root), with that drive before the
// path, as an editor on Windows sends it: file:///z%3A/tmp/...
std::string uri(const fs::path &p) {
  const char *drive = std::getenv("KORLIN_LSP_DRIVE");
  std::string d = drive && *drive ? std::string("/") + drive[0] + "%3A" : "";
  return "file://" + d + p.string();
}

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
    dir = tempfolder();
    ASSERT_FALSE(dir.empty());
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


}  // namespace

TEST_F(ProtocolTest, EveryFeatureOnATwoFileProgram) {
  client c;
  // Before initialize a request is refused.
  EXPECT_EQ(c.request("textDocument/hover", at(prog, 3, 18))["error"]["code"], -32002);
  json init = c.request("initialize", {{"processId", nullptr},
                                       {"capabilities", {{"textDocument", {{"hover", {{"contentFormat", {"markdown", "plaintext"}}}}}}}}});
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
  // Eight characters, all of them significant: taken.
  ed = c.request("textDocument/rename", {{"textDocument", doc(prog)}, {"position", pos(3, 17)}, {"newName", "PUTSTEXT"}});
  EXPECT_EQ(ed["result"]["changes"][prog], json::array({{{"range", range(3, 16, 3, 20)}, {"newText", "PUTSTEXT"}}})) << ed;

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
  EXPECT_EQ(h["result"]["contents"]["value"].get<std::string>().substr(0, 10), "L999999 = ");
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
  EXPECT_EQ(h["result"]["contents"]["value"], "PUTS = $0000 (0), defined in lib.asm line 1");
  // Closing the last open file of a program clears its diagnostics.
  c.notify("textDocument/didChange", {{"textDocument", {{"uri", prog}, {"version", 2}}},
                                      {"contentChanges", {{{"range", range(1, 8, 1, 11)}, {"text", "orgx"}}}}});
  EXPECT_EQ(c.diagnostics(prog).size(), 1u);
  c.notify("textDocument/didClose", {{"textDocument", {{"uri", prog}}}});
  EXPECT_EQ(c.diagnostics(prog), json::array());
}

// A closed file is read as saved while another file of its program is open, a source changed on
// disk is read again, and a workspace folder added brings its korlin.programs to the sources below.
TEST_F(ProtocolTest, ProgramsFollowClosesDiskChangesAndFolders) {
  std::string bad = LIB;
  bad.replace(bad.find("sta "), 4, "stax");
  std::ofstream(dir / "lib.asm") << bad;
  client c;
  c.request("initialize", {{"capabilities", json::object()}});
  c.notify("textDocument/didOpen", opened(prog, PROG));
  c.notify("textDocument/didOpen", opened(lib, LIB));  // the editor's text has no error
  c.diagnosticswhere(lib, [](const json &d) { return d.empty(); });
  c.notify("textDocument/didClose", {{"textDocument", doc(lib)}});
  json d = c.diagnostics(lib);
  ASSERT_EQ(d.size(), 1u) << d;
  EXPECT_EQ(d[0]["message"], "Unknown opcode");
  // Mended on disk: assembled again before the next answer.
  std::ofstream(dir / "lib.asm") << LIB;
  c.notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", lib}, {"type", 2}}}}});
  EXPECT_TRUE(c.request("textDocument/hover", at(prog, 3, 18)).contains("result"));
  json mended;
  for (const json &m : c.notes)
    if (m["method"] == "textDocument/publishDiagnostics" && m["params"]["uri"] == lib) mended = m["params"]["diagnostics"];
  EXPECT_EQ(mended, json::array());
  // A source of a subfolder is a program of its own until the folder above is in the workspace.
  fs::create_directory(dir / "sub");
  std::ofstream(dir / "sub" / "s.asm") << "        jsr     PUTS\n";
  std::ofstream(dir / "korlin.programs") << "prog lib\nsub/s lib\n";
  const std::string s = uri(dir / "sub" / "s.asm");
  c.notify("textDocument/didOpen", opened(s, "        jsr     PUTS\n"));
  EXPECT_EQ(c.diagnostics(s).size(), 1u);
  c.notify("workspace/didChangeWorkspaceFolders", {{"event", {{"added", {{{"uri", uri(dir)}, {"name", "w"}}}},
                                                              {"removed", json::array()}}}});
  EXPECT_EQ(c.diagnostics(s), json::array());
}

namespace {

// The text of 8-bit bytes as an editor set to Latin-1 has it, and sends it: UTF-8.
std::string latin1(const std::string &bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      s += char(c);
    } else {
      s += char(0xC0 | c >> 6);
      s += char(0x80 | (c & 0x3F));
    }
  }
  return s;
}

// text with its CR LF ends as LF, as an editor that keeps the line ends apart sends it.
std::string lfalone(std::string text) {
  for (size_t i; (i = text.find("\r\n")) != std::string::npos;) text.erase(i, 1);
  return text;
}

// The request of a document's every line, or of its lines first to last.
json linesof(const std::string &uri, int first, int last) {
  return {{"textDocument", doc(uri)}, {"range", range(first, 0, last, 0)}};
}

}  // namespace

// A source that its file holds in an 8-bit encoding is assembled from the file's bytes, one byte a
// character of the editor's text, whether the editor keeps its CR LF ends or not: the errors are
// korlin's console's, each line's address and bytes its listing's. A UTF-8 file stays UTF-8. A
// character with no byte in Latin-1 is reported where it stands.
TEST_F(ProtocolTest, EightBitFilesAreAssembledFromTheirBytes) {
  // Bytes of 80 to BF hex would be UTF-8's continuation bytes, E9 and E0 its first ones.
  const std::string eightbit = "LAB lda #'\xE9\r\n fcc /d\xE9j\xE0/\r\n ldx #LAB\r\n lda #'\xB0+Q\r\n fcb 1,2,3,4,5,6,7,8\r\n";
  const std::string utf8 = latin1(eightbit);
  struct row {
    const char *what;
    std::string disk, editor;
  };
  const row rows[] = {
      {"Latin-1, CR LF kept", eightbit, utf8},
      {"Latin-1, LF alone", eightbit, lfalone(utf8)},
      {"UTF-8", utf8, utf8},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    std::ofstream(dir / "e.asm", std::ios::binary) << r.disk;
    const std::string console = korlinrun(dir, "e"), listing_text = slurp(dir / "e.lst");
    client c;
    c.request("initialize", {{"capabilities", json::object()}});
    const std::string e = uri(dir / "e.asm");
    c.notify("textDocument/didOpen", opened(e, r.editor));
    // The console's error lines, and those the diagnostics make.
    std::set<std::string> want, got;
    for (size_t i = console.find("Line "); i != std::string::npos; i = console.find("Line ", i + 1))
      want.insert(console.substr(i, console.find('\n', i) - i));
    const json diags = c.diagnostics(e);
    for (const json &d : diags)
      got.insert("Line " + std::to_string(d["range"]["start"]["line"].get<int>() + 1) + ":error " + d["message"].get<std::string>());
    EXPECT_EQ(got, want) << console;
    // The hover of each line's operation: the address and bytes of its entry in the listing.
    const std::vector<listentry> entries = listing(listing_text);
    ASSERT_EQ(entries.size(), 5u) << listing_text;
    for (const listentry &en : entries) {
      const int line = int(en.line) - 1;
      std::string h = c.request("textDocument/hover", at(e, line, line ? 2 : 5))["result"]["contents"]["value"];
      char addr[8];
      std::snprintf(addr, sizeof addr, "$%04X", en.addr);
      const std::string entry = std::string(addr) + ": " + hexbytes(en.bytes);  // then the cycles or the line
      EXPECT_TRUE(h.compare(0, entry.size(), entry) == 0 && h.size() > entry.size() && std::strchr(", ", h[entry.size()]))
          << h << " for " << entry;
    }
    if (r.disk != eightbit) continue;
    EXPECT_EQ(c.request("textDocument/hover", at(e, 0, 5))["result"]["contents"]["value"],
              "$0000: 86 E9, 2 cycles (line 1 of the listing)");
    ASSERT_EQ(diags.size(), 1u) << diags;
    EXPECT_EQ(diags[0]["range"], range(3, 9, 3, 10));  // Q, after the byte B0: one column
    // A character that Latin-1 has no byte for.
    c.notify("textDocument/didChange", {{"textDocument", {{"uri", e}, {"version", 2}}},
                                        {"contentChanges", {{{"range", range(1, 6, 1, 6)}, {"text", "\xE2\x82\xAC"}}}}});
    json d = c.diagnostics(e);
    ASSERT_EQ(d.size(), 2u) << d;
    EXPECT_EQ(d[1]["message"], "\"\xE2\x82\xAC\" (U+20AC) has no byte in Latin-1, the 8-bit encoding of this file: korlin reads \"?\"");
    EXPECT_EQ(d[1]["range"], range(1, 6, 1, 7));
    EXPECT_EQ(c.request("textDocument/hover", at(e, 2, 2))["result"]["contents"]["value"],
              "$0007: 8E 00 00, 3 cycles (line 3 of the listing)");
  }
}

// Completion offers mnemonics in the case being typed (else in that of the operation above) and
// registers in the case of the line's operation, each item replacing the whole word at the cursor
// ("." and "$" are parts of a symbol); a branch, jsr or jmp gets labels before registers.
TEST_F(ProtocolTest, CompletionInTheTypedCaseOverTheWholeWord) {
  const std::string text =
      "\tORG\t$C000\n"       // 0
      "START\tLDX\t#M.HELLO\n" // 1
      "M.HELLO\tEQU\t1\n"    // 2
      "\tLD\n"               // 3
      "\tld\n"               // 4
      "\tlda\t#M.HE\n"       // 5
      "\tjsr\tST\n"          // 6
      "\tLDA\t,\n"           // 7
      "\t\n"                 // 8
      "\tlda\t#$1\n"         // 9
      " pshs \n"             // 10
      " lda #1 \n";          // 11
  struct row {
    int line, col;
    const char *want;       // an item that must be there
    const char *unwanted;   // one that must not
    int from, to;           // the columns the items replace
    int firstkind;          // the kind of the first item by sortText (6 a register, 21 a label)
  };
  const row rows[] = {
      {3, 3, "LDA", "lda", 1, 3, 14},
      {4, 3, "lda", "LDA", 1, 3, 14},
      {5, 10, "M.HELLO", "X", 6, 10, 6},
      {5, 8, "x", "", 6, 10, 6},  // inside the word: all of it is replaced
      {6, 7, "START", "", 5, 7, 21},
      {7, 6, "X", "x", 6, 6, 6},
      {8, 1, "LDA", "lda", 1, 1, 14},  // nothing typed: the case of the line above
      {9, 8, "x", "", 6, 8, 6},        // $1: a symbol's characters
      {10, 6, "x", "START", 6, 6, 6},  // a register list: registers, no labels
  };
  client c;
  c.request("initialize", {{"capabilities", json::object()}});
  c.notify("textDocument/didOpen", opened(prog, text));
  for (const row &r : rows) {
    SCOPED_TRACE("line " + std::to_string(r.line) + " column " + std::to_string(r.col));
    json items = c.request("textDocument/completion", at(prog, r.line, r.col))["result"]["items"];
    ASSERT_FALSE(items.empty());
    std::set<std::string> labels;
    for (json i : items) {
      labels.insert(i["label"].get<std::string>());
      EXPECT_EQ(i["textEdit"]["range"], range(r.line, r.from, r.line, r.to)) << i;
      EXPECT_EQ(i["textEdit"]["newText"], i["label"]);
    }
    EXPECT_TRUE(labels.count(r.want)) << r.want;
    EXPECT_FALSE(labels.count(r.unwanted)) << r.unwanted;
    auto first = std::min_element(items.begin(), items.end(), [](const json &a, const json &b) {
      return a.value("sortText", a["label"].get<std::string>()) < b.value("sortText", b["label"].get<std::string>());
    });
    EXPECT_EQ((*first)["kind"], r.firstkind) << *first;
  }
  // A blank after the operand begins the comment.
  EXPECT_EQ(c.request("textDocument/completion", at(prog, 11, 8))["result"], json::array());
}

// Hover is plain text unless the client takes markdown; on a number or character constant of an
// operand it gives the value as korlin reads it, on an undefined name that it is one.
TEST_F(ProtocolTest, HoverOnNumbersAndInTheClientsFormat) {
  const std::string text =
      "        org     $C000\n"
      "START   lda     #13\n"
      "        lda     #$0D\n"
      "        lda     #'A\n"
      "        lda     #%1010\n"
      "        ldx     #NOWHERE\n"
      "        ldd     #$1234+1\n"
      "        lda     #'\n";
  struct row {
    bool md;
    int line, col;
    const char *want;
  };
  const row rows[] = {
      {false, 1, 17, "$0D = 13 = %00001101 = character CR"},
      {false, 2, 18, "$0D = 13 = %00001101 = character CR"},
      {false, 3, 17, "$41 = 65 = %01000001 = character 'A'"},
      {false, 4, 19, "$0A = 10 = %00001010 = character LF"},
      {false, 6, 18, "$1234 = 4660 = %0001001000110100"},
      {false, 7, 17, "$20 = 32 = %00100000 = character ' '"},  // a quote at the line end: a blank
      {false, 5, 18, "NOWHERE: Undefined label"},
      {false, 1, 2, "START = $C000 (49152), defined in prog.asm line 2"},
      {false, 1, 9, "$C000: 86 0D, 2 cycles (line 2 of the listing)"},
      {true, 3, 17, "`$41` = 65 = `%01000001` = character `'A'`"},
      {true, 5, 18, "**NOWHERE**: Undefined label"},
      {true, 1, 2, "**START** = `$C000` (49152), defined in prog.asm line 2"},
  };
  for (bool md : {false, true}) {
    client c;
    json caps = md ? json{{"textDocument", {{"hover", {{"contentFormat", {"markdown", "plaintext"}}}}}}}
                   : json{{"textDocument", {{"hover", {{"contentFormat", {"plaintext"}}}}}}};
    c.request("initialize", {{"capabilities", caps}});
    c.notify("textDocument/didOpen", opened(prog, text));
    for (const row &r : rows) {
      if (r.md != md) continue;
      json h = c.request("textDocument/hover", at(prog, r.line, r.col))["result"]["contents"];
      EXPECT_EQ(h["kind"], md ? "markdown" : "plaintext");
      EXPECT_EQ(h["value"], r.want) << r.line << ":" << r.col;
    }
  }
}

// The tokens of a range of lines are those of the whole document on those lines, the first one
// placed from the start of the document.
TEST_F(ProtocolTest, SemanticTokensOfARange) {
  std::string text;
  for (int i = 0; i < 300; ++i)
    text += i % 7 ? "L" + std::to_string(i) + "\tlda\t#'\xC3\xA9+L" + std::to_string(i) + " comment\n" : "* note\n";
  client c;
  c.request("initialize", {{"capabilities", json::object()}});
  c.notify("textDocument/didOpen", opened(prog, text));
  // Tokens made absolute: line, column, length, type, modifiers.
  auto absolute = [](const json &data) {
    std::vector<std::array<int, 5>> out;
    int line = 0, col = 0;
    for (size_t i = 0; i + 4 < data.size(); i += 5) {
      col = data[i] == 0 ? col + data[i + 1].get<int>() : data[i + 1].get<int>();
      line += data[i].get<int>();
      out.push_back({line, col, data[i + 2], data[i + 3], data[i + 4]});
    }
    return out;
  };
  auto all = absolute(c.request("textDocument/semanticTokens/full", {{"textDocument", doc(prog)}})["result"]["data"]);
  for (auto [first, last] : {std::pair<int, int>{0, 0}, {100, 140}, {295, 400}}) {
    auto part = absolute(c.request("textDocument/semanticTokens/range", linesof(prog, first, last))["result"]["data"]);
    decltype(all) want;
    for (const auto &t : all)
      if (t[0] >= first && t[0] <= last) want.push_back(t);
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(part, want) << first << "-" << last;
  }
}

// Columns are UTF-16 units, whatever a character's length in UTF-8, and a CR LF is one line break:
// a column past a line's end is before its CR.
TEST_F(ProtocolTest, ColumnsInUtf16UnitsAndCrLfEnds) {
  client c;
  c.request("initialize", {{"capabilities", json::object()}});
  c.notify("textDocument/didOpen", opened(prog, "a\r\nb\r\n fcc /\xE2\x82\xAC/ ; x\r\n"));
  c.notify("textDocument/didChange", {{"textDocument", {{"uri", prog}, {"version", 2}}},
                                      {"contentChanges", {{{"range", range(0, 5, 0, 5)}, {"text", "X"}}}}});
  json data = c.request("textDocument/semanticTokens/full", {{"textDocument", doc(prog)}})["result"]["data"];
  EXPECT_EQ(data, json::array({0, 0, 2, 0, 1,     // aX: the insert before the CR
                               1, 0, 1, 0, 1,     // b
                               1, 1, 3, 2, 0,     // fcc
                               0, 4, 3, 3, 0,     // the string: the euro sign one unit
                               0, 4, 3, 7, 0}));  // the comment
}

// Highlights of a label in its file; the listing's addresses as inlay hints, off until the client
// turns them on (an initialization option, then a setting).
TEST_F(ProtocolTest, HighlightsAndAddressHints) {
  client c;
  c.request("initialize", {{"capabilities", json::object()}});
  c.notify("textDocument/didOpen", opened(lib, LIB));
  json hl = c.request("textDocument/documentHighlight", at(lib, 3, 17))["result"];  // bra PUTS
  EXPECT_EQ(hl, json::array({{{"range", range(0, 0, 0, 4)}, {"kind", 3}}, {{"range", range(3, 16, 3, 20)}, {"kind", 2}}}));
  EXPECT_EQ(c.request("textDocument/inlayHint", linesof(lib, 0, 5))["result"], json::array());

  client on;
  on.request("initialize", {{"capabilities", {{"workspace", {{"inlayHint", {{"refreshSupport", true}}}}}}},
                            {"initializationOptions", {{"addressHints", true}}}});
  on.notify("textDocument/didOpen", opened(prog, PROG));
  json hints = on.request("textDocument/inlayHint", linesof(prog, 2, 4))["result"];
  ASSERT_EQ(hints.size(), 3u) << hints;
  EXPECT_EQ(hints[0], (json{{"position", pos(2, 20)}, {"label", "$C000"}, {"paddingLeft", true}}));
  EXPECT_EQ(hints[1]["position"], pos(3, 32));  // after the comment
  EXPECT_EQ(hints[2]["label"], "$C006");
  on.notify("workspace/didChangeConfiguration", {{"settings", {{"korlin", {{"addressHints", false}}}}}});
  // The client, which can, is asked to fetch them again.
  json ask = on.until([](const json &m) { return m["method"] == "workspace/inlayHint/refresh"; });
  EXPECT_TRUE(ask.contains("id")) << ask;
  EXPECT_EQ(on.request("textDocument/inlayHint", linesof(prog, 0, 5))["result"], json::array());
}

// Quick fixes: the nearest mnemonics for an unknown one, in its case; a short branch out of range
// as its long form, after which the line assembles. A rename to a name the sources use without
// defining it is refused.
TEST_F(ProtocolTest, QuickFixesForOpcodesAndBranches) {
  const std::string text =
      "        org     $C000\n"
      "LOOP    ldaa    #1\n"
      "        LDAA    #2\n"
      "        bne     FAR\n"
      "        rmb     200\n"
      "FAR     ldx     #NOWHERE\n";
  client c;
  c.request("initialize", {{"capabilities", json::object()}});
  c.notify("textDocument/didOpen", opened(prog, text));
  auto fixes = [&](int line) {
    return c.request("textDocument/codeAction", {{"textDocument", doc(prog)}, {"range", range(line, 0, line, 3)},
                                                 {"context", {{"diagnostics", json::array()}}}})["result"];
  };
  struct row {
    int line;
    std::vector<std::string> titles;  // the preferred one first
    const char *text;                 // what that one puts at
    json at;
  };
  const row rows[] = {
      {1, {"did you mean lda?", "did you mean daa?"}, "lda", range(1, 8, 1, 12)},
      {2, {"did you mean LDA?", "did you mean DAA?"}, "LDA", range(2, 8, 2, 12)},
      {3, {"use the long branch lbne"}, "lbne", range(3, 8, 3, 11)},
  };
  for (const row &r : rows) {
    json f = fixes(r.line);
    std::vector<std::string> titles;
    for (const json &x : f) titles.push_back(x["title"]);
    EXPECT_EQ(titles, r.titles);
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(f[0]["kind"], "quickfix");
    EXPECT_EQ(f[0]["isPreferred"], true);
    EXPECT_EQ(f[0]["edit"]["changes"][prog], json::array({{{"range", r.at}, {"newText", r.text}}}));
  }
  EXPECT_EQ(fixes(0), json::array());
  c.notify("textDocument/didChange", {{"textDocument", {{"uri", prog}, {"version", 2}}},
                                      {"contentChanges", {{{"range", range(3, 8, 3, 11)}, {"text", "lbne"}}}}});
  json d = c.diagnosticswhere(prog, [](const json &x) { return x.size() == 3; });  // of four errors
  for (const json &x : d) EXPECT_NE(x["range"]["start"]["line"], 3) << x;

  json r = c.request("textDocument/rename", {{"textDocument", doc(prog)}, {"position", pos(1, 1)}, {"newName", "nowhere"}});
  EXPECT_EQ(r["error"]["code"], -32803) << r;
  EXPECT_TRUE(c.request("textDocument/rename", {{"textDocument", doc(prog)}, {"position", pos(1, 1)}, {"newName", "TOP"}})
                  .contains("result"));
}
