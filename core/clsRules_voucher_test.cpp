#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/clsRule.h"
#include "core/clsRules.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "platform/Error.h"
#include "platform/ado/Connection.h"
#include "tests/TestErrors.h"
#include "tests/TestServer.h"

namespace corvane {
namespace {

constexpr const char* kBudget = "zkdata_900_2026";

struct LineSpec {
  std::string code;      // subject code
  std::string itemCode;  // budget item code
};

std::shared_ptr<clsVoucher> Voucher(const std::string& ctrlObject,
                                    const std::vector<LineSpec>& lines) {
  auto voucher = std::make_shared<clsVoucher>();
  voucher->ControlObject(ctrlObject);
  int row = 0;
  for (const LineSpec& given : lines) {
    auto line = std::make_shared<clsVoucherChild>();
    line->RowID(std::to_string(++row));
    line->Code(given.code);
    line->itemCode(given.itemCode);
    voucher->VoucherChilds()->Add(line);
  }
  return voucher;
}

std::vector<std::string> ItemCodes(clsVoucher& voucher) {
  std::vector<std::string> codes;
  std::shared_ptr<clsVoucherChilds> lines = voucher.VoucherChilds();
  for (int32_t i = 0; i < lines->Count(); ++i) codes.push_back(lines->Item(Variant(i))->itemCode());
  return codes;
}

// Items 01 > 0101 and 01 > 0102, with rules enabled for expense claims (NE)
// or the general ledger (GL), and subjects 6601 and 6602 mapped to 0101 and
// 0102.
class RulesVoucherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string budget = server_.BudgetDatabase();
    server_.Exec(budget,
                 "insert into BG_Item (cItemCode, cItemName) values ('01', 'Expenses'), "
                 "('0101', 'Travel'), ('0102', 'Office'), ('K1', 'Kits')");
    server_.Exec(budget,
                 "insert into BG_CtrlRulesMaster (cId, cItemCode, cCtrlRuleName, cTargetGroup, "
                 "iAverageFunction, bStartCtrl) values "
                 "('R1', '01', 'Expense cap', '001', 0, 1), "
                 "('R2', '0101', 'Travel cap', '001', 0, 1), "
                 "('R3', '0101', 'Travel count', '002', 0, 1), "
                 "('R4', '0102', 'Office cap', '001', 0, 1), "
                 "('R5', '0102', 'Stopped', '002', 0, 0), "
                 "('R6', 'K1', 'Kit cap', '001', 0, 1)");
    // Every rule is enabled in the control account the rules are read for.
    const std::string account = "'" + server_.CtrlAccountId() + "'";
    server_.Exec(budget,
                 "insert into BG_CtrlRuleObjectsDetail (cCtrlRuleID, cSysId, cAccountID) values "
                 "('R1', 'NE', 'acc'), ('R1', 'GL', 'acc'), ('R2', 'NE', 'acc'), "
                 "('R3', 'GL', 'acc'), ('R4', 'NE', 'acc'), ('R4', 'GL', 'acc'), "
                 "('R5', 'NE', 'acc'), ('R6', 'NE', 'acc'), ('R6', 'GL', 'acc')");
    server_.Exec(budget, "update BG_CtrlRuleObjectsDetail set cAccountID = " + account);
    server_.Exec(budget,
                 "insert into BG_SubjectContradistinguish_Master (cItemCode, cAccountID, "
                 "cTargetGroup, cSubjectCode) values ('0101', " +
                     account + ", '001', '6601'), ('0102', " + account +
                     ", '001', '6602'), ('K1', " + account + ", '001', '1405')");
    cnn_->Open(server_.AccountConnectionString());
    rules_->Init(cnn_, server_.CtrlAccountId(), kBudget);
  }

  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (int32_t i = 0; i < rules_->Count(); ++i) {
      std::shared_ptr<clsRule> rule = rules_->Item(Variant(i));
      keys.push_back(rule->itemCode() + "'" + rule->TargetGroupCode());
    }
    return keys;
  }

  test::TestServer server_;
  std::shared_ptr<ado::Connection> cnn_ = std::make_shared<ado::Connection>();
  std::shared_ptr<clsRules> rules_ = std::make_shared<clsRules>();
};

TEST_F(RulesVoucherTest, GetItemsByVoucherHoldsTheRulesOfEveryLineOnceInLineOrder) {
  struct Case {
    const char* name;
    std::string ctrlObject;
    std::vector<LineSpec> lines;
    std::vector<std::string> keys;
    std::vector<std::string> itemCodesAfter;
  };
  const std::vector<Case> cases = {
      {"three lines of one item",
       "NE",
       {{"", "0101"}, {"", "0101"}, {"", "0101"}},
       {"01'001", "0101'001"},
       {"0101", "0101", "0101"}},
      {"line by line, the leading item first",
       "NE",
       {{"", "0102"}, {"", "0101"}, {"", "K1"}},
       {"01'001", "0102'001", "0101'001", "K1'001"},
       {"0102", "0101", "K1"}},
      {"lines without item codes", "NE", {{"6601", ""}, {"6602", ""}}, {}, {"", ""}},
      {"no lines", "NE", {}, {}, {}},
      {"an unknown subsystem enables nothing", "ST", {{"", "0101"}}, {}, {"0101"}},
      {"ledger lines take the item of their subject",
       "gl",
       {{"660101", ""}, {"6602", "K1"}, {"9999", "OLD"}, {"6601", "0102"}},
       {"01'001", "0101'002", "0102'001"},
       {"0101", "0102", "OLD", "0101"}},
  };
  for (const Case& c : cases) {
    rules_->SetClsRules("K1");  // held before: emptied first
    auto voucher = Voucher(c.ctrlObject, c.lines);
    EXPECT_TRUE(rules_->GetItemsByVoucher(voucher).IsEmpty()) << c.name;
    EXPECT_EQ(Keys(), c.keys) << c.name;
    EXPECT_EQ(ItemCodes(*voucher), c.itemCodesAfter) << c.name;
  }
}

TEST_F(RulesVoucherTest, GetItemsByVoucherStopsAtTheFirstFailureAndReportsIt) {
  // Item 0102's rule row cannot be read (its averaging value overflows).
  server_.Exec(server_.BudgetDatabase(),
               "update BG_CtrlRulesMaster set iAverageFunction = 70000 where cId = 'R4'");
  struct Case {
    std::string ctrlObject;
    std::vector<LineSpec> lines;
    std::vector<std::string> itemCodesAfter;
  };
  const std::vector<Case> cases = {
      {"NE", {{"", "0101"}, {"", "0102"}, {"", "K1"}}, {"0101", "0102", "K1"}},
      {"GL", {{"6601", ""}, {"6602", ""}, {"1405", ""}}, {"0101", "", ""}},
  };
  for (const Case& c : cases) {
    auto voucher = Voucher(c.ctrlObject, c.lines);
    Error error = test::ErrorOf([&] { rules_->GetItemsByVoucher(voucher); });
    EXPECT_EQ(error.number(), 1040) << c.ctrlObject;
    std::vector<std::string> keys = Keys();
    ASSERT_FALSE(keys.empty()) << c.ctrlObject;
    EXPECT_EQ(keys.front(), "01'001") << "the first line's rules stay";
    for (const std::string& key : keys) EXPECT_NE(key, "K1'001") << "the last line is not visited";
    EXPECT_EQ(ItemCodes(*voucher), c.itemCodesAfter) << c.ctrlObject;
  }

  // A collection that cannot reach the subject mapping reports that too.
  auto unset = std::make_shared<clsRules>();
  auto ledger = Voucher("GL", {{"6601", ""}});
  EXPECT_EQ(test::ErrorOf([&] { unset->GetItemsByVoucher(ledger); }).number(), 1041);
  EXPECT_EQ(ItemCodes(*ledger), std::vector<std::string>{""});

  EXPECT_EQ(test::ErrorOf([&] { rules_->GetItemsByVoucher(nullptr); }).number(),
            errnum::kObjectNotSet);
  EXPECT_EQ(rules_->Count(), 0);
}

TEST_F(RulesVoucherTest, GetItemByVoucherChildAddsTheLedgerRulesOfTheLinesItem) {
  rules_->GetItems("K1", "NE");
  auto first = std::make_shared<clsVoucherChild>();
  first->Code("660105");
  auto second = std::make_shared<clsVoucherChild>();
  second->Code("6601");
  second->itemCode("0102");

  EXPECT_EQ(rules_->GetItemByVoucherChild(first), rules_);
  EXPECT_EQ(rules_->GetItemByVoucherChild(second), rules_);

  EXPECT_EQ(Keys(), (std::vector<std::string>{"K1'001", "01'001", "0101'002"}))
      << "added to what was held, each rule once";
  EXPECT_EQ(first->itemCode(), "0101");
  EXPECT_EQ(second->itemCode(), "0101");
}

TEST_F(RulesVoucherTest, GetItemByVoucherChildOfAnUnmappedCodeChangesNothing) {
  rules_->GetItems("K1", "NE");
  auto line = std::make_shared<clsVoucherChild>();
  line->Code("9999");
  line->itemCode("0101");
  EXPECT_EQ(rules_->GetItemByVoucherChild(line), nullptr);
  EXPECT_EQ(Keys(), std::vector<std::string>{"K1'001"});
  EXPECT_EQ(line->itemCode(), "0101");
}

TEST_F(RulesVoucherTest, GetItemByVoucherChildPassesErrorsOn) {
  server_.Exec(server_.BudgetDatabase(),
               "update BG_CtrlRulesMaster set iAverageFunction = 70000 where cId = 'R3'");
  auto line = std::make_shared<clsVoucherChild>();
  line->Code("6601");
  EXPECT_EQ(test::ErrorOf([&] { rules_->GetItemByVoucherChild(line); }).number(), 1040);
  EXPECT_EQ(Keys(), std::vector<std::string>{"01'001"}) << "the rules stored before stay";
  EXPECT_EQ(line->itemCode(), "");

  auto unset = std::make_shared<clsRules>();
  EXPECT_EQ(test::ErrorOf([&] { unset->GetItemByVoucherChild(line); }).number(), 1041);
}

}  // namespace
}  // namespace corvane
