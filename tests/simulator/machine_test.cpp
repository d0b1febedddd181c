// The run of a loaded program as both front ends have it: whether a waiting processor can be
// woken, and where one that cannot stops (the same count whatever the slices); the host calls,
// swi3's byte that has not come yet included (the page's case, which the command line never
// meets).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board.h"
#include "cpu.h"
#include "cpurun.h"
#include "machine.h"

using namespace korsim;

namespace {

std::vector<int> typed;  // what swi3 reads, a byte or an RX_ code each time
size_t typedpos;
std::string sent;

int hostread() { return typedpos < typed.size() ? typed[typedpos++] : RX_END; }
void transmit(uint8_t v) { sent.push_back(char(v)); }

// Builds the board (host: all RAM), loads code at at and each vector's address, and starts.
void boot(bool host, uint16_t at, const char *code,
          const std::vector<std::pair<uint16_t, uint16_t>> &vectors = {}) {
  if (host)
    boardhost();
  else
    boarddefault();
  ASSERT_EQ(boardmap(), nullptr);
  machineclear();
  loadfile();
  const std::vector<uint8_t> bytes = hexcode(code);
  for (size_t i = 0; i < bytes.size(); ++i) place(uint16_t(at + i), bytes[i]);
  for (const auto &v : vectors) {
    place(v.first, uint8_t(v.second >> 8));
    place(uint16_t(v.first + 1), uint8_t(v.second));
  }
  runstart(host);
  board.transmit = transmit;
  machine.hostread = hostread;
  sent.clear();
}

// Runs as the front ends do, up to end cycles in calls of frame cycles at most (korsim's slices,
// the page's frames); returns the first stop (or RUN_ON).
int runto(uint64_t end, uint64_t frame) {
  int r = RUN_ON;
  while (r == RUN_ON && cpu.cycles < end) {
    const uint64_t to = cpu.cycles + frame < end ? cpu.cycles + frame : end;
    r = runevent(runslice(to), to);
  }
  return r;
}

}  // namespace

TEST(machine, whatWakesAWaitingProcessor) {
  // On the default board, from RESET (I and F masked); the PIA's CA1 tick comes every 20,000
  // cycles once its interrupt is enabled (lda #$05, sta $E011); the ACIA's receiver interrupt
  // (lda #$80, sta $E000) waits for a byte that never comes. The IRQ routine is a bra *.
  struct waiting {
    const char *code, *what;
    int stop;
    uint16_t at;      // cpu.evpc of RUN_SELF, else cpu.waitat
    unsigned cycles;  // RUN_WAIT: the cycles at the stop, the wait's instruction the last counted
  } const cases[] = {
      {"13 20 FE", "sync with no source enabled", RUN_WAIT, 0xC000, 4},
      {"86 05 B7 E0 11 13 20 FE", "sync, woken by a line its mask keeps out", RUN_SELF, 0xC006, 0},
      {"86 80 B7 E0 00 13 20 FE", "sync, a masked receiver still to interrupt", RUN_ON, 0xC005, 0},
      {"86 80 B7 E0 00 3C FF 20 FE", "cwai keeping the receiver out by I", RUN_WAIT, 0xC005, 27},
      {"86 05 B7 E0 11 3C EF 20 FE", "cwai letting IRQ in", RUN_SELF, 0xC100, 0},
      // The tick's flag polled (lda $E011, bpl) until it is set, so the IRQ line is asserted when
      // the cwai begins; its mask keeps it out all the same.
      {"86 05 B7 E0 11 B6 E0 11 2A FB 3C FF 20 FE", "cwai keeping an asserted IRQ out by I", RUN_WAIT,
       0xC00A, 20035},
  };
  // Each in korsim's slices and in frames of a few cycles, as the page may run it.
  for (const waiting &c : cases) {
    for (const uint64_t frame : {uint64_t(1) << 20, uint64_t(10)}) {
      SCOPED_TRACE(std::string(c.what) + ", in calls of " + std::to_string(frame) + " cycles");
      boot(false, 0xC000, c.code, {{0xFFFE, 0xC000}, {0xFFF8, 0xC100}});
      place(0xC100, 0x20);
      place(0xC101, 0xFE);
      ASSERT_EQ(cpu.pc, 0xC000);
      EXPECT_EQ(runto(1000000, frame), c.stop);
      EXPECT_EQ(c.stop == RUN_SELF ? cpu.evpc : cpu.waitat, c.at);
      EXPECT_EQ(cpu.wait != W_RUN, c.stop != RUN_SELF);
      if (c.stop == RUN_SELF) {
        EXPECT_GE(cpu.cycles, 20000u);
      } else if (c.stop == RUN_WAIT) {
        EXPECT_EQ(cpu.cycles, c.cycles);
      }
    }
  }
}

TEST(machine, hostCalls) {
  // From the lowest address loaded: swi3, tfr cc,a (C after the call), swi2 (B written), swi3
  // again, then sync.
  boot(true, 0x0200, "11 3F 1F A8 10 3F 11 3F 13");
  ASSERT_EQ(cpu.pc, 0x0200);
  // No byte yet: swi3 waits in front of itself, nothing spent, and tries again.
  typed = {RX_NONE, 'A', RX_END};
  typedpos = 0;
  EXPECT_EQ(runto(1000, 1000), RUN_INPUT);
  EXPECT_EQ(cpu.pc, 0x0200);
  EXPECT_EQ(cpu.cycles, 0u);
  EXPECT_EQ(machine.calls, 0u);
  // Then 'A' into B with C cleared, written, and at the end of input C set and B kept.
  cpu.cc = CC_C;
  EXPECT_EQ(runto(1000, 1000), RUN_HOSTEND);
  EXPECT_EQ(cpu.a & CC_C, 0);
  EXPECT_EQ(sent, "A");
  EXPECT_EQ(cpu.b, 'A');
  EXPECT_EQ(cpu.cc & CC_C, CC_C);
  EXPECT_EQ(cpu.pc, 0x0208);
  EXPECT_EQ(cpu.cycles, 20u + 6 + 20 + 20);  // swi3, tfr, swi2, swi3
  EXPECT_EQ(machine.calls, 3u);
}
