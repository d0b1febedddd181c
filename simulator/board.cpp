// The board: memory map, ACIA, PIA and tick over the core's bus.
#include "board.h"

#include <cstdio>
#include <cstring>

#include "cpu.h"

namespace korsim {

boardstate board;

namespace {

// ACIA status and control bits.
enum : uint8_t {
  AS_RDRF = 0x01,  // receive data register full
  AS_TDRE = 0x02,  // transmit data register empty
  AS_IRQ = 0x80,   // interrupt request
  AC_RESET = 0x03,    // counter divide bits both set: master reset
  AC_TXMASK = 0x60,   // transmit control
  AC_TXIRQ = 0x20,    // transmit control 01: RTS low, transmit interrupt enabled
  AC_RXIRQ = 0x80,    // receive interrupt enable
};
// PIA control register bits.
enum : uint8_t {
  PC_C1IRQ = 0x01,  // C1 interrupt enable
  PC_DATA = 0x04,   // the data register, not the direction register, at the port address
  PC_FLAG1 = 0x80,  // C1 edge seen
  PC_FLAG2 = 0x40,  // C2 edge seen
  PC_FLAGS = 0xC0,
};

// Cycles a received character takes (10 bits at 9600 baud) and how long input that has ended
// may be polled, in seconds of the board's clock, before the run ends.
constexpr uint32_t BAUD_CHARS = 960;
constexpr uint32_t IDLE_SECONDS = 5;

uint64_t chartime() { return board.clock / BAUD_CHARS ? board.clock / BAUD_CHARS : 1; }

bool inacia(uint16_t a) { return board.acia != NODEV && uint16_t(a - board.acia) < 2; }
bool inpia(uint16_t a) { return board.pia != NODEV && uint16_t(a - board.pia) < 4; }

bool aciairq() {
  const bool rx = (board.serial.control & AC_RXIRQ) && (board.serial.status & AS_RDRF);
  const bool tx = (board.serial.control & AC_TXMASK) == AC_TXIRQ && (board.serial.status & AS_TDRE);
  return rx || tx;
}
bool piairq() {
  for (const piaside &p : board.port)
    if ((p.control & PC_FLAG1) && (p.control & PC_C1IRQ)) return true;
  return false;
}
void updirq() {
  const bool irq = (board.acia != NODEV && aciairq()) || (board.pia != NODEV && piairq());
  cpu.lines = uint8_t(irq ? cpu.lines | LINE_IRQ : cpu.lines & ~LINE_IRQ);
}

// Lets the receiver take the next byte when its register is empty and a character time has
// passed since the last was read.
void receive() {
  if ((board.serial.status & AS_RDRF) || board.serial.rxend || cpu.cycles < board.serial.nextrx || !board.receive) return;
  const int c = board.receive();
  if (c == RX_END) {
    board.serial.rxend = true;
  } else if (c >= 0) {
    board.serial.rx = uint8_t(c);
    board.serial.status |= AS_RDRF;
  } else {
    board.serial.nextrx = cpu.cycles + chartime();  // nothing yet: look again a character later
  }
}

uint8_t aciaread(uint16_t a) {
  if (a == board.acia) {  // status
    receive();
    if (!(board.serial.status & AS_RDRF) && board.serial.rxend && endedpoll()) {
      board.input.stop = STOP_INPUT;
      cpu.limit = cpu.cycles;
    }
    return uint8_t(board.serial.status | (aciairq() ? AS_IRQ : 0));
  }
  const uint8_t v = board.serial.rx;
  if (board.serial.status & AS_RDRF) {
    board.serial.status &= uint8_t(~AS_RDRF);
    board.serial.nextrx = cpu.cycles + chartime();
    updirq();
  }
  return v;
}

void aciawrite(uint16_t a, uint8_t v) {
  if (a == board.acia) {
    board.serial.control = v;
    if ((v & AC_RESET) == AC_RESET) board.serial.status = AS_TDRE;
  } else {
    if (board.transmit) board.transmit(v);
    transmitted();
  }
  updirq();
}

// The PIA's four registers: each side's data (or data direction) register, then its control.
uint8_t piaread(uint16_t a) {
  piaside &p = board.port[(a - board.pia) >> 1];
  if ((a - board.pia) & 1) return p.control;
  if (!(p.control & PC_DATA)) return p.ddr;
  p.control &= uint8_t(~PC_FLAGS);
  updirq();
  return piapins(p);
}

void piawrite(uint16_t a, uint8_t v) {
  piaside &p = board.port[(a - board.pia) >> 1];
  if ((a - board.pia) & 1)
    p.control = uint8_t((p.control & PC_FLAGS) | (v & ~PC_FLAGS));
  else
    (p.control & PC_DATA ? p.out : p.ddr) = v;
  updirq();
}

uint8_t devread(uint16_t a) {
  if (inacia(a)) return aciaread(a);
  if (inpia(a)) return piaread(a);
  return mem[a];
}

void devwrite(uint16_t a, uint8_t v) {
  if (inacia(a))
    aciawrite(a, v);
  else if (inpia(a))
    piawrite(a, v);
  else if (board.under[a >> 8] == PG_RAM)
    mem[a] = v;
}

void devreset() {
  board.serial = aciaregs{};
  board.serial.status = AS_TDRE;
  for (piaside &p : board.port) p = piaside{};
  board.ca1 = tickregs{};
  board.ca1.nexttick = board.tick ? board.clock / board.tick : UINT64_MAX;
  board.input = endpolicy{};
}

bool overlap(span a, span b) { return a.lo <= b.hi && b.lo <= a.hi; }

constexpr size_t ROOMWORD = sizeof " --ram 0000-FFFF" - 1;  // one range of roomforram's text
constexpr size_t CLASHTEXT = 96;  // boardclash's text besides roomforram's ranges

// Appends to out[0..size) " --ram lo-hi" for each run of whole pages of b's RAM that no ROM of b
// covers (MAXSPANS at most: as many as --ram takes); returns how many.
int roomforram(const boardstate &b, char *out, size_t size) {
  int runs = 0;
  for (int i = 0; i < b.nram; ++i)
    for (int p = b.ram[i].lo >> 8, from = -1; p <= (b.ram[i].hi >> 8) + 1; ++p) {
      bool ramonly = p <= b.ram[i].hi >> 8;
      for (int j = 0; j < b.nrom && ramonly; ++j) ramonly = p < b.rom[j].lo >> 8 || p > b.rom[j].hi >> 8;
      if (ramonly && from < 0) from = p;
      if (ramonly || from < 0) continue;
      if (runs < MAXSPANS) {
        const size_t n = std::strlen(out);
        std::snprintf(out + n, size - n, " --ram %04X-%04X", from << 8, (p - 1) << 8 | 0xFF);
        ++runs;
      }
      from = -1;
    }
  return runs;
}

}  // namespace

void boarddescribe(boardstate &b, bool host) {
  b = boardstate{};
  b.ram[0] = {0x0000, 0xBFFF};
  b.nram = 1;
  b.rom[0] = {0xC000, 0xFFFF};
  b.nrom = 1;
  b.acia = 0xE000;
  b.pia = 0xE010;
  b.tick = 50;
  b.clock = 1000000;
  if (!host) return;
  b.ram[0] = {0x0000, 0xFFFF};
  b.nrom = 0;
  b.acia = b.pia = NODEV;
  b.tick = 0;
}

void boarddefault() {
  cpuclear();
  boarddescribe(board, false);
}

void boardhost() {
  cpuclear();
  boarddescribe(board, true);
}

const char *boardclash(const boardstate &b, bool ownram) {
  static char msg[CLASHTEXT + MAXSPANS * ROOMWORD];
  for (int i = 0; i < b.nram; ++i)
    for (int j = 0; j < b.nrom; ++j)
      if (overlap(b.ram[i], b.rom[j])) {
        const int n = std::snprintf(msg, sizeof msg, "RAM $%04X-$%04X and ROM $%04X-$%04X overlap",
                                    b.ram[i].lo, b.ram[i].hi, b.rom[j].lo, b.rom[j].hi);
        char room[MAXSPANS * ROOMWORD + 1] = "";
        if (ownram && roomforram(b, room, sizeof room))
          std::snprintf(msg + n, sizeof msg - size_t(n), " (the board's own RAM: add%s)", room);
        return msg;
      }
  if (b.acia != NODEV && b.pia != NODEV &&
      overlap({uint16_t(b.acia), uint16_t(b.acia + 1)}, {uint16_t(b.pia), uint16_t(b.pia + 3)})) {
    std::snprintf(msg, sizeof msg, "the ACIA at $%04X and the PIA at $%04X overlap", b.acia, b.pia);
    return msg;
  }
  return nullptr;
}

const char *boardmap() {
  if (const char *m = boardclash(board)) return m;
  std::memset(pagemap, PG_NONE, sizeof pagemap);
  std::memset(mem, 0xFF, sizeof mem);
  for (int i = 0; i < board.nram; ++i)
    for (int p = board.ram[i].lo >> 8; p <= board.ram[i].hi >> 8; ++p) {
      pagemap[p] = PG_RAM;
      std::memset(mem + p * 256, 0, 256);
    }
  for (int i = 0; i < board.nrom; ++i)
    for (int p = board.rom[i].lo >> 8; p <= board.rom[i].hi >> 8; ++p) pagemap[p] = PG_ROM;
  std::memcpy(board.under, pagemap, sizeof pagemap);
  if (board.acia != NODEV) pagemap[board.acia >> 8] = pagemap[(board.acia + 1) >> 8 & 0xFF] = PG_IO;
  if (board.pia != NODEV) pagemap[board.pia >> 8] = pagemap[(board.pia + 3) >> 8 & 0xFF] = PG_IO;
  ioread = devread;
  iowrite = devwrite;
  devreset();
  return nullptr;
}

bool caninterrupt() {
  bool irq = false;
  if (board.acia != NODEV) {
    const bool rx = (board.serial.control & AC_RXIRQ) && ((board.serial.status & AS_RDRF) || !board.serial.rxend);
    const bool tx = (board.serial.control & AC_TXMASK) == AC_TXIRQ;
    irq = rx || tx;
  }
  if (board.pia != NODEV) {
    const uint8_t ca = board.port[PIA_A].control, cb = board.port[PIA_B].control;
    if ((ca & PC_C1IRQ) && (board.tick || (ca & PC_FLAG1))) irq = true;
    if ((cb & PC_C1IRQ) && (cb & PC_FLAG1)) irq = true;
  }
  return irq && !(cpu.cc & CC_I);
}

uint64_t boardnext(uint64_t limit) {
  uint64_t t = limit;
  if (board.pia != NODEV && board.ca1.nexttick < t) t = board.ca1.nexttick;
  if (board.acia != NODEV && (board.serial.control & AC_RXIRQ) && !(board.serial.status & AS_RDRF) && !board.serial.rxend) {
    const uint64_t rx = board.serial.nextrx > cpu.cycles ? board.serial.nextrx : cpu.cycles + chartime();
    if (rx < t) t = rx;
  }
  return t;
}

void boardupdate() {
  if (board.tick) {
    while (cpu.cycles >= board.ca1.nexttick) {
      ++board.ca1.ticks;
      if (board.pia != NODEV) board.port[PIA_A].control |= PC_FLAG1;
      board.ca1.nexttick = (board.ca1.ticks + 1) * board.clock / board.tick;
    }
  }
  if (board.acia != NODEV && (board.serial.control & AC_RXIRQ)) receive();
  updirq();
}

bool endedpoll() {
  if (!board.input.idle) {
    board.input.idle = true;
    board.input.since = cpu.cycles;
  }
  return cpu.cycles - board.input.since >= uint64_t(IDLE_SECONDS) * board.clock;
}

void transmitted() { board.input.idle = false; }

uint8_t piapins(const piaside &p) { return uint8_t((p.out & p.ddr) | ~p.ddr); }
uint8_t piaporta() { return piapins(board.port[PIA_A]); }
uint8_t piaportb() { return piapins(board.port[PIA_B]); }

}  // namespace korsim
