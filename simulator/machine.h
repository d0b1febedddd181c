// The run of a loaded program on the board, as every front end has it (the command line, the
// page): loading a byte, the start, the software interrupts' vectors, the host calls, what each
// event of cpurun means for the run, and whether a waiting processor can ever be woken. The
// front end keeps the rest: where bytes come from and go, how long it runs, what it says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korsim {

// What a slice's event means for the run (RUN_ codes, from runevent).
enum : int {
  RUN_ON,       // the program goes on
  RUN_BREAK,    // pc is at a breakpoint, not executed
  RUN_SELF,     // a branch to itself at cpu.evpc, and nothing can interrupt it: the program is done
  RUN_VECTOR,   // swi, swi2 or swi3 (cpu.evop) at pc through a vector nothing loaded, not executed
  RUN_WAIT,     // cwai or sync (at cpu.waitat) that nothing can wake
  RUN_ILLEGAL,  // an undefined instruction at cpu.evpc, its bytes in cpu.evbytes
  RUN_HOSTEND,  // host calls: sync at pc ends the run
  RUN_INPUT,    // host calls: swi3 at pc waits for a byte that has not come yet, not executed
  RUN_ENDED,    // input used up, and the program at pc still polls for it
  RUN_WATCH,    // a watched byte was read or written (cpu.watchaddr), the instruction done
  RUN_OUT,      // a return left fewer frames than cpu.outdepth, the return done
};

// Faults of loading a file beyond the S-record reader's LD_ codes (loadsrec, loadcheck).
enum : int { LOAD_UNMAPPED = -1, LOAD_EMPTY = -2 };

// Faults of reading a file whole (readimage, RD_ codes).
enum : int { RD_OK, RD_OPEN, RD_READ, RD_TOOBIG };

constexpr size_t IMAGEMAX = size_t(16) << 20;  // the largest file read

// The run's state beside the core's and the board's: what loading found, the host-call mode and
// where swi3 reads from. Reset by machineclear.
struct machinestate {
  uint8_t loaded[0x2000];  // one bit an address: a file loaded a byte there
  bool anyloaded;     // a byte was loaded, from any file
  uint16_t lowest;    // the lowest address loaded
  int placefault;     // the first address of the file being loaded outside RAM and ROM, or -1
  size_t placed;      // bytes placed from the file being loaded
  bool host;          // host calls: swi2, swi3 and sync belong to the front end (runstart)
  // Set by the front end: the byte swi3 reads (a byte, RX_NONE when none has come yet, RX_END
  // when none will).
  int (*hostread)();
  uint32_t calls;     // host calls carried out since runstart
};

extern machinestate machine;

// Nothing loaded, no host calls, no hook: the state before the first file.
void machineclear();

// Starts a file: no fault found in it, nothing placed from it yet.
void loadfile();

// Reads the file name whole into data, IMAGEMAX bytes at most; with regularonly, anything but a
// regular file cannot be opened. Returns RD_OK or the fault (RD_ code).
int readimage(const char *name, bool regularonly, std::vector<uint8_t> &data);

// Loads the S-record text data[0..size) as one file (loadfile, srecload into place, loadcheck).
// Returns LD_OK, the reader's LD_ code (its line in *line), or loadcheck's fault.
int loadsrec(const uint8_t *data, size_t size, unsigned long *line);

// The checks after a file has been placed: LD_OK, LOAD_UNMAPPED when a byte fell outside RAM and
// ROM (the first address in machine.placefault), LOAD_EMPTY when it placed nothing.
int loadcheck();

// Whether the byte at addr was loaded from a file since machineclear; marks it so.
bool isloaded(uint16_t addr);
void markloaded(uint16_t addr);

// Marks addr in breakmap as a breakpoint (on) or not, cpu.breaks kept to whether any is marked.
void breakset(uint16_t addr, bool on);
// No breakpoint marked, cpu.breaks clear.
void breakclear();

// Places a loaded byte (an ldput): into RAM or ROM, beneath a device too, marked as loaded, the
// lowest address kept. A byte elsewhere is dropped, and the first such address kept in
// machine.placefault.
void place(uint16_t addr, uint8_t v);

// Starts the loaded program on the built board from the core's power-on state (cpuclear): with
// host, every register 0 at the lowest address loaded and swi2, swi3 and sync trapped as host
// calls; otherwise through RESET, with the software interrupts trapped so that their vectors can
// be judged. Sets machine.host; counts host calls from 0; cpu.breaks says whether breakmap marks
// any address.
void runstart(bool host);

// The vector of a software interrupt (TRAP_SWI, TRAP_SWI2 or TRAP_SWI3).
uint16_t trapvector(uint8_t trap);
// The instruction of a trap as korsim names it ("swi", "swi2", "swi3", "sync"; a TRAP_ bit), and
// what a processor waits in ("cwai", "sync", "" while it executes; a W_ code).
const char *trapname(uint8_t trap);
const char *waitname(uint8_t wait);

// korsim's words for the stop r of the run just stopped (a RUN_ code that ends a run), from the
// core's state, as the command line says them and the page shows them: "stopped: branch to
// itself at $0100". RUN_BREAK is an --until address reached; a code of no stop of its own gets
// the words of a wait nothing can wake.
std::string stopwords(int r);

// korsim's words for a fault of loading a file, after what names the file: the S-record reader's
// text of an LD_ code, or for LOAD_UNMAPPED "$1234 is neither RAM nor ROM" (machine.placefault).
std::string loadwords(int r);

// One slice: cpurun up to end at most, no further than the board's next need and one cycle at
// least, then the board brought up to date. Returns the event.
uint8_t runslice(uint64_t end);

// One step: an instruction, or the interrupt taken before it, a breakpoint at pc passed over
// (cpu.at is pc for a watch); a software interrupt through a vector a program may have set is
// taken, one that a trap stops in front of is judged as a run judges it. A processor waiting in
// cwai or sync runs on up to end cycles at most, and the interrupt that wakes it is the step
// (RUN_ON with cpu.wait still set: not woken yet). Returns runevent's code.
int runstep(uint64_t end);

// What the event ev of the last slice means, carried out: a software interrupt through a vector
// a program may have set is let run (cpu.skiptrap), a host call is made (swi2 hands B to
// board.transmit; swi3 takes machine.hostread's byte into B and clears C, or sets C at the end of
// input; either then counts as the instruction, its bytes and its cycles), and a branch to itself
// that an interrupt will end has its cycles counted up to the board's next need, upto at most (at
// or below cpu.cycles: not at all). A watched byte or a return out of cpu.outdepth stops the run.
// Returns RUN_ON while the program goes on, else the stop's RUN_ code, the board's end of input
// first.
int runevent(uint8_t ev, uint64_t upto);

}  // namespace korsim
