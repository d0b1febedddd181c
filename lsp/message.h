// What the language server and korsim's debug adapter share beside the framing: reading a
// message's members without throwing (absent, or of another type, gives a fallback) and writing
// messages out.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace korlinlsp {

using json = nlohmann::json;

// j[key], or null when j is no object or has no key.
const json &member(const json &j, const char *key);
// j[key] as a string, or "".
std::string strof(const json &j, const char *key);
// j[key] as an integer, or fallback.
int64_t intof(const json &j, const char *key, int64_t fallback);
// j[key] as a boolean, or fallback.
bool boolof(const json &j, const char *key, bool fallback);

// The JSON text of a message, any invalid UTF-8 in its strings replaced (so it never throws).
std::string jsontext(const json &msg);

// Writes all of s to the file descriptor fd, again after an interrupted write. Returns false when
// the reader has gone (nothing more can reach it).
bool writeall(int fd, const std::string &s);

}  // namespace korlinlsp
