#include "platform/ado/Fields.h"

#include <utility>

#include "platform/ado/AdoConstants.h"
#include "platform/ado/AdoError.h"
#include "platform/ado/Recordset.h"

namespace corvane::ado {

namespace {
constexpr const char* kSource = "ADODB.Fields";
}  // namespace

Fields::Fields(const Recordset* owner) : owner_(owner) {}

int32_t Fields::Count() const { return columns_ ? static_cast<int32_t>(columns_->size()) : 0; }

int32_t Fields::IndexOf(const std::string& name) const {
  if (!names_) return -1;
  const int32_t index = names_->Find(name, nextIndex_);
  if (index >= 0) nextIndex_ = index + 1 < Count() ? index + 1 : 0;
  return index;
}

Field Fields::Item(const std::string& name) const {
  const int32_t index = IndexOf(name);
  if (index < 0) RaiseAdo(adErrItemNotFound, kSource, name);
  return Field(owner_, &(*columns_)[index], index);
}

Field Fields::Item(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseAdo(adErrItemNotFound, kSource, std::to_string(index));
  return Field(owner_, &(*columns_)[index], index);
}

void Fields::Append(const std::string& name, int32_t type, int32_t definedSize,
                    int32_t attributes) {
  if (owner_->State() == adStateOpen) RaiseAdo(adErrIllegalOperation, kSource);
  if (IndexOf(name) >= 0) RaiseAdo(adErrObjectInCollection, kSource, name);
  // The columns may be shared with fields handed out before: add to a copy.
  auto columns = std::make_shared<RowSet::Columns>(columns_ ? *columns_ : RowSet::Columns());
  columns->push_back(RowSet::Column{name, type, definedSize, attributes});
  columns_ = std::move(columns);
  auto names = std::make_shared<ColumnNames>(names_ ? *names_ : ColumnNames());
  names->Add(name);
  names_ = std::move(names);
}

void Fields::Assign(std::shared_ptr<const RowSet::Columns> columns,
                    std::shared_ptr<const ColumnNames> names) {
  columns_ = std::move(columns);
  nextIndex_ = 0;
  names_ = names || !columns_ ? std::move(names) : std::make_shared<ColumnNames>(*columns_);
}

}  // namespace corvane::ado
