// Input read by threads of their own, one a stream, so that a loop can wait at once for the next
// bytes of any stream and for a time of its own, on every host (a pipe cannot be polled on
// Windows): the language server's and the debug adapter's.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korlinlsp {

// What the reader threads have received and the loop has not yet taken. Shared with the threads,
// which may outlive the loop while they wait in a read.
struct inbox {
  struct stream {
    std::string bytes;   // received, not yet taken
    bool ended = false;  // the input has ended or failed
    bool told = false;   // the end has been taken
  };
  std::mutex m;
  std::condition_variable arrived;  // notified with every change
  std::vector<stream> streams;
};

// Starts a thread that reads the file descriptor fd into a new stream of box by blocking reads,
// until its input ends or fails; the thread closes fd then when owned is set (so that nobody
// else closes it under a read). Returns the stream's index.
size_t readinto(const std::shared_ptr<inbox> &box, int fd, bool owned);

// Waits up to ms milliseconds (ms < 0: without limit) until a stream has bytes or an end not yet
// taken, and takes them all: got[i] holds stream i's bytes (appended), ended[i] is set when its
// end is taken now (an end is taken once, after its last bytes or with them). Returns false when
// the time passed and nothing came.
bool inboxtake(inbox &box, int ms, std::vector<std::string> &got, std::vector<bool> &ended);

}  // namespace korlinlsp
