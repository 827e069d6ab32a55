#include "platform/ado/Recordset.h"

#include <utility>

#include "platform/ado/AdoConstants.h"
#include "platform/ado/AdoError.h"
#include "platform/ado/Connection.h"
#include "platform/ado/RowsetXmlWriter.h"

namespace corvane::ado {

namespace {
constexpr const char* kSource = "ADODB.Recordset";
}  // namespace

Recordset::Recordset() : fields_(this) {}

void Recordset::Open(const std::string& source, const std::shared_ptr<Connection>& activeConnection,
                     int32_t /*cursorType*/, int32_t /*lockType*/, int32_t /*options*/) {
  RequireClosed();
  if (!activeConnection) RaiseAdo(adErrInvalidConnection, kSource);
  RowSet rowSet = activeConnection->ExecuteRows(source);
  if (rowSet.hasColumns) Load(std::move(rowSet));
}

void Recordset::Open() {
  RequireClosed();
  if (fields_.Count() == 0) RaiseAdo(adErrIllegalOperation, kSource, "no fields were appended");
  values_.clear();
  position_ = 0;
  open_ = true;
}

void Recordset::Load(RowSet rowSet) {
  fields_.Assign(std::move(rowSet.columns), std::move(rowSet.names));
  values_ = std::move(rowSet.values);
  position_ = 0;
  open_ = true;
}

std::shared_ptr<Recordset> Recordset::FromRowSet(RowSet rowSet) {
  auto recordset = std::make_shared<Recordset>();
  if (rowSet.hasColumns) recordset->Load(std::move(rowSet));
  return recordset;
}

void Recordset::Close() {
  RequireOpen();
  open_ = false;
  values_.clear();
  position_ = 0;
}

int32_t Recordset::State() const { return open_ ? adStateOpen : adStateClosed; }

bool Recordset::Eof() const {
  RequireOpen();
  return position_ >= RowCount();
}

bool Recordset::Bof() const {
  RequireOpen();
  return RowCount() == 0 || position_ < 0;
}

void Recordset::MoveFirst() {
  RequireOpen();
  if (RowCount() == 0) RaiseAdo(adErrNoCurrentRecord, kSource);
  position_ = 0;
}

void Recordset::MoveNext() {
  if (Eof()) RaiseAdo(adErrNoCurrentRecord, kSource);
  ++position_;
}

void Recordset::MoveLast() {
  RequireOpen();
  if (RowCount() == 0) RaiseAdo(adErrNoCurrentRecord, kSource);
  position_ = RowCount() - 1;
}

int32_t Recordset::RecordCount() const {
  RequireOpen();
  return static_cast<int32_t>(RowCount());
}

int64_t Recordset::RowCount() const {
  const int32_t width = fields_.Count();
  return width == 0 ? 0 : static_cast<int64_t>(values_.size()) / width;
}

Variant Recordset::Value(const std::string& fieldName) const {
  return fields_.Item(fieldName).Value();
}

Variant Recordset::CurrentValue(int32_t index) const {
  if (Eof() || Bof()) RaiseAdo(adErrNoCurrentRecord, kSource);
  return values_[position_ * fields_.Count() + index];
}

void Recordset::AddNew(const std::vector<std::string>& fieldNames,
                       const std::vector<Variant>& values) {
  RequireOpen();
  if (fieldNames.size() != values.size()) {
    RaiseAdo(adErrIllegalOperation, kSource, "the field list and the value list differ in length");
  }
  std::vector<Variant> row(fields_.Count());
  for (size_t i = 0; i < fieldNames.size(); ++i) {
    row[fields_.Item(fieldNames[i]).Index()] = values[i];
  }
  values_.insert(values_.end(), std::make_move_iterator(row.begin()),
                 std::make_move_iterator(row.end()));
  position_ = RowCount() - 1;
}

std::string Recordset::SaveXml() {
  RequireOpen();
  std::string xml = RowsetXmlWriter::Write(fields_, values_);
  position_ = 0;
  return xml;
}

void Recordset::RequireOpen() const {
  if (!open_) RaiseAdo(adErrObjectClosed, kSource);
}

void Recordset::RequireClosed() const {
  if (open_) RaiseAdo(adErrObjectOpen, kSource);
}

}  // namespace corvane::ado
