#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "platform/ado/SqlTokenizer.h"

namespace corvane::ado {

// Rewrites one T-SQL select, insert, update or delete statement (tokens
// [begin, end) of a batch) as SQLite text:
// - names: `db..t`, `db.dbo.t` -> `db.t`; `..t`, `.dbo.t`, `dbo.t` and an
//   unqualified table in a FROM, JOIN, comma-list, UPDATE, INSERT INTO or
//   DELETE position -> `<current>.t`, except the names a `with` defines;
//   the same prefixes on columns (`db..t.col` -> `db.t.col`, `db..t.*` ->
//   `t.*`); `dbo.f()` -> `f()`;
//   databases lower-cased; [x] -> "x"; other column names untouched;
// - `select [distinct] top n ...` -> `select [distinct] ... LIMIT n`, in any
//   (sub)query that is not a union;
// - `+` -> `||` in every chain of `+` with a text operand at its own level (a
//   string literal or a parenthesized text chain); a chain that mixes text
//   with - * / % is refused;
// - T-SQL functions SQLite names differently: isnull, len, getdate();
// - string literals keep their value, except that a date text (yyyy-m-d or
//   yyyy/m/d, optional h:mm[:ss]) becomes zero-padded ISO text, the form the
//   database holds dates in; N'x' -> 'x'.
// Raises corvane::Error for what it cannot translate.
class SqlStatementTranslator {
 public:
  SqlStatementTranslator(const std::vector<SqlToken>& tokens, size_t begin, size_t end,
                         const std::string& currentDatabase);

  // The SQLite text; call once.
  std::string Translate();

  // `db..x`, `db.dbo.x`, `..x`, `.dbo.x` and `dbo.x` (and longer names with
  // such a prefix): sets `database` (lower-cased; "" = the current one) and
  // `first`, the index of the part after the prefix. False without a prefix.
  static bool SplitDatabasePrefix(const std::vector<SqlNamePart>& parts, std::string& database,
                                  size_t& first);
  // Raises the driver's statement error with `reason` and the first words of
  // the statement that begins at tokens[begin].
  [[noreturn]] static void RaiseUntranslatable(const std::vector<SqlToken>& tokens, size_t begin,
                                               size_t end, const std::string& reason);
  // A date text (yyyy-m-d or yyyy/m/d, optional h:mm[:ss]) as zero-padded
  // "yyyy-mm-dd[ hh:mm:ss]" (no time at midnight); any other text unchanged.
  static std::string NormalizeDateText(const std::string& text);

 private:
  // Clause state of one parenthesis level.
  struct Level {
    bool expectTable = false;  // the next name is a table (after FROM, JOIN, ...)
    bool fromList = false;     // a comma introduces another table
    bool compound = false;     // a union was seen
    std::string limit;         // from `top n`
  };

  void MatchParentheses();
  void SkipTableHints();
  void CollectCommonTables();
  bool MarkConcatenation(size_t begin, size_t end);
  size_t CaseEnd(size_t caseIndex, size_t end) const;
  std::string RenderName(size_t index, Level& level);
  bool OnKeyword(size_t index, Level& level);
  void TakeTop(size_t selectIndex, Level& level);
  std::string TableName(const SqlToken& token) const;
  std::string ColumnName(const SqlToken& token) const;
  std::string FunctionName(size_t index);
  std::string Qualify(const std::string& database, const SqlNamePart& part) const;
  const SqlToken* Next(size_t index) const;
  [[noreturn]] void Fail(const std::string& reason) const;

  const std::vector<SqlToken>& tokens_;
  size_t begin_;
  size_t end_;
  std::string currentDatabase_;
  std::vector<size_t> match_;           // index of the matching parenthesis, by token index - begin
  std::vector<bool> concat_;            // `+` written as `||`
  std::vector<bool> skip_;              // tokens dropped (`top n`)
  std::set<std::string> commonTables_;  // lower-cased names a `with` defines
};

}  // namespace corvane::ado
