#include "core/clsParameters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/clsParameter.h"
#include "platform/Error.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/Connection.h"
#include "tests/TestErrors.h"
#include "tests/TestServer.h"

namespace corvane {
namespace {

constexpr const char* kBudget = "zkdata_900_2026";

// The parameters of rule R1 (item 01, target group 001), read through the
// account connection.
class ParametersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Budget(
        "insert into BG_CtrlRulesMaster (cId, cItemCode, cTargetGroup, bStartCtrl) values "
        "('R1', '01', '001', 0), ('R2', '0101', '001', 1), ('R3', 'O''K', '00''1', 1)");
    Budget(
        "insert into BG_Target_res (cTargetCode, cTargetName) values "
        "('02100001', 'Amount'), ('03100001', 'Cumulative'), ('04100001', 'Closing')");
    cnn_->Open(server_.AccountConnectionString());
    parameters_->Init(cnn_, "01", "001", kBudget);
  }

  void Budget(const std::string& sql) { server_.Exec(server_.BudgetDatabase(), sql); }

  std::vector<int16_t> SequenceNumbers() {
    std::vector<int16_t> numbers;
    for (int32_t i = 0; i < parameters_->Count(); ++i) {
      numbers.push_back(parameters_->Item(Variant(i))->SequenceNum());
    }
    return numbers;
  }

  test::TestServer server_;
  std::shared_ptr<ado::Connection> cnn_ = std::make_shared<ado::Connection>();
  std::shared_ptr<clsParameters> parameters_ = std::make_shared<clsParameters>();
};

TEST_F(ParametersTest, LoadsEveryFieldOfARow) {
  Budget(
      "insert into BG_CtrlRulesDetail (cID, cSequenceNum, cTargetCode, iPeriod, iCtrlType, "
      "cCtrlSign, fCtrlPoint, iCtrlMode, cCaliberGroupCode, cOverMessage, iCtrlBase, cOverColor, "
      "cNote) values ('R1', '1', '02100001', 1, 3, '>=', 1.25, 2, 'G01', 'Over!', 1, 'red', "
      "'checked monthly')");
  ASSERT_EQ(parameters_->Count(), 1);
  std::shared_ptr<clsParameter> p = parameters_->Item(Variant(0));
  EXPECT_EQ(p->SequenceNum(), 1);
  EXPECT_EQ(p->TargetCode(), "02100001");
  EXPECT_EQ(p->TargetName(), "Amount");
  EXPECT_EQ(p->Period(), 1);
  EXPECT_EQ(p->CtrlType(), 3);
  EXPECT_EQ(p->CtrlSign(), ">=");
  EXPECT_DOUBLE_EQ(p->CtrlPoint(), 1.25);
  EXPECT_EQ(p->CtrlMode(), 2);
  EXPECT_EQ(p->CtrlCaliberGroupCode(), "G01");
  EXPECT_EQ(p->OverMessage(), "Over!");
  EXPECT_EQ(p->CtrlBase(), 1);
  EXPECT_EQ(p->OverColor(), "red");
  EXPECT_EQ(p->Note(), "checked monthly");
}

TEST_F(ParametersTest, NullColumnsReadAsEmptyAndZero) {
  Budget(
      "insert into BG_CtrlRulesDetail (cID, cSequenceNum, cTargetCode, iPeriod, iCtrlType, "
      "cCtrlSign, fCtrlPoint, iCtrlMode, cCaliberGroupCode, cOverMessage, iCtrlBase, cOverColor, "
      "cNote) values ('R1', '1', '02100001', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
      "NULL, NULL)");
  ASSERT_EQ(parameters_->Count(), 1);
  std::shared_ptr<clsParameter> p = parameters_->Item(Variant(0));
  EXPECT_EQ(p->Period(), 0);
  EXPECT_EQ(p->CtrlType(), 0);
  EXPECT_EQ(p->CtrlSign(), "");
  EXPECT_EQ(p->CtrlPoint(), 0);
  EXPECT_EQ(p->CtrlMode(), 0);
  EXPECT_EQ(p->CtrlCaliberGroupCode(), "");
  EXPECT_EQ(p->OverMessage(), "");
  EXPECT_EQ(p->CtrlBase(), 0);
}

TEST_F(ParametersTest, ControlBaseTwoAlwaysControlsByAmount) {
  struct Case {
    int ctrlBase;
    int ctrlType;
    int16_t loaded;
  };
  const Case cases[] = {{2, 1, 2}, {2, 3, 2}, {2, 2, 2}, {1, 3, 3}, {0, 1, 1}, {3, 3, 3}};
  int sequence = 0;
  for (const Case& c : cases) {
    Budget(
        "insert into BG_CtrlRulesDetail (cID, cSequenceNum, cTargetCode, iCtrlType, iCtrlBase) "
        "values ('R1', '" +
        std::to_string(++sequence) + "', '02100001', " + std::to_string(c.ctrlType) + ", " +
        std::to_string(c.ctrlBase) + ")");
  }
  ASSERT_EQ(parameters_->Count(), static_cast<int32_t>(std::size(cases)));
  for (int32_t i = 0; i < parameters_->Count(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(parameters_->Item(Variant(i))->CtrlType(), c.loaded)
        << "base " << c.ctrlBase << ", type " << c.ctrlType;
  }
}

TEST_F(ParametersTest, OrderedBySequenceNumberOnePerNumber) {
  Budget(
      "insert into BG_CtrlRulesDetail (cID, cSequenceNum, cTargetCode, cCtrlSign) values "
      "('R1', '3', '04100001', '<'), ('R1', '1', '02100001', '>'), "
      "('R1', '2', '03100001', '>='), ('R1', '2', '02100001', '<='), "
      // a target without a name row is not loaded; other rules' rows are not either
      "('R1', '4', '09999999', '>'), ('R2', '5', '02100001', '>')");
  EXPECT_EQ(SequenceNumbers(), (std::vector<int16_t>{1, 2, 3}));
  EXPECT_EQ(parameters_->Item(Variant(1))->CtrlSign(), ">=");
  EXPECT_EQ(parameters_->Item(Variant(1))->TargetName(), "Cumulative");
}

TEST_F(ParametersTest, ItemTakesPositionsOnly) {
  Budget(
      "insert into BG_CtrlRulesDetail (cID, cSequenceNum, cTargetCode) values "
      "('R1', '1', '02100001'), ('R1', '2', '03100001')");
  EXPECT_EQ(parameters_->Item(Variant(0))->SequenceNum(), 1);
  EXPECT_EQ(parameters_->Item(Variant(1.0))->SequenceNum(), 2);
  EXPECT_FALSE(parameters_->Item(Variant("1")));
  EXPECT_FALSE(parameters_->Item(Variant(2)));
  EXPECT_EQ(test::ErrorOf([&] { parameters_->Item(Variant(-1)); }).number(), 9);
}

TEST_F(ParametersTest, ReadOnceAndNeverAgain) {
  Budget(
      "insert into BG_CtrlRulesDetail (cID, cSequenceNum, cTargetCode) values "
      "('R1', '1', '02100001')");
  int64_t before = cnn_->StatementCount();
  EXPECT_EQ(parameters_->Count(), 1);
  EXPECT_EQ(cnn_->StatementCount() - before, 2) << "the rule row's count and the parameters";

  Budget(
      "insert into BG_CtrlRulesDetail (cID, cSequenceNum, cTargetCode) values "
      "('R1', '2', '02100001')");
  before = cnn_->StatementCount();
  EXPECT_EQ(parameters_->Count(), 1);
  EXPECT_TRUE(parameters_->Item(Variant(0)));
  EXPECT_EQ(cnn_->StatementCount() - before, 0);
}

TEST_F(ParametersTest, CodesWithApostrophesAndRulesWithoutRows) {
  Budget(
      "insert into BG_CtrlRulesDetail (cID, cSequenceNum, cTargetCode) values "
      "('R3', '1', '02100001')");
  auto quoted = std::make_shared<clsParameters>();
  quoted->Init(cnn_, "O'K", "00'1", kBudget);
  EXPECT_EQ(quoted->Count(), 1);

  // An item without a rule row, and a rule without parameter rows.
  auto none = std::make_shared<clsParameters>();
  none->Init(cnn_, "02", "001", kBudget);
  EXPECT_EQ(none->Count(), 0);
  EXPECT_EQ(parameters_->Count(), 0);
}

TEST_F(ParametersTest, FailuresNameTheirStep) {
  // A period that does not fit 16 bits fails its row; the rows before it stay
  // and nothing is read again.
  Budget(
      "insert into BG_CtrlRulesDetail (cID, cSequenceNum, cTargetCode, iPeriod) values "
      "('R1', '1', '02100001', 0), ('R1', '2', '03100001', 70000), ('R1', '3', '04100001', 0)");
  Error badRow = test::ErrorOf([&] { parameters_->Count(); });
  EXPECT_EQ(badRow.number(), errnum::kOverflow);
  EXPECT_EQ(badRow.description(), "AddItemByRst:Overflow");
  EXPECT_EQ(parameters_->Count(), 1);

  // Never set up: a clear error, no crash.
  auto unset = std::make_shared<clsParameters>();
  Error noConnection = test::ErrorOf([&] { unset->Count(); });
  EXPECT_EQ(noConnection.number(), errnum::kObjectNotSet);
  EXPECT_EQ(noConnection.description().rfind("GetRst:", 0), 0u) << noConnection.description();

  auto missingTable = std::make_shared<clsParameters>();
  missingTable->Init(cnn_, "01", "001", "zkdata_001_2026");
  EXPECT_EQ(
      test::ErrorOf([&] { missingTable->Item(Variant(0)); }).description().rfind("GetRst:", 0), 0u);

  EXPECT_EQ(test::ErrorOf([&] { parameters_->Init(cnn_, "01", "001", "x..y"); }).number(),
            errnum::kInvalidCall);
}

TEST_F(ParametersTest, ASecondRuleRowOfTheItemAndGroupFailsEveryUse) {
  // Started or not, a second rule row leaves the query's sub-select two
  // values; neither rule may lend its parameters.
  Budget(
      "insert into BG_CtrlRulesMaster (cId, cItemCode, cTargetGroup, bStartCtrl) values "
      "('R9', '01', '001', 1);"
      "insert into BG_CtrlRulesDetail (cID, cSequenceNum, cTargetCode) values "
      "('R1', '1', '02100001'), ('R9', '1', '03100001')");
  for (int round = 0; round < 2; ++round) {
    Error error = test::ErrorOf([&] { parameters_->Count(); });
    EXPECT_EQ(error.number(), ado::kProviderError);
    EXPECT_EQ(error.description(),
              "GetRst:Subquery returned more than 1 value: BG_CtrlRulesMaster holds 2 rules of "
              "item 01 and target group 001, where one is allowed");
  }
}

}  // namespace
}  // namespace corvane
