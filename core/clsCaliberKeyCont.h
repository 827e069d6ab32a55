#pragma once

#include <memory>
#include <string>

#include "platform/Export.h"
#include "platform/Object.h"

namespace corvane {

class clsCaliberCodeConts;

// One key mapping: a control-side archive key, the budget caliber key it
// stands for, and the code mappings of that key.
class CORVANE_EXPORT clsCaliberKeyCont : public Object {
 public:
  const std::string& CtrlKey() const { return ctrlKey_; }
  void CtrlKey(const std::string& value) { ctrlKey_ = value; }

  const std::string& BudgetKey() const { return budgetKey_; }
  void BudgetKey(const std::string& value) { budgetKey_ = value; }

  // Created empty on the first read and kept; never replaced.
  std::shared_ptr<clsCaliberCodeConts> CaliberCodeConts();

 private:
  std::string ctrlKey_;
  std::string budgetKey_;
  std::shared_ptr<clsCaliberCodeConts> caliberCodeConts_;
};

}  // namespace corvane
