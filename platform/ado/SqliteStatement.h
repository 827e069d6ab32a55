#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Variant.h"
#include "platform/ado/ColumnNames.h"
#include "platform/ado/RowSet.h"

namespace corvane::ado {

// One prepared SQLite statement with what its columns are, worked out once
// from their declared types: BIT/BOOLEAN columns read as Boolean,
// DATE/DATETIME/SMALLDATETIME as Date (stored as 'yyyy-mm-dd[ hh:mm:ss]'),
// REAL/FLOAT/DECIMAL/NUMERIC/MONEY as Double, INT columns as Long (Double
// beyond 32 bits), text as String; expressions without a declared type by the
// value's storage class. NULL is always Null.
class SqliteStatement {
 public:
  // Named parameter values ("@name" lower-cased -> value).
  using Bindings = std::map<std::string, Variant>;

  // Takes ownership of `statement`.
  SqliteStatement(sqlite3_stmt* statement, std::string sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Runs the statement to its end with `bindings` (every named parameter of
  // the statement must have one) and `literals` (the values of the literal
  // parameters :1, :2, ... of a parameterized text) and materializes its rows.
  // `rowCount` becomes the rows returned, or for a statement without columns
  // the rows changed.
  RowSet Run(const Bindings& bindings, const std::vector<std::string>& literals, int64_t& rowCount);
  // Runs the statement as Run does, with `values[i]` as the value of parameter `names[i]`
  // ("@name", lower-cased, each once): a batch's statements of one shape bind their values
  // without making named bindings for each.
  RowSet Run(const std::vector<std::string>& names, const std::vector<Variant>& values,
             const std::vector<std::string>& literals, int64_t& rowCount);

  // The platform's data type (DataTypeEnum) of a declared column type, as
  // above; adVariant when the declaration says nothing.
  static int32_t AdoTypeOfDeclared(const std::string& declared);

 private:
  enum class Kind { ByStorage, Boolean, Date, Double, Integer, Text };

  static Kind KindOf(const std::string& declared, int32_t& type);
  void Describe();
  // The type of an expression column is that of the first value seen that is
  // not Null.
  void LearnStorageTypes(const std::vector<Variant>& values);
  void Bind(const Bindings& bindings, const std::vector<std::string>& literals);
  // For each parameter, the index in `names` of its value; raises for a parameter without
  // one. Kept for the names of the last call, which a batch's statements share.
  const std::vector<size_t>& ValueIndexesOf(const std::vector<std::string>& names);
  // Runs the bound statement to its end (see Run).
  RowSet Step(int64_t& rowCount);
  // Binds `value`; a text is bound where the value holds it, so it must stay as it is until
  // the run ends (the values of a run do).
  void BindValue(int index, const Variant& value);
  // Binds `text` where it lies, unchanged until the run ends.
  void BindHeldText(int index, const std::string& text);
  [[noreturn]] void RaiseUndeclared(int index) const;
  struct EngineValue;
  // Whether a value of `storage` in a column of `kind` is read as its text.
  static bool HasText(Kind kind, int storage);
  // The value of `column` of the current row; its text goes to `texts`.
  EngineValue Capture(int column, std::string& texts) const;
  // Appends to `values` what a captured value of a column of `kind` reads as.
  static void AppendValue(std::vector<Variant>& values, Kind kind, const EngineValue& value,
                          const std::string& texts);
  [[noreturn]] void Fail() const;

  sqlite3_stmt* statement_;
  std::string sql_;
  std::vector<Kind> kinds_;
  std::shared_ptr<const RowSet::Columns> columns_;
  std::shared_ptr<const ColumnNames> names_;
  struct Parameter {
    std::string key;   // the name lower-cased, as bindings are keyed; "" without a name
    int literal = -1;  // for a literal parameter, the index of its value
    std::string text;  // the text of the date bound to it last
  };
  std::vector<Parameter> parameters_;
  std::vector<size_t> named_;  // the positions in parameters_ of those with a name, by name
  std::vector<std::string> indexedNames_;
  std::vector<size_t> indexes_;  // ValueIndexesOf(indexedNames_)
  // What the last run captured: values, and bytes of text.
  size_t lastCaptured_ = 0;
  size_t lastTexts_ = 0;
};

}  // namespace corvane::ado
