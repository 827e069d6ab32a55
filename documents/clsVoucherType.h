#pragma once

#include <string>

#include "platform/Export.h"
#include "platform/Object.h"

namespace corvane {

// One document-type code as a subsystem gives it. A plain value object.
class CORVANE_EXPORT clsVoucherType : public Object {
 public:
  const std::string& VoucherType() const { return voucherType_; }
  void VoucherType(const std::string& value) { voucherType_ = value; }

 private:
  std::string voucherType_;
};

}  // namespace corvane
