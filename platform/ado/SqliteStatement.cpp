#include "platform/ado/SqliteStatement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/Text.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/SqlLiterals.h"
#include "platform/ado/SqliteError.h"

namespace corvane::ado {

namespace {

std::string Upper(const char* text) { return text::UCase(text ? text : ""); }

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The length in "VARCHAR(50)", 0 when none.
int32_t DeclaredSize(const std::string& declared) {
  const size_t open = declared.find('(');
  return open == std::string::npos ? 0 : std::atoi(declared.c_str() + open + 1);
}

// 'yyyy-mm-dd hh:mm:ss' as the engine's date functions write it, also with a
// "T" between date and time or fractional seconds.
bool ParseStoredDate(std::string text, double& serial) {
  if (text.size() > 10 && text[10] == 'T') text[10] = ' ';
  const size_t point = text.find('.', 10);
  if (point != std::string::npos && text.size() > 10) text.resize(point);
  return ParseDate(text, serial);
}

// Boolean words and numbers as a bit column may hold them.
bool ParseStoredBoolean(const std::string& text, bool& value) {
  const std::string lower = text::LCase(text);
  if (lower == "true" || lower == "1") {
    value = true;
    return true;
  }
  if (lower == "false" || lower == "0") {
    value = false;
    return true;
  }
  return false;
}

// The type of an expression column: that of its first value that is not Null.
int32_t TypeOfValues(const std::vector<Variant>& values, size_t width, size_t column) {
  for (size_t i = column; i < values.size(); i += width) {
    switch (values[i].type()) {
      case Variant::Type::Null:
        continue;
      case Variant::Type::Long:
        return adInteger;
      case Variant::Type::Double:
        return adDouble;
      case Variant::Type::String:
        return adVarWChar;
      default:
        return adVariant;
    }
  }
  return adVariant;
}

constexpr int32_t kColumnAttributes = adFldUpdatable | adFldIsNullable | adFldMayBeNull;

}  // namespace

// A value as the engine gave it: its storage class and, by what it is made
// into, its number or where its text lies in the result's texts. Small, as
// a result holds one per value until its values are made.
struct SqliteStatement::EngineValue {
  int32_t storage;
  uint32_t length;  // of the text
  union {
    int64_t integer;  // SQLITE_INTEGER; for a text, its offset
    double real;      // SQLITE_FLOAT
  };

  // The number as the engine reads it as a double: a whole number converted.
  double Real() const { return storage == SQLITE_INTEGER ? static_cast<double>(integer) : real; }
};

SqliteStatement::SqliteStatement(sqlite3_stmt* statement, std::string sql)
    : statement_(statement), sql_(std::move(sql)) {
  Describe();
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

void SqliteStatement::Describe() {
  const int parameterCount = sqlite3_bind_parameter_count(statement_);
  for (int i = 1; i <= parameterCount; ++i) {
    const char* name = sqlite3_bind_parameter_name(statement_, i);
    Parameter parameter{name ? text::LCase(name) : "", -1, ""};
    if (SqlLiterals::IsLiteralParameter(parameter.key)) {
      parameter.literal = static_cast<int>(SqlLiterals::ValueIndex(parameter.key));
    }
    parameters_.push_back(std::move(parameter));
  }
  for (size_t i = 0; i < parameters_.size(); ++i) {
    if (!parameters_[i].key.empty()) named_.push_back(i);
  }
  std::sort(named_.begin(), named_.end(),
            [this](size_t a, size_t b) { return parameters_[a].key < parameters_[b].key; });
  const int count = sqlite3_column_count(statement_);
  auto columns = std::make_shared<RowSet::Columns>(count);
  kinds_.resize(count);
  for (int i = 0; i < count; ++i) {
    RowSet::Column& column = (*columns)[i];
    const char* name = sqlite3_column_name(statement_, i);
    column.name = name ? name : "";
    column.attributes = kColumnAttributes;
    const std::string declared = Upper(sqlite3_column_decltype(statement_, i));
    column.definedSize = DeclaredSize(declared);
    kinds_[i] = KindOf(declared, column.type);
  }
  names_ = std::make_shared<ColumnNames>(*columns);
  columns_ = std::move(columns);
}

SqliteStatement::Kind SqliteStatement::KindOf(const std::string& declared, int32_t& type) {
  type = adVariant;
  if (declared.empty()) return Kind::ByStorage;
  if (Has(declared, "BIT") || Has(declared, "BOOL")) {
    type = adBoolean;
    return Kind::Boolean;
  }
  if (Has(declared, "DATE") || Has(declared, "TIME")) {
    type = adDBTimeStamp;
    return Kind::Date;
  }
  if (Has(declared, "CHAR") || Has(declared, "TEXT") || Has(declared, "CLOB")) {
    const bool wide = declared[0] == 'N';
    if (Has(declared, "TEXT") || Has(declared, "CLOB")) {
      type = wide ? adLongVarWChar : adLongVarChar;
    } else if (Has(declared, "VAR")) {
      type = wide ? adVarWChar : adVarChar;
    } else {
      type = wide ? adWChar : adChar;
    }
    return Kind::Text;
  }
  if (Has(declared, "INT")) {
    type = Has(declared, "BIGINT")     ? adBigInt
           : Has(declared, "SMALLINT") ? adSmallInt
           : Has(declared, "TINYINT")  ? adUnsignedTinyInt
                                       : adInteger;
    return Kind::Integer;
  }
  if (Has(declared, "MONEY")) {
    type = adCurrency;
    return Kind::Double;
  }
  if (Has(declared, "DEC") || Has(declared, "NUM")) {
    type = adNumeric;
    return Kind::Double;
  }
  if (Has(declared, "REAL") || Has(declared, "FLOA") || Has(declared, "DOUB")) {
    type = adDouble;
    return Kind::Double;
  }
  return Kind::ByStorage;
}

int32_t SqliteStatement::AdoTypeOfDeclared(const std::string& declared) {
  int32_t type = adVariant;
  KindOf(text::UCase(declared), type);
  return type;
}

RowSet SqliteStatement::Run(const Bindings& bindings, const std::vector<std::string>& literals,
                            int64_t& rowCount) {
  // Always leave the statement reset and unbound, also after a failure.
  struct Reset {
    sqlite3_stmt* statement;
    bool bound;
    ~Reset() {
      sqlite3_reset(statement);
      if (bound) sqlite3_clear_bindings(statement);
    }
  } reset{statement_, !parameters_.empty()};

  if (!parameters_.empty()) Bind(bindings, literals);
  return Step(rowCount);
}

RowSet SqliteStatement::Run(const std::vector<std::string>& names,
                            const std::vector<Variant>& values,
                            const std::vector<std::string>& literals, int64_t& rowCount) {
  // Literal parameters take their values by name.
  if (!literals.empty()) {
    Bindings bindings;
    for (size_t i = 0; i < names.size(); ++i) bindings[names[i]] = values[i];
    return Run(bindings, literals, rowCount);
  }
  // Always leave the statement reset and unbound, also after a failure.
  struct Reset {
    sqlite3_stmt* statement;
    ~Reset() {
      sqlite3_reset(statement);
      sqlite3_clear_bindings(statement);
    }
  } reset{statement_};
  const std::vector<size_t>& indexes = ValueIndexesOf(names);
  for (size_t p = 0; p < indexes.size(); ++p) {
    // Every run starts with no value bound, which the engine reads as Null.
    const Variant& value = values[indexes[p]];
    if (value.type() != Variant::Type::Null) BindValue(static_cast<int>(p) + 1, value);
  }
  return Step(rowCount);
}

const std::vector<size_t>& SqliteStatement::ValueIndexesOf(const std::vector<std::string>& names) {
  if (names == indexedNames_ && indexes_.size() == parameters_.size()) return indexes_;
  // A parameter without a value is reported as Bind reports it: one without a name first,
  // then by name.
  std::vector<size_t> indexes(parameters_.size());
  for (size_t p = 0; p < parameters_.size(); ++p) {
    if (parameters_[p].key.empty()) RaiseUndeclared(static_cast<int>(p) + 1);
  }
  for (size_t position : named_) {
    const auto found = std::find(names.begin(), names.end(), parameters_[position].key);
    if (found == names.end()) RaiseUndeclared(static_cast<int>(position) + 1);
    indexes[position] = static_cast<size_t>(found - names.begin());
  }
  indexedNames_ = names;
  indexes_ = std::move(indexes);
  return indexes_;
}

RowSet SqliteStatement::Step(int64_t& rowCount) {
  sqlite3* db = sqlite3_db_handle(statement_);
  RowSet rowSet;
  const size_t width = kinds_.size();
  rowSet.hasColumns = width > 0;
  const int64_t changesBefore = rowSet.hasColumns ? 0 : sqlite3_total_changes64(db);
  // The values as the engine gives them first, then each made once in a
  // vector of the result's size: a result of many rows neither moves its
  // values while it grows nor holds room it does not use.
  std::vector<EngineValue> captured;
  std::string texts;
  // Most results are one row; a statement run again mostly returns as many as before.
  captured.reserve(std::max(width, lastCaptured_));
  texts.reserve(lastTexts_);
  int code;
  while ((code = sqlite3_step(statement_)) == SQLITE_ROW) {
    for (size_t i = 0; i < width; ++i) captured.push_back(Capture(static_cast<int>(i), texts));
  }
  if (code != SQLITE_DONE) Fail();
  lastCaptured_ = captured.size();
  lastTexts_ = texts.size();
  rowSet.values.reserve(captured.size());
  for (size_t i = 0; i < captured.size(); ++i) {
    AppendValue(rowSet.values, kinds_[i % width], captured[i], texts);
  }

  // Only an insert, update or delete changes the total; other statements
  // leave sqlite3_changes at the count of an earlier one.
  if (!rowSet.hasColumns && sqlite3_total_changes64(db) != changesBefore) {
    rowSet.recordsAffected = sqlite3_changes64(db);
  }
  rowCount = rowSet.hasColumns ? static_cast<int64_t>(rowSet.values.size() / width)
                               : rowSet.recordsAffected;
  LearnStorageTypes(rowSet.values);
  rowSet.columns = columns_;
  rowSet.names = names_;
  return rowSet;
}

void SqliteStatement::LearnStorageTypes(const std::vector<Variant>& values) {
  const size_t width = kinds_.size();
  std::shared_ptr<RowSet::Columns> learned;
  for (size_t i = 0; i < width; ++i) {
    if (kinds_[i] != Kind::ByStorage || (*columns_)[i].type != adVariant) continue;
    const int32_t type = TypeOfValues(values, width, i);
    if (type == adVariant) continue;
    // Results handed out before keep the columns they have.
    if (!learned) learned = std::make_shared<RowSet::Columns>(*columns_);
    (*learned)[i].type = type;
  }
  if (learned) columns_ = std::move(learned);
}

void SqliteStatement::Bind(const Bindings& bindings, const std::vector<std::string>& literals) {
  if (named_.size() < parameters_.size()) {
    for (size_t i = 0; i < parameters_.size(); ++i) {
      if (parameters_[i].key.empty()) RaiseUndeclared(static_cast<int>(i) + 1);
    }
  }
  // The names in the order of the bindings' keys: one pass over both finds every value.
  auto next = bindings.begin();
  for (size_t position : named_) {
    const int index = static_cast<int>(position) + 1;
    const Parameter& parameter = parameters_[position];
    if (parameter.literal >= 0 && static_cast<size_t>(parameter.literal) < literals.size()) {
      BindHeldText(index, literals[parameter.literal]);
      continue;
    }
    while (next != bindings.end() && next->first < parameter.key) ++next;
    if (next == bindings.end() || next->first != parameter.key) RaiseUndeclared(index);
    // Every run starts with no value bound, which the engine reads as Null.
    if (next->second.type() != Variant::Type::Null) BindValue(index, next->second);
  }
}

void SqliteStatement::RaiseUndeclared(int index) const {
  const char* name = sqlite3_bind_parameter_name(statement_, index);
  RaiseStatementError(
      std::string("Must declare the scalar variable \"") + (name ? name : "?") + "\".", sql_);
}

void SqliteStatement::BindValue(int index, const Variant& value) {
  int code = SQLITE_OK;
  switch (value.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
    case Variant::Type::Object:
      code = sqlite3_bind_null(statement_, index);
      break;
    case Variant::Type::Boolean:
      code = sqlite3_bind_int(statement_, index, value.ToBoolean() ? 1 : 0);
      break;
    case Variant::Type::Integer:
    case Variant::Type::Long:
      code = sqlite3_bind_int(statement_, index, value.ToLong());
      break;
    case Variant::Type::Double:
      code = sqlite3_bind_double(statement_, index, value.ToDouble());
      break;
    case Variant::Type::Date: {
      // Held by the parameter until it is bound again, so the engine need not copy it.
      std::string& text = parameters_[static_cast<size_t>(index) - 1].text;
      text = DateText(value.ToDate());
      BindHeldText(index, text);
      return;
    }
    case Variant::Type::String:
      BindHeldText(index, *value.HeldText());
      return;
  }
  if (code != SQLITE_OK) Fail();
}

void SqliteStatement::BindHeldText(int index, const std::string& text) {
  const int code = sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                                     SQLITE_STATIC);
  if (code != SQLITE_OK) Fail();
}

bool SqliteStatement::HasText(Kind kind, int storage) {
  // A text column reads every value as the engine writes it as text.
  return kind == Kind::Text || storage == SQLITE_TEXT || storage == SQLITE_BLOB;
}

SqliteStatement::EngineValue SqliteStatement::Capture(int column, std::string& texts) const {
  // The column's value is looked up once, not once per call reading it. Read
  // unprotected: the handle has no mutex and one thread runs its statements.
  sqlite3_value* engine = sqlite3_column_value(statement_, column);
  EngineValue value{sqlite3_value_type(engine), 0, {0}};
  if (value.storage == SQLITE_NULL) return value;
  if (HasText(kinds_[column], value.storage)) {
    const unsigned char* text = sqlite3_value_text(engine);
    value.integer = static_cast<int64_t>(texts.size());
    value.length = static_cast<uint32_t>(sqlite3_value_bytes(engine));
    if (text) texts.append(reinterpret_cast<const char*>(text), value.length);
    return value;
  }
  if (value.storage == SQLITE_INTEGER) {
    value.integer = sqlite3_value_int64(engine);
  } else {
    value.real = sqlite3_value_double(engine);
  }
  return value;
}

void SqliteStatement::AppendValue(std::vector<Variant>& values, Kind kind, const EngineValue& value,
                                  const std::string& texts) {
  const bool number = value.storage == SQLITE_INTEGER || value.storage == SQLITE_FLOAT;
  auto text = [&] { return texts.substr(static_cast<size_t>(value.integer), value.length); };
  if (value.storage == SQLITE_NULL) {
    values.push_back(Variant::Null());
    return;
  }
  switch (kind) {
    case Kind::Boolean: {
      if (number) {
        values.emplace_back(value.Real() != 0);
        return;
      }
      bool parsed = false;
      if (ParseStoredBoolean(text(), parsed)) {
        values.emplace_back(parsed);
        return;
      }
      break;
    }
    case Kind::Date: {
      double serial = 0;
      if (value.storage == SQLITE_TEXT && ParseStoredDate(text(), serial)) {
        values.push_back(Variant::FromDate(serial));
        return;
      }
      break;
    }
    case Kind::Double:
      if (number) {
        values.emplace_back(value.Real());
        return;
      }
      break;
    case Kind::Text:
      values.emplace_back(text());
      return;
    case Kind::Integer:
    case Kind::ByStorage:
      break;
  }
  // By the storage class.
  if (HasText(kind, value.storage)) {
    values.emplace_back(text());
  } else if (value.storage == SQLITE_INTEGER) {
    values.push_back(Variant::FromInt64(value.integer));
  } else {
    values.emplace_back(value.Real());
  }
}

void SqliteStatement::Fail() const { RaiseSqliteError(sqlite3_db_handle(statement_), sql_); }

}  // namespace corvane::ado
