// dravel: converts a file of S1/S2 records into a flat binary memory image.
#ifndef DRAVEL_DRAVEL_H
#define DRAVEL_DRAVEL_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace dravel {

// Converter state. All of it is static and set to the start-up state by reset(), which run()
// calls first, so one process can convert any number of times.
extern int32_t laddr;     // address the output position stands for, NOADDR before any record (run)
extern int32_t topaddr;   // load address of the first record, the output's first byte (run)
extern int32_t hiaddr;    // address after the highest byte in the output file (run)
extern int32_t addr;      // load address of the current record, then of the next byte (run)
extern uint8_t cksum;     // sum of the bytes getbyte read since the record's start (getbyte, run)
extern uint8_t byte;      // last data byte read (run)
extern bool ineof;        // the input has ended: end of file or a Ctrl-Z byte (getch)
extern std::FILE *fpi;    // the S-record file (run)
extern std::FILE *fpo;    // the binary image (run)
extern std::FILE *fpcon;  // the console: standard output unless run's caller names another (run)
extern std::string ofile; // name of the binary image (run)

constexpr int32_t NOADDR = -1;  // laddr before the first data record

// Exit statuses.
constexpr int STATUS_OK = 0;    // converted to the end, or --help or --version answered
constexpr int STATUS_FAIL = 1;  // stopped: no argument, a file not opened, read or written, a
                                // record type not known, or an input that ends inside a record

// Sets every variable above, and the input and output block cursors, to the start-up state;
// closes nothing.
void reset();

// Reads the next input character from fpi: CR bytes are dropped, a 1A hex byte or the end of the
// file ends the input. Returns the character (0 to 255), or EOF once the input has ended, when it
// sets ineof.
int getch();

// Reads two characters and returns the byte they encode, 16 times the first digit value plus the
// second, modulo 256, after adding it to cksum. Digit values: 0-9, A-F and a-f give 0 to 15; any
// other character its code minus 37 hex when above "9", else minus 30 hex, modulo 256. A byte
// that the input ends inside gives 0 and leaves cksum.
uint8_t getbyte();

// Reads len / 2 bytes as getbyte does (len is 4 or 6 hex digits: a record's address) and returns
// them as one number, the first byte most significant.
int32_t getaddr(int len);

// Writes the byte b to fpo.
void putbyte(uint8_t b);

// The program: argv[1] is the S-record file, argv[2] the optional image name. Prints its messages
// on con and returns the exit status, STATUS_OK or STATUS_FAIL.
int run(int argc, char **argv, std::FILE *con = stdout);

} // namespace dravel

#endif
