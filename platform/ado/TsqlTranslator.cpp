#include "platform/ado/TsqlTranslator.h"

#include <charconv>

#include "platform/Text.h"
#include "platform/ado/SqlStatementTranslator.h"
#include "platform/ado/SqlTokenizer.h"

// What translated statements expect of the engine. The driver registers on
// every handle (SqliteFunctions) the T-SQL functions the component calls that
// SQLite lacks or means differently, called by their T-SQL names:
//   charindex(find, text[, start]), substring(text, start, length),
//   UDF_GetLocaleID()
// The translator renames the functions SQLite spells differently:
//   isnull(a, b) -> ifnull(a, b)
//   len(x)       -> length(x)
//   getdate()    -> datetime('now','localtime')
// Date texts in string literals become "yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss"
// (no time part at midnight), the form in which the driver stores dates.

namespace corvane::ado {

namespace {

// Splits a batch into steps. Statements follow each other with or without
// line breaks or semicolons; a new one starts at select, insert, update,
// delete, exec, use, if or declare at parenthesis level 0, except a select
// that continues a union, gives an insert its rows or follows the common
// table expressions of a with. As in T-SQL, a with opens a statement only at
// the start of the batch or after a semicolon (elsewhere it is a table hint).
class BatchParser {
 public:
  BatchParser(const std::vector<SqlToken>& tokens, const std::string& currentDatabase)
      : tokens_(tokens), currentDatabase_(text::LCase(currentDatabase)) {}

  std::vector<SqlStep> Parse(size_t begin, size_t end) {
    std::vector<SqlStep> steps;
    size_t i = begin;
    while (i < end) {
      const SqlToken& token = tokens_[i];
      if (token.IsSymbol(";")) {
        ++i;
      } else if (token.IsWord("with") || token.IsWord("select") || token.IsWord("insert") ||
                 token.IsWord("update") || token.IsWord("delete")) {
        i = ParseStatement(i, end, steps);
      } else if (token.IsWord("use")) {
        i = ParseUse(i, end, steps);
      } else if (token.IsWord("exec") || token.IsWord("execute")) {
        i = ParseExec(i, end, steps);
      } else if (token.IsWord("if")) {
        i = ParseIf(i, end, steps);
      } else {
        Fail(i, end, "unsupported statement");
      }
    }
    return steps;
  }

 private:
  size_t ParseStatement(size_t begin, size_t end, std::vector<SqlStep>& steps) {
    size_t statementEnd = StatementEnd(begin, end);
    SqlStep step;
    step.sql = SqlStatementTranslator(tokens_, begin, statementEnd, currentDatabase_).Translate();
    steps.push_back(std::move(step));
    return statementEnd;
  }

  // `use db`: the statements after it belong to db.
  size_t ParseUse(size_t begin, size_t end, std::vector<SqlStep>& steps) {
    size_t i = begin + 1;
    if (i >= end || tokens_[i].kind != SqlToken::Kind::Name || tokens_[i].parts.size() != 1 ||
        tokens_[i].parts[0].text.empty()) {
      Fail(begin, end, "use needs a database name");
    }
    if (!AtStatementBoundary(i + 1, end)) Fail(begin, end, "unexpected text after use");
    SqlStep step;
    step.kind = SqlStep::Kind::Use;
    step.database = text::LCase(tokens_[i].parts[0].text);
    currentDatabase_ = step.database;
    steps.push_back(std::move(step));
    return i + 1;
  }

  // `exec [db..]proc literal, literal ...`
  size_t ParseExec(size_t begin, size_t end, std::vector<SqlStep>& steps) {
    size_t i = begin + 1;
    if (i >= end || tokens_[i].kind != SqlToken::Kind::Name) {
      Fail(begin, end, "exec needs a procedure name");
    }
    SqlStep step;
    step.kind = SqlStep::Kind::Exec;
    const std::vector<SqlNamePart>& parts = tokens_[i].parts;
    size_t first = 0;
    if (!SqlStatementTranslator::SplitDatabasePrefix(parts, step.database, first) &&
        parts.size() != 1) {
      Fail(begin, end, "unexpected procedure name " + tokens_[i].text);
    }
    if (parts.size() != first + 1 || parts[first].text.empty()) {
      Fail(begin, end, "unexpected procedure name " + tokens_[i].text);
    }
    step.procedure = parts[first].text;
    ++i;
    while (!AtStatementBoundary(i, end)) {
      step.arguments.push_back(ReadLiteral(i, begin, end));
      if (AtStatementBoundary(i, end)) break;
      if (!tokens_[i].IsSymbol(",")) Fail(begin, end, "exec arguments must be literals");
      ++i;
    }
    steps.push_back(std::move(step));
    return i;
  }

  // A text (its date form normalized as in statements), a number with an
  // optional sign, or NULL.
  Variant ReadLiteral(size_t& i, size_t begin, size_t end) {
    const SqlToken& token = tokens_[i];
    if (token.kind == SqlToken::Kind::String) {
      ++i;
      return Variant(SqlStatementTranslator::NormalizeDateText(token.text));
    }
    if (token.IsWord("null")) {
      ++i;
      return Variant::Null();
    }
    bool negative = false;
    size_t number = i;
    if (token.IsSymbol("-") || token.IsSymbol("+")) {
      negative = token.IsSymbol("-");
      ++number;
    }
    if (number >= end || tokens_[number].kind != SqlToken::Kind::Number) {
      Fail(begin, end, "exec arguments must be literals");
    }
    i = number + 1;
    return NumberValue(tokens_[number].text, negative, begin, end);
  }

  Variant NumberValue(const std::string& text, bool negative, size_t begin, size_t end) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    int64_t whole = 0;
    std::from_chars_result result = std::from_chars(first, last, whole);
    if (result.ec == std::errc() && result.ptr == last) {
      return Variant::FromInt64(negative ? -whole : whole);
    }
    double value = 0;
    result = std::from_chars(first, last, value);
    if (result.ec != std::errc() || result.ptr != last) Fail(begin, end, "bad number " + text);
    return Variant(negative ? -value : value);
  }

  // `IF @@RowCount=0 Begin ... End`: the body runs when the statement before
  // changed no row. A `use` inside the body counts for the body only.
  size_t ParseIf(size_t begin, size_t end, std::vector<SqlStep>& steps) {
    size_t i = begin + 1;
    bool supported = i + 3 < end && tokens_[i].kind == SqlToken::Kind::Variable &&
                     text::LCase(tokens_[i].text) == "@@rowcount" && tokens_[i + 1].IsSymbol("=") &&
                     tokens_[i + 2].kind == SqlToken::Kind::Number && tokens_[i + 2].text == "0" &&
                     tokens_[i + 3].IsWord("begin");
    if (!supported) Fail(begin, end, "only IF @@RowCount=0 Begin ... End is supported");
    size_t bodyBegin = i + 4;
    size_t bodyEnd = BlockEnd(bodyBegin, end);
    if (bodyEnd == end) Fail(begin, end, "Begin without End");
    SqlStep step;
    step.kind = SqlStep::Kind::IfNoRows;
    std::string outerDatabase = currentDatabase_;
    step.body = Parse(bodyBegin, bodyEnd);
    currentDatabase_ = outerDatabase;
    steps.push_back(std::move(step));
    return bodyEnd + 1;
  }

  // The End that closes a Begin, counting nested Begin/End and Case/End.
  size_t BlockEnd(size_t bodyBegin, size_t end) const {
    int depth = 1;
    for (size_t i = bodyBegin; i < end; ++i) {
      if (tokens_[i].IsWord("begin") || tokens_[i].IsWord("case")) {
        ++depth;
      } else if (tokens_[i].IsWord("end") && --depth == 0) {
        return i;
      }
    }
    return end;
  }

  size_t StatementEnd(size_t begin, size_t end) const {
    bool insert = tokens_[begin].IsWord("insert");
    bool insertHasRows = false;
    bool withHasBody = !tokens_[begin].IsWord("with");
    int depth = 0;
    for (size_t i = begin + 1; i < end; ++i) {
      const SqlToken& token = tokens_[i];
      if (token.IsSymbol("(")) {
        ++depth;
      } else if (token.IsSymbol(")")) {
        --depth;
      } else if (depth > 0) {
        continue;
      } else if (token.IsSymbol(";")) {
        return i;
      } else if (token.IsWord("values")) {
        insertHasRows = true;
      } else if (token.IsWord("select")) {
        const SqlToken& before = tokens_[i - 1];
        if (before.IsWord("union") || before.IsWord("all") || before.IsWord("except") ||
            before.IsWord("intersect")) {
          continue;
        }
        if (insert && !insertHasRows) {
          insertHasRows = true;
          continue;
        }
        if (!withHasBody && before.IsSymbol(")")) {
          withHasBody = true;
          continue;
        }
        return i;
      } else if (StartsOtherStatement(token)) {
        return i;
      }
    }
    return end;
  }

  static bool StartsOtherStatement(const SqlToken& token) {
    return token.IsWord("insert") || token.IsWord("update") || token.IsWord("delete") ||
           token.IsWord("exec") || token.IsWord("execute") || token.IsWord("use") ||
           token.IsWord("if") || token.IsWord("declare");
  }

  bool AtStatementBoundary(size_t i, size_t end) const {
    return i >= end || tokens_[i].IsSymbol(";") || tokens_[i].IsWord("select") ||
           StartsOtherStatement(tokens_[i]);
  }

  [[noreturn]] void Fail(size_t begin, size_t end, const std::string& reason) const {
    SqlStatementTranslator::RaiseUntranslatable(tokens_, begin, end, reason);
  }

  const std::vector<SqlToken>& tokens_;
  std::string currentDatabase_;
};

}  // namespace

std::vector<SqlStep> TsqlTranslator::Translate(const std::string& tsql,
                                               const std::string& currentDatabase) const {
  std::vector<SqlToken> tokens = SqlTokenizer::Tokenize(tsql);
  return BatchParser(tokens, currentDatabase).Parse(0, tokens.size());
}

}  // namespace corvane::ado
