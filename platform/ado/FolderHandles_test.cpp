#include "platform/ado/FolderHandles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ado/Connection.h"
#include "platform/ado/ReadCacheScope.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/SqliteHandle.h"
#include "tests/Drivers.h"
#include "tests/TestErrors.h"
#include "tests/TestServer.h"

namespace corvane::ado {
namespace {

namespace fs = std::filesystem;

std::string AccountDatabase(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "ZKDATA_%03d_2026", number);
  return name;
}

// The files of `folder` this process holds open.
int OpenFilesIn(const std::string& folder) {
  int open = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (!error && target.string().rfind(folder + "/", 0) == 0) ++open;
  }
  return open;
}

// A server folder of twelve account years linked to one budget database, with ZKSystem 14
// databases, more than a handle attaches at once; each account year has the account and the
// budget connection a context opens, in that order, all on this thread, through the driver
// under test. Each account database holds its own name in T_Year, the budget database a value
// in T_Shared.
class ManyAccountYearsTest : public ::testing::TestWithParam<test::Driver> {
 protected:
  static constexpr int kAccountYears = 12;

  struct AccountYear {
    std::string database;
    std::shared_ptr<Connection> account;
    std::shared_ptr<Connection> budget;
  };

  void SetUp() override {
    server_.Exec(server_.BudgetDatabase(),
                 "CREATE TABLE T_Shared (iValue INTEGER); INSERT INTO T_Shared VALUES (1)");
    for (int number = 1; number <= kAccountYears; ++number) {
      const std::string database = AccountDatabase(number);
      if (database != server_.AccountDatabase()) {
        server_.AddAccount(database, "{C0A1B2C3-0001-0000-0000-" + std::to_string(number) + "}");
      }
      server_.Exec(database, "CREATE TABLE T_Year (cName TEXT); INSERT INTO T_Year VALUES ('" +
                                 database + "')");
    }
    route_ = std::make_unique<test::DriverRoute>(GetParam(), server_.Folder());
    for (int number = 1; number <= kAccountYears; ++number) {
      AccountYear year{AccountDatabase(number), Connect(AccountDatabase(number)),
                       Connect(server_.BudgetDatabase())};
      years_.push_back(year);
    }
  }

  std::shared_ptr<Connection> Connect(const std::string& database) const {
    auto connection = std::make_shared<Connection>();
    connection->Open(server_.ConnectionString(database));
    return connection;
  }

  // What a check reads through an account connection: its own database, the budget
  // database and ZKSystem.
  std::string Read(Connection& account) const {
    return account.Execute("select cName from T_Year")->Value("cName").ToString() + " " +
           account.Execute("select iValue from " + server_.BudgetDatabase() + "..T_Shared")
               ->Value("iValue")
               .ToString() +
           " " +
           account.Execute("select count(*) as n from ZKSystem..KA_period")->Value("n").ToString();
  }

  std::string Shared() const {
    return server_.Scalar(server_.BudgetDatabase(), "select iValue from T_Shared").ToString();
  }

  test::TestServer server_{test::BudgetName::Init};
  std::unique_ptr<test::DriverRoute> route_;  // outlives the connections
  std::vector<AccountYear> years_;
};

INSTANTIATE_TEST_SUITE_P(Drivers, ManyAccountYearsTest, ::testing::ValuesIn(test::kDrivers),
                         test::DriverName);

// A thread serving the account years in turn keeps what each one read: no account year
// takes the attach slots of another.
TEST_P(ManyAccountYearsTest, EachAccountYearKeepsWhatItReadWhileTheThreadServesTheOthers) {
  std::vector<std::shared_ptr<Connection>> connections;
  for (const AccountYear& year : years_) {
    connections.push_back(year.account);
    connections.push_back(year.budget);
  }
  ReadCacheScope scope(connections);
  for (const AccountYear& year : years_) EXPECT_EQ(Read(*year.account), year.database + " 1 0");
  for (const AccountYear& year : years_) {
    std::string read;
    EXPECT_EQ(test::StatementsOf(*year.account, [&] { read = Read(*year.account); }), 0)
        << year.database;
    EXPECT_EQ(read, year.database + " 1 0");
  }
}

// While one account year's transaction is open, every connection of the thread runs in it:
// what the others write there is seen by them and commits or rolls back with it, also when
// the connection that began it closes.
TEST_P(ManyAccountYearsTest, ATransactionOfOneAccountYearHoldsEveryConnectionOfTheThread) {
  struct Case {
    const char* what;
    std::function<void(Connection&)> end;
    const char* stored;
  };
  const Case cases[] = {
      {"committed", [](Connection& c) { c.CommitTrans(); }, "2"},
      {"rolled back", [](Connection& c) { c.RollbackTrans(); }, "1"},
      {"its connection closed", [](Connection& c) { c.Close(); }, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server_.Exec(server_.BudgetDatabase(), "UPDATE T_Shared SET iValue = 1");
    AccountYear& owner = years_[8];
    AccountYear& other = years_[0];
    owner.account->BeginTrans();
    other.account->Execute("update " + server_.BudgetDatabase() + "..T_Shared set iValue = 2");
    other.budget->Execute("insert into T_Shared values (3)");
    EXPECT_EQ(Read(*other.account), other.database + " 2 0");
    EXPECT_EQ(other.budget->Execute("select count(*) as n from T_Shared")->Value("n"), Variant(2));
    EXPECT_FALSE(other.account->InTransaction());
    EXPECT_EQ(Shared(), "1") << "nothing committed yet";
    c.end(*owner.account);
    EXPECT_EQ(Shared(), c.stored);
    EXPECT_EQ(Read(*other.account), other.database + " " + c.stored + " 0");
    server_.Exec(server_.BudgetDatabase(), "DELETE FROM T_Shared WHERE iValue = 3");
    if (owner.account->State() == adStateClosed) {
      owner.account->Open(server_.ConnectionString(owner.database));
    }
  }
}

// A write through one account year's connection, outside transactions, neither waits for
// the read cache scope of another's nor leaves it a read from before the write.
TEST_P(ManyAccountYearsTest, AWriteOfOneAccountYearIsSeenByTheScopeOfAnother) {
  AccountYear& reader = years_[0];
  AccountYear& writer = years_[8];
  ReadCacheScope scope({reader.account, reader.budget, writer.account, writer.budget});
  EXPECT_EQ(Read(*reader.account), reader.database + " 1 0");
  writer.account->Execute("update " + server_.BudgetDatabase() + "..T_Shared set iValue = 2");
  EXPECT_EQ(Read(*reader.account), reader.database + " 2 0");
  reader.budget->BeginTrans();
  writer.budget->Execute("update T_Shared set iValue = 3");
  EXPECT_EQ(Read(*reader.account), reader.database + " 3 0");
  reader.budget->RollbackTrans();
  EXPECT_EQ(Read(*writer.account), writer.database + " 2 0");
}

// The handle of a transaction attaches what it needs; one that needs more databases than the
// engine attaches at once fails with that said, and leaves nothing when rolled back.
TEST_P(ManyAccountYearsTest, ATransactionOverMoreDatabasesThanAHandleAttachesFailsClearly) {
  Connection& account = *years_[0].account;
  account.BeginTrans();
  for (int number = 1; number <= SqliteHandle::kMaxDatabases; ++number) {
    account.Execute("update " + AccountDatabase(number) + "..T_Year set cName = 'changed'");
  }
  const std::string text = test::ErrorTextOf([&] {
    account.Execute("update " + AccountDatabase(SqliteHandle::kMaxDatabases + 1) +
                    "..T_Year set cName = 'changed'");
  });
  EXPECT_NE(text.find("No database can be attached"), std::string::npos) << text;
  account.RollbackTrans();
  for (const AccountYear& year : years_) EXPECT_EQ(Read(*year.account), year.database + " 1 0");
}

// However many account years a thread serves, it holds the files of eight handles open at
// most, each attaching no more than the engine attaches at once.
TEST_P(ManyAccountYearsTest, AThreadServingManyAccountYearsHoldsABoundedNumberOfFilesOpen) {
  constexpr int kMany = 40;
  std::vector<std::shared_ptr<Connection>> more;
  for (int number = kAccountYears + 1; number <= kMany; ++number) {
    const std::string database = AccountDatabase(number);
    server_.AddAccount(database, "{C0A1B2C3-0001-0000-0000-" + std::to_string(number) + "}");
    server_.Exec(database, "CREATE TABLE T_Year (cName TEXT); INSERT INTO T_Year VALUES ('" +
                               database + "')");
    more.push_back(Connect(database));
    more.push_back(Connect(server_.BudgetDatabase()));
    EXPECT_EQ(Read(*more[more.size() - 2]), database + " 1 0");
  }
  for (const AccountYear& year : years_) EXPECT_EQ(Read(*year.account), year.database + " 1 0");
  const int open = OpenFilesIn(server_.Folder());
  const int perHandle = 1 + SqliteHandle::kMaxDatabases;  // the main file and the attached
  EXPECT_GE(open, perHandle) << "at least one handle's files are counted";
  EXPECT_LE(open, 8 * perHandle);
}

}  // namespace
}  // namespace corvane::ado
