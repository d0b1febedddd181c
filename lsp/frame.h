// The framing of the Language Server Protocol: each message is a header block ("Content-Length: N"
// and any other header lines, then an empty line) followed by N bytes of JSON.
#pragma once

#include <cstddef>
#include <string>

namespace korlinlsp {

constexpr size_t HEADERMAX = 8192;             // bytes of one header block
constexpr size_t BODYMAX = size_t(1) << 28;    // bytes of one message body (256 MiB)

// Results of framenext.
enum : int {
  FRAME_NEED,     // no whole message yet: feed more bytes
  FRAME_MESSAGE,  // a message body was taken
  FRAME_BAD,      // a header block without a usable Content-Length was passed over
};

// Bytes received and not yet taken as messages.
struct framer {
  std::string buf;
  size_t pos = 0;  // first byte not yet taken
};

// Appends n received bytes.
void framefeed(framer &f, const char *p, size_t n);
// Takes the next message from what was fed: its body into body (FRAME_MESSAGE), or passes over a
// header block that names no length, a malformed one or one above BODYMAX (FRAME_BAD), or says that
// more bytes are needed (FRAME_NEED). Empty lines before a header block are passed over; a header
// block of more than HEADERMAX bytes is dropped as FRAME_BAD, up to the line end that ends it
// beyond the limit, or all that was received when none has come. Within a block the last
// "Content-Length:" counts wherever it stands in its line, so a body cut short by a wrong length
// does not hide the next message.
int framenext(framer &f, std::string &body);
// The framed form of a message body.
std::string frameout(const std::string &body);

}  // namespace korlinlsp
