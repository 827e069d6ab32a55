#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace corvane::ado {

// One part of a dotted name: `db..t` has the parts "db", "" and "t"; `t.*`
// ends with the part "*".
struct SqlNamePart {
  std::string text;  // brackets or quotes removed, doubled closers unescaped
  bool quoted = false;
};

// A token of T-SQL text. `space` is what stood before it (comments count as a
// blank), so a statement can be written back with its own layout.
struct SqlToken {
  enum class Kind {
    Name,      // a plain or dotted name, keywords included; see `parts`
    String,    // 'text' or N'text'; `text` holds the value without escapes
    Number,    // as written: 12, 1.5, 1E+20
    Variable,  // @name or @@name, as written
    Symbol,    // operator or punctuation: ( ) , ; = <= <> + ...
  };
  Kind kind = Kind::Symbol;
  std::string text;
  std::vector<SqlNamePart> parts;  // Name only
  std::string space;
  size_t offset = 0;  // where the token starts in the source text
  size_t end = 0;     // just after its last character

  // An unquoted one-part name equal to `word` in any letter case.
  bool IsWord(const char* word) const;
  bool IsSymbol(const char* symbol) const;
};

// Splits T-SQL text into tokens in one pass. Comments (-- and nested /* */)
// are dropped. Raises corvane::Error on an unterminated string, bracketed
// name or comment.
class SqlTokenizer {
 public:
  static std::vector<SqlToken> Tokenize(const std::string& sql);
};

}  // namespace corvane::ado
