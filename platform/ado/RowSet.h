#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Variant.h"

namespace corvane::ado {

class ColumnNames;

// What a driver hands back for one batch: the materialized rows of its result
// (when a statement of it returned columns) and the rows it changed.
struct RowSet {
  struct Column {
    std::string name;
    int32_t type = 0;         // DataTypeEnum
    int32_t definedSize = 0;  // 0 when the engine does not say
    int32_t attributes = -1;  // FieldAttributeEnum; -1 unspecified
  };
  using Columns = std::vector<Column>;

  bool hasColumns = false;  // false: no statement returned columns
  // Shared by the results of one statement, so a result copies no names.
  std::shared_ptr<const Columns> columns;
  // The positions of the column names, when the driver has them at hand.
  std::shared_ptr<const ColumnNames> names;
  std::vector<Variant> values;  // row after row, one value per column
  int64_t recordsAffected = 0;

  size_t Width() const { return columns ? columns->size() : 0; }
  size_t RowCount() const { return Width() == 0 ? 0 : values.size() / Width(); }
};

}  // namespace corvane::ado
