#include "core/clsRuleRelationDetails.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "core/clsRuleRelationDetail.h"
#include "platform/Error.h"
#include "platform/ado/Connection.h"
#include "tests/TestErrors.h"
#include "tests/TestServer.h"

namespace corvane {
namespace {

constexpr const char* kBudget = "zkdata_900_2026";
constexpr const char* kUpdateText = "更新实际执行数时出错:";

// The opening values of subject 6601 in target group 001 of the test account,
// read and written through the account connection.
class RuleRelationDetailsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string account = server_.CtrlAccountId();
    Budget(
        "insert into BG_SubjectContradistinguish_Detail (cAccountID, cTargetGroup, cSubjectCode, "
        "cCaliberType1, cCaliberCode1, cCaliberType2, cCaliberCode2, cCaliberType3, "
        "cCaliberCode3, iDirection, fBeginValue) values "
        "('" +
        account +
        "', '001', '6601', 'dept', 'D1', '', '', '', '', 1, 10), "
        "('" +
        account +
        "', '001', '6601', 'dept', 'D1', '', '', '', '', 1, 99), "
        "('" +
        account +
        "', '001', '6601', 'dept', 'D''2', '', '', '', '', 1, 20), "
        "('" +
        account +
        "', '001', '6601', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
        "('other', '001', '6601', 'dept', 'D3', '', '', '', '', 1, 30), "
        "('" +
        account +
        "', '002', '6601', 'dept', 'D4', '', '', '', '', 1, 40), "
        "('" +
        account + "', '001', '6602', 'dept', 'D5', '', '', '', '', 1, 50)");
    cnn_->Open(server_.AccountConnectionString());
    details_->Init(cnn_, "6601", account, "001", kBudget);
  }

  void Budget(const std::string& sql) { server_.Exec(server_.BudgetDatabase(), sql); }

  int RowCount(const std::string& where = "1=1") {
    return server_
        .Scalar(server_.BudgetDatabase(),
                "select count(*) from BG_SubjectContradistinguish_Detail where " + where)
        .ToLong();
  }

  std::shared_ptr<clsRuleRelationDetail> Row(const std::string& code1) {
    auto detail = std::make_shared<clsRuleRelationDetail>();
    detail->subjectCode("6601");
    detail->TargetGroup("001");
    detail->Direction(1);
    detail->CaliberKey1("dept");
    detail->caliberCode1(code1);
    return detail;
  }

  test::TestServer server_;
  std::shared_ptr<ado::Connection> cnn_ = std::make_shared<ado::Connection>();
  std::shared_ptr<clsRuleRelationDetails> details_ = std::make_shared<clsRuleRelationDetails>();
};

TEST_F(RuleRelationDetailsTest, LoadsTheRowsOfItsSubjectAccountAndGroupFirstOfAKeyWins) {
  ASSERT_EQ(details_->Count(), 3);
  std::shared_ptr<clsRuleRelationDetail> first = details_->Item(Variant("6601#001#1#dept#D1####"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->BeginValue(), 10);
  EXPECT_EQ(first->NewBeginValue(), 10);
  EXPECT_FALSE(first->IsUpdate());
  EXPECT_EQ(details_->Item(Variant(0)), first);

  std::shared_ptr<clsRuleRelationDetail> nulls = details_->Item(Variant("6601#001#0######"));
  ASSERT_TRUE(nulls);
  EXPECT_EQ(nulls->CaliberKey1(), "");
  EXPECT_EQ(nulls->Direction(), 0);
  EXPECT_EQ(nulls->BeginValue(), 0);

  EXPECT_TRUE(details_->Item(Variant("6601#001#1#dept#D'2####")));
  EXPECT_FALSE(details_->Item(Variant(3)));
}

TEST_F(RuleRelationDetailsTest, UpdateStoresTheNewValueInTheMatchingRowOrInsertsOne) {
  ASSERT_EQ(details_->Count(), 3);
  const int rowsBefore = RowCount();
  struct Case {
    const char* name;
    std::function<std::shared_ptr<clsRuleRelationDetail>()> element;
    double value;
    std::string written;  // the rows that must hold the value afterwards
    int matching;
    int added;
  };
  const Case cases[] = {
      {"stored row (and its duplicate)", [&] { return details_->Item(Variant(0)); }, 15.5,
       "cCaliberCode1 = 'D1'", 2, 0},
      {"apostrophe in a code", [&] { return details_->Item(Variant("6601#001#1#dept#D'2####")); },
       -7, "cCaliberCode1 = 'D''2'", 1, 0},
      {"Nulls in the compared columns", [&] { return details_->Item(Variant("6601#001#0######")); },
       3.25, "cCaliberCode1 is null and iDirection is null", 1, 0},
      {"no stored row",
       [&] {
         std::shared_ptr<clsRuleRelationDetail> added = Row("D9");
         added->BeginValue(1);
         details_->Add(added);
         return added;
       },
       123456.789, "cCaliberCode1 = 'D9' and cTargetGroup = '001' and iDirection = 1", 1, 1},
  };
  int added = 0;
  for (const Case& c : cases) {
    std::shared_ptr<clsRuleRelationDetail> detail = c.element();
    ASSERT_TRUE(detail) << c.name;
    detail->NewBeginValue(c.value);
    detail->IsUpdate(true);
    EXPECT_TRUE(details_->Update()) << c.name;
    added += c.added;
    EXPECT_FALSE(detail->IsUpdate()) << c.name;
    EXPECT_EQ(RowCount(c.written + " and fBeginValue = " + NumberText(c.value)), c.matching)
        << c.name;
    EXPECT_EQ(RowCount(), rowsBefore + added) << c.name;
  }
  // Only the database changes: the elements keep the value they were read with.
  EXPECT_EQ(details_->Item(Variant(0))->BeginValue(), 10);
}

// An element of another subject (a sub-account added beside the subject's
// rows) is matched by its own subject code: the first save inserts its row,
// later saves update that row, and the subject's own rows stay as they are.
TEST_F(RuleRelationDetailsTest, SavingAgainUpdatesTheRowOfTheElementsOwnSubject) {
  std::shared_ptr<clsRuleRelationDetail> subAccount = Row("D1");
  subAccount->subjectCode("660101");
  details_->Add(subAccount);
  for (double value : {5.0, 6.0, 7.0}) {
    subAccount->NewBeginValue(value);
    subAccount->IsUpdate(true);
    EXPECT_TRUE(details_->Update());
  }
  EXPECT_EQ(RowCount("cSubjectCode = '660101'"), 1);
  EXPECT_EQ(RowCount("cSubjectCode = '660101' and fBeginValue = 7"), 1);
  EXPECT_EQ(RowCount("cSubjectCode = '6601' and cCaliberCode1 = 'D1' and fBeginValue in (10, 99)"),
            2);
}

TEST_F(RuleRelationDetailsTest, UpdateWritesOnlyMarkedRows) {
  // Never read: loads, finds nothing marked and writes nothing.
  int64_t before = cnn_->StatementCount();
  EXPECT_TRUE(details_->Update());
  EXPECT_EQ(cnn_->StatementCount() - before, 1);

  std::shared_ptr<clsRuleRelationDetail> unmarked = details_->Item(Variant(1));
  unmarked->NewBeginValue(500);
  std::shared_ptr<clsRuleRelationDetail> marked = details_->Item(Variant(0));
  marked->NewBeginValue(11);
  marked->IsUpdate(true);
  EXPECT_TRUE(details_->Update());
  EXPECT_EQ(RowCount("fBeginValue = 11"), 2);
  EXPECT_EQ(RowCount("fBeginValue = 500"), 0);

  // A second Update right after has nothing left to write.
  before = cnn_->StatementCount();
  EXPECT_TRUE(details_->Update());
  EXPECT_EQ(cnn_->StatementCount() - before, 0);
}

TEST_F(RuleRelationDetailsTest, ValueThatIsNotFiniteFailsBeforeAnySql) {
  const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  for (double value : values) {
    std::shared_ptr<clsRuleRelationDetail> written = details_->Item(Variant(0));
    written->NewBeginValue(12);
    written->IsUpdate(true);
    std::shared_ptr<clsRuleRelationDetail> bad = details_->Item(Variant(1));
    bad->NewBeginValue(value);
    bad->IsUpdate(true);

    Error error = test::ErrorOf([&] { details_->Update(); });
    EXPECT_EQ(error.number(), 1025) << value;
    // Refused as a value, not by the database.
    EXPECT_EQ(error.description(), std::string(kUpdateText) +
                                       PlatformErrorText(errnum::kInvalidCall) +
                                       ": the opening value is not a finite number");
    // The row before the failing one stays written; the failing one keeps its mark.
    EXPECT_FALSE(written->IsUpdate());
    EXPECT_TRUE(bad->IsUpdate());
    EXPECT_EQ(RowCount("fBeginValue = 12"), 2);
    EXPECT_EQ(RowCount("fBeginValue = 20"), 1);
    bad->IsUpdate(false);
  }
}

TEST_F(RuleRelationDetailsTest, FailedWriteIsUndoneAndLeavesNoTransactionOpen) {
  Budget(
      "create trigger refuse_d9 before insert on BG_SubjectContradistinguish_Detail "
      "when new.cCaliberCode1 = 'D9' begin select raise(abort, 'refused'); end");
  ASSERT_EQ(details_->Count(), 3);
  std::shared_ptr<clsRuleRelationDetail> refused = Row("D9");
  details_->Add(refused);
  refused->IsUpdate(true);
  const int rowsBefore = RowCount();

  Error error = test::ErrorOf([&] { details_->Update(); });
  EXPECT_EQ(error.number(), 1025);
  EXPECT_FALSE(cnn_->InTransaction());
  EXPECT_TRUE(refused->IsUpdate());
  EXPECT_EQ(RowCount(), rowsBefore);
}

TEST_F(RuleRelationDetailsTest, WritesBelongToTheCallersTransaction) {
  std::shared_ptr<clsRuleRelationDetail> detail = details_->Item(Variant(0));
  std::shared_ptr<clsRuleRelationDetail> added = Row("D9");
  details_->Add(added);
  for (bool commit : {false, true}) {
    detail->NewBeginValue(77);
    detail->IsUpdate(true);
    added->IsUpdate(true);
    cnn_->BeginTrans();
    EXPECT_TRUE(details_->Update());
    EXPECT_TRUE(cnn_->InTransaction());
    if (commit) {
      cnn_->CommitTrans();
    } else {
      cnn_->RollbackTrans();
    }
    EXPECT_EQ(RowCount("fBeginValue = 77"), commit ? 2 : 0) << commit;
    EXPECT_EQ(RowCount("cCaliberCode1 = 'D9'"), commit ? 1 : 0) << commit;
  }
}

TEST_F(RuleRelationDetailsTest, AddBeforeAnyReadKeepsTheDatabaseRowsOut) {
  std::shared_ptr<clsRuleRelationDetail> own = Row("D1");
  details_->Add(own);
  details_->Add(nullptr);
  EXPECT_EQ(details_->Count(), 1);
  EXPECT_EQ(details_->Item(Variant(0)), own);
  EXPECT_EQ(test::ErrorOf([&] { details_->Add(Row("D1")); }).number(), errnum::kKeyExists);

  // The key follows the fields; the collection keeps the key it stored.
  own->caliberCode1("D7");
  EXPECT_EQ(own->Key(), "6601#001#1#dept#D7####");
  EXPECT_EQ(details_->Item(Variant("6601#001#1#dept#D1####")), own);
  EXPECT_FALSE(details_->Item(Variant("6601#001#1#dept#D7####")));
}

TEST_F(RuleRelationDetailsTest, LoadFailures) {
  // A direction that does not fit 16 bits fails its row as error 1037; the
  // rows before it stay and nothing is read again.
  Budget(
      "update BG_SubjectContradistinguish_Detail set iDirection = 70000 where "
      "cCaliberCode1 = 'D''2'");
  Error badRow = test::ErrorOf([&] { details_->Count(); });
  EXPECT_EQ(badRow.number(), 1037);
  EXPECT_EQ(badRow.description(), "向控制规则对应关系集合中增加对象时出错:Overflow");
  EXPECT_EQ(details_->Count(), 1);

  // The query's own error passes unchanged; Update puts 1025 in front.
  auto noTable = std::make_shared<clsRuleRelationDetails>();
  noTable->Init(cnn_, "6601", "a", "001", "zkdata_001_2026");
  Error query = test::ErrorOf([&] { noTable->Item(Variant(0)); });
  EXPECT_NE(query.number(), 1037);
  EXPECT_EQ(query.description().find("更新"), std::string::npos);
  auto noTableUpdate = std::make_shared<clsRuleRelationDetails>();
  noTableUpdate->Init(cnn_, "6601", "a", "001", "zkdata_001_2026");
  Error update = test::ErrorOf([&] { noTableUpdate->Update(); });
  EXPECT_EQ(update.number(), 1025);
  EXPECT_EQ(update.description(), kUpdateText + query.description());

  auto unset = std::make_shared<clsRuleRelationDetails>();
  EXPECT_EQ(test::ErrorOf([&] { unset->Count(); }).number(), errnum::kObjectNotSet);
}

}  // namespace
}  // namespace corvane
