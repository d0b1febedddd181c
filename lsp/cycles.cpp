// Cycle counts from the simulator's opcode table, as its core counts them.
#include "cycles.h"

#include "optable.h"

namespace korlinlsp {

namespace {

constexpr uint8_t PAGE2 = 0x10, PAGE3 = 0x11;  // the prefixes of the second and third opcode pages
constexpr uint8_t LBRN = 0x21;                  // on the second page: a long branch never taken

// Bytes that a push or pull postbyte moves: pc, u or s, y, x two each; dp, b, a, cc one each.
int moved(uint8_t pb) {
  int n = 0;
  for (int bit = 0; bit < 8; ++bit)
    if (pb & (1 << bit)) n += bit >= 4 ? 2 : 1;
  return n;
}

std::string count(int n) { return std::to_string(n) + (n == 1 ? " cycle" : " cycles"); }

}  // namespace

std::string cycles(const std::vector<uint8_t> &b) {
  if (b.empty()) return "";
  size_t at = 0;
  int page = 0;
  if (b[0] == PAGE2 || b[0] == PAGE3) {
    page = b[0] == PAGE2 ? 1 : 2;
    at = 1;
  }
  if (at >= b.size()) return "";
  const uint8_t op = b[at];
  const korsim::oprow &row = korsim::optable.row[page][op];
  if (row.o == korsim::OP_ILL) return "";
  int n = row.cyc;
  const bool post = at + 1 < b.size();
  const uint8_t pb = post ? b[at + 1] : 0;
  if (row.m == korsim::M_IDX) {
    if (!post) return "";
    if (!korsim::idxdefined(pb)) return "";
    n += (pb & 0x80) ? korsim::idxcycles[pb & 0x1F] : int(korsim::IDX_OFF5);
  }
  if (row.o == korsim::OP_PSH || row.o == korsim::OP_PUL) n += post ? moved(pb) : 0;
  if (row.o == korsim::OP_BRA && page && op != LBRN) return count(n) + ", " + std::to_string(n + 1) + " when taken";
  if (row.o == korsim::OP_RTI) return count(n) + ", " + std::to_string(n + korsim::CYC_RTIENTIRE) + " with the entire state";
  return count(n);
}

}  // namespace korlinlsp
