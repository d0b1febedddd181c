// The URIs of files and the paths of requests.
#include "uris.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "programs.h"
#include "server.h"

namespace korlinlsp {

std::string uritopath(const std::string &uri) {
  if (uri.compare(0, 7, "file://") != 0) return uri;
  std::string s = uri.substr(7), out;
  // file://host/path: the host is dropped (only local files are read).
  size_t slash = s.find('/');
  s = slash == std::string::npos ? "/" : s.substr(slash);
  auto hex = [&s](size_t i) { return korlin::hexvalue(uint8_t(s[i])) >= 0; };
  for (size_t i = 0; i < s.size(); ++i) {
    // A % without two hex digits after it is copied as it stands; %41 gives 4 << 4 | 1, the letter
    // A.
    if (s[i] == '%' && i + 2 < s.size() && hex(i + 1) && hex(i + 2)) {
      out += char(korlin::hexvalue(uint8_t(s[i + 1])) << 4 | korlin::hexvalue(uint8_t(s[i + 2])));
      i += 2;
    } else {
      out += s[i];
    }
  }
  // Normalized only after decoding, so that steps written as %2E%2E are taken out too.
  return normalpath(out);
}

std::string pathtouri(const std::string &path) {
  if (path.empty() || path[0] != '/') return path;
  std::string out = "file://";
  // Unsigned, so that a byte from 0x80 up is a valid argument to isalnum and prints as two digits:
  // C3 A9 becomes %C3%A9.
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      out += char(c);
    } else {
      char b[4];
      std::snprintf(b, sizeof b, "%%%02X", c);
      out += b;
    }
  }
  return out;
}

std::string uriof(const std::string &path) {
  auto it = docs.find(path);
  return it != docs.end() ? it->second.uri : pathtouri(path);
}

// Since uritopath decodes escapes, /c%3A/a and /c:/a name the same path.
std::string docpath(const json &params) {
  std::string uri = strof(member(params, "textDocument"), "uri");
  return uri.empty() ? uri : uritopath(uri);
}

}  // namespace korlinlsp
