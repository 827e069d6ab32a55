#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/Object.h"
#include "platform/Variant.h"
#include "platform/ado/Fields.h"
#include "platform/ado/RowSet.h"

namespace corvane::ado {

class Connection;

// A client-side recordset: the rows of a query, materialized when it is
// opened (so RecordCount is exact), or an in-memory row set whose fields are
// appended before Open and whose rows are added with AddNew. Operations on a
// closed recordset raise 3704, moves without a current record 3021.
class CORVANE_EXPORT Recordset : public Object {
 public:
  Recordset();
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  // Runs `source` on `activeConnection`. Cursor type, lock type and options
  // are accepted as the platform takes them; every cursor is a client-side
  // static one. A statement that returns no columns leaves it closed.
  void Open(const std::string& source, const std::shared_ptr<Connection>& activeConnection,
            int32_t cursorType = -1, int32_t lockType = -1, int32_t options = -1);
  // Opens the in-memory form over the appended fields, without rows.
  void Open();
  void Close();
  int32_t State() const;

  bool Eof() const;
  bool Bof() const;
  void MoveFirst();
  void MoveNext();
  void MoveLast();
  int32_t RecordCount() const;

  ado::Fields& Fields() { return fields_; }
  const ado::Fields& Fields() const { return fields_; }
  // Shorthand for Fields().Item(name).Value().
  Variant Value(const std::string& fieldName) const;

  // Adds a record to an open in-memory recordset: each named field gets its
  // value, the others stay without value (Empty). The new record becomes the
  // current one.
  void AddNew(const std::vector<std::string>& fieldNames, const std::vector<Variant>& values);

  // The recordset in the platform's XML persistence format (rowset schema and
  // data). The current record moves to the first one.
  std::string SaveXml();

  // Builds an open recordset from a driver result (what Connection::Execute
  // hands back).
  static std::shared_ptr<Recordset> FromRowSet(RowSet rowSet);

  // The value of column `index` in the current record (Field::Value).
  Variant CurrentValue(int32_t index) const;

 private:
  void Load(RowSet rowSet);
  int64_t RowCount() const;
  void RequireOpen() const;
  void RequireClosed() const;

  bool open_ = false;
  ado::Fields fields_;
  std::vector<Variant> values_;  // row after row, one value per field
  int64_t position_ = 0;         // -1 before the first record (BOF), RowCount() after the last
};

}  // namespace corvane::ado
