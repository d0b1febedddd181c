// The S-record object file: S1 records of up to 32 bytes at consecutive addresses, gathered across
// lines and cut at every address break, closed by a fixed S9 record. Line ends are CR LF.
#include <cstring>

#include "outblock.h"
#include "state.h"

namespace korlin {

namespace {

constexpr int SRECMAX = 32;  // data bytes of one record
constexpr char ENDREC[] = "S9030000FC\r\n";  // the end record, the same for every program
constexpr int RUNMAX = 8;    // a line's bytes up to this many join a record as one copy

uint8_t srecbuf[SRECMAX + RUNMAX];  // data bytes of the pending record; room for a copy's overrun
int srecbufptr;                    // number of bytes pending; 0: no record pending
uint16_t srectop;                  // address of srecbuf[0]
uint16_t srecadr;                  // address the next byte must have to join the record

outblock oout(fpo);  // the object file's output block; records are built in place in it

// Writes the pending record as one S1 record into the object file's output block.
void srecwrite() {
  char *const start = oout.room(), *p = start;
  *p++ = 'S';
  *p++ = '1';
  p = put2x(p, uint8_t(srecbufptr + 3));
  p = put4x(p, srectop);
  uint8_t sum = uint8_t((srectop >> 8) + srectop + 3 + srecbufptr);
  for (int j = 0; j < srecbufptr; ++j) {
    p = put2x(p, srecbuf[j]);
    sum = uint8_t(sum + srecbuf[j]);
  }
  p = putcrlf(put2x(p, uint8_t(0xFF - sum)));
  oout.add(size_t(p - start));
}

}  // namespace

void srecreset() {
  oout.len = 0;
  srecbufptr = 0;
  srectop = 0;
  srecadr = 0;
}

void srecflush() { oout.flush(); }

namespace {

// Adds the line's object bytes at lc to the pending record, writing each record that fills or
// that the next byte's address does not follow on.
void addline() {
  const int count = objbufptr;
  // The common case, a few bytes (or none) that follow on and fit in the pending record, as one
  // fixed copy; the bytes it takes beyond the line's are overwritten by the next ones or never
  // used. The tests are combined into one, as the data decides them.
  if ((lc == srecadr) & (count <= RUNMAX) & (srecbufptr + count <= SRECMAX)) {
    std::memcpy(srecbuf + srecbufptr, objbuf, RUNMAX);
    srecbufptr += count;
    srecadr = uint16_t(srecadr + count);
    return;
  }
  // Byte by byte: a byte joins the pending record when its address follows on and the record has
  // room, else it starts a new record.
  for (int j = 0; j < count; ++j) {
    const uint16_t a = uint16_t(lc + j);
    if (a != srecadr || srecbufptr >= SRECMAX) {
      if (srecbufptr) srecwrite();
      srectop = srecadr = a;
      srecbufptr = 0;
    }
    srecbuf[srecbufptr++] = objbuf[j];
    ++srecadr;
  }
}

// Writes the pending record and the end record and closes the file; false when a write failed.
bool closefile() {
  if (srecbufptr) srecwrite();
  oout.put(ENDREC);
  oout.flush();
  return closestream(fpo);
}

}  // namespace

bool object(int i) {
  switch (i) {
    case OBJ_OPEN:
      srecreset();
      return openoutput(ofile, fpo);
    case OBJ_LINE:
      addline();
      return true;
    case OBJ_CLOSE:
      return closefile();
  }
  return true;
}

}  // namespace korlin
