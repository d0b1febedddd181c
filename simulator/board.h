// The board around the core: the memory map (RAM, ROM, nothing), a 6850 ACIA, a 6821 PIA, the
// CA1 tick and the clock. It knows no file or terminal: the front end hands it received bytes
// through the receive hook and takes transmitted ones through the transmit hook.
#pragma once

#include <cstdint>

namespace korsim {

enum : int { NODEV = -1 };  // an absent device's address

// Why the board ended a run (boardstate::stop).
enum : uint8_t {
  STOP_NONE,
  STOP_INPUT,  // input used up and the receiver polled for a long while
  STOP_HOST,   // the front end asked (Ctrl-C, a host call)
};

// What the receive hook returns besides a byte.
enum : int { RX_NONE = -1, RX_END = -2 };

// A range of addresses.
struct span {
  uint16_t lo, hi;
};

enum : int { MAXSPANS = 16 };

// The 6850 ACIA's registers and its receiver's pace.
struct aciaregs {
  uint8_t control;  // as last written
  uint8_t status;   // RDRF, TDRE (DCD, CTS, errors stay clear); IRQ computed on reading
  uint8_t rx;       // the received byte
  uint64_t nextrx;  // the cycle from which the receiver may take the next byte
  bool rxend;       // the receive hook has said RX_END
};

// One side of the 6821 PIA (A or B, alike): output, data direction and control registers.
struct piaside {
  uint8_t out, ddr, control;
};
enum : int { PIA_A, PIA_B, PIA_SIDES };

// The CA1 tick's count.
struct tickregs {
  uint64_t ticks;     // CA1 edges so far
  uint64_t nexttick;  // the cycle of the next one
};

// When input that has ended and is still polled ends the run (endedpoll, transmitted).
struct endpolicy {
  bool idle;        // input ended and was polled since the last transmit
  uint64_t since;   // the cycle of that first poll
  uint8_t stop;     // STOP_ code: the run ends as soon as the current instruction is done
};

struct boardstate {
  // The board as described (boarddefault, then the options): filled before boardmap.
  span ram[MAXSPANS];
  int nram;
  span rom[MAXSPANS];
  int nrom;
  int acia, pia;   // base addresses, NODEV when absent
  uint32_t tick;   // Hz of the CA1 signal, 0 for none
  uint32_t clock;  // Hz of the E clock

  // Hooks set by the front end: a byte transmitted, and the next byte received (a byte, RX_NONE
  // when none has come yet, RX_END when none will).
  void (*transmit)(uint8_t v);
  int (*receive)();

  uint8_t under[256];  // the page kind beneath each device page (pagemap holds PG_IO there)

  // The devices' registers, reset by boardmap.
  aciaregs serial;
  piaside port[PIA_SIDES];
  tickregs ca1;
  endpolicy input;
};

extern boardstate board;

// The description of the default board into b: RAM $0000-$BFFF, ROM $C000-$FFFF, ACIA at $E000,
// PIA at $E010, a 50 Hz tick, a 1 MHz clock, no hooks, nothing loaded; with host, the host-call
// board instead: all 64 KiB RAM, no device, no tick.
void boarddescribe(boardstate &b, bool host);

// The default board (boarddescribe) into board, the core cleared (cpuclear).
void boarddefault();

// The host-call board into board (options may add devices afterwards), the core cleared.
void boardhost();

// Why the description b cannot be built: RAM and ROM ranges or the two devices overlap (a static
// text with the addresses filled in). nullptr when it can. With ownram (b's RAM is the board's
// own, which the first --ram replaces), RAM over ROM also says where RAM fits beside the ROM:
// " (the board's own RAM: add --ram 0000-7FFF)".
const char *boardclash(const boardstate &b, bool ownram = false);

// Builds the page map and memory from the description: RAM zeroed, ROM and unmapped bytes $FF,
// device pages over what lies beneath; devices in their reset state. Returns 0, or boardclash's
// message when the description cannot be built (nothing is changed then).
const char *boardmap();

// Whether a device could raise IRQ or FIRQ later through its enable bits (and, for the ACIA
// receiver, input still to come), and the core's masks let it in.
bool caninterrupt();

// The cycle at which the board next needs to act (a tick, a receiver check), at most limit.
uint64_t boardnext(uint64_t limit);

// Brings devices up to the current cycle: ticks due, the receiver when it interrupts; updates
// the IRQ line.
void boardupdate();

// Input that has ended was polled again (the receiver's status, a host call): returns true once
// that has gone on, with nothing transmitted, for long enough that the run should end.
bool endedpoll();
// A byte was transmitted: the program is not just waiting for input.
void transmitted();

// The pins of a PIA side, and of port A and B: output bits as driven, input bits pulled high.
uint8_t piapins(const piaside &p);
uint8_t piaporta();
uint8_t piaportb();

}  // namespace korsim
