// Fuzz target: korsim's core and board on any memory image from any start address, for a bounded
// number of cycles. The first byte chooses the board (bit 0: host calls, all RAM; bit 1: a
// disassembly of every instruction before it runs), the next two the start address, the next two
// where the image goes; the rest is the image, and also what the ACIA receives. Nothing may read
// or write outside memory (the sanitizers watch), every run ends within its cycles, an undefined
// instruction is reported with the bytes memory holds, and a second run of the same input ends
// in the same state with the same memory.
#include <cstdint>
#include <cstring>
#include <string>

#include "board.h"
#include "cpu.h"
#include "disasm.h"
#include "fuzzutil.h"
#include "machine.h"
#include "optable.h"

using namespace korsim;

namespace {

constexpr uint64_t CYCLES = 20000;  // each run's bound

const uint8_t *input;
size_t inputlen, inputpos;
std::string sent;

[[noreturn]] void fail(const char *what) { fuzzutil::broken(what, inputlen + 5); }

void transmit(uint8_t v) { sent.push_back(char(v)); }
int receive() { return inputpos < inputlen ? input[inputpos++] : RX_END; }

struct result {
  cpustate cpu;
  std::string sent;
  uint32_t memsum;
};

result runonce(const uint8_t *data, size_t size) {
  const uint8_t flags = data[0];
  const uint16_t start = uint16_t(data[1] << 8 | data[2]), at = uint16_t(data[3] << 8 | data[4]);
  const uint8_t *image = data + 5;
  const size_t n = size - 5 < 0x10000 ? size - 5 : 0x10000;
  inputlen = n;
  if (flags & 1)
    boardhost();
  else
    boarddefault();
  if (const char *m = boardmap()) fail(m);
  machineclear();
  for (size_t i = 0; i < n; ++i) {
    const uint16_t a = uint16_t(at + i);
    mem[a] = image[i];
    markloaded(a);
  }
  input = image;
  inputlen = n;
  inputpos = 0;
  sent.clear();
  board.transmit = transmit;
  board.receive = receive;
  cpureset();
  cpu.pc = start;
  cpu.traps = flags & 1 ? TRAP_SWI2 | TRAP_SWI3 | TRAP_SYNC : 0;
  while (cpu.cycles < CYCLES) {
    const uint64_t before = cpu.cycles;
    const uint16_t pc = cpu.pc;
    uint64_t lim = boardnext(CYCLES);
    if (flags & 2) {
      uint8_t code[DIS_MAXLEN];
      for (int i = 0; i < DIS_MAXLEN; ++i) code[i] = mem[uint16_t(pc + i)];
      char text[64];
      const int len = disasm(pc, code, text, sizeof text);
      if (len < 0 || len > DIS_MAXLEN || std::strlen(text) >= sizeof text) fail("disassembly");
      lim = cpu.cycles + 1;
    }
    const uint8_t ev = cpurun(lim);
    boardupdate();
    if (board.input.stop) break;
    if (ev == EV_ILLEGAL) {
      if (cpu.pc != cpu.evpc || cpu.evlen == 0 || cpu.evlen > sizeof cpu.evbytes)
        fail("illegal instruction report");
      for (int i = 0; i < cpu.evlen; ++i)
        if (cpu.evbytes[i] != mem[uint16_t(cpu.evpc + i)]) fail("illegal instruction bytes");
      break;
    }
    if (ev == EV_TRAP) {
      if (cpu.evop == TRAP_SYNC) break;
      cpu.pc = uint16_t(cpu.pc + 2);  // past swi2 or swi3: nothing written or read here
      cpu.cycles += optable.row[cpu.evop == TRAP_SWI2 ? 1 : 2][0x3F].cyc;
    }
    if (ev == EV_SELF && !caninterrupt()) break;
    if (cpu.cycles == before && ev == EV_NONE && cpu.wait == W_RUN && lim > before)
      fail("no progress");
  }
  if (cpu.cycles > CYCLES + 64) fail("ran past its cycles");
  uint32_t sum = 0;
  for (uint32_t i = 0; i < 0x10000; ++i) sum = sum * 31 + mem[i];
  return {cpu, sent, sum};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 5) return 0;
  const result a = runonce(data, size);
  const result b = runonce(data, size);
  if (std::memcmp(&a.cpu, &b.cpu, sizeof a.cpu) != 0 || a.sent != b.sent || a.memsum != b.memsum)
    fail("a second run ends otherwise");
  return 0;
}
