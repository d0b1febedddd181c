// File names shared by the programs of this project: the rule by which an output file is named
// after its input.
#pragma once

#include <string>

namespace common {

// Where the extension of path begins: the first "." of its file-name part (after the last
// directory separator of this host), or std::string::npos when that part has none. A "." in a
// directory name is not an extension.
size_t extpos(const std::string &path);

// The name of an output file made from path: path up to the first "." of its file-name part,
// then ext (".lst", say). The directory part stays, so the output goes beside its input.
std::string outname(const std::string &path, const char *ext);

}  // namespace common
