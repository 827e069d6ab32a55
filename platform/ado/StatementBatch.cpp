#include "platform/ado/StatementBatch.h"

#include <utility>

#include "platform/Error.h"
#include "platform/SqlText.h"
#include "platform/Text.h"

namespace corvane::ado {

namespace {

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string Literal(const Variant& value) {
  switch (value.type()) {
    case Variant::Type::Null:
      return "NULL";
    case Variant::Type::String:
      return SqlText::Quote(value.ToString());
    case Variant::Type::Integer:
    case Variant::Type::Long:
    case Variant::Type::Double:
      return NumberText(value.ToDouble());
    default:
      RaisePlatform(errnum::kTypeMismatch,
                    std::string("a statement value cannot be ") + TypeName(value.type()));
  }
}

// The value of parameter `name` (lower-cased) of `statement`; nullptr when it has none.
const Variant* ValueOf(const StatementBatch::Statement& statement, const std::string& name) {
  const std::vector<std::string>& names = statement.shape->names;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return &statement.values[i];
  }
  return nullptr;
}

// The statement's text with each of its parameters replaced by the literal of its value; a
// quoted text is copied as it stands.
std::string Written(const StatementBatch::Statement& statement) {
  const std::string& tsql = statement.shape->tsql;
  std::string text;
  size_t i = 0;
  while (i < tsql.size()) {
    if (tsql[i] == '\'') {
      const size_t close = tsql.find('\'', i + 1);
      const size_t end = close == std::string::npos ? tsql.size() : close + 1;
      text.append(tsql, i, end - i);
      i = end;
    } else if (tsql[i] == '@') {
      size_t end = i + 1;
      while (end < tsql.size() && IsNameChar(tsql[end])) ++end;
      const Variant* value = ValueOf(statement, text::LCase(tsql.substr(i, end - i)));
      if (!value) RaisePlatform(errnum::kInvalidCall, "no value for " + tsql.substr(i, end - i));
      text += Literal(*value);
      i = end;
    } else {
      text += tsql[i++];
    }
  }
  return text;
}

}  // namespace

void StatementBatch::Add(std::string tsql, const std::map<std::string, Variant>& values) {
  auto shape = std::make_shared<Shape>();
  shape->tsql = std::move(tsql);
  std::vector<Variant> ordered;
  ordered.reserve(values.size());
  for (const auto& [name, value] : values) {
    shape->names.push_back(name);
    ordered.push_back(value);
  }
  statements_.push_back(Statement{std::move(shape), std::move(ordered)});
}

void StatementBatch::Add(std::shared_ptr<const Shape> shape, std::vector<Variant> values) {
  if (!shape || values.size() != shape->names.size()) {
    RaisePlatform(errnum::kInvalidCall, "a statement needs one value for each of its parameters");
  }
  statements_.push_back(Statement{std::move(shape), std::move(values)});
}

std::string StatementBatch::Text() const {
  std::string text;
  for (const Statement& statement : statements_) text += "\r\n" + Written(statement);
  return text;
}

}  // namespace corvane::ado
