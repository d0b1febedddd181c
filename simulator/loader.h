// Reading S-record text (S0-S3, S5-S9), the one format with records to read: the reader checks
// every record before placing a byte, hands each byte to a routine of the caller, and names the
// line of a fault. A .bin image is no format to read: the command line places its bytes as they
// stand (see load in driver.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace korsim {

// Faults of an S-record file (LD_ codes), with their texts in ldmsg.
enum : int {
  LD_OK,
  LD_NOTSREC,   // a line that does not start with S and a record type
  LD_TYPE,      // a record type that is not S0-S3, S5-S9
  LD_HEX,       // a character that is not a hexadecimal digit
  LD_LENGTH,    // the line's length differs from what its byte count says
  LD_CHECKSUM,  // the checksum does not match
  LD_ADDRESS,   // data above $FFFF
};
extern const char *const ldmsg[];

// Where a reader puts a byte.
using ldput = void (*)(uint16_t addr, uint8_t v);

// Reads the S-record text data[0..size) (CR bytes dropped, a Ctrl-Z byte ends it, empty lines
// skipped, an S7, S8 or S9 record ends it; S0, S5 and S6 records are checked and skipped) in two
// passes: the first checks every record, and only when all are sound the second hands each data
// byte of S1, S2 and S3 records to put. Returns LD_OK, or the fault with its line number in *line.
int srecload(const uint8_t *data, size_t size, ldput put, unsigned long *line);

}  // namespace korsim
