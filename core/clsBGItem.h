#pragma once

#include <string>

#include "platform/Export.h"
#include "platform/Object.h"

namespace corvane {

// One budget item as bg_item holds it; texts are kept exactly as read.
class CORVANE_EXPORT clsBGItem : public Object {
 public:
  const std::string& itemCode() const { return itemCode_; }
  void itemCode(const std::string& value) { itemCode_ = value; }

  const std::string& ItemName() const { return itemName_; }
  void ItemName(const std::string& value) { itemName_ = value; }

  // "" when the item is budgeted in the base currency.
  const std::string& ForeignCurrency() const { return foreignCurrency_; }
  void ForeignCurrency(const std::string& value) { foreignCurrency_ = value; }

 private:
  std::string itemCode_;
  std::string itemName_;
  std::string foreignCurrency_;
};

}  // namespace corvane
