// The TextMate grammar of korlin's source language, made from its instruction table, for editors
// that colour by grammar (the VS Code extension ships it as syntaxes/korlin.tmLanguage.json).
#pragma once

#include <string>

namespace korlinlsp {

// The grammar as JSON text, ending in a line feed.
std::string grammar();

}  // namespace korlinlsp
