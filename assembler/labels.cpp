// The label table: slots in order of first definition, a hash index by name beside them, the
// label steps of both passes and the symbol list at the end of the listing.
#include <cstring>

#include "state.h"

namespace korlin {

namespace {

struct labslot {
  uint64_t key;           // the name packed into one number, for comparing
  char name[LABLEN + 1];  // upper case, NUL-terminated
  uint16_t value;
  uint8_t att;            // attribute byte; entered as 0 and read by nothing
  uint64_t def;           // line of the definition
};

std::vector<labslot> labeltbl;  // used slots, in order of first definition
std::vector<int32_t> labhash;   // open addressing: slot + 1, or 0 for a free entry
uint64_t labhashmask;

uint64_t labkey(const char *s) {
  uint64_t k = 0;
  for (int i = 0; i < LABLEN && s[i]; ++i) k |= uint64_t(uint8_t(s[i])) << (8 * i);
  return k;
}

uint64_t labhashof(uint64_t k) { return (k * 0x9E3779B97F4A7C15ull) >> 20; }

void labinsert(uint64_t k, int slot) {
  uint64_t h = labhashof(k) & labhashmask;
  while (labhash[h]) h = (h + 1) & labhashmask;
  labhash[h] = slot + 1;
}

void labgrow() {
  labhash.assign(labhash.size() * 2, 0);
  labhashmask = labhash.size() - 1;
  for (size_t s = 0; s < labeltbl.size(); ++s) labinsert(labeltbl[s].key, int(s));
}

}  // namespace

// Empties the table.
void labreset() {
  labeltbl.clear();
  labhash.assign(1024, 0);
  labhashmask = labhash.size() - 1;
}

// Looks up the name in label. Returns 1 with labelptr on its slot, or 0 with labelptr on the
// first free slot.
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

// The label step of the current pass, for a line with a label. Pass 1 enters a new label with
// the line's location (0 for set) or marks a known one with this line; pass 2 reports a
// definition on another line than the recorded one, except on set lines, which record their own.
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
    s.value = psudcls == 7 ? 0 : lc;
    s.att = 0;
    s.def = ln;
    labeltbl.push_back(s);
    if (labeltbl.size() * 2 > labhash.size()) labgrow();
    else labinsert(s.key, labelptr);
    return;
  }
  if (!found) return;  // entered by no pass 1: the line stays without a slot
  if (psudcls != 7) {
    if (labeltbl[labelptr].def != ln) error(1);  // Redefined label
  } else {
    labeltbl[labelptr].def = ln;
  }
}

int labcount() { return int(labeltbl.size()); }
const char *labname(int slot) { return labeltbl[slot].name; }
uint16_t labval(int slot) { return labeltbl[slot].value; }
uint64_t labdef(int slot) { return labeltbl[slot].def; }

// Stores a label's value; a slot beyond the table (a label no pass 1 entered) takes nothing.
void setlabval(int slot, uint16_t v) {
  if (slot >= 0 && size_t(slot) < labeltbl.size()) labeltbl[slot].value = v;
}

// Writes the symbol-table block to the listing: five entries a row in definition order, then the
// number of labels. Nothing at all when there are no labels.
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
