#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Variant.h"
#include "platform/ado/SqliteStatement.h"

namespace corvane::ado {

class SqliteHandle;

// A stored procedure of a SQLite database: a row of its table
//   corvane_procedures (cName, cParameters, bHasReturnValue, cBody)
// cParameters lists "@name type, @name type, ..." in order; cBody is T-SQL
// run with the procedure's database as current database, its parameters
// written @name. The rows of its last statement that returns columns are its
// result; with bHasReturnValue 1 its return value is the first column of the
// first of those rows (else 0, as a procedure that returns nothing).
class SqliteProcedure {
 public:
  // How an argument is converted to a parameter's type.
  enum class Conversion { WholeNumber, Number, Bit, Date, Text, None };

  struct Parameter {
    std::string name;  // "@name" as declared
    std::string type;  // lower-cased, size removed: "varchar", "int", ...
    std::string key;   // the name lower-cased, as bindings are keyed
    Conversion conversion = Conversion::None;
  };

  // Reads procedure `name` of attached database `database`; error "Could not
  // find stored procedure" when there is none.
  static SqliteProcedure Load(SqliteHandle& handle, const std::string& database,
                              const std::string& name);
  // Procedure `name` of `database` from the values of its row (cName,
  // cParameters, bHasReturnValue, cBody), however the row was read.
  static SqliteProcedure FromRow(const std::string& database, const std::string& name,
                                 const std::vector<Variant>& row);

  const std::string& Database() const { return database_; }
  const std::string& Name() const { return name_; }
  const std::string& Body() const { return body_; }
  bool HasReturnValue() const { return hasReturnValue_; }
  const std::vector<Parameter>& Parameters() const { return parameters_; }

  // The bindings of positional `arguments`: each converted to its
  // parameter's type as the server converts arguments, missing trailing ones
  // Null. Error for more arguments than parameters or an inconvertible value.
  SqliteStatement::Bindings Bind(const std::vector<Variant>& arguments) const;

  // The platform's data type (DataTypeEnum) of a declared SQL type.
  static int32_t AdoType(const std::string& type);

 private:
  static std::vector<Parameter> ParseParameters(const std::string& text, const std::string& name);
  Variant Convert(const Variant& value, const Parameter& parameter) const;

  std::string database_;
  std::string name_;
  std::string body_;
  bool hasReturnValue_ = false;
  std::vector<Parameter> parameters_;
};

}  // namespace corvane::ado
