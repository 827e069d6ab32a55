#pragma once

#include <cstdint>
#include <memory>

#include "core/KeyedCollection.h"
#include "platform/Export.h"
#include "platform/Object.h"
#include "platform/Variant.h"

namespace corvane {

class clsVoucherType;

// The distinct document-type codes of the documents added to a document set,
// keyed by the code exactly as given (no trimming or case change), in the
// order the codes were first added. Nothing is loaded.
class CORVANE_EXPORT clsVoucherTypes : public Object {
 public:
  int32_t Count() const;

  // The element of a code (a text index) or of a 0-based position; no object
  // when absent. A negative position raises the dictionary's error.
  std::shared_ptr<clsVoucherType> Item(const Variant& Index) const;

  // Stores `obj` under its code unless the code is held (the first element of
  // a code stays). Always True; error 91 for no object.
  bool Add(const std::shared_ptr<clsVoucherType>& obj);

  // "<VoucherTypes>" with one "<VoucherType><TypeID>code</TypeID></VoucherType>"
  // per code, compact; the text inside a variant.
  Variant GetXml() const;

 private:
  KeyedCollection<clsVoucherType> items_{KeyRule::AsStored};
};

}  // namespace corvane
