#include "platform/ado/UnicodeLiterals.h"

#include <vector>

#include "platform/Error.h"
#include "platform/ado/SqlTokenizer.h"

namespace corvane::ado {

std::string UnicodeLiterals::Prefixed(const std::string& tsql) {
  if (tsql.find('\'') == std::string::npos) return tsql;
  std::vector<SqlToken> tokens;
  try {
    tokens = SqlTokenizer::Tokenize(tsql);
  } catch (const Error&) {
    return tsql;
  }
  std::string prefixed;
  prefixed.reserve(tsql.size() + 8);
  size_t copied = 0;
  for (const SqlToken& token : tokens) {
    if (token.kind != SqlToken::Kind::String || tsql[token.offset] != '\'') continue;
    prefixed.append(tsql, copied, token.offset - copied);
    prefixed += 'N';
    copied = token.offset;
  }
  prefixed.append(tsql, copied, std::string::npos);
  return prefixed;
}

}  // namespace corvane::ado
