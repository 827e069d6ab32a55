#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Variant.h"

namespace corvane::ado {

// The columns of a result bound to buffers of their own, so that a row crosses the driver
// in one fetch instead of one call per value. Numbers with a fraction come as the driver's
// own text and are read here; a value its buffer cannot give exactly (a long text, a number
// text that is not plain) is left to the caller to read with SQLGetData, which the SQLite
// ODBC driver allows on a bound column. Text crosses as UTF-8. The columns are unbound when
// it goes.
class OdbcBoundRow {
 public:
  // Binds the columns of `statement`, of the platform's data types `types` in order.
  OdbcBoundRow(SQLHSTMT statement, const std::vector<int32_t>& types);
  ~OdbcBoundRow();
  OdbcBoundRow(const OdbcBoundRow&) = delete;
  OdbcBoundRow& operator=(const OdbcBoundRow&) = delete;

  // The value of `column` (from 0) of the row fetched last; false when its buffer cannot
  // give it exactly.
  bool Value(size_t column, Variant& value) const;

 private:
  struct Cell {
    int32_t type = 0;  // DataTypeEnum
    size_t offset = 0;
    size_t size = 0;
  };

  // What `cell` holds, as the C type it was bound for.
  const char* Buffer(const Cell& cell) const { return storage_.data() + cell.offset; }
  static bool NumberOfText(const char* text, SQLLEN length, Variant& value);

  SQLHSTMT statement_;
  std::vector<Cell> cells_;
  std::vector<SQLLEN> indicators_;
  std::vector<char> storage_;
};

}  // namespace corvane::ado
