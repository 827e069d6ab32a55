#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/KeyedCollection.h"
#include "platform/Export.h"
#include "platform/Object.h"
#include "platform/Variant.h"
#include "platform/ado/Connection.h"

namespace corvane {

class clsArchive;
class clsArchiveType;

// The records of one archive type, fetched from the account database one row
// per first request of a code and kept for the object's lifetime. Keyed by the
// upper-cased code; no existence test.
class CORVANE_EXPORT clsArchives : public Object {
 public:
  // Keeps the connection and copies the type's key, table and column names
  // (later changes of the type are not seen). Loads nothing. Error 1011 when
  // no type is given.
  bool Init(const std::shared_ptr<ado::Connection>& objCn,
            const std::shared_ptr<clsArchiveType>& objArcType);

  // Records held so far (not the rows of the table).
  int32_t Count() const;

  // A text index is a code: upper-cased for the cache; on a miss the record
  // is read from the table by the trimmed code (for a two-character type,
  // "class'code" restricts the read to that class) and kept. Any other index
  // is a 0-based position. No object when absent. Errors: 1013.
  std::shared_ptr<clsArchive> Item(const Variant& Index);

 private:
  std::shared_ptr<clsArchive> Fetch(const std::string& index);
  std::string FetchStatement(const std::string& index) const;
  std::shared_ptr<clsArchive> AddItemByRst(ado::Recordset& rst);
  const std::shared_ptr<ado::Connection>& GetCnn() const;

  std::shared_ptr<ado::Connection> cnn_;
  std::string arcKey_;
  std::string tableName_;
  std::string codeField_;
  std::string nameField_;
  std::string classField_;
  KeyedCollection<clsArchive> items_{KeyRule::UpperCase};
};

}  // namespace corvane
