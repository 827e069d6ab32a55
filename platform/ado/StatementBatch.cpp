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

// `tsql` with each of its parameters replaced by the literal of its value; a quoted text
// is copied as it stands.
std::string Written(const StatementBatch::Statement& statement) {
  const std::string& tsql = statement.tsql;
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
      const auto found = statement.values.find(text::LCase(tsql.substr(i, end - i)));
      if (found == statement.values.end()) {
        RaisePlatform(errnum::kInvalidCall, "no value for " + tsql.substr(i, end - i));
      }
      text += Literal(found->second);
      i = end;
    } else {
      text += tsql[i++];
    }
  }
  return text;
}

}  // namespace

void StatementBatch::Add(std::string tsql, std::map<std::string, Variant> values) {
  statements_.push_back(Statement{std::move(tsql), std::move(values)});
}

std::string StatementBatch::Text() const {
  std::string text;
  for (const Statement& statement : statements_) text += "\r\n" + Written(statement);
  return text;
}

}  // namespace corvane::ado
