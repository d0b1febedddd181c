// dravel: converts a file of S1/S2 records into a flat binary memory image.
//
// The image starts at the address of the first data record; gaps are zero bytes and a record at
// a lower address overwrites what the image holds there. The image is never held in memory: the
// bytes stream to the output file, whose position is moved for records that jump backward.
#include "dravel.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "names.h"

namespace dravel {

int32_t laddr;
int32_t topaddr;
int32_t hiaddr;
int32_t addr;
uint8_t cksum;
uint8_t byte;
bool ineof;
std::FILE *fpi;
std::FILE *fpo;
std::FILE *fpcon = stdout;
std::string ofile;

namespace {

// Ends the input; nothing after it is read. The only other byte below it that the reader
// handles itself is CR, so a byte above it is an ordinary character.
constexpr unsigned char CTRLZ = 0x1A;

// Input block read from fpi and the next character to hand out of it; output block for fpo and
// its fill. Large blocks, so that a 16 MiB image costs few system calls and no per-byte call.
unsigned char inbuf[1 << 16];
size_t inptr, inlen;
unsigned char outbuf[1 << 18];
size_t outptr;
size_t outpos;  // offset in the file of outbuf[0]
size_t outend;  // length of the file as written so far
bool inerr;   // the input could not be read to its end
bool outerr;  // a write or a move of the output position failed
bool outseek; // the output can be positioned (a file, not a pipe)

// Value of each character as a hex digit, indexed by its code: a-f like A-F; any other
// character its code minus 37 hex when above "9", else minus 30 hex, modulo 256. Bit 8 marks the
// characters that getch handles itself (CR and Ctrl-Z) and those below them.
constexpr uint16_t STOP = 0x100;
constexpr uint16_t digval(int c) {
  return uint16_t(uint8_t(c >= 'a' && c <= 'f' ? c - 'a' + 10 : c > '9' ? c - 0x37 : c - 0x30) |
                  (c <= CTRLZ ? STOP : 0));
}
struct DigitTable {
  uint16_t v[256];
  constexpr DigitTable() : v() {
    for (int c = 0; c < 256; ++c) v[c] = digval(c);
  }
};
constexpr DigitTable digittable;
constexpr const uint16_t *digtbl = digittable.v;

// Reads the next block of fpi into inbuf. Returns false, and sets ineof, at the end of the file.
bool fill() {
  inptr = 0;
  inlen = ineof ? 0 : std::fread(inbuf, 1, sizeof inbuf, fpi);
  if (inlen == 0) {
    if (!ineof && std::ferror(fpi)) inerr = true;
    ineof = true;
  }
  return inlen != 0;
}

// Hands the bytes waiting in outbuf to fpo.
void flushout() {
  if (!outptr) return;
  if (std::fwrite(outbuf, 1, outptr, fpo) != outptr) outerr = true;
  outpos += outptr;
  outend = std::max(outend, outpos);  // the file reaches as far as bytes were written
  outptr = 0;
}

// Moves the output position to the byte for address a (topaddr <= a).
void seekto(int32_t a) {
  flushout();
  outpos = size_t(a - topaddr);
  if (std::fseek(fpo, long(outpos), SEEK_SET) != 0) outerr = true;
}

// Extends the image from hiaddr, where the output stands, with zero bytes up to address a. A gap
// of a whole output block or more is passed over where the output can be positioned: the position
// moves past it, and a file reads the bytes of a gap that lies before written bytes as zeros
// (endimage closes a gap at the end). A pipe gets every zero byte.
void fillto(int32_t a) {
  int32_t n = a - hiaddr;
  if (outseek && size_t(n) >= sizeof outbuf) {
    seekto(a);
    return;
  }
  while (n > 0) {
    if (outptr == sizeof outbuf) flushout();
    const size_t k = std::min(size_t(n), sizeof outbuf - outptr);
    std::memset(outbuf + outptr, 0, k);
    outptr += k;
    n -= int32_t(k);
  }
}

// Writes what outbuf holds and gives the file its full length: up to hiaddr, also where the image
// ends in a gap that was passed over.
void endimage() {
  flushout();
  size_t len = laddr == NOADDR ? 0 : size_t(hiaddr - topaddr);
  if (outend < len) {
    if (std::fseek(fpo, long(len - 1), SEEK_SET) != 0 || std::fputc(0, fpo) == EOF) outerr = true;
  }
}

// Copies up to leng data bytes straight from inbuf to outbuf, as far as both blocks reach and no
// CR or Ctrl-Z stands in the way: the same as getbyte and putbyte byte by byte, with the cursors
// in locals. Updates cksum and byte; returns the number of bytes copied (0 when the next byte
// needs getbyte). The run is decoded whole and checked once; a run with such a character in it is
// decoded again up to that character.
int16_t copyrun(int16_t leng) {
  size_t n = std::min({size_t(leng), (inlen - inptr) / 2, sizeof outbuf - outptr});
  const unsigned char *const p = inbuf + inptr;
  unsigned char *const q = outbuf + outptr;
  uint16_t marks = 0;
  uint8_t ck = cksum;
  for (size_t k = 0; k < n; ++k) {
    const uint16_t hi = digtbl[p[2 * k]], lo = digtbl[p[2 * k + 1]];
    const uint8_t b = uint8_t(hi * 16 + lo);
    marks |= hi | lo;
    q[k] = b;
    ck = uint8_t(ck + b);
  }
  if (marks & STOP) {  // the run ends at the first such character: count again up to it
    size_t k = 0;
    while (k < n && !((digtbl[p[2 * k]] | digtbl[p[2 * k + 1]]) & STOP)) ++k;
    n = k;
    ck = cksum;
    for (k = 0; k < n; ++k) ck = uint8_t(ck + q[k]);
  }
  if (n) byte = q[n - 1];
  inptr += 2 * n;
  outptr += n;
  cksum = ck;
  return int16_t(n);
}

// Reads n bytes (at most 4) into q as n calls of getbyte do, adding them to cksum: while their
// characters stand plain in the block, taken from it directly, the rest through getbyte. For the
// few bytes of a record's count, address and checksum, where copyrun's long runs do not pay.
inline void getfew(unsigned char *q, size_t n) {
  size_t k = 0;
  if (inlen - inptr >= 2 * n) {
    const unsigned char *p = inbuf + inptr;
    uint8_t ck = cksum;
    for (; k < n; ++k, p += 2) {
      const uint16_t hi = digtbl[p[0]], lo = digtbl[p[1]];
      if ((hi | lo) & STOP) break;
      q[k] = uint8_t(hi * 16 + lo);
      ck = uint8_t(ck + q[k]);
    }
    inptr += 2 * k;
    cksum = ck;
  }
  for (; k < n; ++k) q[k] = getbyte();
}

}  // namespace

int32_t getaddr(int len) {
  const size_t n = size_t(len / 2);
  int32_t a = 0;
  if (inlen - inptr >= 2 * n) {  // the digits in the block: taken directly, checked once
    const unsigned char *p = inbuf + inptr;
    uint16_t marks = 0;
    uint8_t ck = cksum;
    for (size_t k = 0; k < n; ++k) {
      const uint16_t hi = digtbl[p[2 * k]], lo = digtbl[p[2 * k + 1]];
      marks |= hi | lo;
      const uint8_t b = uint8_t(hi * 16 + lo);
      a = a << 8 | b;
      ck = uint8_t(ck + b);
    }
    if (!(marks & STOP)) {
      inptr += 2 * n;
      cksum = ck;
      return a;
    }
    a = 0;
  }
  for (size_t k = 0; k < n; ++k) a = a << 8 | getbyte();
  return a;
}

namespace {

// Converts one data record whose "S" and type character i ("1" or "2") have been read: reads the
// count and the address, places the record, copies its data bytes and tests its checksum.
// Reads and writes laddr, topaddr, hiaddr, addr, cksum and byte; leaves the input after the
// checksum, or inside the record when it is dropped. Returns false when the input ends inside the
// record; radr then holds its address as far as read (bytes missing count as 0).
bool record(int i, int32_t &radr) {
  cksum = 0;
  // The count, then the address: four hex digits for S1, six for S2.
  unsigned char count;
  getfew(&count, 1);
  int16_t leng = count;
  radr = addr = getaddr(i == '1' ? 4 : 6);
  if (ineof) return false;
  leng = int16_t(leng - (i == '1' ? 3 : 4));

  if (laddr == NOADDR) {
    // First data record: it fixes the image's first address.
    topaddr = laddr = hiaddr = addr;
  } else if (addr != laddr) {
    // "Warnning" (and "warnning" below) is this program's own spelling, printed as it always was:
    // kept on purpose, not to be corrected.
    std::fprintf(fpcon, "Warnning: Address skip at %04X\n", unsigned(addr & 0xFFFF));
    if (addr < topaddr) {
      std::fprintf(fpcon, "Error: address back before top address, ignored.\n");
      return true;  // the scan passes over the rest of the record
    }
    // Zero fill only beyond the bytes the file holds; over those, move the position.
    if (addr > hiaddr) {
      if (laddr != hiaddr) seekto(hiaddr);
      fillto(addr);
      hiaddr = addr;
    } else {
      seekto(addr);
    }
  }

  while (leng > 0) {
    const int16_t n = copyrun(leng);
    addr += n;
    leng = int16_t(leng - n);
    if (n) continue;
    byte = getbyte();
    if (ineof) break;  // a byte not in the file whole is not written
    putbyte(byte);
    ++addr;
    --leng;
  }
  if (addr > hiaddr) hiaddr = addr;
  if (ineof) return false;

  unsigned char sum;
  getfew(&sum, 1);  // the checksum byte, added to cksum
  if (ineof) return false;
  // Count, address, data and checksum bytes must sum to FF hex.
  if (uint8_t(cksum + 1) != 0)  // "warnning": the program's own spelling, kept (see "Warnning")
    std::fprintf(fpcon, "warnning: CheckSum error at %04X\n", unsigned(laddr & 0xFFFF));
  laddr = addr;
  return true;
}

// Closes the files that are open. Returns false when the image could not be written whole.
bool closeall() {
  if (fpi) std::fclose(fpi);
  if (fpo) {
    endimage();
    if (std::ferror(fpo)) outerr = true;
    if (std::fclose(fpo) != 0) outerr = true;
  }
  fpi = fpo = nullptr;
  return !outerr;
}

// Ends a run that stopped early: closes the files, and says so when the image was not written
// whole. Returns STATUS_FAIL.
int stop() {
  if (!closeall()) std::fprintf(fpcon, "bin_file '%s' write error\n", ofile.c_str());
  return STATUS_FAIL;
}

} // namespace

void reset() {
  laddr = NOADDR;
  topaddr = hiaddr = addr = 0;
  cksum = byte = 0;
  ineof = false;
  inptr = inlen = outptr = outpos = outend = 0;
  inerr = outerr = outseek = false;
  fpi = fpo = nullptr;
  fpcon = stdout;
  ofile.clear();
}

int getch() {
  for (;;) {
    if (inptr == inlen && !fill()) return EOF;
    const int c = inbuf[inptr++];
    if (c > CTRLZ) return c;  // the common case: neither CR nor Ctrl-Z
    if (c == '\r') continue;
    if (c == CTRLZ) {
      ineof = true;
      inptr = inlen = 0;  // nothing after it is read
      return EOF;
    }
    return c;
  }
}

uint8_t getbyte() {
  int c1, c2;
  if (inlen - inptr >= 2 && inbuf[inptr] > CTRLZ && inbuf[inptr + 1] > CTRLZ) {
    // Both characters in the block and neither CR nor Ctrl-Z: the common case, taken directly.
    c1 = inbuf[inptr];
    c2 = inbuf[inptr + 1];
    inptr += 2;
  } else {
    c1 = getch();
    c2 = getch();
    if (ineof) return 0;
  }
  const uint8_t b = uint8_t(digtbl[c1] * 16 + digtbl[c2]);  // the mark bit falls off the byte
  cksum = uint8_t(cksum + b);
  return b;
}

void putbyte(uint8_t b) {
  if (outptr == sizeof outbuf) flushout();
  outbuf[outptr++] = b;
}

namespace {

// The result of startup for a run that goes on into the conversion.
constexpr int RUNNING = -1;

// The start of a run: --help and --version answered when they are the only argument, the banner,
// the command line checked, the S-record file opened and the image created (argv[2], else the
// S-record file's name with ".bin"). Returns RUNNING, or the exit status of a run that ends here.
int startup(int argc, char **argv) {
  const char *usage = "Usage:tupsi <s_file.ext> [<bin_file>]\n";
  // As the only argument, --help and --version answer and touch no file.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(usage, fpcon);
    std::fputs("Converts the S1/S2 records of s_file into a flat binary image: bin_file, or the name\n"
               "of s_file up to its extension with .bin added.\n"
               "The manual: " DRAVEL_MANUAL "\n", fpcon);
    return STATUS_OK;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs("dravel " DRAVEL_VERSION "\n", fpcon);
    return STATUS_OK;
  }
  std::fprintf(fpcon, "\n<< S1/S2 record convert to binary file >>>\n");
  if (argc < 2) {
    std::fputs(usage, fpcon);
    return STATUS_FAIL;
  }
  // A directory opens on some hosts but is no S-record file.
  std::error_code ec;
  fpi = std::filesystem::is_directory(argv[1], ec) ? nullptr : std::fopen(argv[1], "rb");
  if (!fpi) {
    std::fprintf(fpcon, "s_file '%s' open error\n", argv[1]);
    return STATUS_FAIL;
  }
  std::setvbuf(fpi, nullptr, _IONBF, 0);  // getch reads whole blocks itself

  ofile = argc > 2 ? std::string(argv[2]) : common::outname(argv[1], ".bin");
  // An image name that is the S-record file itself would destroy the input before it is read.
  fpo = std::filesystem::equivalent(argv[1], ofile, ec) ? nullptr : std::fopen(ofile.c_str(), "wb");
  if (!fpo) {
    std::fprintf(fpcon, "bin_file '%s' open error\n", ofile.c_str());
    closeall();
    return STATUS_FAIL;
  }
  std::setvbuf(fpo, nullptr, _IONBF, 0);  // putbyte fills whole blocks itself
  outseek = std::fseek(fpo, 0, SEEK_CUR) == 0;  // a pipe takes its gaps as zero bytes
  return RUNNING;
}

// What scanrecord found: the scan goes on, the end record was read, or the run stops.
enum { SCAN_ON, SCAN_END, SCAN_STOP };

// Takes the next record from the input: every character up to an "S" is passed over, and the
// type character after it decides. A header is passed over, a data record converted, an end
// record ends the scan; an unknown type, or an input that ends inside a data record, is reported
// and stops the run. At the end of the input (or a read error) the scan goes on to its end.
int scanrecord() {
  if (getch() != 'S') return SCAN_ON;
  const int i = getch();
  switch (i) {
    case '0':  // header: its characters hold no "S" and are passed over by the scan
      return SCAN_ON;
    case '1':
    case '2': {
      int32_t radr;
      if (record(i, radr) || inerr) return SCAN_ON;
      std::fprintf(fpcon, "Error: unexpected end of file in record at %04X\n", unsigned(radr & 0xFFFF));
      return SCAN_STOP;
    }
    case '8':
    case '9':
      return SCAN_END;
    default:  // the end of the input prints as the byte FF hex
      if (inerr) return SCAN_ON;
      std::fprintf(fpcon, "Invalid record :S%c\n", i);
      return SCAN_STOP;
  }
}

}  // namespace

int run(int argc, char **argv, std::FILE *con) {
  reset();
  fpcon = con;
  int status = startup(argc, argv);
  if (status != RUNNING) return status;

  int scan = SCAN_ON;
  while (!ineof && scan == SCAN_ON) scan = scanrecord();
  if (scan == SCAN_STOP) return stop();
  if (inerr) {
    std::fprintf(fpcon, "s_file '%s' read error\n", argv[1]);
    return stop();
  }
  if (!closeall()) {
    std::fprintf(fpcon, "bin_file '%s' write error\n", ofile.c_str());
    return STATUS_FAIL;
  }
  std::fprintf(fpcon, "Convert complete.\n");
  return STATUS_OK;
}

} // namespace dravel
