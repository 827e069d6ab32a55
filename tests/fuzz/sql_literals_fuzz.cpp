// Literal parameterization: putting another value, however hostile, into one
// quoted text of a statement changes at most that text's own value, never the
// statement's shape or another value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/ado/SqlLiterals.h"
#include "platform/ado/SqlTokenizer.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using corvane::ado::ParameterizedSql;
using corvane::ado::SqlLiterals;
using corvane::ado::SqlToken;

const std::vector<std::string> kHostileValues = {
    "x' or 'a'='a", "' = '", "--", "/*", ":1", "') where k = ('", "@v", "N'", "",
};

std::string Quoted(const std::string& value) {
  std::string text = "'";
  for (char c : value) text += c == '\'' ? std::string("''") : std::string(1, c);
  return text + "'";
}

// Replaces the quoted text `token` of `sql` (keeping an N before its quote)
// by `value` and checks the result.
void CheckReplaced(const std::string& sql, const SqlToken& token, const std::string& value,
                   const ParameterizedSql& original) {
  const size_t quote = sql.find('\'', token.offset);
  const std::string changed = sql.substr(0, quote) + Quoted(value) + sql.substr(token.end);
  const ParameterizedSql result = SqlLiterals::Parameterize(changed);
  FUZZ_CHECK(result.values.size() == original.values.size());
  size_t differing = 0;
  for (size_t i = 0; i < result.values.size(); ++i) {
    if (result.values[i] == original.values[i]) continue;
    FUZZ_CHECK(result.values[i] == value);
    ++differing;
  }
  FUZZ_CHECK(differing <= 1);
  if (differing == 1) FUZZ_CHECK(result.text == original.text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sql(reinterpret_cast<const char*>(data), size);
  std::vector<SqlToken> tokens;
  try {
    tokens = corvane::ado::SqlTokenizer::Tokenize(sql);
  } catch (const corvane::Error&) {
    return 0;
  }
  const ParameterizedSql original = SqlLiterals::Parameterize(sql);
  const std::string& value = kHostileValues[size % kHostileValues.size()];
  int replaced = 0;
  for (const SqlToken& token : tokens) {
    if (token.kind != SqlToken::Kind::String) continue;
    CheckReplaced(sql, token, value, original);
    if (++replaced == 8) break;
  }
  return 0;
}
