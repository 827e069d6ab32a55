/*
 * Splits SQL text into tokens for the statement translator and the literal rewriters. Scanner
 * walks the text once, keeping a position. Whitespace and comments before each token become that
 * token's space, and the first character decides which reader takes the token. Each token records
 * its kind, its text (a string's value, a name's source text), the offset of its first character
 * and the end just past it. Names are also split into dotted parts. Unterminated strings, quoted
 * names and block comments raise a statement error.
 */
#include "platform/ado/SqlTokenizer.h"

#include <cstring>

#include "platform/ado/SqliteError.h"

namespace corvane::ado {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Letters, "_", "#" and every byte of a multi-byte UTF-8 character (names
// such as 编码 are written unquoted).
bool IsNameStart(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == '#' || u >= 0x80;
}

// Digits, $ and @ may follow the first character, so a1 and x$y are single parts.
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c) || c == '$' || c == '@'; }

// Folds only ASCII A-Z; every other byte must match exactly.
bool EqualsIgnoringCase(const std::string& text, const char* word) {
  size_t length = std::strlen(word);
  if (text.size() != length) return false;
  for (size_t i = 0; i < length; ++i) {
    char a = text[i];
    char b = word[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

[[noreturn]] void RaiseUnterminated(const char* what, const std::string& sql, size_t offset) {
  // The error shows the text from the opening quote or comment to the end.
  RaiseStatementError(std::string("Unterminated ") + what, sql.substr(offset));
}

class Scanner {
 public:
  explicit Scanner(const std::string& sql) : sql_(sql) {}

  // Whitespace after the last token is dropped, because space is attached only when a token
  // follows it.
  std::vector<SqlToken> Run() {
    std::vector<SqlToken> tokens;
    std::string space;
    while (true) {
      space += SkipSpaceAndComments();
      if (pos_ >= sql_.size()) break;
      SqlToken token = Next();
      // end is one past the token's last character, so offset to end spans the token as written,
      // including any N prefix.
      token.end = pos_;
      token.space = std::move(space);
      space.clear();
      tokens.push_back(std::move(token));
    }
    return tokens;
  }

 private:
  // Returns '\0' past the end, so lookahead of one or two characters needs no bounds check.
  char At(size_t pos) const { return pos < sql_.size() ? sql_[pos] : '\0'; }

  // Whitespace as written; each comment becomes one blank.
  std::string SkipSpaceAndComments() {
    std::string space;
    while (pos_ < sql_.size()) {
      char c = sql_[pos_];
      if (IsBlank(c)) {
        space += c;
        ++pos_;
      } else if (c == '-' && At(pos_ + 1) == '-') {
        while (pos_ < sql_.size() && sql_[pos_] != '\n') ++pos_;
        // The newline is not consumed; the next pass adds it as whitespace, so -- c followed by a
        // newline and x gives x the space " \n".
        space += ' ';
      } else if (c == '/' && At(pos_ + 1) == '*') {
        SkipBlockComment();
        space += ' ';
      } else {
        break;
      }
    }
    return space;
  }

  // Block comments nest, as the server reads them.
  void SkipBlockComment() {
    size_t start = pos_;
    int depth = 0;
    while (pos_ < sql_.size()) {
      if (sql_[pos_] == '/' && At(pos_ + 1) == '*') {
        ++depth;
        pos_ += 2;
      } else if (sql_[pos_] == '*' && At(pos_ + 1) == '/') {
        pos_ += 2;
        if (--depth == 0) return;
      } else {
        ++pos_;
      }
    }
    RaiseUnterminated("comment", sql_, start);
  }

  SqlToken Next() {
    SqlToken token;
    token.offset = pos_;
    char c = sql_[pos_];
    if (c == '\'') {
      ReadString(token);
    } else if ((c == 'N' || c == 'n') && At(pos_ + 1) == '\'') {
      // The N is consumed but offset still points at it, so SqlServerLiterals can tell N'...' from
      // a plain literal by the character at offset.
      ++pos_;
      ReadString(token);
    } else if (IsDigit(c) || (c == '.' && IsDigit(At(pos_ + 1)))) {
      // .5 is a number; a dot before a name part starts a name such as ..t instead.
      ReadNumber(token);
    } else if (c == '@') {
      ReadVariable(token);
    } else if (IsNameStart(c) || c == '[' || c == '"' || (c == '.' && StartsNamePart(pos_ + 1))) {
      ReadName(token);
    } else {
      ReadSymbol(token);
    }
    return token;
  }

  // Whether a name part (or another dot of `db..t`) begins at `pos`.
  bool StartsNamePart(size_t pos) const {
    char c = At(pos);
    return IsNameStart(c) || c == '[' || c == '"' || c == '.';
  }

  void ReadString(SqlToken& token) {
    token.kind = SqlToken::Kind::String;
    // text receives the value without its quotes, each doubled apostrophe collapsed: 'it''s' gives
    // it's.
    size_t start = pos_;
    ++pos_;  // opening apostrophe
    while (true) {
      if (pos_ >= sql_.size()) RaiseUnterminated("string", sql_, start);
      char c = sql_[pos_++];
      if (c != '\'') {
        token.text += c;
      } else if (At(pos_) == '\'') {
        token.text += '\'';
        ++pos_;
      } else {
        return;
      }
    }
  }

  // Digits, an optional fraction and an optional exponent. An "E" is only an
  // exponent when digits follow, so "1End" is the number 1 and the word End.
  void ReadNumber(SqlToken& token) {
    token.kind = SqlToken::Kind::Number;
    size_t start = pos_;
    while (IsDigit(At(pos_))) ++pos_;
    if (At(pos_) == '.') {
      ++pos_;
      while (IsDigit(At(pos_))) ++pos_;
    }
    if (At(pos_) == 'E' || At(pos_) == 'e') {
      size_t exponent = pos_ + 1;
      if (At(exponent) == '+' || At(exponent) == '-') ++exponent;
      if (IsDigit(At(exponent))) {
        pos_ = exponent;
        while (IsDigit(At(pos_))) ++pos_;
      }
    }
    token.text = sql_.substr(start, pos_ - start);
  }

  void ReadVariable(SqlToken& token) {
    token.kind = SqlToken::Kind::Variable;
    size_t start = pos_;
    while (At(pos_) == '@') ++pos_;
    while (IsNameChar(At(pos_))) ++pos_;
    // The text keeps every leading @, so @@name stays whole.
    token.text = sql_.substr(start, pos_ - start);
  }

  // A dotted chain of parts; empty parts stand for the dots of `db..t` and
  // `..t`, a final "*" for `t.*`.
  void ReadName(SqlToken& token) {
    token.kind = SqlToken::Kind::Name;
    size_t start = pos_;
    while (true) {
      SqlNamePart part;
      char c = At(pos_);
      if (c == '[') {
        ReadQuotedPart(part, ']');
      } else if (c == '"') {
        ReadQuotedPart(part, '"');
      } else if (IsNameStart(c)) {
        size_t partStart = pos_;
        while (IsNameChar(At(pos_))) ++pos_;
        part.text = sql_.substr(partStart, pos_ - partStart);
      } else if (c == '*' && !token.parts.empty()) {
        // A * part is taken only after a dot, as in t.*; no name starts with *.
        part.text = "*";
        ++pos_;
      }
      // A position that matches no branch gives an empty part. db..t reads db, an empty part and
      // t; ..t reads two empty parts and t.
      token.parts.push_back(std::move(part));
      // The dot is consumed only when another part or * follows, so in t. the dot is left for a
      // separate symbol.
      if (At(pos_) != '.' || !(StartsNamePart(pos_ + 1) || At(pos_ + 1) == '*')) break;
      ++pos_;  // the dot between two parts
    }
    token.text = sql_.substr(start, pos_ - start);
  }

  void ReadQuotedPart(SqlNamePart& part, char closer) {
    size_t start = pos_;
    part.quoted = true;
    ++pos_;
    while (true) {
      if (pos_ >= sql_.size()) RaiseUnterminated("quoted name", sql_, start);
      char c = sql_[pos_++];
      if (c != closer) {
        part.text += c;
      } else if (At(pos_) == closer) {
        // A doubled closer stands for one: [a]]b] reads as a]b.
        part.text += closer;
        ++pos_;
      } else {
        return;
      }
    }
  }

  void ReadSymbol(SqlToken& token) {
    static const char* const kTwoCharacterSymbols[] = {"<=", ">=", "<>", "!=", "!<", "!>", "||"};
    token.kind = SqlToken::Kind::Symbol;
    // Two-character symbols are tried first, so <= is not read as < and =. Anything else is a
    // single character.
    for (const char* symbol : kTwoCharacterSymbols) {
      if (sql_.compare(pos_, 2, symbol) == 0) {
        token.text = symbol;
        pos_ += 2;
        return;
      }
    }
    token.text = std::string(1, sql_[pos_++]);
  }

  const std::string& sql_;
  size_t pos_ = 0;
};

}  // namespace

bool SqlToken::IsWord(const char* word) const {
  // Only an unquoted single-part name counts as a word, so [select] and dbo.select never match a
  // keyword.
  return kind == Kind::Name && parts.size() == 1 && !parts[0].quoted &&
         EqualsIgnoringCase(parts[0].text, word);
}

bool SqlToken::IsSymbol(const char* symbol) const { return kind == Kind::Symbol && text == symbol; }

std::vector<SqlToken> SqlTokenizer::Tokenize(const std::string& sql) { return Scanner(sql).Run(); }

}  // namespace corvane::ado
