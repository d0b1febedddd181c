// The label table: a hash table of labels by name, the order of first definition beside it, the
// label steps of both passes and the symbol list at the end of the listing.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "outblock.h"
#include "state.h"

namespace korlin {

namespace {

// One label. A look-up reads the one slot: name, value and definition line lie together.
struct labslot {
  uint64_t key;           // the name packed into one number (character i in bits 8i..8i+7); 0: free
  uint64_t def : 40;      // line of the definition (2^40 lines would be some 17 TB of source)
  uint64_t value : 16;
};
static_assert(sizeof(labslot) == 16, "a label takes 16 bytes");

std::vector<labslot> labtbl;    // open addressing, at most four fifths full; size a power of two
uint64_t labmask;               // labtbl.size() - 1
std::vector<uint32_t> labord;   // slots of the labels in order of first definition

// A label name (at most LABLEN characters, upper case, NUL-padded or full) packed into one number.
uint64_t labkey(const char *s) { return pack8(s, LABLEN, chupper); }

// The hash of a packed name, before masking to the table size.
uint64_t labhashof(uint64_t k) { return (k * 0x9E3779B97F4A7C15ull) >> 32; }

// The slot of key k, or the free slot where it would go.
uint64_t labfind(uint64_t k) {
  uint64_t h = labhashof(k) & labmask;
  while (labtbl[h].key && labtbl[h].key != k) h = (h + 1) & labmask;
  return h;
}

// Doubles the table and enters every label again, in definition order.
void labgrow() {
  std::vector<labslot> old = std::move(labtbl);
  labtbl.assign(old.size() * 2, labslot{});
  labmask = labtbl.size() - 1;
  for (uint32_t &s : labord) {
    uint64_t h = labfind(old[s].key);
    labtbl[h] = old[s];
    s = uint32_t(h);
  }
}

}  // namespace

void labreset() {
  labtbl.assign(1024, labslot{});
  labmask = labtbl.size() - 1;
  labord.clear();
}

int srchlabel() {
  uint64_t h = labfind(labkey(label));
  labelptr = int(h);
  return labtbl[h].key != 0;
}

void labelstep() {
  int found = srchlabel();
  if (pass == 1) {
    if (!found) {
      if ((labord.size() + 1) * 5 > labtbl.size() * 4) {
        labgrow();
        srchlabel();  // the free slot in the larger table
      }
      labslot &s = labtbl[size_t(labelptr)];
      s.key = labkey(label);
      s.value = psudform().label == LB_SET ? 0 : lc;
      labord.push_back(uint32_t(labelptr));
    }
    labelloc = labelptr;
    labtbl[size_t(labelptr)].def = ln;
    return;
  }
  labelloc = labelptr;
  if (!found) return;  // entered by no pass 1: the line stays without a slot
  labslot &s = labtbl[size_t(labelptr)];
  if (psudform().label != LB_SET) {
    if (s.def != ln) error(E_REDEF);
  } else {
    s.def = ln;
  }
}

uint16_t labval(int slot) { return uint16_t(labtbl[size_t(slot)].value); }
uint64_t labdef(int slot) { return labtbl[size_t(slot)].def; }

void setlabval(int slot, uint16_t v) {
  if (slot < 0 || size_t(slot) >= labtbl.size()) return;
  labslot &s = labtbl[size_t(slot)];
  if (s.key) s.value = v;
}

void symbollist() {
  if (labord.empty()) return;
  std::string out = std::string("\n") + SYMBOLHEAD + "\n\n";
  int c = 0;
  for (uint32_t slot : labord) {
    const labslot &s = labtbl[slot];
    // "%04X %-8s": the value, a blank, the name padded to 8 columns.
    char entry[13];
    put4x(entry, uint16_t(s.value));
    entry[4] = ' ';
    for (int i = 0; i < LABLEN; ++i) {
      char ch8 = char(s.key >> (8 * i));
      entry[5 + i] = ch8 ? ch8 : ' ';
    }
    out.append(entry, sizeof entry);
    if (c < 4) {
      out += "   ";
      ++c;
    } else {
      out += '\n';
      c = 0;
    }
    if (out.size() > 8192) {
      listwrite(out.data(), out.size());
      out.clear();
    }
  }
  out += '\n';
  char buf[32];
  int n = std::snprintf(buf, sizeof buf, "\n%s%zu\n", SYMBOLTOTAL, labord.size());
  out.append(buf, size_t(n));
  listwrite(out.data(), out.size());
}

inline namespace formats {

bool labelentry(const char *key, size_t n, uint16_t *value, uint64_t *defln) {
  if (n > size_t(LABLEN)) return false;
  char saved[sizeof label];
  const int slot = labelptr;
  std::memcpy(saved, label, sizeof label);
  std::memset(label, 0, sizeof label);
  std::memcpy(label, key, n);
  const bool found = srchlabel();
  if (found) {
    *value = labval(labelptr);
    *defln = labdef(labelptr);
  }
  std::memcpy(label, saved, sizeof label);
  labelptr = slot;
  return found;
}

bool symbolentries(const char *s, size_t n, std::vector<symbolentry> &out) {
  size_t p = 0;
  for (;;) {
    while (p < n && s[p] == ' ') ++p;
    if (p >= n) return true;
    if (p + 5 > n || s[p + 4] != ' ') return false;
    uint16_t v = 0;
    for (size_t i = 0; i < 4; ++i) {
      const int d = hexvalue(uint8_t(s[p + i]));
      if (d < 0) return false;
      v = uint16_t(v << 4 | d);
    }
    p += 5;
    const size_t name = p;
    while (p < n && s[p] != ' ') ++p;
    if (p == name) return false;
    out.push_back({v, uint32_t(name), uint32_t(p - name)});
  }
}

}  // namespace formats

}  // namespace korlin
