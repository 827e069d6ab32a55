#include "platform/SqlText.h"

#include "platform/Text.h"

namespace corvane::SqlText {

std::string Escape(const std::string& value) { return text::Replace(value, "'", "''"); }

std::string Quote(const std::string& value) { return "'" + Escape(value) + "'"; }

namespace {
// The escape character first, so the escapes put in are not escaped again.
const char* const kLikeSpecials[] = {"\\", "%", "_", "["};
}  // namespace

std::string EscapeLike(const std::string& value) {
  std::string escaped = value;
  for (const char* special : kLikeSpecials) {
    escaped = text::Replace(escaped, special, std::string("\\") + special);
  }
  return Escape(escaped);
}

std::string LikeEscapedColumn(const std::string& column) {
  std::string expression = column;
  for (const char* special : kLikeSpecials) {
    expression = "replace(" + expression + ",'" + special + "','\\" + special + "')";
  }
  return expression;
}

}  // namespace corvane::SqlText
