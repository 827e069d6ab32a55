#include "check/BudgetApprovals.h"

#include <utility>

#include "core/modGlobal.h"
#include "platform/SqlText.h"
#include "platform/ado/Connection.h"

namespace corvane {

BudgetApprovals::BudgetApprovals(std::shared_ptr<ado::Connection> cnn, std::string budgetDatabase)
    : cnn_(std::move(cnn)), budgetDatabase_(std::move(budgetDatabase)) {}

bool BudgetApprovals::AnyNotApproved(const std::string& itemCode, const std::string& targetCode,
                                     const std::string (&keys)[3], const std::string (&codes)[3]) {
  const std::vector<Pairs>& notApproved = NotApproved(itemCode, targetCode);
  // Mostly every budget is approved: then there is nothing to fold the calibers for.
  if (notApproved.empty()) return false;
  std::string folded[2][3];
  for (int n = 0; n < 3; ++n) {
    folded[0][n] = folding_.Fold(keys[n]);
    folded[1][n] = folding_.FoldKeepingBlanks(codes[n]);
  }
  for (const Pairs& pairs : notApproved) {
    bool covers = true;
    for (int n = 0; n < 3 && covers; ++n) {
      covers = CaliberCover::Covers(pairs[n], folded[0], folded[1]);
    }
    if (covers) return true;
  }
  return false;
}

const std::vector<BudgetApprovals::Pairs>& BudgetApprovals::NotApproved(
    const std::string& itemCode, const std::string& targetCode) {
  modGlobal::RequireDatabaseName(budgetDatabase_);
  // The budget database's collation compares the columns read, once a read needs it.
  if (!folded_) {
    folding_ = cnn_->Folding(budgetDatabase_);
    folded_ = true;
  }
  const std::pair<std::string, std::string> key{folding_.Fold(itemCode), folding_.Fold(targetCode)};
  auto found = notApproved_.find(key);
  if (found != notApproved_.end()) return found->second;
  const ado::RowSet rows = cnn_->ExecuteRows(
      "select cCaliberKey1, cCaliberCode1, cCaliberKey2, cCaliberCode2, cCaliberKey3, "
      "cCaliberCode3 from " +
      budgetDatabase_ + "..BG_BudgetDatas where cItemCode = '" + SqlText::Escape(itemCode) +
      "' and cTargetCode = '" + SqlText::Escape(targetCode) + "' and bApproved = 0");
  std::vector<Pairs> pairs;
  for (size_t r = 0; r < rows.RowCount(); ++r) {
    const Variant* row = rows.values.data() + r * rows.Width();
    pairs.push_back({CaliberCover::StoredPair(row[0], row[1], folding_),
                     CaliberCover::StoredPair(row[2], row[3], folding_),
                     CaliberCover::StoredPair(row[4], row[5], folding_)});
  }
  return notApproved_.emplace(key, std::move(pairs)).first->second;
}

}  // namespace corvane
