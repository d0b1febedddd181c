// The S-record object file: S1 records of up to 32 bytes at consecutive addresses, gathered across
// lines and cut at every address break, closed by a fixed S9 record. Line ends are CR LF.
#include "state.h"

namespace korlin {

namespace {

constexpr int SRECMAX = 32;  // data bytes of one record

uint8_t srecbuf[SRECMAX];  // data bytes of the pending record
int srecbufptr;       // number of bytes pending; 0: no record pending
uint16_t srectop;     // address of srecbuf[0]
uint16_t srecadr;     // address the next byte must have to join the record
uint8_t sreccksum;    // sum of the pending data bytes

const char hexdig[] = "0123456789ABCDEF";

// Writes v as two hexadecimal digits at p; returns the new end.
char *hex2(char *p, uint8_t v) {
  p[0] = hexdig[v >> 4];
  p[1] = hexdig[v & 15];
  return p + 2;
}

// Writes the pending record to fpo as one S1 record.
void srecwrite() {
  char buf[2 + 2 + 4 + 2 * SRECMAX + 2 + 2];
  char *p = buf;
  *p++ = 'S';
  *p++ = '1';
  p = hex2(p, uint8_t(srecbufptr + 3));
  p = hex2(p, uint8_t(srectop >> 8));
  p = hex2(p, uint8_t(srectop));
  for (int j = 0; j < srecbufptr; ++j) p = hex2(p, srecbuf[j]);
  uint8_t sum = uint8_t(sreccksum + (srectop >> 8) + srectop + 3 + srecbufptr);
  p = hex2(p, uint8_t(0xFF - sum));
  *p++ = '\r';
  *p++ = '\n';
  std::fwrite(buf, 1, size_t(p - buf), fpo);
}

}  // namespace

void srecreset() {
  srecbufptr = 0;
  srectop = 0;
  srecadr = 0;
  sreccksum = 0;
}

bool object(int i) {
  switch (i) {
    case OBJ_OPEN:
      srecreset();
      fpo = std::fopen(ofile.c_str(), "wb");
      if (fpo) std::setvbuf(fpo, nullptr, _IOFBF, 1 << 16);
      return fpo != nullptr;
    case OBJ_LINE:
      for (int j = 0; j < objbufptr; ++j) {
        uint16_t a = uint16_t(lc + j);
        if (a != srecadr || srecbufptr >= SRECMAX) {
          if (srecbufptr) srecwrite();
          srectop = srecadr = a;
          srecbufptr = 0;
          sreccksum = 0;
        }
        srecbuf[srecbufptr++] = objbuf[j];
        sreccksum = uint8_t(sreccksum + objbuf[j]);
        ++srecadr;
      }
      return true;
    case OBJ_CLOSE: {
      if (srecbufptr) srecwrite();
      std::fwrite("S9030000FC\r\n", 1, 12, fpo);
      bool ok = !std::ferror(fpo);
      ok = std::fclose(fpo) == 0 && ok;
      fpo = nullptr;
      return ok;
    }
  }
  return true;
}

}  // namespace korlin
