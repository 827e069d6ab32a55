#include "core/clsRules.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "core/clsParameter.h"
#include "core/clsParameters.h"
#include "core/clsRule.h"
#include "core/clsRuleRelation.h"
#include "core/clsRuleRelations.h"
#include "platform/Error.h"
#include "platform/ado/Connection.h"
#include "tests/TestErrors.h"
#include "tests/TestServer.h"

namespace corvane {
namespace {

constexpr const char* kBudget = "zkdata_900_2026";

// Rules of a small item tree (01 > 0101 > 010101) read through the account
// connection, as the context reads them.
class RulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string budget = server_.BudgetDatabase();
    server_.Exec(budget,
                 "insert into BG_Item (cItemCode, cItemName) values ('01', 'Expenses'), "
                 "('0101', 'Travel'), ('010101', 'Flights'), ('K1', 'Kits'), ('O''K', 'Quoted')");
    server_.Exec(budget,
                 "insert into BG_CtrlRulesMaster (cId, cItemCode, cCtrlRuleName, cTargetGroup, "
                 "iAverageFunction, cCaliberKey1, cCaliberKey2, cCaliberKey3, bStartCtrl) values "
                 "('R1', '01', 'Expense cap', '001', 1, 'dept', NULL, '', 1), "
                 "('R2', '0101', 'Travel cap', '001', 0, 'dept', 'person', 'project', 1), "
                 "('R3', '0101', 'Travel count', '002', NULL, NULL, NULL, NULL, 1), "
                 "('R4', '010101', 'Flight cap', '001', 0, '', '', '', 1), "
                 "('R5', '0101', 'Stopped', '003', 0, '', '', '', 0), "
                 "('R6', '0', 'No item row', '001', 0, '', '', '', 1), "
                 "('R7', 'K1', 'Kit cap', '001', 0, '', '', '', 1), "
                 "('R8', 'O''K', 'Quoted cap', '001', 0, '', '', '', 1)");
    // In the control account R1 and R3 are enabled for expense reimbursement,
    // R2 for the ledger only; another account enables R4 for expense
    // reimbursement.
    const std::string account = "'" + server_.CtrlAccountId() + "'";
    server_.Exec(budget,
                 "insert into BG_CtrlRuleObjectsDetail (cCtrlRuleID, cSysId, cAccountID) values "
                 "('R1', 'NE', " +
                     account + "), ('R3', 'NE', " + account + "), ('R2', 'GL', " + account +
                     "), ('R4', 'NE', 'other')");
    cnn_->Open(server_.AccountConnectionString());
    rules_->Init(cnn_, server_.CtrlAccountId(), kBudget);
  }

  std::vector<std::string> Keys() {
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

TEST_F(RulesTest, SelectsTheStartedRulesOfAnItemAndOfTheItemsLeadingIt) {
  struct Case {
    const char* itemCode;
    std::vector<std::string> leading;  // in this order, before the item's own
    std::set<std::string> own;         // in the order the database returns them
  };
  const Case cases[] = {
      {"0101", {"01'001"}, {"0101'001", "0101'002"}},
      {"  0101 ", {"01'001"}, {"0101'001", "0101'002"}},
      {"010101", {"01'001"}, {"0101'001", "0101'002", "010101'001"}},
      {"01", {}, {"01'001"}},
      {"0102", {"01'001"}, {}},
      {"02", {}, {}},
      {"0", {}, {}},  // its rule has no BG_Item row
      {"O'K", {}, {"O'K'001"}},
      {"o'k", {}, {"O'K'001"}},  // compared as the database compares texts
  };
  for (const Case& c : cases) {
    rules_->SetClsRules(c.itemCode);
    std::vector<std::string> keys = Keys();
    ASSERT_EQ(keys.size(), c.leading.size() + c.own.size()) << c.itemCode;
    std::vector<std::string> leading(keys.begin(), keys.begin() + c.leading.size());
    std::set<std::string> own(keys.begin() + c.leading.size(), keys.end());
    EXPECT_EQ(leading, c.leading) << c.itemCode;
    EXPECT_EQ(own, c.own) << c.itemCode;
  }
}

TEST_F(RulesTest, LoadsTheRuleFieldsAndLeavesTheDisplayFieldsEmpty) {
  rules_->SetClsRules("0101");
  std::shared_ptr<clsRule> expense = rules_->Item(Variant("01'001"));
  ASSERT_TRUE(expense);
  EXPECT_EQ(expense->itemCode(), "01");
  EXPECT_EQ(expense->ItemName(), "Expenses");
  EXPECT_EQ(expense->RuleName(), "Expense cap");
  EXPECT_EQ(expense->TargetGroupCode(), "001");
  EXPECT_EQ(expense->AverageFunction(), 1);
  EXPECT_TRUE(expense->Started());
  EXPECT_EQ(expense->CaliberKey1(), "dept");
  EXPECT_EQ(expense->CaliberKey2(), "");
  EXPECT_EQ(expense->CaliberKey3(), "");
  EXPECT_EQ(expense->CaliberKey1Name(), "");
  EXPECT_EQ(expense->CaliberValueCode1(), "");

  std::shared_ptr<clsRule> travel = rules_->Item(Variant("0101'001"));
  ASSERT_TRUE(travel);
  EXPECT_EQ(travel->CaliberKey2(), "person");
  EXPECT_EQ(travel->CaliberKey3(), "project");

  // Null columns read as "" and 0.
  std::shared_ptr<clsRule> count = rules_->Item(Variant("0101'002"));
  ASSERT_TRUE(count);
  EXPECT_EQ(count->AverageFunction(), 0);
  EXPECT_EQ(count->CaliberKey1(), "");
}

TEST_F(RulesTest, RuleKeysCompareExactly) {
  rules_->SetClsRules("k1");
  EXPECT_EQ(Keys(), std::vector<std::string>{"K1'001"});
  EXPECT_TRUE(rules_->Item(Variant("K1'001")));
  EXPECT_FALSE(rules_->Item(Variant("k1'001")));
  EXPECT_FALSE(rules_->Item(Variant("K1'1")));
  EXPECT_FALSE(rules_->Item(Variant("K1'001 ")));
}

TEST_F(RulesTest, OneRuleRowPerKey) {
  // A rule enabled twice for one subsystem is held once, as first read; adding
  // the same rules again keeps the objects already held.
  server_.Exec(server_.BudgetDatabase(),
               "insert into BG_CtrlRuleObjectsDetail (cCtrlRuleID, cSysId, cAccountID) values "
               "('R1', 'NE', '" +
                   server_.CtrlAccountId() + "')");
  rules_->GetItems("01", "NE");
  ASSERT_EQ(rules_->Count(), 1);
  std::shared_ptr<clsRule> first = rules_->Item(Variant(0));
  EXPECT_EQ(first->RuleName(), "Expense cap");
  rules_->GetItems("01", "NE");
  ASSERT_EQ(rules_->Count(), 1);
  EXPECT_EQ(rules_->Item(Variant("01'001")), first);

  // A second rule row of one item and target group fails the selection
  // instead of being settled by the order of the rows; the rules stored
  // before stay.
  server_.Exec(server_.BudgetDatabase(),
               "insert into BG_CtrlRulesMaster (cId, cItemCode, cCtrlRuleName, cTargetGroup, "
               "bStartCtrl) values ('R9', '01', 'Second expense cap', '001', 1)");
  Error second = test::ErrorOf([&] { rules_->SetClsRules("01"); });
  EXPECT_EQ(second.number(), 1040);
  EXPECT_EQ(
      second.description().rfind("向控制规则对象集合中增加对象时出错:BG_CtrlRulesMaster holds "
                                 "more than one rule of item 01 and target group 001",
                                 0),
      0u)
      << second.description();
  EXPECT_EQ(rules_->Count(), 1);
}

TEST_F(RulesTest, GetItemsAddsTheRulesEnabledForOneSubsystem) {
  rules_->GetItems("0101", "NE");
  EXPECT_EQ(Keys(), (std::vector<std::string>{"01'001", "0101'002"}));

  // Added to what is held; the same item again adds nothing.
  rules_->GetItems("0101", "GL");
  rules_->GetItems("0101", "GL");
  EXPECT_EQ(Keys(), (std::vector<std::string>{"01'001", "0101'002", "0101'001"}));

  rules_->GetItems("0101", "AP");
  EXPECT_EQ(rules_->Count(), 3);

  // Enabled for the subsystem in another control account only.
  rules_->GetItems("010101", "NE");
  EXPECT_EQ(rules_->Count(), 3);

  // SetClsRules starts over and ignores the subsystems.
  rules_->SetClsRules("01");
  EXPECT_EQ(Keys(), std::vector<std::string>{"01'001"});
}

TEST_F(RulesTest, PositionsAndEmptying) {
  EXPECT_EQ(rules_->Count(), 0);
  EXPECT_FALSE(rules_->Item(Variant(0)));

  rules_->SetClsRules("0101");
  ASSERT_EQ(rules_->Count(), 3);
  EXPECT_FALSE(rules_->Item(Variant(3)));
  EXPECT_FALSE(rules_->Item(Variant("0")));
  Error negative = test::ErrorOf([&] { rules_->Item(Variant(-1)); });
  EXPECT_EQ(negative.number(), 1042);
  EXPECT_EQ(negative.description().rfind("访问控制规则对象集合时出错:", 0), 0u)
      << negative.description();

  // A rule taken out stays usable after the collection is emptied.
  std::shared_ptr<clsRule> kept = rules_->Item(Variant(0));
  rules_->RemoveAll();
  EXPECT_EQ(rules_->Count(), 0);
  EXPECT_EQ(kept->itemCode(), "01");
  EXPECT_EQ(kept->Parameters()->Count(), 0);
}

TEST_F(RulesTest, EachRuleReadsItsOwnParametersAndSubjectMappings) {
  const std::string budget = server_.BudgetDatabase();
  server_.Exec(budget,
               "insert into BG_Target_res (cTargetCode, cTargetName) values ('02100001', "
               "'Amount'), ('02100002', 'Count')");
  server_.Exec(budget,
               "insert into BG_CtrlRulesDetail (cID, cSequenceNum, cTargetCode, cCtrlSign) values "
               "('R1', '1', '02100001', '>'), ('R2', '1', '02100001', '>='), "
               "('R2', '2', '02100002', '<')");
  server_.Exec(budget,
               "insert into BG_SubjectContradistinguish_Master (cItemCode, cAccountID, "
               "cTargetGroup, cSubjectCode) values ('0101', '" +
                   server_.CtrlAccountId() +
                   "', '001', '6601'), ('0101', 'other', '001', '6602'), ('01', '" +
                   server_.CtrlAccountId() + "', '002', '66')");
  rules_->SetClsRules("0101");

  std::shared_ptr<clsRule> expense = rules_->Item(Variant("01'001"));
  std::shared_ptr<clsRule> travel = rules_->Item(Variant("0101'001"));
  ASSERT_TRUE(expense && travel);
  EXPECT_EQ(expense->Parameters()->Count(), 1);
  EXPECT_EQ(expense->RuleRelations()->Count(), 0);
  ASSERT_EQ(travel->Parameters()->Count(), 2);
  EXPECT_EQ(travel->Parameters()->Item(Variant(1))->CtrlSign(), "<");
  ASSERT_EQ(travel->RuleRelations()->Count(), 1);
  EXPECT_EQ(travel->RuleRelations()->Item(Variant(0))->subjectCode(), "6601");
}

TEST_F(RulesTest, ItemCodeOfASubjectCodeIsTheGreatestItemAmongTheAccountsLeadingMappings) {
  const std::string budget = server_.BudgetDatabase();
  const std::string account = "'" + server_.CtrlAccountId() + "'";
  // In target group 001 the shorter subject 66 maps to the greater item 0102.
  // The mappings of another control account never count, however great
  // their items.
  server_.Exec(budget,
               "insert into BG_SubjectContradistinguish_Master (cItemCode, cAccountID, "
               "cTargetGroup, cSubjectCode) values "
               "('0101', " +
                   account + ", '001', '6601'), ('0102', " + account +
                   ", '001', '66'), "
                   "('09', " +
                   account + ", '001', 'O''K'), ('05', " + account +
                   ", '002', '5501'), "
                   "('0199', 'other', '001', '66'), ('0199', 'other', '002', '66'), "
                   "('08', 'other', '001', '7701')");
  struct Case {
    const char* code;
    const char* itemCode;
  };
  const Case cases[] = {
      {"660101", "0102"}, {"6601", "0102"}, {"6699", "0102"}, {"66", "0102"},
      {"6", ""},          {"7701", ""},     {"O'K12", "09"},  {"550199", "05"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rules_->GetItemCodeByCode(c.code), c.itemCode) << c.code;
  }
}

// Subject 6601 maps debits to 0101 and credits to 0102; 66 maps debits of
// target group 002 to 05; 77 maps lines of target group 003 to 0103 without
// a direction, which counts as debit.
TEST_F(RulesTest, ItemCodeOfASubjectCodeForOneDirection) {
  const std::string account = "'" + server_.CtrlAccountId() + "'";
  server_.Exec(server_.BudgetDatabase(),
               "insert into BG_SubjectContradistinguish_Master (cItemCode, cAccountID, "
               "cTargetGroup, cSubjectCode, iCtrlDirection) values "
               "('0101', " +
                   account + ", '001', '6601', 0), ('0102', " + account +
                   ", '001', '6601', 1), ('05', " + account + ", '002', '66', 0), ('0103', " +
                   account + ", '003', '77', null), ('0199', 'other', '001', '6601', 0)");
  struct Case {
    const char* code;
    int16_t direction;
    const char* itemCode;
  };
  const Case cases[] = {
      {"660101", 0, "0101"}, {"660101", 1, "0102"}, {"6602", 0, "05"}, {"6602", 1, ""},
      {"6601", 2, ""},       {"7701", 0, "0103"},   {"7701", 1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rules_->GetItemCodeByCodeAndDirection(c.code, c.direction), c.itemCode)
        << c.code << " " << c.direction;
  }
  EXPECT_EQ(rules_->GetItemCodeByCode("660101"), "0102") << "without direction: the greatest";
}

TEST_F(RulesTest, FailuresCarryTheirMessageOrPassThrough) {
  // A rule whose averaging value does not fit 16 bits fails its row; the rules
  // stored before it stay.
  server_.Exec(server_.BudgetDatabase(),
               "update BG_CtrlRulesMaster set iAverageFunction = 70000 where cId = 'R2'");
  Error badRow = test::ErrorOf([&] { rules_->SetClsRules("0101"); });
  EXPECT_EQ(badRow.number(), 1040);
  EXPECT_EQ(badRow.description(), "向控制规则对象集合中增加对象时出错:Overflow");
  EXPECT_TRUE(rules_->Item(Variant("01'001")));

  auto unset = std::make_shared<clsRules>();
  EXPECT_EQ(test::ErrorOf([&] { unset->SetClsRules("01"); }).number(), errnum::kObjectNotSet);
  EXPECT_EQ(test::ErrorOf([&] { unset->GetItems("01", "NE"); }).number(), errnum::kObjectNotSet);
  Error lookup = test::ErrorOf([&] { unset->GetItemCodeByCode("6601"); });
  EXPECT_EQ(lookup.number(), 1041);
  EXPECT_EQ(lookup.description().rfind("根据科目编码获取预算项目编码出错:", 0), 0u)
      << lookup.description();

  EXPECT_EQ(test::ErrorOf([&] { rules_->Init(cnn_, "acc", "budget; drop table x"); }).number(),
            errnum::kInvalidCall);
}

TEST_F(RulesTest, ContextKeepsOneCollectionOnItsBudgetLink) {
  server_.Exec(server_.BudgetDatabase(),
               "insert into BG_SubjectContradistinguish_Master (cItemCode, cAccountID, "
               "cTargetGroup, cSubjectCode) values ('01', '" +
                   server_.CtrlAccountId() + "', '001', '6601'), ('01', 'other', '001', '6602')");
  auto control = std::make_shared<clsControl>();
  ASSERT_TRUE(control->Init(Variant(cnn_))) << control->ShareString();
  std::shared_ptr<clsRules> rules = control->GetRules();
  ASSERT_TRUE(rules);
  EXPECT_EQ(control->GetRules(), rules);

  // Set up with the link's budget database and control account.
  rules->SetClsRules("01");
  ASSERT_EQ(rules->Count(), 1);
  std::shared_ptr<clsRuleRelations> relations = rules->Item(Variant(0))->RuleRelations();
  ASSERT_EQ(relations->Count(), 1);
  EXPECT_EQ(relations->Item(Variant(0))->subjectCode(), "6601");
}

TEST_F(RulesTest, XmlMembersGiveTheirFixedText) {
  rules_->SetClsRules("0101");
  EXPECT_EQ(rules_->GetXml(), "返回该对象的xml方式");
  EXPECT_EQ(rules_->GetXmlByItemCode("01"), "返回该对象的xml方式");
}

// Pattern characters in stored codes stand for themselves: a rule of item
// 0_ does not cover item 0101, a mapping of subject 6_ does not map 6601.
TEST_F(RulesTest, StoredCodesAreMatchedLiterallyAsPrefixes) {
  const std::string budget = server_.BudgetDatabase();
  server_.Exec(budget,
               "insert into BG_Item (cItemCode, cItemName) values ('0_', 'Pattern'), "
               "('0%', 'Percent'), ('0_9', 'Below the pattern');"
               "insert into BG_CtrlRulesMaster (cId, cItemCode, cCtrlRuleName, cTargetGroup, "
               "bStartCtrl) values ('R9', '0_', 'Pattern cap', '001', 1), "
               "('R10', '0%', 'Percent cap', '001', 1);"
               "insert into BG_SubjectContradistinguish_Master (cItemCode, cAccountID, "
               "cTargetGroup, cSubjectCode) values ('0_', '" +
                   server_.CtrlAccountId() + "', '001', '6_'), ('0%', '" + server_.CtrlAccountId() +
                   "', '001', '7%')");
  rules_->SetClsRules("010101");
  EXPECT_EQ(Keys().size(), 4u) << "the rules of 01, 0101 and 010101 only";
  rules_->SetClsRules("0_9");
  EXPECT_EQ(Keys(), (std::vector<std::string>{"0_'001"}));
  EXPECT_EQ(rules_->GetItemCodeByCode("6601"), "");
  EXPECT_EQ(rules_->GetItemCodeByCode("6_01"), "0_");
  EXPECT_EQ(rules_->GetItemCodeByCode("7701"), "");
  EXPECT_EQ(rules_->GetItemCodeByCode("7%"), "0%");
}

}  // namespace
}  // namespace corvane
