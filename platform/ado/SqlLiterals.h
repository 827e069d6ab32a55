#pragma once

#include <string>
#include <vector>

#include "platform/Variant.h"

namespace corvane::ado {

// A statement with its literals taken out as the parameters :1, :2, ... (`values` in that
// order), so that one prepared statement serves every text of the same shape, as the
// server's simple parameterization does:
// - in a read (SELECT or WITH), the text literals compared with "=" in its conditions
//   (WHERE, ON, HAVING);
// - in an UPDATE, those of its WHERE, and the numbers and the text literals after "=" of
//   its SET list (a write-back of many records is one shape).
// A number is taken out only where its value is plain: a whole number of 32 bits (bound
// as an integer) or a decimal one (bound as a double). A statement of another kind, with
// variables (@name) of its own, or without such literals, stays as it is (`values` empty).
struct ParameterizedSql {
  std::string text;
  std::vector<Variant> values;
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
