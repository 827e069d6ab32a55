#include "documents/ItemPeriodTypes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "documents/ItemPeriodType.h"
#include "platform/Error.h"
#include "platform/ado/Connection.h"
#include "tests/TestErrors.h"
#include "tests/TestServer.h"

namespace corvane {
namespace {

// Input settings of an item tree (01 > 0101, 0102) per target group, read
// through the account connection with the budget database's name.
class ItemPeriodTypesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Exec(server_.BudgetDatabase(),
                 "insert into BG_FormItemTargetGroup (cFormCode, cItemCode, cTargetGroup, "
                 "iPeriodType, bInput) values "
                 "('F1', '01', '001', 1, 1), ('F1', '0101', '001', 2, 1), "
                 "('F2', '0102', '001', 0, 1), ('F3', '0101', '001', 3, 0), "
                 "('F1', '02', '001', 1, 1), ('F1', '0101', '002', 0, 1), "
                 "('F1', 'O''K', '001', 1, 1)");
    cnn_->Open(server_.AccountConnectionString());
    types_->Init(cnn_, "zkdata_900_2026");
  }

  test::TestServer server_;
  std::shared_ptr<ado::Connection> cnn_ = std::make_shared<ado::Connection>();
  std::shared_ptr<ItemPeriodTypes> types_ = std::make_shared<ItemPeriodTypes>();
};

TEST_F(ItemPeriodTypesTest, KeyIsTheItemAndTheTargetGroup) {
  struct Case {
    const char* item;
    const char* target;
    const char* key;
  };
  const std::vector<Case> cases = {
      {"A", "12211001", "A@001"},
      {"A", "001", "A@001"},
      {"A", "01", "A@01"},
      {" a ", "", " a @"},
  };
  for (const Case& c : cases) EXPECT_EQ(types_->GetPKID(c.item, c.target), c.key) << c.target;
}

TEST_F(ItemPeriodTypesTest, LoadsTheLargestInputTypeOfTheItemAndItsSubItemsOnce) {
  struct Case {
    const char* key;
    int16_t periodType;
  };
  const std::vector<Case> cases = {
      {"01@001", 2},    // 01, 0101 and 0102; the setting without input does not count
      {"0101@001", 2},  // 0101 alone
      {"0101@002", 0},
      {"O'K@001", 1},
  };
  for (const Case& c : cases) {
    std::shared_ptr<ItemPeriodType> type;
    EXPECT_EQ(test::StatementsOf(*cnn_, [&] { type = types_->Item(Variant(c.key)); }), 1) << c.key;
    ASSERT_TRUE(type) << c.key;
    EXPECT_EQ(type->PeriodType(), c.periodType) << c.key;
    EXPECT_EQ(type->PKID(), c.key);
    EXPECT_EQ(test::StatementsOf(*cnn_, [&] { EXPECT_EQ(types_->Item(Variant(c.key)), type); }), 0);
  }
  std::shared_ptr<ItemPeriodType> first = types_->Item(Variant(0));
  EXPECT_EQ(first->itemCode(), "01");
  EXPECT_EQ(first->TargetGroupCode(), "001");
  EXPECT_EQ(types_->Count(), 4);
  EXPECT_FALSE(types_->Item(Variant(4)));
}

// Pattern characters in an item code stand for themselves: 0_ covers 0_01
// but not 0101, 0% covers 0%1 but not 02.
TEST_F(ItemPeriodTypesTest, AnItemCodeIsMatchedLiterallyAsAPrefix) {
  server_.Exec(
      server_.BudgetDatabase(),
      "insert into BG_FormItemTargetGroup (cFormCode, cItemCode, cTargetGroup, "
      "iPeriodType, bInput) values ('F4', '0_', '001', 0, 1), ('F4', '0_01', '001', 1, 1), "
      "('F4', '0%', '001', 0, 1), ('F4', '0%1', '001', 1, 1), "
      "('F4', 'a\\b', '001', 1, 1), ('F4', 'a\\\\b', '001', 3, 1), "
      "('F4', '[0]', '001', 1, 1)");
  struct Case {
    const char* key;
    int16_t periodType;
  };
  const std::vector<Case> cases = {{"0_@001", 1}, {"0%@001", 1}, {"a\\b@001", 1}, {"[0]@001", 1}};
  for (const Case& c : cases) {
    std::shared_ptr<ItemPeriodType> type = types_->Item(Variant(c.key));
    ASSERT_TRUE(type) << c.key;
    EXPECT_EQ(type->PeriodType(), c.periodType) << c.key;
  }
}

TEST_F(ItemPeriodTypesTest, AKeyThatFindsNoSettingAddsNothing) {
  struct Case {
    const char* key;
    int32_t error;
  };
  const std::vector<Case> cases = {
      {"01", errnum::kInvalidCall},        // not item@group
      {"03@001", errnum::kInvalidNull},    // no setting for the item
      {"0101@009", errnum::kInvalidNull},  // none for the group
      {"0101@003", errnum::kInvalidNull},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(test::ErrorNumberOf([&] { types_->Item(Variant(c.key)); }), c.error) << c.key;
    EXPECT_FALSE(types_->Exists(c.key)) << c.key;
  }
  EXPECT_EQ(types_->Count(), 0);
}

TEST_F(ItemPeriodTypesTest, AddKeepsTheFirstEntryAndExistsNeverLoads) {
  EXPECT_EQ(test::StatementsOf(*cnn_, [&] { EXPECT_FALSE(types_->Exists("01@001")); }), 0);

  auto first = std::make_shared<ItemPeriodType>();
  first->PKID("01@001");
  first->PeriodType(3);
  auto second = std::make_shared<ItemPeriodType>();
  second->PKID("01@001");
  EXPECT_TRUE(types_->Add(first));
  EXPECT_FALSE(types_->Add(second));
  EXPECT_EQ(types_->Count(), 1);
  EXPECT_EQ(test::StatementsOf(*cnn_, [&] { EXPECT_EQ(types_->Item(Variant("01@001")), first); }),
            0);
}

}  // namespace
}  // namespace corvane
