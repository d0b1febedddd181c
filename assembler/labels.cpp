// The label table: slots in order of first definition, a hash index by name beside them, the
// label steps of both passes and the symbol list at the end of the listing.
#include <cstring>

#include "state.h"

namespace korlin {

namespace {

// One label.
struct labslot {
  uint64_t key;           // the name packed into one number, for comparing
  char name[LABLEN + 1];  // upper case, NUL-terminated
  uint16_t value;
  uint8_t att;            // attribute byte; entered as 0 and read by nothing
  uint64_t def;           // line of the definition
};

std::vector<labslot> labeltbl;  // used slots, in order of first definition
std::vector<int32_t> labhash;   // open addressing: slot + 1, or 0 for a free entry
uint64_t labhashmask;           // labhash.size() - 1, a power of two less one

// A label name (at most LABLEN characters, NUL-terminated or full) packed into one number.
uint64_t labkey(const char *s) {
  uint64_t k = 0;
  for (int i = 0; i < LABLEN && s[i]; ++i) k |= uint64_t(uint8_t(s[i])) << (8 * i);
  return k;
}

// The hash of a packed name, before masking to the index size.
uint64_t labhashof(uint64_t k) { return (k * 0x9E3779B97F4A7C15ull) >> 20; }

// Enters slot, whose packed name is k, into labhash.
void labinsert(uint64_t k, int slot) {
  uint64_t h = labhashof(k) & labhashmask;
  while (labhash[h]) h = (h + 1) & labhashmask;
  labhash[h] = slot + 1;
}

// Doubles labhash and enters every slot again.
void labgrow() {
  labhash.assign(labhash.size() * 2, 0);
  labhashmask = labhash.size() - 1;
  for (size_t s = 0; s < labeltbl.size(); ++s) labinsert(labeltbl[s].key, int(s));
}

}  // namespace

void labreset() {
  labeltbl.clear();
  labhash.assign(1024, 0);
  labhashmask = labhash.size() - 1;
}

int srchlabel() {
  uint64_t k = labkey(label);
  for (uint64_t h = labhashof(k) & labhashmask; labhash[h]; h = (h + 1) & labhashmask) {
    int s = labhash[h] - 1;
    if (labeltbl[s].key == k) {
      labelptr = s;
      return 1;
    }
  }
  labelptr = int(labeltbl.size());
  return 0;
}

void labelstep() {
  int found = srchlabel();
  labelloc = labelptr;
  if (pass == 1) {
    if (found) {
      labeltbl[labelptr].def = ln;
      return;
    }
    labslot s{};
    s.key = labkey(label);
    std::memcpy(s.name, label, LABLEN);  // label holds 8 characters at most, NUL-padded
    s.value = psudcls == P_SET ? 0 : lc;
    s.att = 0;
    s.def = ln;
    labeltbl.push_back(s);
    if (labeltbl.size() * 2 > labhash.size()) labgrow();
    else labinsert(s.key, labelptr);
    return;
  }
  if (!found) return;  // entered by no pass 1: the line stays without a slot
  if (psudcls != P_SET) {
    if (labeltbl[labelptr].def != ln) error(E_REDEF);
  } else {
    labeltbl[labelptr].def = ln;
  }
}

uint16_t labval(int slot) { return labeltbl[slot].value; }
uint64_t labdef(int slot) { return labeltbl[slot].def; }

void setlabval(int slot, uint16_t v) {
  if (slot >= 0 && size_t(slot) < labeltbl.size()) labeltbl[slot].value = v;
}

void symbollist() {
  if (labeltbl.empty()) return;
  std::string out = "\nSYMBOL TABLE\n\n";
  char buf[32];
  int c = 0;
  for (const labslot &s : labeltbl) {
    int n = std::snprintf(buf, sizeof buf, "%04X %-8s", unsigned(s.value), s.name);
    out.append(buf, n);
    if (out.size() > 8192) {
      listwrite(out.data(), out.size());
      out.clear();
    }
    if (c < 4) {
      out += "   ";
      ++c;
    } else {
      out += '\n';
      c = 0;
    }
  }
  out += '\n';
  int n = std::snprintf(buf, sizeof buf, "\nTotal symbol=%zu\n", labeltbl.size());
  out.append(buf, n);
  listwrite(out.data(), out.size());
}

}  // namespace korlin
