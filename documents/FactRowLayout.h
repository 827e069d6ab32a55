#pragma once

#include <cstdint>

#include "platform/Variant.h"
#include "platform/ado/RowSet.h"

namespace corvane {

// Where the columns a fact-data record is built from lie in a result, found by
// name once per result, so that each row is read by position. A result of
// BG_GetYSKZSJS2 also holds its budget's design layout and periods; a result
// read from a SQLite data source may hold each row's row id.
class FactRowLayout {
 public:
  // Error 3265 naming the first column `rows` lacks.
  FactRowLayout(const ado::RowSet& rows, bool withBudget);

  int32_t item = 0;
  int32_t target = 0;
  int32_t key[3] = {};
  int32_t code[3] = {};
  int32_t period = 0;
  int32_t fact[12] = {};
  int32_t design = -1;
  int32_t budget[12] = {};
  int32_t rowId = -1;  // column kRowIdColumn, -1 when the result has none

  static constexpr const char* kRowIdColumn = "FactRowId";
};

}  // namespace corvane
