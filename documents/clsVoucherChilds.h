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

class clsVoucherChild;

// The lines of a document, keyed by RowID exactly as it reads when the line
// is added (no trimming or case change; "" is a key too), in the order of
// adding. It holds the line objects themselves, shared with the caller and the
// check. Nothing is loaded.
class CORVANE_EXPORT clsVoucherChilds : public Object {
 public:
  // Keeps nothing and returns True.
  bool Init(const std::shared_ptr<ado::Connection>& objCn, const std::string& sVoucherCode);

  int32_t Count() const;

  // The line held under a text key, else the line at a 0-based position; no
  // object when the key is not held or the position is not below Count.
  // Error 1043 (a negative position, for one).
  std::shared_ptr<clsVoucherChild> Item(const Variant& Index) const;

  // Stores the line under its RowID unless a line is held under it: the
  // first line of a key stays, a later one is dropped. True either way.
  // Error 91 for no object.
  bool Add(const std::shared_ptr<clsVoucherChild>& obj);

  // Removes the line under a text key and returns True. Only a text is a key
  // (a number never names a position), so anything that is not a held key
  // raises the dictionary's missing-key error.
  bool Remove(const Variant& Index);

 private:
  KeyedCollection<clsVoucherChild> items_{KeyRule::AsStored};
};

}  // namespace corvane
