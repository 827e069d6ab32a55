#pragma once

#include <cstdint>
#include <string>

#include "platform/Export.h"
#include "platform/Variant.h"
#include "platform/ado/RowSet.h"

namespace corvane::ado {

class Recordset;

// One column of a recordset, handed out by value; its value is that of the
// recordset's current record.
class CORVANE_EXPORT Field {
 public:
  Field(const Recordset* owner, const RowSet::Column* column, int32_t index);

  const std::string& Name() const { return column_->name; }
  int32_t Type() const { return column_->type; }
  int32_t DefinedSize() const { return column_->definedSize; }
  int32_t Attributes() const { return column_->attributes; }
  // Position in the recordset's fields.
  int32_t Index() const { return index_; }
  // The value in the current record; error 3021 when there is none.
  Variant Value() const;

 private:
  const Recordset* owner_;
  const RowSet::Column* column_;
  int32_t index_;
};

}  // namespace corvane::ado
