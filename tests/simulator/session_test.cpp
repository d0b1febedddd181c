// The page's session over korsim's run (web/session.cpp), called as the page calls it: a run starts
// by executing the instruction at PC, breakpoint or not; the board dialog's check leaves the board
// in use alone; a fast run's waits are counted apart; a step names the interrupt it took; the
// readers of korsim's option values as the page's fields use them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "board.h"
#include "cpu.h"
#include "cpurun.h"
#include "loader.h"
#include "machine.h"
#include "session.h"

using namespace korsim;

namespace {

// The RUN_ code simrun and simstep return for a breakpoint.
constexpr int BREAK = RUN_BREAK;

// Writes S-records of parts (address, bytes in hexadecimal) into a temporary file and loads it
// onto the default board (or the host board), then starts it. Returns simload's code.
int boot(const std::vector<std::pair<uint16_t, const char *>> &parts, bool host = false) {
  simboard(host, -2, -2, -1, -1);
  EXPECT_STREQ(simmap(), "");
  std::string text;
  for (const auto &p : parts) {
    const std::vector<uint8_t> bytes = hexcode(p.second);
    unsigned sum = unsigned(bytes.size() + 3) + (p.first >> 8) + (p.first & 0xFF);
    char head[16];
    std::snprintf(head, sizeof head, "S1%02X%04X", unsigned(bytes.size() + 3), p.first);
    text += head;
    for (const uint8_t b : bytes) {
      char h[3];
      std::snprintf(h, sizeof h, "%02X", b);
      text += h;
      sum += b;
    }
    char tail[8];
    std::snprintf(tail, sizeof tail, "%02X\n", ~sum & 0xFF);
    text += tail;
  }
  text += "S9030000FC\n";
  char name[] = "/tmp/korsim-session-XXXXXX";
  const int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  std::FILE *f = fdopen(fd, "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  const int r = simload(name);
  std::remove(name);
  simreset();
  return r;
}

// A loop with a breakpoint at LOOP: START lds #$0400 (4 cycles) / LOOP nop (2) / bra LOOP (3).
const std::vector<std::pair<uint16_t, const char *>> LOOP = {{0xC000, "10 CE 04 00 12 20 FD"},
                                                             {0xFFFE, "C0 00"}};
constexpr uint16_t LOOPAT = 0xC004;

}  // namespace

TEST(session, aRunExecutesTheInstructionAtPcFirst) {
  // However the program came to stand on the breakpoint, a run (pass) executes the instruction
  // there first and stops at the next arrival; a slice that goes on with a run (no pass) stops
  // in front of it at once.
  struct row {
    const char *how;
    int pass;
    uint64_t cycles;  // spent by simrun
  } const rows[] = {
      {"a run begun on the breakpoint", 1, 2 + 3},
      {"a run going on (the next slice)", 0, 0},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.how);
    ASSERT_EQ(boot(LOOP), 0);
    simbreak(LOOPAT, 1);
    // Reset onto the start, then up to the breakpoint: the stop a run makes there.
    EXPECT_EQ(simrun(1000, 1), BREAK);
    EXPECT_EQ(simreg(REG_PC), LOOPAT);
    EXPECT_EQ(simcycles(), 4);
    // Or stood there by a PC typed in: the same.
    simsetreg(REG_PC, LOOPAT);
    EXPECT_EQ(simrun(1000, r.pass), BREAK);
    EXPECT_EQ(simreg(REG_PC), LOOPAT);
    EXPECT_EQ(simcycles(), 4 + r.cycles);
  }
  // A breakpoint at the reset address: the first run passes it too.
  ASSERT_EQ(boot(LOOP), 0);
  simbreak(0xC000, 1);
  simbreak(LOOPAT, 1);
  EXPECT_EQ(simrun(1000, 1), BREAK);
  EXPECT_EQ(simreg(REG_PC), LOOPAT);
  EXPECT_EQ(simcycles(), 4);
}

TEST(session, theBoardsCheckLeavesTheBoardInUse) {
  ASSERT_EQ(boot(LOOP), 0);
  EXPECT_EQ(simrun(1000, 1), RUN_ON);
  const uint16_t pc = cpu.pc;
  const uint64_t cycles = cpu.cycles;
  std::vector<uint8_t> memory(mem, mem + sizeof mem), pages(pagemap, pagemap + sizeof pagemap);
  // Boards korsim refuses, with its words, and one it takes.
  struct row {
    const char *what;
    int host, acia, pia;
    std::vector<std::pair<int, std::pair<int, int>>> spans;  // rom, lo, hi
    const char *says;
  } const rows[] = {
      {"RAM over the default ROM", 0, -2, -2, {{0, {0x0000, 0x7FFF}}, {0, {0xC000, 0xDFFF}}},
       "RAM $C000-$DFFF and ROM $C000-$FFFF overlap"},
      {"ROM over the default RAM", 0, -2, -2, {{1, {0x8000, 0xFFFF}}},
       "RAM $0000-$BFFF and ROM $8000-$FFFF overlap (the board's own RAM: add --ram 0000-7FFF)"},
      {"ROM within the default RAM", 0, -2, -2, {{1, {0x4000, 0x7FFF}}},
       "RAM $0000-$BFFF and ROM $4000-$7FFF overlap (the board's own RAM: add --ram 0000-3FFF --ram 8000-BFFF)"},
      {"ROM over all the default RAM", 0, -2, -2, {{1, {0x0000, 0xFFFF}}}, "RAM $0000-$BFFF and ROM $0000-$FFFF overlap"},
      {"the ACIA over the PIA", 0, 0xE012, -2, {}, "the ACIA at $E012 and the PIA at $E010 overlap"},
      {"the PIA over the ACIA", 0, -2, 0xDFFF, {}, "the ACIA at $E000 and the PIA at $DFFF overlap"},
      {"a host board with ROM over its RAM", 1, -2, -2, {{1, {0xF000, 0xFFFF}}},
       "RAM $0000-$FFFF and ROM $F000-$FFFF overlap (the board's own RAM: add --ram 0000-EFFF)"},
      {"RAM below ROM, devices apart", 0, 0xA000, -1, {{0, {0x0000, 0x9FFF}}, {1, {0xC000, 0xFFFF}}}, ""},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    simboard(r.host, r.acia, r.pia, -1, -1);
    for (const auto &s : r.spans) EXPECT_EQ(simspan(s.first, s.second.first, s.second.second), 0);
    EXPECT_STREQ(simcheck(), r.says);
    if (*r.says) {
      EXPECT_STREQ(simmap(), r.says);  // and it is not built
    }
  }
  // Nothing of the board in use, its memory or the processor has changed.
  EXPECT_EQ(cpu.pc, pc);
  EXPECT_EQ(cpu.cycles, cycles);
  EXPECT_EQ(board.acia, 0xE000);
  EXPECT_EQ(board.nrom, 1);
  EXPECT_TRUE(std::equal(memory.begin(), memory.end(), mem));
  EXPECT_TRUE(std::equal(pages.begin(), pages.end(), pagemap));
}

TEST(session, waitsAreCountedApartAndAStepNamesItsInterrupt) {
  // The PIA's tick interrupts a cwai loop 50 times a second: START lds #$0400 / lda #$05 /
  // sta $E011 / LOOP cwai #$EF / bra LOOP; IRQ lda $E010 / rti.
  const std::vector<std::pair<uint16_t, const char *>> waits = {
      {0xC000, "10 CE 04 00 86 05 B7 E0 11 3C EF 20 FC"}, {0xC100, "B6 E0 10 3B"}, {0xFFF8, "C1 00"}, {0xFFFE, "C0 00"}};
  ASSERT_EQ(boot(waits), 0);
  EXPECT_EQ(simresetloaded(), 1);
  EXPECT_STREQ(simintname(), "");
  EXPECT_EQ(simrun(1000000, 1), RUN_ON);
  // A second of the clock, all but the cycles of the start (lds 4, lda 2, sta 5, cwai 20) and of
  // each tick (lda 5, rti 15, bra 3, cwai 20; the ticks before the last cycle) spent waiting.
  EXPECT_GE(simcycles(), 1000000);
  EXPECT_EQ(simtaken(), 49u);
  EXPECT_EQ(simidle(), simcycles() - (31 + 49 * 43));
  // Stepping at the wait: the interrupt that ends it is the step, named.
  ASSERT_EQ(simwait(), W_CWAI);
  EXPECT_EQ(simstep(1000000), RUN_ON);
  EXPECT_EQ(simreg(REG_PC), 0xC100);
  EXPECT_STREQ(simintname(), "IRQ");
  // A loop that never waits counts no idle cycles. (Without its reset vector it would start at
  // $FFFF, which the page says.)
  ASSERT_EQ(boot({LOOP[0]}), 0);
  EXPECT_EQ(simresetloaded(), 0);
  ASSERT_EQ(boot(LOOP), 0);
  EXPECT_EQ(simrun(100000, 1), RUN_ON);
  EXPECT_EQ(simidle(), 0);
  EXPECT_STREQ(simintname(), "");
}

TEST(session, korsimsReadersOfItsOptionValues) {
  struct row {
    const char *text;
    double address, number, range;  // -1: not one
  } const rows[] = {
      {"$C000", 0xC000, 0xC000, -1},
      {"0xc00f", 0xC00F, 0xC00F, -1},
      {"C000", 0xC000, -1, -1},
      {"e", 0xE, -1, -1},
      {"50", 0x50, 50, -1},
      {"$0000C000", 0xC000, 0xC000, -1},
      {"12345", -1, 12345, -1},
      {"$10000", -1, 0x10000, -1},
      {"", -1, -1, -1},
      {"$", -1, -1, -1},
      {"LOOP", -1, -1, -1},
      {"0000-7FFF", -1, -1, 0x7FFF},
      {"$C000-$FFFF", -1, -1, 0xC000 * 65536.0 + 0xFFFF},
      {"0x8000-BFFF", -1, -1, 0x8000 * 65536.0 + 0xBFFF},
      {"0000-7FFE", -1, -1, -1},
      {"8000-7FFF", -1, -1, -1},
      {"-", -1, -1, -1},
      {"0000-", -1, -1, -1},
      {"0000 - 7FFF", -1, -1, -1},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(std::string("'") + r.text + "'");
    EXPECT_EQ(simaddress(r.text), r.address);
    EXPECT_EQ(simnumber(r.text, 100000000), r.number);
    EXPECT_EQ(simrange(r.text), r.range);
  }
  EXPECT_EQ(simnumber("100000001", 100000000), -1);
  // A digit above a small maximum.
  EXPECT_EQ(simnumber("5", 5), 5);
  EXPECT_EQ(simnumber("9", 5), -1);
  EXPECT_EQ(simnumber("$F", 5), -1);
  // A text far longer than any value is none.
  const std::string longtext(1000, '0');
  EXPECT_EQ(simaddress(longtext.c_str()), -1);
  EXPECT_EQ(simnumber(longtext.c_str(), 100000000), -1);
}

TEST(session, spansStopAtTheirLimitEachKindApart) {
  // Sixteen RAM pages from $0000 and sixteen ROM pages from $2000 are taken, a seventeenth of
  // either kind is refused and left out of the board built.
  simboard(0, -2, -2, -1, -1);
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind ? "ROM" : "RAM");
    for (int i = 0; i < MAXSPANS; ++i) {
      const int lo = kind * 0x2000 + i * 0x100;
      EXPECT_EQ(simspan(kind, lo, lo + 0xFF), 0);
    }
    EXPECT_EQ(simspan(kind, 0x8000 + kind * 0x100, 0x80FF + kind * 0x100), 1);
  }
  ASSERT_STREQ(simmap(), "");
  EXPECT_EQ(pgkind(pagemap[0x0F]), PG_RAM);
  EXPECT_EQ(pgkind(pagemap[0x10]), PG_NONE);
  EXPECT_EQ(pgkind(pagemap[0x2F]), PG_ROM);
  EXPECT_EQ(pgkind(pagemap[0x80]), PG_NONE);
  EXPECT_EQ(pgkind(pagemap[0x81]), PG_NONE);
}

TEST(session, aBoardWithNoRom) {
  // No ROM and RAM over all of memory: the default ROM's pages are RAM; no ROM alone leaves them
  // unmapped.
  simboard(0, -2, -2, -1, -1);
  simnone(1);
  EXPECT_EQ(simspan(0, 0x0000, 0xFFFF), 0);
  ASSERT_STREQ(simmap(), "");
  EXPECT_EQ(pgkind(pagemap[0xC0]), PG_RAM);
  EXPECT_EQ(pgkind(pagemap[0xFF]), PG_RAM);
  simboard(0, -2, -2, -1, -1);
  simnone(1);
  ASSERT_STREQ(simmap(), "");
  EXPECT_EQ(pgkind(pagemap[0xBF]), PG_RAM);
  EXPECT_EQ(pgkind(pagemap[0xC0]), PG_NONE);
}

TEST(session, registerDIsAThenB) {
  ASSERT_EQ(boot(LOOP), 0);
  simsetreg(REG_A, 0x12);
  simsetreg(REG_B, 0x34);
  EXPECT_EQ(simreg(REG_D), 0x1234);
  simsetreg(REG_D, 0xABCD);
  EXPECT_EQ(simreg(REG_A), 0xAB);
  EXPECT_EQ(simreg(REG_B), 0xCD);
  EXPECT_EQ(cpu.a, 0xAB);
}

TEST(session, aStepGoesPastATrap) {
  // START swi / nop; SWI handler at $C100: nop. A step at the swi takes it when a program loaded
  // its vector, and stops in front of it when nothing did.
  const std::vector<std::pair<uint16_t, const char *>> swi = {
      {0xC000, "3F 12"}, {0xC100, "12"}, {0xFFFA, "C1 00"}, {0xFFFE, "C0 00"}};
  ASSERT_EQ(boot(swi), 0);
  EXPECT_EQ(simstep(100), RUN_ON);
  EXPECT_EQ(simreg(REG_PC), 0xC100);
  EXPECT_EQ(simcycles(), 19);  // swi's cycles
  ASSERT_EQ(boot({swi[0], swi[1], swi[3]}), 0);
  EXPECT_EQ(simstep(100), RUN_VECTOR);
  EXPECT_EQ(simreg(REG_PC), 0xC000);
  EXPECT_EQ(simvector(), 0xFFFA);
  // Host calls: a step at swi2 hands B over and goes on after it; sync ends the run.
  ASSERT_EQ(boot({{0x0000, "C6 41 10 3F 13"}}, true), 0);
  EXPECT_EQ(simstep(100), RUN_ON);
  EXPECT_EQ(simstep(100), RUN_ON);
  EXPECT_EQ(simreg(REG_PC), 0x0004);
  ASSERT_EQ(simtxlen(), 1);
  EXPECT_EQ(simtx()[0], 'A');
  EXPECT_EQ(simstep(100), RUN_HOSTEND);
}

TEST(session, theStopsAndTheRegistersByName) {
  // Every RUN_ code has the page's name, every REG_ code its register's: each name reads the
  // register it names.
  const struct {
    int code;
    const char *name;
  } stops[] = {{RUN_ON, "limit"},       {RUN_BREAK, "break"}, {RUN_SELF, "self"},   {RUN_VECTOR, "vector"},
               {RUN_WAIT, "wait"},      {RUN_ILLEGAL, "illegal"}, {RUN_HOSTEND, "hostend"}, {RUN_INPUT, "input"},
               {RUN_ENDED, "ended"},    {RUN_WATCH, "watch"}, {RUN_OUT, "out"}};
  for (const auto &s : stops) EXPECT_STREQ(simstopname(s.code), s.name) << s.code;
  EXPECT_STREQ(simstopname(-5), "");
  ASSERT_EQ(boot(LOOP), 0);
  std::string names;
  for (int r = 0; *simregname(r); ++r) {
    names += std::string(names.empty() ? "" : " ") + simregname(r);
    simsetreg(r, 0x1200 + r);
  }
  EXPECT_EQ(names, "PC A B D X Y U S DP CC");
  EXPECT_EQ(cpu.pc, 0x1200);
  EXPECT_EQ(cpu.x, 0x1204);
  EXPECT_EQ(cpu.s, 0x1207);
  EXPECT_EQ(cpu.dp, 0x08);
  EXPECT_EQ(cpu.cc, 0x09);
}

TEST(session, aStopIsSaidInKorsimsWords) {
  // Each program stops the page's run as it stops korsim, in the same words.
  const struct {
    const char *what;
    std::vector<std::pair<uint16_t, const char *>> parts;
    bool host;
    int stop;
    const char *words;
  } rows[] = {
      {"swi2 through its vector", {{0xC000, "12 10 3F"}, {0xFFFE, "C0 00"}}, false, RUN_VECTOR,
       "stopped: swi2 at $C001 through a vector nothing loaded ($FFF4)"},
      {"swi3 through its vector", {{0xC000, "11 3F"}, {0xFFFE, "C0 00"}}, false, RUN_VECTOR,
       "stopped: swi3 at $C000 through a vector nothing loaded ($FFF2)"},
      {"a branch to itself", {{0xC000, "12 20 FE"}, {0xFFFE, "C0 00"}}, false, RUN_SELF,
       "stopped: branch to itself at $C001"},
      {"sync with nothing to wake it", {{0xC000, "13"}, {0xFFFE, "C0 00"}}, false, RUN_WAIT,
       "stopped: sync at $C000 with no interrupt source enabled"},
      {"cwai", {{0xC000, "3C EF"}, {0xFFFE, "C0 00"}}, false, RUN_WAIT,
       "stopped: cwai at $C000 with no interrupt source enabled"},
      {"an undefined instruction", {{0xC000, "12 10 01"}, {0xFFFE, "C0 00"}}, false, RUN_ILLEGAL,
       "illegal instruction $10 $01 at $C001"},
      {"sync of a host run", {{0x0100, "12 13"}}, true, RUN_HOSTEND, "stopped: sync at $0101 ends the host run"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_EQ(boot(r.parts, r.host), 0);
    const int stop = simrun(1000, 1);
    ASSERT_EQ(stop, r.stop);
    EXPECT_STREQ(simstopwords(stop), r.words);
  }
}

TEST(session, aLoadFaultIsSaidAfterTheFilesName) {
  // On a board without ROM: an S-record fault with its line, a byte beyond RAM, a file without
  // data, none at all.
  struct row {
    const char *text;  // nullptr: no such file
    int code;
    const char *words;
  } const rows[] = {
      {"S00600004844521B\nS1040000FFFF\n", LD_CHECKSUM, "line 2: bad checksum"},
      {"S104C0001229\nS9030000FC\n", LOAD_UNMAPPED, "$C000 is neither RAM nor ROM"},
      {"S9030000FC\n", LOAD_EMPTY, "it holds no data"},
      {nullptr, -3, "it cannot be read"},
      {"S104000012E9\nS9030000FC\n", LD_OK, ""},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.words);
    simboard(0, -2, -2, -1, -1);
    simnone(1);
    ASSERT_STREQ(simmap(), "");
    char name[] = "/tmp/korsim-session-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    std::FILE *f = fdopen(fd, "wb");
    if (r.text) std::fputs(r.text, f);
    std::fclose(f);
    if (!r.text) std::remove(name);
    EXPECT_EQ(simload(name), r.code);
    std::remove(name);
    EXPECT_STREQ(simloadwords(), r.words);
  }
}
