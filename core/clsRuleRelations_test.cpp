#include "core/clsRuleRelations.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/clsRuleRelation.h"
#include "core/clsRuleRelationDetail.h"
#include "core/clsRuleRelationDetails.h"
#include "platform/Error.h"
#include "platform/ado/Connection.h"
#include "tests/TestErrors.h"
#include "tests/TestServer.h"

namespace corvane {
namespace {

constexpr const char* kBudget = "zkdata_900_2026";

// The subject mappings of item 01, target group 001, in the test account.
class RuleRelationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string account = server_.CtrlAccountId();
    Budget(
        "insert into BG_SubjectContradistinguish_Master (cItemCode, cAccountID, cTargetGroup, "
        "cSubjectCode, iCtrlDirection, cCalcOperator, iCtrlDataType, cCaliberType1, "
        "cCaliberCode1, cCaliberType2, cCaliberCode2, cCaliberType3, cCaliberCode3, fBeginMoney, "
        "fBeginNumber) values "
        "('01', '" +
        account +
        "', '001', '6601', 1, '+', 1, 'dept', 'D1', 'person', 'P1', "
        "'project', 'J1', 100.5, 3), "
        "('01', '" +
        account +
        "', '001', '6601', 2, '-', 1, '', '', '', '', '', '', 0, 0), "
        "('01', '" +
        account +
        "', '001', 'Ab12', NULL, NULL, 2, NULL, NULL, NULL, NULL, NULL, "
        "NULL, NULL, NULL), "
        "('01', 'other', '001', '6603', 1, '+', 1, '', '', '', '', '', '', 0, 0), "
        "('01', '" +
        account +
        "', '002', '6604', 1, '+', 1, '', '', '', '', '', '', 0, 0), "
        "('0101', '" +
        account + "', '001', '6605', 1, '+', 1, '', '', '', '', '', '', 0, 0)");
    Budget(
        "insert into BG_SubjectContradistinguish_Detail (cAccountID, cTargetGroup, cSubjectCode, "
        "cCaliberType1, cCaliberCode1, iDirection, fBeginValue) values "
        "('" +
        account +
        "', '001', '6601', 'dept', 'D1', 1, 10), "
        "('" +
        account +
        "', '001', '6601', 'dept', 'D2', 1, 20), "
        "('" +
        account + "', '001', 'Ab12', '', '', 1, 30)");
    cnn_->Open(server_.AccountConnectionString());
    relations_->Init(cnn_, "01", account, "001", kBudget);
  }

  void Budget(const std::string& sql) { server_.Exec(server_.BudgetDatabase(), sql); }

  double Scalar(const std::string& sql) {
    return server_.Scalar(server_.BudgetDatabase(), sql).ToDouble();
  }

  test::TestServer server_;
  std::shared_ptr<ado::Connection> cnn_ = std::make_shared<ado::Connection>();
  std::shared_ptr<clsRuleRelations> relations_ = std::make_shared<clsRuleRelations>();
};

TEST_F(RuleRelationsTest, LoadsTheMappingsOfItsItemAccountAndGroupOnePerSubjectAndDirection) {
  // A second row of a subject and direction already held is dropped.
  Budget(
      "insert into BG_SubjectContradistinguish_Master (cItemCode, cAccountID, cTargetGroup, "
      "cSubjectCode, iCtrlDirection, cCalcOperator) values ('01', '" +
      server_.CtrlAccountId() + "', '001', '6601', 1, '-')");
  ASSERT_EQ(relations_->Count(), 3);
  std::shared_ptr<clsRuleRelation> first = relations_->Item(Variant("6601"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Direction(), 1);  // by subject code: the first row of the subject
  EXPECT_EQ(relations_->Item(Variant(0)), first);
  EXPECT_EQ(first->CalcOperator(), "+");
  EXPECT_EQ(first->CtrlDataType(), 1);
  EXPECT_EQ(first->TargetGroup(), "001");
  EXPECT_EQ(first->CaliberKey1(), "dept");
  EXPECT_EQ(first->caliberCode1(), "D1");
  EXPECT_EQ(first->CaliberKey2(), "person");
  EXPECT_EQ(first->caliberCode2(), "P1");
  EXPECT_EQ(first->CaliberKey3(), "project");
  EXPECT_EQ(first->caliberCode3(), "J1");
  EXPECT_EQ(first->BeginMoney(), 100.5);
  EXPECT_EQ(first->NewBeginMoney(), 100.5);
  EXPECT_EQ(first->BeginNumber(), 3);
  EXPECT_EQ(first->NewBeginNumber(), 3);

  // The subject's other direction is held beside it, in the order read.
  std::shared_ptr<clsRuleRelation> second = relations_->Item(Variant(1));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->subjectCode(), "6601");
  EXPECT_EQ(second->Direction(), 2);
  EXPECT_EQ(second->CalcOperator(), "-");

  std::shared_ptr<clsRuleRelation> nulls = relations_->Item(Variant("Ab12"));
  ASSERT_TRUE(nulls);
  EXPECT_EQ(nulls->Direction(), 0);
  EXPECT_EQ(nulls->CalcOperator(), "");
  EXPECT_EQ(nulls->CtrlDataType(), 2);
  EXPECT_EQ(nulls->CaliberKey1(), "");
  EXPECT_EQ(nulls->BeginMoney(), 0);
  EXPECT_EQ(nulls->NewBeginNumber(), 0);
}

TEST_F(RuleRelationsTest, ItemTakesTheSubjectCodeExactlyOrAPosition) {
  EXPECT_TRUE(relations_->Item(Variant("Ab12")));
  EXPECT_FALSE(relations_->Item(Variant("AB12")));
  EXPECT_FALSE(relations_->Item(Variant("6601 ")));
  EXPECT_FALSE(relations_->Item(Variant("6603")));
  EXPECT_EQ(relations_->Item(Variant(0)), relations_->Item(Variant("6601")));
  EXPECT_EQ(relations_->Item(Variant(2)), relations_->Item(Variant("Ab12")));
  EXPECT_FALSE(relations_->Item(Variant(3)));
}

TEST_F(RuleRelationsTest, EachMappingReadsTheOpeningValuesOfItsSubject) {
  std::shared_ptr<clsRuleRelationDetails> details =
      relations_->Item(Variant("6601"))->RuleRelationDetails();
  ASSERT_EQ(details->Count(), 2);
  EXPECT_EQ(details->Item(Variant("6601#001#1#dept#D2####"))->BeginValue(), 20);
  EXPECT_EQ(relations_->Item(Variant("Ab12"))->RuleRelationDetails()->Count(), 1);
}

TEST_F(RuleRelationsTest, UpdateWritesTheMarkedOpeningValuesOnly) {
  // Never read: loads the mappings and their opening values, writes nothing.
  EXPECT_TRUE(relations_->Update());
  EXPECT_EQ(Scalar("select sum(fBeginValue) from BG_SubjectContradistinguish_Detail"), 60);

  std::shared_ptr<clsRuleRelation> mapping = relations_->Item(Variant("6601"));
  mapping->NewBeginMoney(999);
  mapping->NewBeginNumber(999);
  mapping->IsUpdate(true);
  std::shared_ptr<clsRuleRelationDetail> detail = mapping->RuleRelationDetails()->Item(Variant(1));
  detail->NewBeginValue(25);
  detail->IsUpdate(true);
  EXPECT_TRUE(relations_->Update());

  EXPECT_EQ(Scalar("select fBeginValue from BG_SubjectContradistinguish_Detail where "
                   "cCaliberCode1 = 'D2'"),
            25);
  EXPECT_EQ(Scalar("select sum(fBeginValue) from BG_SubjectContradistinguish_Detail"), 65);
  EXPECT_EQ(Scalar("select fBeginMoney from BG_SubjectContradistinguish_Master where "
                   "cSubjectCode = '6601' and iCtrlDirection = 1"),
            100.5);
  EXPECT_FALSE(detail->IsUpdate());

  auto empty = std::make_shared<clsRuleRelations>();
  empty->Init(cnn_, "02", server_.CtrlAccountId(), "001", kBudget);
  EXPECT_TRUE(empty->Update());
}

TEST_F(RuleRelationsTest, Failures) {
  // A failing opening-value write reaches the caller with 1025 twice in front.
  std::shared_ptr<clsRuleRelationDetail> detail =
      relations_->Item(Variant("6601"))->RuleRelationDetails()->Item(Variant(0));
  detail->NewBeginValue(std::numeric_limits<double>::quiet_NaN());
  detail->IsUpdate(true);
  Error update = test::ErrorOf([&] { relations_->Update(); });
  EXPECT_EQ(update.number(), 1025);
  EXPECT_EQ(update.description().rfind("更新实际执行数时出错:更新实际执行数时出错:", 0), 0u)
      << update.description();

  // A row that cannot be read is error 1037; the rows before it stay.
  Budget(
      "update BG_SubjectContradistinguish_Master set iCtrlDirection = 70000 where "
      "cSubjectCode = 'Ab12'");
  auto badRow = std::make_shared<clsRuleRelations>();
  badRow->Init(cnn_, "01", server_.CtrlAccountId(), "001", kBudget);
  Error row = test::ErrorOf([&] { badRow->Count(); });
  EXPECT_EQ(row.number(), 1037);
  EXPECT_EQ(row.description(), "向控制规则对应关系集合中增加对象时出错:Overflow");
  EXPECT_EQ(badRow->Count(), 2);

  // The query's own error passes unchanged.
  auto noTable = std::make_shared<clsRuleRelations>();
  noTable->Init(cnn_, "01", "a", "001", "zkdata_001_2026");
  Error query = test::ErrorOf([&] { noTable->Item(Variant(0)); });
  EXPECT_NE(query.number(), 1037);
  EXPECT_EQ(query.description().find("向控制规则"), std::string::npos) << query.description();
}

}  // namespace
}  // namespace corvane
