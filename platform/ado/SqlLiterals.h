#pragma once

#include <string>
#include <vector>

namespace corvane::ado {

// A read statement with the text literals it compares with "=" in its conditions (WHERE,
// ON, HAVING) taken out as the
// parameters :1, :2, ... (`values` in that order), so that one prepared statement serves
// every lookup of the same shape, as the server's simple parameterization does. A
// statement that is no SELECT or WITH, has variables (@name) of its own, or has no such
// literal, stays as it is (`values` empty).
struct ParameterizedSql {
  std::string text;
  std::vector<std::string> values;
};

class SqlLiterals {
 public:
  static ParameterizedSql Parameterize(const std::string& sql);

  // Whether `name` (as the engine reports a parameter's name) is one of those parameters.
  static bool IsLiteralParameter(const std::string& name);
  // The position in `values` of such a parameter.
  static size_t ValueIndex(const std::string& name);
};

}  // namespace corvane::ado
