#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "platform/ado/Connection.h"
#include "tests/CheckFixture.h"
#include "tests/TestErrors.h"

namespace corvane {
namespace {

// Target groups of the three types and items whose rules (on themselves and on the items
// above them) are of these types; subjects mapped to items with and without a foreign
// currency.
class MoneyTypeTest : public ::testing::Test {
 protected:
  MoneyTypeTest() {
    f_.AddTargetGroup("001", 1, "Money");
    f_.AddTargetGroup("002", 2, "Quantity");
    f_.AddTargetGroup("003", 3, "Foreign currency");
    for (const char* item : {"A", "A01", "B", "B01", "C", "C01", "D", "E", "F"}) {
      f_.AddItem(item, std::string("Item ") + item);
    }
    f_.Budget("update BG_Item set cForeignCurrency = 'USD' where cItemCode in ('A01', 'E')");
    // A01: money above, foreign currency on itself; B01 the other way round.
    f_.AddRule({.itemCode = "A", .targetGroup = "001"});
    f_.AddRule({.itemCode = "A01", .targetGroup = "003"});
    f_.AddRule({.itemCode = "B", .targetGroup = "003"});
    f_.AddRule({.itemCode = "B01", .targetGroup = "001"});
    f_.AddRule({.itemCode = "C", .targetGroup = "002"});
    f_.AddRule({.itemCode = "E", .targetGroup = "001", .sysIds = {"ST"}});
    f_.AddRule({.itemCode = "F", .targetGroup = "001", .started = false});
    f_.AddSubjectMapping({.itemCode = "A01", .subjectCode = "6601"});
    f_.AddSubjectMapping({.itemCode = "B01", .subjectCode = "6602"});
    control_ = f_.NewControl();
  }

  test::CheckFixture f_;
  std::shared_ptr<clsControl> control_;
};

TEST_F(MoneyTypeTest, MoneyTypeOfAnItemOrSubject) {
  struct Case {
    const char* itemCode;
    const char* sysID;
    const char* expected;
  };
  const Case cases[] = {
      {"A01", "NE", "2"},     // money, then foreign currency: the last decides
      {"B01", "NE", "1"},     // foreign currency, then money
      {"C01", "NE", "0"},     // quantity only
      {"D", "NE", "0"},       // no rule
      {"E", "NE", "0"},       // a rule of another subsystem
      {"E", "st", "1"},       // the subsystem in any letter case
      {"F", "NE", "0"},       // a rule not started
      {"A01", "NE", "2"},     // asked again: its own rules, not the ones held before
      {"660101", "GL", "2"},  // a subject whose item has a foreign currency
      {"660201", "gl", "1"},  // one whose item has none
      {"1001", "GL", "1"},    // a subject without item: never "0" for the ledger
  };
  for (const Case& c : cases) {
    EXPECT_EQ(control_->GetMoneyType(c.itemCode, c.sysID), c.expected)
        << c.itemCode << "/" << c.sysID;
  }
}

TEST_F(MoneyTypeTest, AnUnknownTargetGroupIsAnError) {
  f_.AddItem("G", "Item G");
  f_.AddRule({.itemCode = "G", .targetGroup = "999"});
  EXPECT_EQ(test::ErrorNumberOf([&] { control_->GetMoneyType("G", "NE"); }), errnum::kTypeMismatch);
  EXPECT_EQ(test::ErrorNumberOf([&] { control_->GetItemForeignCurrency(Variant("G")); }),
            errnum::kTypeMismatch);
}

TEST_F(MoneyTypeTest, ForeignCurrencyOfAnItem) {
  f_.Budget(
      "insert into ForeignCurrency (cexch_name, iotherused) values ('EUR', 0), ('人民币', -1)");
  struct Case {
    Variant itemCode;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {Variant("A01"), "USD"},     // its own currency
      {Variant("B01"), "人民币"},  // none: the base currency
      {Variant("Z9"), ""},         // no such item
      {Variant("a01"), "USD"},     // the item is looked up upper-cased
  };
  for (const Case& c : cases) {
    EXPECT_EQ(control_->GetItemForeignCurrency(c.itemCode), Variant(c.expected))
        << c.itemCode.ToString();
  }
  f_.Budget("delete from ForeignCurrency where iotherused = -1");
  EXPECT_EQ(control_->GetItemForeignCurrency(Variant("B01")), Variant(""));
  f_.Budget("insert into ForeignCurrency (cexch_name, iotherused) values (NULL, -1)");
  EXPECT_EQ(control_->GetItemForeignCurrency(Variant("B01")), Variant(""));
  EXPECT_EQ(test::ErrorNumberOf([&] { control_->GetItemForeignCurrency(Variant::Null()); }),
            errnum::kInvalidNull);
}

TEST_F(MoneyTypeTest, AnItemWithoutMoneyControlIsRefused) {
  for (const char* item : {"C", "D", "F"}) {
    Error error = test::ErrorOf([&] { control_->GetItemForeignCurrency(Variant(item)); });
    EXPECT_EQ(error.number(), errnum::kBusiness) << item;
    EXPECT_EQ(error.description(), std::string("预算项目[Item ") + item + "(" + item +
                                       ")]在预算系统中没有金额或外币的控制，请选择其它预算项目。")
        << item;
  }
}

TEST_F(MoneyTypeTest, ForeignCurrencyOfAControlCode) {
  EXPECT_EQ(control_->GetCtrlForeignCurrencyByCode("660101"), Variant("USD"));
  EXPECT_EQ(control_->GetCtrlForeignCurrencyByCode("660201"), Variant(""));
  EXPECT_EQ(control_->GetCtrlForeignCurrencyByCode("1001"), Variant(""));
  EXPECT_EQ(control_->GetCtrlForeignCurrencyByCode("' or ''='"), Variant(""));
}

TEST_F(MoneyTypeTest, GetCtrlReportDataAnswersEmpty) {
  for (const char* condition : {"", "<root/>", "anything"}) {
    EXPECT_EQ(control_->GetCtrlReportData(condition), "");
  }
}

// The item of a control code is asked of the database once per code and context, and kept
// even when the mapping changes afterwards.
TEST_F(MoneyTypeTest, ItemCodeCacheReachesTheDatabaseOncePerCode) {
  const std::shared_ptr<ado::Connection>& cnn = f_.AccountConnection();
  EXPECT_EQ(test::StatementsOf(
                *cnn, [&] { EXPECT_EQ(control_->GetCachedItemCodeByCode("660101"), "A01"); }),
            1);
  EXPECT_EQ(test::StatementsOf(
                *cnn, [&] { EXPECT_EQ(control_->GetCachedItemCodeByCode("660101"), "A01"); }),
            0);
  EXPECT_EQ(test::StatementsOf(*cnn, [&] { control_->GetCtrlForeignCurrencyByCode("660101"); }), 1);
  EXPECT_EQ(test::StatementsOf(*cnn, [&] { control_->GetCtrlForeignCurrencyByCode("660101"); }), 0);
  // No mapping is kept too; the key is the code exactly as given.
  EXPECT_EQ(control_->GetCachedItemCodeByCode("1001"), "");
  EXPECT_EQ(test::StatementsOf(*cnn, [&] { control_->GetCachedItemCodeByCode("1001"); }), 0);
  EXPECT_EQ(test::StatementsOf(*cnn, [&] { control_->GetCachedItemCodeByCode(" 1001"); }), 1);

  f_.AddSubjectMapping({.itemCode = "B01", .subjectCode = "1001"});
  f_.Budget(
      "update BG_SubjectContradistinguish_Master set cItemCode = 'B01' where cSubjectCode = "
      "'6601'");
  EXPECT_EQ(control_->GetCachedItemCodeByCode("1001"), "");
  EXPECT_EQ(control_->GetCachedItemCodeByCode("660101"), "A01");
  EXPECT_EQ(control_->GetMoneyType("660101", "GL"), "2");
  // Another context sees the database as it is now.
  auto other = f_.NewControl();
  EXPECT_EQ(other->GetCachedItemCodeByCode("1001"), "B01");
  EXPECT_EQ(other->GetMoneyType("660101", "GL"), "1");
}

}  // namespace
}  // namespace corvane
