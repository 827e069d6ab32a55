#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Export.h"
#include "platform/ado/ColumnNames.h"
#include "platform/ado/Field.h"
#include "platform/ado/RowSet.h"

namespace corvane::ado {

class Recordset;

// The columns of a recordset, by position or by name (without regard to case).
class CORVANE_EXPORT Fields {
 public:
  explicit Fields(const Recordset* owner);
  Fields(const Fields&) = delete;
  Fields& operator=(const Fields&) = delete;

  int32_t Count() const;
  // Error 3265 for an unknown name or a position out of range. A field stays
  // valid while the recordset keeps its columns (until it is opened again).
  Field Item(const std::string& name) const;
  Field Item(int32_t index) const;
  // Declares a column of an in-memory recordset before it is opened;
  // `attributes` -1 leaves them unspecified.
  void Append(const std::string& name, int32_t type, int32_t definedSize = 0,
              int32_t attributes = -1);
  // Position of `name`, or -1.
  int32_t IndexOf(const std::string& name) const;

 private:
  friend class Recordset;
  // `names` may be null: they are then worked out from `columns`.
  void Assign(std::shared_ptr<const RowSet::Columns> columns,
              std::shared_ptr<const ColumnNames> names);

  const Recordset* owner_;
  std::shared_ptr<const RowSet::Columns> columns_;
  // Rows are read field by field by name.
  std::shared_ptr<const ColumnNames> names_;
  // The field after the one last found: the first guess for the next name.
  mutable int32_t nextIndex_ = 0;
};

}  // namespace corvane::ado
