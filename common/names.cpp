#include "names.h"

namespace common {

namespace {

// Directory separators of a path on this host.
#ifdef _WIN32
constexpr const char *PATHSEPS = "/\\:";
#else
constexpr const char *PATHSEPS = "/";
#endif

}  // namespace

size_t extpos(const std::string &path) {
  size_t sep = path.find_last_of(PATHSEPS);
  return path.find('.', sep == std::string::npos ? 0 : sep + 1);
}

std::string outname(const std::string &path, const char *ext) { return path.substr(0, extpos(path)) + ext; }

}  // namespace common
