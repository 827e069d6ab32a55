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

class clsArchiveType;

// The archive types of an account: the 16 built-in ones registered by Init,
// then the user-defined item classes of table fitem, each fetched on the first
// request of its key and kept. Keyed by the upper-cased key; no existence test.
class CORVANE_EXPORT clsArchiveTypes : public Object {
 public:
  // Keeps the connection and registers the built-in types (no database
  // access). Error 1014 when the registration fails (a second Init).
  bool Init(const std::shared_ptr<ado::Connection>& objCn);

  // Types held so far.
  int32_t Count() const;

  // A text index is a key: upper-cased for the cache; on a miss the item
  // class of that (trimmed) key is read from fitem and kept. Any other index
  // is a 0-based position. No object when absent. Errors: 1016.
  std::shared_ptr<clsArchiveType> Item(const Variant& Index);

 private:
  void RegisterBuiltInTypes();
  std::shared_ptr<clsArchiveType> Fetch(const std::string& index);
  std::shared_ptr<clsArchiveType> AddItemByRst(ado::Recordset& rst);
  void Add(const std::shared_ptr<clsArchiveType>& type);
  const std::shared_ptr<ado::Connection>& GetCnn() const;

  std::shared_ptr<ado::Connection> cnn_;
  KeyedCollection<clsArchiveType> items_{KeyRule::UpperCase};
};

}  // namespace corvane
