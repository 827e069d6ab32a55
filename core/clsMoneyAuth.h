#pragma once

#include <string>

#include "platform/Export.h"
#include "platform/Object.h"

namespace corvane {

// A user's over-budget approval amount for one budget item. An amount of 0 or
// less sets no limit.
class CORVANE_EXPORT clsMoneyAuth : public Object {
 public:
  const std::string& itemCode() const { return itemCode_; }
  void itemCode(const std::string& value) { itemCode_ = value; }

  double Money() const { return money_; }
  // Stores the value rounded to 15 significant digits, as its number text
  // reads back.
  void Money(double value);

 private:
  std::string itemCode_;
  double money_ = 0;
};

}  // namespace corvane
