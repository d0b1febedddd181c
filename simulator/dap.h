// korsim's debug adapter: the Debug Adapter Protocol on standard input and output, over the
// session of dapsession.h. Defined in dap.cpp beside reset(), which puts all of it back into the
// start-up state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "frame.h"

namespace korsimdap {

// The state of the protocol. Each comment says who changes it.
extern korlinlsp::framer input;                           // serve, handle's caller
extern std::function<void(const std::string &)> sendout;  // writes one framed message
extern bool initialized, configured, disconnected;        // the lifecycle requests
extern bool waiting;  // swi3 waits for a byte: the run stays still until something is typed

// Puts the protocol and the session back into their start-up state (sendout excepted).
void reset();
// Handles one message body: a request gets its response (and the events it causes) through
// sendout. Never throws; a body that is no request gets an error response.
void handle(const std::string &body);
// Whether the run goes on, so that pump should be called.
bool running();
// Runs the program towards its goal for budget cycles at most and sends what came of it: the
// program's output, korsim's messages, a stop, or the end.
void pump(uint64_t budget);

// The cycles of a slice between two looks at the client, in a run as fast as it goes.
constexpr uint64_t SLICE = uint64_t(1) << 18;

// The adapter over the file descriptors in and out until the client disconnects or goes away
// (the end of its input, a write that fails); returns 0.
int serve(int in, int out);

}  // namespace korsimdap
