// The MC6809 core: registers, the bus it runs on, and the routines that execute instructions and
// take interrupts. The core knows nothing of a board: memory is a flat 64 KiB array with a map of
// 256-byte pages telling which are RAM, ROM or devices; device pages go through two routines the
// board installs. Everything is plain data, so a front end (the command line, the page) can read
// and set any register or byte between runs.
#pragma once

#include <cstdint>

namespace korsim {

// Condition-code bits.
enum : uint8_t {
  CC_C = 0x01,  // carry
  CC_V = 0x02,  // overflow
  CC_Z = 0x04,  // zero
  CC_N = 0x08,  // negative
  CC_I = 0x10,  // IRQ mask
  CC_H = 0x20,  // half carry
  CC_F = 0x40,  // FIRQ mask
  CC_E = 0x80,  // entire state stacked
};

// Kinds of 256-byte page in pagemap, with the bits of a watched page's ored in. Only plain RAM
// is written straight into the array, and only pages below PG_SLOWREAD are read from it.
enum : uint8_t {
  PG_NONE = 0x00,      // nothing mapped: reads give the array's byte ($FF), writes are ignored
  PG_RAM = 0x01,       // read and written in the array
  PG_ROM = 0x02,       // read from the array, writes ignored
  PG_IO = 0x83,        // every access goes through ioread / iowrite
  PG_KIND = 0x03,      // the bits that tell the kinds apart
  PG_SLOWREAD = 0x80,  // reads do not go straight to the array
  // While bytes of the page are watched (watchset): reads look at watchmap first (the page's
  // reads then with PG_SLOWREAD), or writes do.
  PG_READW = 0x20,
  PG_WRITEW = 0x40,
};
// The kind of the page whose pagemap entry is k, its watches left out (a PG_ code above).
inline uint8_t pgkind(uint8_t k) { return (k & PG_KIND) == (PG_IO & PG_KIND) ? uint8_t(PG_IO) : uint8_t(k & PG_KIND); }

// The vectors: where each sequence reads the address of its routine.
enum : uint16_t {
  VEC_SWI3 = 0xFFF2,
  VEC_SWI2 = 0xFFF4,
  VEC_FIRQ = 0xFFF6,
  VEC_IRQ = 0xFFF8,
  VEC_SWI = 0xFFFA,
  VEC_NMI = 0xFFFC,
  VEC_RESET = 0xFFFE,
};

// Interrupt lines, bits of cpustate::lines.
enum : uint8_t {
  LINE_IRQ = 0x01,   // level, held by the board while a device asks
  LINE_FIRQ = 0x02,  // level
  LINE_NMI = 0x04,   // an edge: set by the board, cleared by the core when it takes it
};

// Why cpurun() came back before its cycle limit (cpustate::event).
enum : uint8_t {
  EV_NONE,     // the limit was reached, stop was set, or a cwai or sync began to wait
  EV_ILLEGAL,  // an undefined opcode, postbyte or register code at evpc; its bytes in evbytes
  EV_TRAP,     // an instruction named in traps is at pc, not executed (evop says which)
  EV_SELF,     // a branch or jump to its own address was just taken (evpc)
  EV_BREAK,    // pc is at an address marked in breakmap, not executed
  EV_WATCH,    // the instruction at cpu.at (or the interrupt taken) read or wrote a watched byte
  EV_OUT,      // a return left fewer frames on the call stack than cpu.outdepth
};

// Instructions that cpurun() can stop in front of (bits of cpustate::traps), for host calls and for
// software interrupts through vectors nothing loaded.
enum : uint8_t {
  TRAP_SWI = 0x01,
  TRAP_SWI2 = 0x02,
  TRAP_SWI3 = 0x04,
  TRAP_SYNC = 0x08,
};

// What the processor is doing between instructions (cpustate::wait).
enum : uint8_t {
  W_RUN,   // executing
  W_CWAI,  // state stacked by cwai, waiting for an interrupt it lets in
  W_SYNC,  // waiting in sync for any interrupt line
};

// What a watch looks for, bits of watchmap.
enum : uint8_t {
  WATCH_READ = 0x01,
  WATCH_WRITE = 0x02,
};

// How a frame of the call stack was entered (callframe::kind).
enum : uint8_t { FR_CALL, FR_IRQ, FR_FIRQ, FR_NMI, FR_SWI, FR_SWI2, FR_SWI3 };

struct cpustate {
  uint16_t pc, x, y, u, s;  // registers
  uint8_t a, b, dp, cc;
  uint64_t cycles;    // cycles spent since the state was made
  uint64_t limit;     // cpurun() returns once cycles reach it; the board may lower it to stop a run
  uint8_t lines;      // interrupt lines asserted (LINE_ bits): set by the board, NMI cleared here
  uint8_t wait;       // W_ code
  uint16_t waitat;    // the address of the cwai or sync that made it wait
  bool nmiarmed;      // NMI is taken only after the first load of S
  uint8_t traps;      // TRAP_ bits: cpurun() stops in front of these instructions
  bool skiptrap;      // the next instruction runs even if it is a trap or a breakpoint (front end)
  bool breaks;        // some address is marked in breakmap, or watched: cpurun looks (front end)
  uint16_t at;        // while breaks is set, the address of the instruction being executed
  bool track;         // the call stack is kept as instructions execute (front end)
  uint32_t outdepth;  // with track, a return that leaves fewer frames stops the run (front end)
  uint8_t event;      // EV_ code of the last cpurun()
  uint8_t evop;       // EV_TRAP: the TRAP_ bit of the instruction at pc
  uint16_t evpc;      // EV_ILLEGAL, EV_SELF: the instruction's address
  uint8_t evbytes[4]; // EV_ILLEGAL: the bytes read, up to and including the undefined one
  uint8_t evlen;      // their count
  uint8_t evcycles;   // EV_SELF: the cycles of that branch or jump
  uint32_t taken;     // interrupts taken since the state was made
  uint16_t intvec;    // the vector of the interrupt taken last (VEC_NMI, VEC_FIRQ, VEC_IRQ), 0 before one
  uint16_t watchaddr; // EV_WATCH: the byte accessed (the first one, when several were)
  uint8_t watchhow;   // EV_WATCH: WATCH_READ or WATCH_WRITE
  uint16_t watchpc;   // EV_WATCH: cpu.at of the access
};

// One routine entered and not yet returned from: where it starts, the call or the interrupted
// instruction, and the stack pointer with the return address (or the stacked state) above it.
struct callframe {
  uint16_t entry, from, sp;
  uint8_t kind;  // FR_ code
};

// The call stack, kept while cpu.track is set: a frame for each jsr, bsr, lbsr, interrupt and
// software interrupt taken, dropped by the rts, puls pc or rti whose pull takes S above its sp
// (so a routine that drops its return address ends with the next return of a routine around
// it). The innermost CALLMAX frames are kept, frame i (from the outermost) at frame[i % CALLMAX];
// the lost ones below are only counted, each ended by a return that finds no kept frame.
constexpr uint32_t CALLMAX = 1024;
struct callstack {
  callframe frame[CALLMAX];
  uint32_t depth;  // frames entered and not yet ended
  uint32_t lost;   // of those, the outermost ones no longer kept
};
extern callstack calls;

extern cpustate cpu;
extern uint8_t mem[0x10000];  // the address space; device pages hold what lies under the devices
extern uint8_t pagemap[256];  // PG_ kind of each 256-byte page
extern uint8_t breakmap[0x10000]; // non-zero at an address cpurun() stops in front of (cpu.breaks)
extern uint8_t watchmap[0x10000]; // WATCH_ bits of each address: an access stops the run after it
// Device access for PG_IO pages, installed by the board.
extern uint8_t (*ioread)(uint16_t addr);
extern void (*iowrite)(uint16_t addr, uint8_t v);

// Puts the core into its power-on state with every register 0, nothing pending, no traps, an
// empty call stack, and cycles 0. Memory, pagemap, the watches and the device routines are left as
// they are.
void cpuclear();

// The RESET sequence: DP 0, CC with I and F set, NMI disarmed, no wait, PC from $FFFE-$FFFF. Other
// registers keep their values; cycles are not counted.
void cpureset();

// Executes instructions and takes interrupts until cycles reach limit or an event stops it;
// returns the event (EV_ code, also in cpu.event). A cwai or sync that begins to wait ends the
// call after its own cycles, so that the front end can judge at once whether anything will wake
// it; a processor already waiting spends the cycles up to the limit unless a line wakes it. Sets
// cpu.limit.
uint8_t cpurun(uint64_t limit);

// For a processor waiting in cwai or sync: takes the interrupt that the lines let in now, as
// cpurun() would, and executes nothing after it (a front end that steps sees the wake alone).
// Returns true when the processor runs again (also when it was not waiting; a masked line ends
// sync without an interrupt), false while it goes on waiting, no cycle spent. cpu.event is then
// EV_WATCH when the interrupt's stacking wrote a watched byte, else EV_NONE.
bool cpuwake();

// Watches addr for the accesses in how (WATCH_ bits; 0 for none), marking its page (PG_READW,
// PG_WRITEW) and setting cpu.breaks. An access then stops the run (EV_WATCH) once its instruction, or the
// interrupt sequence, is done. The page map must be built (boardmap) before: building it again
// drops the marks. watchclear takes every watch off.
void watchset(uint16_t addr, uint8_t how);
void watchclear();

// Reads and writes through the bus, as the core does (a device sees the access; a watched byte
// stops a run).
uint8_t busread(uint16_t addr);
void buswrite(uint16_t addr, uint8_t v);

}  // namespace korsim
