// The debug adapter's rules where they are easiest seen directly: its expressions and hit counts,
// where a breakpoint on a line lands, the goals of a run (step over past an interrupt, step out,
// conditions, hit counts, log points), and its answers to requests that are wrong, handled
// in-process as the adapter's loop handles them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "asmrun.h"
#include "board.h"
#include "cpu.h"
#include "dap.h"
#include "dapexpr.h"
#include "dapsession.h"
#include "korsim.h"
#include "message.h"

using namespace korsimdap;
using json = korlinlsp::json;

namespace {

// A folder of its own for a test's sources, left again at the end.
struct folder {
  std::string path, was;
  folder() {
    char tmpl[] = "/tmp/dap_test.XXXXXX";
    path = mkdtemp(tmpl);
    char b[4096];
    was = getcwd(b, sizeof b);
  }
  ~folder() {
    if (chdir(was.c_str()) != 0) std::perror("chdir");
    std::system(("rm -rf '" + path + "'").c_str());
  }
  void write(const std::string &name, const std::string &text) const { std::ofstream(path + "/" + name) << text; }
};

// Launches the sources as the launch request does, korsim's options args.
void launchfiles(const folder &f, std::vector<std::string> sources, std::vector<std::string> args = {}) {
  sessionclear();
  launchargs a;
  a.sources = std::move(sources);
  a.args = std::move(args);
  a.cwd = f.path;
  std::string console;
  int status;
  ASSERT_EQ(launch(a, console, &status), "") << console << ses.says;
}

// Runs towards the goal until the run stops or ends; returns the ADV_ code.
uint8_t finish(uint8_t goal) {
  go(goal);
  uint8_t a = ADV_RUNNING;
  for (int i = 0; i < 10000 && a == ADV_RUNNING; ++i) a = advance(SLICE);
  return a;
}

uint16_t labelvalue(const char *name) {
  uint16_t v = 0;
  EXPECT_TRUE(korsim::findlabel(name, &v)) << name;
  return v;
}

}  // namespace

TEST(dapexpr, valuesAndFaults) {
  // The listing's labels, registers and memory as a stop would leave them.
  const asmrun r = runsource("COUNT\tequ\t$0100\nPTR\tequ\t$0102\nlongname\tequ\t$0003\nC\tequ\t7\n");
  ASSERT_EQ(korsim::readlisting(reinterpret_cast<const uint8_t *>(r.lst.data()), r.lst.size()), 0u);
  korsim::cpu = korsim::cpustate{};
  korsim::cpu.a = 0x0D;
  korsim::cpu.b = 0x80;
  korsim::cpu.x = 0xC038;
  korsim::cpu.pc = 0xC000;
  korsim::cpu.cc = korsim::CC_Z | korsim::CC_C;
  korsim::mem[0x0100] = 4;
  korsim::mem[0x0102] = 0x12;
  korsim::mem[0x0103] = 0x34;
  korsim::mem[0xC000] = 0xAB;
  korsim::mem[0xC001] = 0xCD;
  struct row {
    const char *text, *shown;  // shown "" for a fault, whose reason then contains why
    const char *why;
  } const rows[] = {
      {"A=$0D", "true", ""},           {"A == 13", "true", ""},        {"A<>$0D", "false", ""},
      {"[COUNT]>3", "true", ""},       {"[COUNT] > 4", "false", ""},   {"[count]>=4", "true", ""},
      {"A", "$0D (13)", ""},           {"X", "$C038 (49208)", ""},     {"D", "$0D80 (3456)", ""},
      {"$C000", "$C000 (49152)", ""},  {"[$C000]", "$AB (171)", ""},   {"[$C000].w", "$ABCD (43981)", ""},
      {"[PTR].w", "$1234 (4660)", ""}, {"[PTR+1]", "$34 (52)", ""},    {"[PTR].b", "$12 (18)", ""},
      {"2+3*4", "$0E (14)", ""},       {"(2+3)*4", "$14 (20)", ""},    {"%1010|1", "$0B (11)", ""},
      {"'A", "$41 (65)", ""},          {"0x10<<4", "$0100 (256)", ""}, {"-1", "$FFFF (65535)", ""},
      {"Z && !N", "true", ""},         {"C", "$0007 (7)", ""},         {"LONGNAME", "$0003 (3)", ""},
      {"A=$0D && B=$80 || X=0", "true", ""},
      {"A/0", "", "division by zero"}, {"FOO", "", "'FOO' is neither"}, {"[A", "", "']' is missing"},
      {"A=", "", "missing"},           {"A B", "", "follows"},           {"$", "", "without digits"},
      {"12ab", "", "is not a number"}, {"", "", "missing"},
  };
  for (const row &w : rows) {
    SCOPED_TRACE(w.text);
    const value v = evaluate(w.text);
    EXPECT_EQ(v.ok, *w.shown != 0);
    if (v.ok) EXPECT_EQ(shown(v), w.shown);
    else EXPECT_NE(v.error.find(w.why), std::string::npos) << v.error;
  }
  // Nesting has a limit: a text of any depth is answered.
  EXPECT_FALSE(evaluate(std::string(100000, '(') + "1").ok);
  EXPECT_EQ(interpolate("A is {A}, {{COUNT}} holds {[COUNT]}, {nothing}"),
            "A is $0D (13), {COUNT} holds $04 (4), {'nothing' is neither a register nor a label of the listing}");
  EXPECT_EQ(interpolate("{A} and then {A"), "$0D (13) and then {A");
}

TEST(dapexpr, hitCounts) {
  struct row {
    const char *cond;
    bool valid;
    const char *passes;  // for hits 1 to 6, "x" where the hit stops
  } const rows[] = {
      {"3", true, "..xxxx"},  {">=3", true, "..xxxx"}, {">3", true, "...xxx"}, {"=3", true, "..x..."},
      {"== 3", true, "..x..."}, {"<3", true, "xx...."}, {"<=3", true, "xxx..."}, {"%2", true, ".x.x.x"},
      {"%0", false, ""},      {"x", false, ""},        {"3 4", false, ""},     {"", false, ""},
  };
  for (const row &w : rows) {
    SCOPED_TRACE(w.cond);
    EXPECT_EQ(hitvalid(w.cond), w.valid);
    for (int h = 1; w.valid && h <= 6; ++h) EXPECT_EQ(hitsatisfied(w.cond, uint64_t(h)), w.passes[h - 1] == 'x') << h;
  }
}

TEST(dapsession, aLineBreakpointLandsOnTheNextLineWithCode) {
  folder f;
  f.write("main.asm",
          "* a comment line\n"          // 1
          "\torg\t$C000\n"              // 2
          "START\tlds\t#$0400\n"        // 3
          "\n"                          // 4
          "LOOP\n"                      // 5: a label alone
          "\tjsr\tSUB\n"                // 6
          "TABLE\tfcb\t1,2,3\n"         // 7: data
          "\tbra\tLOOP\n"               // 8
          "\torg\t$FFFE\n"              // 9
          "\tfdb\tSTART\n");            // 10
  f.write("sub.asm", "\torg\t$D000\nSUB\tnop\n\trts\n* the end\n");
  launchfiles(f, {"main", "sub"});
  const int main = fileindex(f.path + "/main.asm"), sub = fileindex(f.path + "/sub.asm");
  ASSERT_EQ(main, 0);
  ASSERT_EQ(sub, 1);
  struct row {
    int file;
    uint32_t line;        // editor line from 1
    uint32_t lands;       // 0: not verified
    const char *message;  // "" when it stays
  } const rows[] = {
      {main, 3, 3, ""}, {main, 1, 3, "moved to line 3"}, {main, 4, 6, "moved to line 6"},
      {main, 5, 6, "moved to line 6"}, {main, 7, 8, "moved to line 8"}, {main, 9, 0, "no code at or after line 9"},
      {sub, 1, 2, "moved to line 2"}, {sub, 3, 3, ""}, {sub, 4, 0, "no code"},
  };
  for (const row &w : rows) {
    SCOPED_TRACE(std::to_string(w.file) + ":" + std::to_string(w.line));
    const breakpoint b = linebreak(w.file, w.line - 1);
    EXPECT_EQ(b.verified, w.lands != 0);
    if (w.lands) {
      EXPECT_EQ(b.line + 1, w.lands);
    }
    EXPECT_NE(b.message.find(w.message), std::string::npos) << b.message;
  }
  EXPECT_EQ(linebreak(main, 5).addr, labelvalue("LOOP"));
  EXPECT_EQ(linebreak(sub, 1).addr, labelvalue("SUB"));
}

TEST(dapsession, stepOverAndOutAsTheRoutinesReturn) {
  // The PIA's tick interrupts every 20,000 cycles; the main loop calls a routine that calls
  // another. A step over a nop when the interrupt is due runs the interrupt through and stops
  // after the nop, not in the handler.
  folder f;
  f.write("p.asm", R"(	org	$C000
START	lds	#$0400
	lda	#$05
	sta	$E011
	andcc	#$EF
LOOP	nop
	jsr	OUTER
BACK	bra	LOOP
OUTER	bsr	INNER
OUT1	rts
INNER	nop
	rts
IRQ	lda	$E010
	rti
	org	$FFF8
	fdb	IRQ
	org	$FFFE
	fdb	START
)");
  launchfiles(f, {"p"});
  using korsim::cpu;
  // Up to the loop; there the tick's flag is set, as if its edge had just come.
  setbreaks(BK_INSTRUCTION, -1, {addressbreak(BK_INSTRUCTION, "LOOP")});
  ASSERT_EQ(finish(GO_CONTINUE), ADV_STOPPED);
  ASSERT_EQ(cpu.pc, labelvalue("LOOP"));
  korsim::board.port[korsim::PIA_A].control |= 0x80;
  korsim::boardupdate();
  ASSERT_TRUE(cpu.lines & korsim::LINE_IRQ);
  const uint32_t taken = cpu.taken;
  EXPECT_EQ(finish(GO_OVER), ADV_STOPPED);
  EXPECT_EQ(cpu.taken, taken + 1);
  EXPECT_EQ(cpu.pc, labelvalue("LOOP") + 1);
  EXPECT_EQ(ses.stop.reason, SR_STEP);
  // Over the jsr: OUTER and INNER run, the stop is at BACK.
  EXPECT_EQ(finish(GO_OVER), ADV_STOPPED);
  EXPECT_EQ(cpu.pc, labelvalue("BACK"));
  // Into OUTER and INNER, then out of INNER to OUT1, out of OUTER to BACK.
  setbreaks(BK_INSTRUCTION, -1, {addressbreak(BK_INSTRUCTION, "INNER")});
  ASSERT_EQ(finish(GO_CONTINUE), ADV_STOPPED);
  uint32_t lost;
  std::vector<frameinfo> fs = frames(&lost);
  ASSERT_EQ(fs.size(), 3u);
  EXPECT_EQ(fs[0].name, "INNER");
  EXPECT_EQ(fs[1].name, "OUTER");
  EXPECT_EQ(fs[1].pc, labelvalue("OUTER"));  // the call
  EXPECT_EQ(fs[2].name, "START");
  EXPECT_EQ(finish(GO_OUT), ADV_STOPPED);
  EXPECT_EQ(cpu.pc, labelvalue("OUT1"));
  EXPECT_EQ(finish(GO_OUT), ADV_STOPPED);
  EXPECT_EQ(cpu.pc, labelvalue("BACK"));
  EXPECT_EQ(frames(&lost).size(), 1u);
}

TEST(dapsession, conditionsHitCountsAndLogPoints) {
  folder f;
  f.write("c.asm", R"(COUNT	equ	$0010
	org	$C000
START	clr	COUNT
LOOP	inc	COUNT
	lda	COUNT
	cmpa	#10
	bne	LOOP
DONE	bra	DONE
	org	$FFFE
	fdb	START
)");
  launchfiles(f, {"c"});
  auto at = [](const char *label, const char *cond, const char *hits, const char *log) {
    breakpoint b = addressbreak(BK_INSTRUCTION, label);
    b.condition = cond;
    b.hitcondition = hits;
    b.logmessage = log;
    return b;
  };
  // At LOOP COUNT is 0, 1, 2...: the condition holds from 4 on, the hit count takes its second.
  setbreaks(BK_INSTRUCTION, -1, {at("LOOP", "[COUNT]>3", "2", ""), at("DONE", "", "", "done at {[COUNT]}")});
  ASSERT_EQ(finish(GO_CONTINUE), ADV_STOPPED);
  EXPECT_EQ(korsim::mem[0x0010], 5);
  EXPECT_EQ(ses.stop.reason, SR_INSTRUCTION);
  EXPECT_EQ(ses.stop.hit, std::vector<int>{ses.bps[0].id});
  ASSERT_EQ(finish(GO_CONTINUE), ADV_STOPPED);
  EXPECT_EQ(korsim::mem[0x0010], 6);
  // The log point logs and does not stop: the run ends at DONE's branch to itself.
  setbreaks(BK_INSTRUCTION, -1, {at("DONE", "", "", "done at {[COUNT]}")});
  EXPECT_EQ(finish(GO_CONTINUE), ADV_ENDED);
  EXPECT_EQ(ses.logs, "done at $0A (10)\n");
  EXPECT_EQ(ses.status, 0);
  EXPECT_NE(ses.says.find("stopped: branch to itself at $"), std::string::npos) << ses.says;
}

namespace {

std::vector<json> sent;

// A message to the adapter; returns the response to it.
json ask(const std::string &body) {
  sent.clear();
  handle(body);
  for (const json &m : sent)
    if (m.value("type", "") == "response") return m;
  return json();
}
json request(const char *command, const json &args = json::object(), int seq = 7) {
  return ask(json{{"seq", seq}, {"type", "request"}, {"command", command}, {"arguments", args}}.dump());
}

}  // namespace

TEST(dap, wrongRequestsAreAnsweredWithTheirFault) {
  reset();
  sendout = [](const std::string &s) {
    korlinlsp::framer fr;
    korlinlsp::framefeed(fr, s.data(), s.size());
    std::string body;
    ASSERT_EQ(korlinlsp::framenext(fr, body), korlinlsp::FRAME_MESSAGE);
    sent.push_back(json::parse(body));
  };
  struct row {
    std::string body;
    const char *message;
  } const rows[] = {
      {"{not json", "not JSON"},
      {"[1,2]", "not a request"},
      {R"({"seq":3,"type":"request"})", "not a request"},
      {R"({"seq":3,"type":"request","command":"launch"})", "first request must be initialize"},
      {R"({"seq":3,"type":"request","command":"frobnicate"})", "'frobnicate' is not a request"},
  };
  for (const row &w : rows) {
    SCOPED_TRACE(w.body);
    const json r = ask(w.body);
    ASSERT_TRUE(r.is_object());
    EXPECT_FALSE(r["success"].get<bool>());
    EXPECT_NE(r["message"].get<std::string>().find(w.message), std::string::npos) << r;
  }
  EXPECT_TRUE(request("initialize")["success"].get<bool>());
  const struct {
    const char *command;
    json args;
    const char *message;
  } after[] = {
      {"initialize", json::object(), "initialized already"},
      {"stackTrace", json::object(), "not been launched"},
      {"launch", {{"program", 5}}, "'program' is neither"},
      {"launch", {{"program", "x.s19"}, {"args", "--host"}}, "'args' is not a list"},
      {"launch", {{"program", "x.s19"}, {"timing", "slow"}}, "'timing'"},
      {"launch", {{"program", "/nonexistent/x.s19"}}, "korsim: file '/nonexistent/x.s19' cannot be opened"},
      {"launch", {{"program", "x.s19"}, {"args", {"--trace"}}}, "--trace: not available in the debug adapter"},
      {"launch", {{"program", {"/nonexistent/x"}}}, "korlin could not assemble"},
  };
  for (const auto &w : after) {
    SCOPED_TRACE(w.command + w.args.dump());
    const json r = request(w.command, w.args);
    EXPECT_FALSE(r.value("success", true));
    EXPECT_EQ(r.value("request_seq", 0), 7);
    EXPECT_NE(r.value("message", "").find(w.message), std::string::npos) << r;
    sessionclear();
  }
}
