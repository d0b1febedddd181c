// Which programs hold a file, and when each is due to be assembled: the korlin.programs files of
// a source's folder and of the folders above it in the workspace (programs.h has their rule), read
// as the editor has them, each program noted in known, each due one in dirty (server.h).
#pragma once

#include <string>
#include <vector>

#include "message.h"
#include "programs.h"

namespace korlinlsp {

// The text of the file at path as the editor has it: the open document's, else the file's on disk;
// false when there is neither.
bool rawtext(const std::string &path, std::string &out);
// Whether path names a korlin.programs file.
bool isprograms(const std::string &path);
// The protocol range of program p's line of korlin.programs, from its first argument's start to its
// last one's end; with arg >= 0, of that argument alone.
json programsrange(const program &p, int arg);

// The programs that hold the file at path (programsholding, in the workspace's folders), each
// noted in known. Never empty.
std::vector<std::string> programsof(const std::string &path);
// The programs, of those assembled, whose diagnostics the file at path shows: for korlin.programs,
// the programs it lists, in its order; for a source, the programs that hold it.
std::vector<std::string> holders(const std::string &path);
// Whether another program than key whose diagnostics the file at path shows is due to be
// assembled: the file's diagnostics are sent then, all programs' at once.
bool awaited(const std::string &path, const std::string &key);

// Marks every program that holds path for assembly after delayms (a later mark of a change moves
// the time on; a mark of 0 brings it forward).
void touch(const std::string &path, int delayms);
// After korlin.programs of folder dir changed: the programs it no longer lists are forgotten, and
// the open sources of the folder and the folders below it are due at once in the programs they are
// in now.
void programschanged(const std::string &dir);
// After the document at path was closed (no longer in docs): each program that holds it is
// forgotten when none of its files is open any more (its diagnostics go), else due at once, to be
// assembled with the file as saved.
void closed(const std::string &path);
// A source that is not open changed on disk: every program whose last run read it is due at once.
void diskchanged(const std::string &path);
// After the workspace's folders changed: every open source is due at once, in the programs that
// hold it now.
void rootschanged();

}  // namespace korlinlsp
