#include "platform/ado/SqlLiterals.h"

#include <cctype>

#include "platform/Error.h"
#include "platform/Text.h"
#include "platform/ado/SqlTokenizer.h"

namespace corvane::ado {

namespace {

// A literal right after a single "=" (not one of "==").
bool IsComparedLiteral(const std::vector<SqlToken>& tokens, size_t i) {
  if (tokens[i].kind != SqlToken::Kind::String || i == 0 || !tokens[i - 1].IsSymbol("=")) {
    return false;
  }
  return i < 2 || !tokens[i - 2].IsSymbol("=");
}

// Whether each token stands in a condition (WHERE, ON or HAVING). Only there is a literal
// taken out: one in a list of result columns may name a column ("c = 'x'"). A parenthesis
// goes on in the clause it opens in, until a SELECT of its own.
std::vector<bool> InConditions(const std::vector<SqlToken>& tokens) {
  std::vector<bool> inCondition(tokens.size(), false);
  std::vector<bool> levels{false};
  for (size_t i = 0; i < tokens.size(); ++i) {
    const SqlToken& token = tokens[i];
    if (token.IsSymbol("(")) {
      levels.push_back(levels.back());
    } else if (token.IsSymbol(")")) {
      if (levels.size() > 1) levels.pop_back();
    } else if (token.IsWord("where") || token.IsWord("on") || token.IsWord("having")) {
      levels.back() = true;
    } else if (token.IsWord("select") || token.IsWord("from") || token.IsWord("group") ||
               token.IsWord("order") || token.IsWord("limit") || token.IsWord("union") ||
               token.IsWord("except") || token.IsWord("intersect") || token.IsWord("window")) {
      levels.back() = false;
    }
    inCondition[i] = levels.back();
  }
  return inCondition;
}

// False when the text plainly opens with a word other than select or with:
// a write (the check's write-back runs thousands of them) is not taken apart
// into tokens at all.
bool MayBeRead(const std::string& sql) {
  size_t begin = 0;
  while (begin < sql.size() && std::isspace(static_cast<unsigned char>(sql[begin]))) ++begin;
  size_t end = begin;
  while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end]))) ++end;
  if (end == begin) return true;  // a comment, a parenthesis: the tokens decide
  const std::string word = text::LCase(sql.substr(begin, end - begin));
  return word == "select" || word == "with";
}

}  // namespace

ParameterizedSql SqlLiterals::Parameterize(const std::string& sql) {
  ParameterizedSql result{sql, {}};
  if (!MayBeRead(sql)) return result;
  std::vector<SqlToken> tokens;
  try {
    tokens = SqlTokenizer::Tokenize(sql);
  } catch (const Error&) {
    return result;  // the engine gives its own error for the text as it is
  }
  if (tokens.empty() || !(tokens[0].IsWord("select") || tokens[0].IsWord("with"))) return result;
  // A statement with variables of its own (a procedure's) is parameterized already.
  for (const SqlToken& token : tokens) {
    if (token.kind == SqlToken::Kind::Variable) return result;
  }
  const std::vector<bool> inCondition = InConditions(tokens);
  std::string text;
  size_t copied = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (!inCondition[i] || !IsComparedLiteral(tokens, i)) continue;
    result.values.push_back(tokens[i].text);
    text.append(sql, copied, tokens[i].offset - copied);
    text += ":" + std::to_string(result.values.size());
    copied = tokens[i].end;
  }
  if (result.values.empty()) return result;
  text.append(sql, copied, std::string::npos);
  result.text = std::move(text);
  return result;
}

bool SqlLiterals::IsLiteralParameter(const std::string& name) {
  return name.size() > 1 && name[0] == ':' && std::isdigit(static_cast<unsigned char>(name[1]));
}

size_t SqlLiterals::ValueIndex(const std::string& name) {
  return static_cast<size_t>(std::stoul(name.substr(1))) - 1;
}

}  // namespace corvane::ado
