// The TextMate grammar: one rule for comment lines, and for each kind of operand field one rule for
// the lines whose operation has it (label, operation, operand, comment), the names of the
// operations taken from korlin's instruction table.
#include "grammar.h"

#include <nlohmann/json.hpp>

#include "text.h"

namespace korlinlsp {

namespace {

using ojson = nlohmann::ordered_json;

// The operation names of one operand kind as an alternation, "." escaped.
std::string names(uint8_t kind, bool pseudo) {
  std::string s;
  for (const opname &o : operations()) {
    if (o.info.kind != kind || o.info.pseudo != pseudo) continue;
    if (!s.empty()) s += "|";
    for (char c : o.name) s += c == '.' ? std::string("\\.") : std::string(1, c);
  }
  return s;
}

// The head of a line up to an operation: an optional label (with its ":"), blanks (which may be
// left out after the ":"), and the operation, of alternation ops, ending at a blank or the line end.
std::string head(const std::string &ops) {
  return "^([^ \\t:*;][^ \\t:]*:?|:)?(?:(?<=:)[ \\t]*|[ \\t]+)(" + ops + ")(?=[ \\t]|$)";
}

ojson cap(const char *scope) { return {{"name", scope}}; }

}  // namespace

std::string grammar() {
  const std::string label = "entity.name.label.korlin", comment = "comment.line.korlin";
  ojson operand = {
      {"patterns",
       {{{"match", "'."}, {"name", "constant.character.korlin"}},
        {{"match", "\\$[0-9A-Fa-f]*|%[01]*|[0-9]+"}, {"name", "constant.numeric.korlin"}},
        {{"match", "(?i:(?<=,)(?:pcr|pc|x|y|u|s)(?![A-Za-z0-9_.$])|(?<![A-Za-z0-9_.$])[abd](?=,))"},
         {"name", "variable.language.register.korlin"}},
        {{"match", "[A-Za-z_.][A-Za-z0-9_.$]*"}, {"name", "variable.other.symbol.korlin"}},
        {{"match", "[-+*/&|]"}, {"name", "keyword.operator.korlin"}},
        {{"match", "[#<>\\[\\],]"}, {"name", "punctuation.separator.korlin"}}}}};
  ojson regpats = {
      {"patterns",
       {{{"match", "(?i:\\b(?:pcr|pc|cc|dp|a|b|d|x|y|u|s)\\b)"}, {"name", "variable.language.register.korlin"}},
        {{"match", ","}, {"name", "punctuation.separator.korlin"}}}}};
  auto rule = [&](uint8_t kind, bool pseudo, const std::string &scope) {
    std::string ops = "(?i:" + names(kind, pseudo) + ")", m = head(ops);
    ojson caps = {{"1", cap(label.c_str())}, {"2", cap(scope.c_str())}};
    if (kind == K_NONE) {
      m += "(.*)$";
      caps["3"] = cap(comment.c_str());
    } else if (kind == K_STRING) {
      m += "(?:[ \\t]+((.).*?\\4|.*))?(.*)$";
      caps["3"] = cap("string.quoted.other.korlin");
      caps["5"] = cap(comment.c_str());
    } else if (kind == K_TEXT) {
      m += "(?:[ \\t]+(.*))?$";
      caps["3"] = cap("string.unquoted.korlin");
    } else {
      m += "(?:[ \\t]+((?:'.|[^ \\t])*))?(.*)$";
      caps["3"] = kind == K_REGISTERS ? regpats : operand;
      caps["3"]["name"] = "meta.operand.korlin";
      caps["4"] = cap(comment.c_str());
    }
    return ojson{{"match", m}, {"captures", caps}};
  };
  const std::string ins = "keyword.other.instruction.korlin", pse = "keyword.control.directive.korlin";
  ojson patterns = ojson::array();
  patterns.push_back({{"match", "^[*;].*$"}, {"name", comment}});
  for (bool pseudo : {false, true})
    for (uint8_t kind : {K_NONE, K_OPERAND, K_REGISTERS, K_STRING, K_TEXT})
      if (!names(kind, pseudo).empty()) patterns.push_back(rule(kind, pseudo, pseudo ? pse : ins));
  // An operation that is not in the table: all after it is comment.
  patterns.push_back({{"match", head("[^ \\t]+") + "(.*)$"},
                      {"captures", {{"1", cap(label.c_str())}, {"2", cap("invalid.illegal.korlin")},
                                    {"3", cap(comment.c_str())}}}});
  patterns.push_back({{"match", "^[^ \\t:]+:?"}, {"name", label}});
  ojson g = {{"name", "korlin"},
             {"scopeName", "source.korlin"},
             {"comment", "Made by korlin-lsp --grammar from korlin's instruction table; do not edit."},
             {"patterns", patterns}};
  return g.dump(2) + "\n";
}

}  // namespace korlinlsp
