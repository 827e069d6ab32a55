/*
 * Rewrites the text literals of a T-SQL statement for the server: plain literals gain an N prefix,
 * and literals that parse as dates are replaced by N'yyyymmdd'. The tokenizer locates the
 * literals.
 */
#include "platform/ado/SqlServerLiterals.h"

#include <vector>

#include "platform/Error.h"
#include "platform/Variant.h"
#include "platform/ado/SqlTokenizer.h"

namespace corvane::ado {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string SqlServerLiterals::UnambiguousDate(const std::string& text) {
  if (text.size() < 8 || (text[4] != '-' && text[4] != '/') || text.back() == ' ') return "";
  for (size_t i = 0; i < 4; ++i) {
    if (!IsDigit(text[i])) return "";
  }
  double serial = 0;
  if (!ParseDate(text, serial)) return "";
  std::string iso = DateText(serial);  // yyyy-mm-dd[ hh:mm:ss]
  // Erasing position 7 before position 4 keeps the second index valid: "2026-02-01" becomes
  // "2026-0201", then "20260201".
  iso.erase(7, 1);
  iso.erase(4, 1);
  return iso;
}

std::string SqlServerLiterals::Written(const std::string& tsql) {
  if (tsql.find('\'') == std::string::npos) return tsql;
  std::vector<SqlToken> tokens;
  try {
    tokens = SqlTokenizer::Tokenize(tsql);
  } catch (const Error&) {
    return tsql;
  }
  std::string written;
  written.reserve(tsql.size() + 8);
  size_t copied = 0;
  for (const SqlToken& token : tokens) {
    if (token.kind != SqlToken::Kind::String) continue;
    const std::string date = UnambiguousDate(token.text);
    if (!date.empty()) {
      // The date replaces the whole token, including any N prefix, because offset points at the N
      // when there is one.
      written.append(tsql, copied, token.offset - copied);
      written += "N'" + date + "'";
      copied = token.end;
    } else if (tsql[token.offset] == '\'') {
      written.append(tsql, copied, token.offset - copied);
      written += 'N';
      copied = token.offset;
    }
  }
  written.append(tsql, copied, std::string::npos);
  return written;
}

}  // namespace corvane::ado
