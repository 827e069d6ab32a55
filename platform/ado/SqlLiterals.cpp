#include "platform/ado/SqlLiterals.h"

#include <cctype>
#include <charconv>
#include <cstdint>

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

// The clause each token stands in. A parenthesis goes on in the clause it opens in, until a
// SELECT of its own.
enum class Clause { Other, Condition, Assignment };

std::vector<Clause> Clauses(const std::vector<SqlToken>& tokens) {
  std::vector<Clause> clauses(tokens.size(), Clause::Other);
  std::vector<Clause> levels{Clause::Other};
  for (size_t i = 0; i < tokens.size(); ++i) {
    const SqlToken& token = tokens[i];
    if (token.IsSymbol("(")) {
      levels.push_back(levels.back());
    } else if (token.IsSymbol(")")) {
      if (levels.size() > 1) levels.pop_back();
    } else if (token.IsWord("where") || token.IsWord("on") || token.IsWord("having")) {
      levels.back() = Clause::Condition;
    } else if (token.IsWord("set") && tokens[0].IsWord("update")) {
      levels.back() = Clause::Assignment;
    } else if (token.IsWord("select") || token.IsWord("from") || token.IsWord("group") ||
               token.IsWord("order") || token.IsWord("limit") || token.IsWord("union") ||
               token.IsWord("except") || token.IsWord("intersect") || token.IsWord("window")) {
      levels.back() = Clause::Other;
    }
    clauses[i] = levels.back();
  }
  return clauses;
}

// The value of a number as written when it is plain (see the header); Empty otherwise.
// Read without the locale, as the engine reads it.
Variant PlainNumber(const std::string& text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return Variant();
  if (text.find_first_not_of("0123456789") == std::string::npos) {
    if (text.size() > 9) return Variant();  // may not fit 32 bits
    int32_t whole = 0;
    std::from_chars(begin, end, whole);
    return Variant(whole);
  }
  double decimal = 0;
  const std::from_chars_result read = std::from_chars(begin, end, decimal);
  if (read.ec != std::errc() || read.ptr != end) return Variant();
  return Variant(decimal);
}

// The value a token stands for as a parameter; Empty when it stays in the text. Only a
// text literal in a condition or an assignment is one; one in a list of result columns
// may name a column ("c = 'x'").
Variant LiteralValue(const std::vector<SqlToken>& tokens, size_t i, Clause clause) {
  if (clause == Clause::Assignment && tokens[i].kind == SqlToken::Kind::Number) {
    return PlainNumber(tokens[i].text);
  }
  if (clause != Clause::Other && IsComparedLiteral(tokens, i)) return Variant(tokens[i].text);
  return Variant();
}

// False when the text plainly opens with a word other than select, with or update: other
// statements are not taken apart into tokens at all.
bool MayBeParameterized(const std::string& sql) {
  size_t begin = 0;
  while (begin < sql.size() && std::isspace(static_cast<unsigned char>(sql[begin]))) ++begin;
  size_t end = begin;
  while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end]))) ++end;
  if (end == begin) return true;  // a comment, a parenthesis: the tokens decide
  const std::string word = text::LCase(sql.substr(begin, end - begin));
  return word == "select" || word == "with" || word == "update";
}

}  // namespace

ParameterizedSql SqlLiterals::Parameterize(const std::string& sql) {
  ParameterizedSql result{sql, {}};
  if (!MayBeParameterized(sql)) return result;
  std::vector<SqlToken> tokens;
  try {
    tokens = SqlTokenizer::Tokenize(sql);
  } catch (const Error&) {
    return result;  // the engine gives its own error for the text as it is
  }
  if (tokens.empty() || !(tokens[0].IsWord("select") || tokens[0].IsWord("with") ||
                          tokens[0].IsWord("update"))) {
    return result;
  }
  // A statement with variables of its own (a procedure's) is parameterized already.
  for (const SqlToken& token : tokens) {
    if (token.kind == SqlToken::Kind::Variable) return result;
  }
  const std::vector<Clause> clauses = Clauses(tokens);
  std::string text;
  size_t copied = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    Variant value = LiteralValue(tokens, i, clauses[i]);
    if (value.IsEmpty()) continue;
    result.values.push_back(std::move(value));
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
