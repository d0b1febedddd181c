// Reading members of a message without throwing, and writing messages.
#include "message.h"

#include <unistd.h>

#include <cerrno>

namespace korlinlsp {

// The typed readers go through member, which returns a reference into j or to one shared null, so
// nested lookups need no checks between them. The reference is good only while j lives.
const json &member(const json &j, const char *key) {
  static const json none;
  if (!j.is_object()) return none;
  auto it = j.find(key);
  return it == j.end() ? none : *it;
}

std::string strof(const json &j, const char *key) {
  const json &v = member(j, key);
  return v.is_string() ? v.get<std::string>() : std::string();
}

int64_t intof(const json &j, const char *key, int64_t fallback) {
  const json &v = member(j, key);
  return v.is_number_integer() ? v.get<int64_t>() : fallback;
}

bool boolof(const json &j, const char *key, bool fallback) {
  const json &v = member(j, key);
  return v.is_boolean() ? v.get<bool>() : fallback;
}

std::string jsontext(const json &msg) { return msg.dump(-1, ' ', false, json::error_handler_t::replace); }

// A write may take only part of s, so k moves on by what was taken and the loop sends the rest; an
// empty s succeeds without writing.
bool writeall(int fd, const std::string &s) {
  for (size_t k = 0; k < s.size();) {
    const auto w = ::write(fd, s.data() + k, unsigned(s.size() - k));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    k += size_t(w);
  }
  return true;
}

}  // namespace korlinlsp
