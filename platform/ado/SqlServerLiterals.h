#pragma once

#include <string>

namespace corvane::ado {

// The literals of a statement as the SQL Server route sends them, so no
// caller can forget either rule:
// - SQL Server reads a text literal without N in the database's code page,
//   so Chinese text in one would be stored as "?": every literal gets its N.
// - A date literal 'yyyy-mm-dd' is read day-first under some languages;
//   'yyyymmdd' is read alike under every one. The component writes dates as
//   the embedded engine's translator reads them (yyyy-m-d or yyyy/m/d, an
//   optional time); here they become yyyymmdd.
class SqlServerLiterals {
 public:
  // `tsql` with both rules applied. Comments, bracketed and quoted names are
  // left alone. Text the tokenizer cannot read is returned unchanged: the
  // server says what is wrong with it.
  static std::string Written(const std::string& tsql);
  // 'yyyymmdd' or 'yyyymmdd hh:mm:ss' for a date text; "" for anything else.
  static std::string UnambiguousDate(const std::string& text);
};

}  // namespace corvane::ado
