// The board's devices as a program sees them, through the bus and the tick: the ACIA's status and
// interrupt by its control bits, its receiver, and the PIA's CA1 edges from the tick.
#include <gtest/gtest.h>

#include <vector>

#include "board.h"
#include "cpu.h"

using namespace korsim;

namespace {

// The default board's devices.
constexpr uint16_t ACIA = 0xE000, ACIADATA = 0xE001, PIADATA = 0xE010, PIACTRL = 0xE011;

std::vector<int> incoming;  // what the receive hook hands over, a byte or an RX_ code each time
size_t inpos;
int receive() { return inpos < incoming.size() ? incoming[inpos++] : RX_NONE; }

// The default board built, its receiver fed from incoming.
void boardup(const std::vector<int> &in) {
  boarddefault();
  ASSERT_EQ(boardmap(), nullptr);
  incoming = in;
  inpos = 0;
  board.receive = receive;
}

bool irq() { return (cpu.lines & LINE_IRQ) != 0; }

}  // namespace

// The transmitter interrupts only with control bits 6-5 at 01 (its register is empty from the
// master reset on); the status shows IRQ (bit 7) whenever the ACIA asks.
TEST(board, aciaTransmitInterrupt) {
  struct {
    uint8_t control;
    uint8_t status;
  } const cases[] = {{0x15, 0x02}, {0x35, 0x82}, {0x55, 0x02}, {0x75, 0x02}};
  for (const auto &c : cases) {
    SCOPED_TRACE("control " + std::to_string(c.control));
    boardup({});
    buswrite(ACIA, 0x03);
    buswrite(ACIA, c.control);
    EXPECT_EQ(busread(ACIA), c.status);
    EXPECT_EQ(irq(), (c.status & 0x80) != 0);
  }
}

// A byte received sets RDRF, and with the receive interrupt enabled IRQ in the status and on the
// line; reading the data register takes the byte and clears both.
TEST(board, aciaReceive) {
  for (const bool enabled : {false, true}) {
    SCOPED_TRACE(enabled ? "receive interrupt enabled" : "receive interrupt disabled");
    boardup({'A', 'B'});
    buswrite(ACIA, 0x03);
    buswrite(ACIA, enabled ? 0x95 : 0x15);
    boardupdate();
    EXPECT_EQ(busread(ACIA), enabled ? 0x83 : 0x03);
    EXPECT_EQ(irq(), enabled);
    EXPECT_EQ(busread(ACIADATA), 'A');
    EXPECT_EQ(busread(ACIA), 0x02);
    EXPECT_FALSE(irq());
    // The next byte only a character time later.
    cpu.cycles += 1000000 / 960;
    boardupdate();
    EXPECT_EQ(busread(ACIA), enabled ? 0x83 : 0x03);
    EXPECT_EQ(busread(ACIADATA), 'B');
    EXPECT_EQ(busread(ACIA), 0x02);
  }
}

// The 50 Hz tick on the 1 MHz clock sets CA1's flag every 20,000 cycles, each edge at its own
// cycle however the front end advances (here by boardnext, as the run does); a read of the data
// register clears the flag.
TEST(board, tickEdges) {
  boardup({});
  buswrite(PIACTRL, 0x04);  // the data register at the port's address
  std::vector<uint64_t> edges;
  while (cpu.cycles < 50000) {
    cpu.cycles = boardnext(50000);
    boardupdate();
    if (busread(PIACTRL) & 0x80) {
      edges.push_back(cpu.cycles);
      busread(PIADATA);
      EXPECT_FALSE(busread(PIACTRL) & 0x80);
    }
  }
  EXPECT_EQ(edges, (std::vector<uint64_t>{20000, 40000}));
}
