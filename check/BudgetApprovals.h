#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "documents/CaliberCover.h"

namespace corvane {

namespace ado {
class Connection;
}

// The budget records not yet approved behind a check's lines, read once per
// item and budget target instead of one procedure call per line and rule.
// Answers what BG_CheckApproveForBGCtrl answers: whether such a record
// covers the line's calibers (approval is kept per record for the whole
// year, so the period does not narrow it).
class BudgetApprovals {
 public:
  BudgetApprovals(std::shared_ptr<ado::Connection> cnn, std::string budgetDatabase);

  // Errors of the read pass on.
  bool AnyNotApproved(const std::string& itemCode, const std::string& targetCode,
                      const std::string (&keys)[3], const std::string (&codes)[3]);

 private:
  using Pairs = std::array<CaliberCover::Pair, 3>;
  const std::vector<Pairs>& NotApproved(const std::string& itemCode, const std::string& targetCode);

  std::shared_ptr<ado::Connection> cnn_;
  std::string budgetDatabase_;
  // As the budget database's collation folds text, read when first needed.
  ado::TextFolding folding_;
  bool folded_ = false;
  // By folded item and target code.
  std::map<std::pair<std::string, std::string>, std::vector<Pairs>> notApproved_;
};

}  // namespace corvane
