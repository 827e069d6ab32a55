#pragma once

#include <string>

namespace corvane::ado {

// SQL Server reads a text literal without N in the database's code page, so
// Chinese text in one would be stored as "?". Every statement of the SQL
// Server route passes through here, so no caller can forget the N.
class UnicodeLiterals {
 public:
  // `tsql` with N before every '...' literal that has none. Comments,
  // bracketed and quoted names are left alone. Text the tokenizer cannot read
  // is returned unchanged: the server says what is wrong with it.
  static std::string Prefixed(const std::string& tsql);
};

}  // namespace corvane::ado
