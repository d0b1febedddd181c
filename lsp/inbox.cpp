// The reader threads of the input, and the loop's wait for what they received.
#include "inbox.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace korlinlsp {

namespace {

// The reader thread: blocking reads of fd into stream i of box until the input ends or fails.
void reader(int fd, bool owned, std::shared_ptr<inbox> box, size_t i) {
  std::vector<char> buf(1 << 16);
  for (;;) {
    auto got = ::read(fd, buf.data(), unsigned(buf.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 && owned) ::close(fd);
    std::lock_guard<std::mutex> lock(box->m);
    inbox::stream &s = box->streams[i];
    if (got <= 0) s.ended = true;
    else s.bytes.append(buf.data(), size_t(got));
    box->arrived.notify_one();
    if (got <= 0) return;
  }
}

}  // namespace

size_t readinto(const std::shared_ptr<inbox> &box, int fd, bool owned) {
  size_t i;
  {
    std::lock_guard<std::mutex> lock(box->m);
    i = box->streams.size();
    box->streams.emplace_back();
  }
  std::thread(reader, fd, owned, box, i).detach();
  return i;
}

bool inboxtake(inbox &box, int ms, std::vector<std::string> &got, std::vector<bool> &ended) {
  std::unique_lock<std::mutex> lock(box.m);
  auto ready = [&] {
    for (const inbox::stream &s : box.streams)
      if (!s.bytes.empty() || (s.ended && !s.told)) return true;
    return false;
  };
  // A look without waiting makes no call of the condition's, which would enter the kernel between
  // every two slices of a run.
  if (ms == 0) {
    if (!ready()) return false;
  } else if (ms < 0) {
    box.arrived.wait(lock, ready);
  } else if (!box.arrived.wait_for(lock, std::chrono::milliseconds(ms), ready)) {
    return false;
  }
  got.resize(box.streams.size());
  ended.assign(box.streams.size(), false);
  for (size_t i = 0; i < box.streams.size(); ++i) {
    inbox::stream &s = box.streams[i];
    got[i] += s.bytes;
    s.bytes.clear();
    if (s.ended && !s.told) ended[i] = s.told = true;
  }
  return true;
}

}  // namespace korlinlsp
