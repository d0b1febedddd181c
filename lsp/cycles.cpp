// Cycle counts from the simulator's opcode table, as its core counts them.
#include "cycles.h"

#include "optable.h"

namespace korlinlsp {

namespace {

constexpr uint8_t PAGE2 = 0x10, PAGE3 = 0x11;  // the prefixes of the second and third opcode pages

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
    n += int(korsim::idxextra(pb));
  }
  if (row.o == korsim::OP_PSH || row.o == korsim::OP_PUL) n += post ? int(korsim::stackextra(pb)) : 0;
  if (row.o == korsim::OP_BRA && korsim::longtakes(page, op))
    return count(n) + ", " + std::to_string(n + korsim::CYC_LONGTAKEN) + " when taken";
  if (row.o == korsim::OP_RTI) return count(n) + ", " + std::to_string(n + korsim::CYC_RTIENTIRE) + " with the entire state";
  return count(n);
}

}  // namespace korlinlsp
