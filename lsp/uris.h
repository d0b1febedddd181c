// The URIs of files: a file:// URI to the path the server keys files by and back, the URI a file
// is sent under, and the path a request names.
#pragma once

#include <string>

#include "message.h"

namespace korlinlsp {

// file:// URIs and paths, with %XX escapes. A path is the URI's: "/" first, "/" between folders,
// on every host (a Windows drive is "/c:"). uritopath drops a host, takes "." and ".." steps out,
// and keeps a URI of another scheme as it came; pathtouri keeps anything but a path starting
// with "/" as it is.
std::string uritopath(const std::string &uri);
std::string pathtouri(const std::string &path);
// The URI of the file at path: the client's own for an open document (docs), else pathtouri's.
std::string uriof(const std::string &path);
// The path of params.textDocument.uri ("" when absent).
std::string docpath(const json &params);

}  // namespace korlinlsp
