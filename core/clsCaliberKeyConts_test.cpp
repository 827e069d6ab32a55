#include "core/clsCaliberKeyConts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/clsCaliberCodeCont.h"
#include "core/clsCaliberCodeConts.h"
#include "core/clsCaliberKeyCont.h"
#include "platform/Error.h"
#include "platform/ado/Connection.h"
#include "tests/TestErrors.h"
#include "tests/TestServer.h"

namespace corvane {
namespace {

constexpr const char* kBudgetDb = "zkdata_900_2026";

// Key mappings of the fixture's control account, read through the account
// connection with the budget database's name before the tables.
class CaliberKeyContsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddMaster("M1", account_, "Department", "Dept");
    AddMaster("M2", account_, "Customer", "Cust");
    AddMaster("M3", "{OTHER}", "Vendor", "Vend");
    server_.Exec(server_.BudgetDatabase(),
                 "insert into BG_CtrlContradistinguish_Detail values "
                 "('M1', '01', 'A'), ('M1', '0102', 'B'), ('M2', 'C001', 'X')");
    cnn_->Open(server_.AccountConnectionString());
  }

  void AddMaster(const std::string& id, const std::string& account, const std::string& ctrlKey,
                 const std::string& budgetKey) {
    server_.Exec(server_.BudgetDatabase(), "insert into BG_CtrlContradistinguish_Master values ('" +
                                               id + "', '" + account + "', '" + ctrlKey + "', '" +
                                               budgetKey + "')");
  }

  test::TestServer server_;
  std::string account_ = server_.CtrlAccountId();
  std::shared_ptr<ado::Connection> cnn_ = std::make_shared<ado::Connection>();
  std::shared_ptr<clsCaliberKeyConts> keys_ = std::make_shared<clsCaliberKeyConts>();
};

TEST_F(CaliberKeyContsTest, AllMappingsOfTheAccountAreReadOnceOnFirstUse) {
  EXPECT_EQ(test::StatementsOf(*cnn_, [&] { EXPECT_TRUE(keys_->Init(cnn_, account_, kBudgetDb)); }),
            0);
  EXPECT_EQ(test::StatementsOf(*cnn_, [&] { EXPECT_EQ(keys_->Count(), 2); }), 1);

  std::shared_ptr<clsCaliberKeyCont> customer;
  EXPECT_EQ(test::StatementsOf(*cnn_,
                               [&] {
                                 EXPECT_EQ(keys_->Exists("Customer"), Variant(true));
                                 EXPECT_EQ(keys_->Exists("Vendor"),
                                           Variant(false));  // another account's
                                 customer = keys_->Item(Variant("Customer"));
                               }),
            0);
  ASSERT_TRUE(customer);
  EXPECT_EQ(customer->CtrlKey(), "Customer");
  EXPECT_EQ(customer->BudgetKey(), "Cust");
  // Each key's code mappings are set up for that key.
  EXPECT_EQ(customer->CaliberCodeConts()->Count(), 1);
  EXPECT_EQ(customer->CaliberCodeConts()->Item(Variant("C001"))->BudgetCode(), "X");
  EXPECT_EQ(keys_->Item(Variant("Department"))->CaliberCodeConts()->Count(), 2);
}

TEST_F(CaliberKeyContsTest, KeysAreMatchedExactlyAsStored) {
  keys_->Init(cnn_, account_, kBudgetDb);
  for (const char* key : {"customer", "CUSTOMER", " Customer", "0"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(keys_->Exists(key), Variant(false));
    EXPECT_FALSE(keys_->Item(Variant(key)));
  }
}

TEST_F(CaliberKeyContsTest, PositionsFollowTheRowsRead) {
  keys_->Init(cnn_, account_, kBudgetDb);
  ASSERT_EQ(keys_->Count(), 2);
  std::string first = keys_->Item(Variant(0))->CtrlKey();
  std::string second = keys_->Item(Variant(1))->CtrlKey();
  EXPECT_NE(first, second);
  EXPECT_EQ(keys_->Item(Variant(first)), keys_->Item(Variant(0)));
  EXPECT_FALSE(keys_->Item(Variant(2)));
  EXPECT_FALSE(keys_->Item(Variant::Null()));
}

TEST_F(CaliberKeyContsTest, AccountWithoutMappingsIsEmpty) {
  keys_->Init(cnn_, "{NONE}", kBudgetDb);
  EXPECT_EQ(keys_->Count(), 0);
  EXPECT_EQ(keys_->Exists("Customer"), Variant(false));
  EXPECT_FALSE(keys_->Item(Variant("Customer")));
  EXPECT_FALSE(keys_->Item(Variant(0)));
}

TEST_F(CaliberKeyContsTest, AccountIdWithApostropheIsQuoted) {
  AddMaster("M4", "O''K", "Warehouse", "Wh");
  keys_->Init(cnn_, "O'K", kBudgetDb);
  EXPECT_EQ(keys_->Count(), 1);
  EXPECT_EQ(keys_->Item(Variant(0))->BudgetKey(), "Wh");
}

TEST_F(CaliberKeyContsTest, EmptyDatabaseNameReadsTheConnectionsCurrentDatabase) {
  auto budgetCnn = std::make_shared<ado::Connection>();
  budgetCnn->Open(server_.BudgetConnectionString());
  keys_->Init(budgetCnn, account_);
  EXPECT_EQ(keys_->Count(), 2);
  EXPECT_EQ(keys_->Item(Variant("Department"))->CaliberCodeConts()->Count(), 2);
}

TEST_F(CaliberKeyContsTest, BadRowFailsTheLoadAndKeepsTheRowsReadBefore) {
  struct Case {
    const char* name;
    const char* rows;  // master rows of account {A}, in the order they are read
    int32_t number;
    int32_t kept;
    const char* names = "";  // what the description names
  };
  const Case cases[] = {
      {"null control key", "('M1', '{A}', NULL, 'B')", 94, 0},
      {"null budget key", "('M1', '{A}', 'Department', 'Dept'), ('M2', '{A}', 'Zone', NULL)", 94,
       1},
      {"second row of one key",
       "('M1', '{A}', 'Department', 'Dept'), ('M2', '{A}', 'Department', 'Other')", 457, 1,
       "more than one mapping of archive key Department"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestServer server;
    server.Exec(server.BudgetDatabase(),
                std::string("insert into BG_CtrlContradistinguish_Master values ") + c.rows);
    auto cnn = std::make_shared<ado::Connection>();
    cnn->Open(server.AccountConnectionString());
    auto keys = std::make_shared<clsCaliberKeyConts>();
    keys->Init(cnn, "{A}", kBudgetDb);

    Error error = test::ErrorOf([&] { keys->Count(); });
    EXPECT_EQ(error.number(), c.number);
    EXPECT_EQ(error.description().rfind("AddItemByRst:", 0), 0u) << error.description();
    EXPECT_NE(error.description().find(c.names), std::string::npos) << error.description();
    // Not read again: the rows before the bad one are the collection.
    int64_t before = cnn->StatementCount();
    EXPECT_EQ(keys->Count(), c.kept);
    EXPECT_EQ(keys->Exists("Department"), Variant(c.kept == 1));
    EXPECT_EQ(cnn->StatementCount(), before);
  }
}

TEST_F(CaliberKeyContsTest, DatabaseNameThatIsNoIdentifierFailsEveryUseUnread) {
  keys_->Init(cnn_, account_, "zkdata_900_2026..x; delete from BG_CtrlContradistinguish_Master");
  for (int round = 0; round < 2; ++round) {
    Error error(0, "", "");
    EXPECT_EQ(test::StatementsOf(*cnn_, [&] { error = test::ErrorOf([&] { keys_->Count(); }); }),
              0);
    EXPECT_EQ(error.number(), 5);
    EXPECT_NE(error.description().find("not a plain identifier"), std::string::npos);
  }
  EXPECT_EQ(server_.Scalar(server_.BudgetDatabase(),
                           "select count(*) from BG_CtrlContradistinguish_Master"),
            Variant(3));
}

TEST_F(CaliberKeyContsTest, WithoutConnectionEveryUseFailsWithObjectNotSet) {
  keys_->Init(nullptr, account_, kBudgetDb);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(test::ErrorOf([&] { keys_->Exists("Customer"); }).number(), 91);
  }
}

TEST_F(CaliberKeyContsTest, DatabaseErrorPassesThroughAndIsNotRetried) {
  server_.Exec(server_.BudgetDatabase(), "drop table BG_CtrlContradistinguish_Master");
  keys_->Init(cnn_, account_, kBudgetDb);
  Error error = test::ErrorOf([&] { keys_->Item(Variant("Customer")); });
  EXPECT_NE(error.description().find("BG_CtrlContradistinguish_Master"), std::string::npos)
      << error.description();
  EXPECT_EQ(test::StatementsOf(*cnn_, [&] { EXPECT_EQ(keys_->Count(), 0); }), 0);
}

}  // namespace
}  // namespace corvane
