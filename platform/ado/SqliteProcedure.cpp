/*
 * Loads a stored procedure's definition from the corvane_procedures table of an attached database
 * and turns a call's arguments into statement bindings. Load makes the database usable on the
 * handle, looks the procedure up by name and builds it through FromRow, which parses the declared
 * parameter list into each parameter's name, lower-cased type, lower-cased key and conversion.
 * Bind pairs arguments with parameters by position, and Convert brings each one to the kind its
 * declared type calls for, turning a failed conversion into a statement error that names the
 * parameter. AdoType maps the same type names to ADO type codes.
 */
#include "platform/ado/SqliteProcedure.h"

#include <cctype>
#include <cmath>

#include "platform/Error.h"
#include "platform/Text.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/SqliteError.h"
#include "platform/ado/SqliteHandle.h"

namespace corvane::ado {

namespace {

std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// Splits at the commas that are not inside parentheses ("decimal(18,2)").
std::vector<std::string> SplitDeclarations(const std::string& text) {
  // Starts with one empty piece so the first character has somewhere to go; empty text gives a
  // single empty piece. Commas at depth 0 only split, so "@a int, @b decimal(18,2)" gives two
  // pieces.
  std::vector<std::string> pieces(1);
  int depth = 0;
  for (char c : text) {
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

bool IsOneOf(const std::string& type, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (type == name) return true;
  }
  return false;
}

bool IsIntegerType(const std::string& type) {
  return IsOneOf(type, {"int", "integer", "smallint", "tinyint", "bigint"});
}
bool IsNumberType(const std::string& type) {
  return IsOneOf(type, {"float", "real", "decimal", "numeric", "money", "smallmoney"});
}
bool IsDateType(const std::string& type) {
  return IsOneOf(type, {"date", "datetime", "smalldatetime", "datetime2"});
}
bool IsTextType(const std::string& type) {
  return IsOneOf(type, {"char", "varchar", "nchar", "nvarchar", "text", "ntext"});
}

SqliteProcedure::Conversion ConversionOf(const std::string& type) {
  if (IsIntegerType(type)) return SqliteProcedure::Conversion::WholeNumber;
  if (IsNumberType(type)) return SqliteProcedure::Conversion::Number;
  if (type == "bit") return SqliteProcedure::Conversion::Bit;
  if (IsDateType(type)) return SqliteProcedure::Conversion::Date;
  if (IsTextType(type)) return SqliteProcedure::Conversion::Text;
  return SqliteProcedure::Conversion::None;
}

// An integer argument: the server drops the fraction.
Variant WholeNumber(double value) {
  // The negated test also catches NaN, since NaN < 9.2e18 is false. The bound stays below the
  // int64 limit, so the cast that follows cannot overflow. Example: 3.9 gives 3 and -3.9 gives -3.
  if (!(std::fabs(value) < 9.2e18)) RaisePlatform(errnum::kOverflow);
  return Variant::FromInt64(static_cast<int64_t>(std::trunc(value)));
}

}  // namespace

SqliteProcedure SqliteProcedure::Load(SqliteHandle& handle, const std::string& database,
                                      const std::string& name) {
  const std::string notFound = "Could not find stored procedure '" + name + "'.";
  // The database must be attached before a statement that names it is prepared.
  handle.RequireDatabase(database);
  std::shared_ptr<SqliteStatement> statement;
  try {
    statement = handle
                    .Prepare("SELECT cName, cParameters, bHasReturnValue, cBody FROM \"" +
                             database + "\".corvane_procedures WHERE cName = @name")
                    .statement;
  } catch (const Error&) {
    // A database without a corvane_procedures table fails here. That failure, like any other Error
    // from preparing, is reported as the procedure not being found.
    RaiseStatementError(notFound + " The database \"" + database + "\" holds no procedures.", "");
  }
  int64_t rowCount = 0;
  RowSet rows = statement->Run({{"@name", Variant(name)}}, {}, rowCount);
  if (rows.values.empty()) RaiseStatementError(notFound, "");

  return FromRow(database, name, rows.values);  // the first row
}

SqliteProcedure SqliteProcedure::FromRow(const std::string& database, const std::string& name,
                                         const std::vector<Variant>& row) {
  SqliteProcedure procedure;
  procedure.database_ = database;
  // The name is taken as stored in the row, not as the caller wrote it. The caller's spelling is
  // kept only for error messages.
  procedure.name_ = row[0].ToString();
  procedure.parameters_ = ParseParameters(row[1].IsNull() ? "" : row[1].ToString(), name);
  // A null or zero flag means no return value; any other number means one.
  procedure.hasReturnValue_ = !row[2].IsNull() && row[2].ToDouble() != 0;
  procedure.body_ = row[3].IsNull() ? "" : row[3].ToString();
  return procedure;
}

std::vector<SqliteProcedure::Parameter> SqliteProcedure::ParseParameters(const std::string& text,
                                                                         const std::string& name) {
  std::vector<Parameter> parameters;
  // A null or blank list means the procedure takes no parameters.
  if (Trim(text).empty()) return parameters;
  for (const std::string& piece : SplitDeclarations(text)) {
    const std::string declaration = Trim(piece);
    size_t blank = 0;
    while (blank < declaration.size() &&
           !std::isspace(static_cast<unsigned char>(declaration[blank]))) {
      ++blank;
    }
    Parameter parameter;
    parameter.name = declaration.substr(0, blank);
    // Example: "@Amount decimal(18,2)" gives name "@Amount", type "decimal", key "@amount" and
    // conversion Number.
    std::string type = text::LCase(Trim(declaration.substr(blank)));
    parameter.type = Trim(type.substr(0, type.find('(')));
    parameter.key = text::LCase(parameter.name);
    parameter.conversion = ConversionOf(parameter.type);
    // An empty piece, such as one left by a trailing comma, raises here. So does a name that is
    // only "@" or a declaration with no type.
    if (parameter.name.size() < 2 || parameter.name[0] != '@' || parameter.type.empty()) {
      RaiseStatementError(
          "The parameter list of procedure '" + name + "' is malformed: \"" + declaration + "\".",
          "");
    }
    parameters.push_back(std::move(parameter));
  }
  return parameters;
}

SqliteStatement::Bindings SqliteProcedure::Bind(const std::vector<Variant>& arguments) const {
  // Fewer arguments than parameters are allowed; each missing one is bound as null.
  if (arguments.size() > parameters_.size()) {
    RaiseStatementError("Procedure or function '" + name_ + "' has too many arguments specified.",
                        "");
  }
  SqliteStatement::Bindings bindings;
  for (size_t i = 0; i < parameters_.size(); ++i) {
    const Variant value = i < arguments.size() ? arguments[i] : Variant::Null();
    // Bindings are keyed by the lower-cased name. A later parameter with the same key replaces the
    // earlier binding.
    bindings[parameters_[i].key] = Convert(value, parameters_[i]);
  }
  return bindings;
}

Variant SqliteProcedure::Convert(const Variant& value, const Parameter& parameter) const {
  // Null or empty arguments stay null whatever the declared type, so no conversion is tried on
  // them.
  if (value.IsNull() || value.IsEmpty()) return Variant::Null();
  try {
    switch (parameter.conversion) {
      case Conversion::WholeNumber:
        return WholeNumber(value.ToDouble());
      case Conversion::Number:
        return Variant(value.ToDouble());
      case Conversion::Bit:
        return Variant(value.ToBoolean());
      case Conversion::Date:
        return Variant::FromDate(value.ToDate());
      case Conversion::Text:
        // A string argument is passed through unchanged; any other value is turned into its text.
        return value.IsString() ? value : Variant(value.ToString());
      case Conversion::None:
        return value;
    }
  } catch (const Error& error) {
    RaiseStatementError("Error converting the argument of " + parameter.name + " of procedure '" +
                            name_ + "' to " + parameter.type + ": " + error.description(),
                        "");
  }
  // Reached only when the conversion holds a value that none of the cases above handle.
  return value;
}

// Expects the lower-cased type that ParseParameters stores. Every date type maps to a timestamp,
// and any type not listed maps to adVariant.
int32_t SqliteProcedure::AdoType(const std::string& type) {
  if (type == "int" || type == "integer") return adInteger;
  if (type == "smallint") return adSmallInt;
  if (type == "tinyint") return adUnsignedTinyInt;
  if (type == "bigint") return adBigInt;
  if (type == "float" || type == "real") return adDouble;
  if (type == "decimal" || type == "numeric") return adNumeric;
  if (type == "money" || type == "smallmoney") return adCurrency;
  if (type == "bit") return adBoolean;
  if (IsDateType(type)) return adDBTimeStamp;
  if (type == "char") return adChar;
  if (type == "varchar") return adVarChar;
  if (type == "nchar") return adWChar;
  if (type == "nvarchar") return adVarWChar;
  if (type == "text") return adLongVarChar;
  if (type == "ntext") return adLongVarWChar;
  return adVariant;
}

}  // namespace corvane::ado
