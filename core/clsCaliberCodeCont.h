#pragma once

#include <string>

#include "platform/Export.h"
#include "platform/Object.h"

namespace corvane {

// One code mapping: a control-side archive code and the budget caliber code
// it stands for. Both texts are kept exactly as stored.
class CORVANE_EXPORT clsCaliberCodeCont : public Object {
 public:
  const std::string& CtrlCode() const { return ctrlCode_; }
  void CtrlCode(const std::string& value) { ctrlCode_ = value; }

  const std::string& BudgetCode() const { return budgetCode_; }
  void BudgetCode(const std::string& value) { budgetCode_ = value; }

 private:
  std::string ctrlCode_;
  std::string budgetCode_;
};

}  // namespace corvane
