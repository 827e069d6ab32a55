// Decisions and holds whose process is killed at each file operation: the server folder opened
// where it was, moved or copied afterwards, and a folder of many account years.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "documents/clsVoucher.h"
#include "platform/Registry.h"
#include "platform/Variant.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "suite/MessageCenter.h"
#include "suite/SubsystemPlugin.h"
#include "tests/ApprovalScenario.h"
#include "tests/Drivers.h"
#include "tests/FolderChecks.h"
#include "tests/KillingVfs.h"
#include "tests/TestServer.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

using test::ApprovalScenario;
using test::Driver;
using test::KillingVfs;
using test::TestServer;

// The rows of the account, budget and system database of the scenario's server in `folder` (its
// own, or where it was moved or copied), read straight from the files.
std::vector<std::string> StoredAt(const TestServer& server, const std::string& folder) {
  return {server.RowsAt(folder, server.AccountDatabase()),
          server.RowsAt(folder, server.BudgetDatabase()),
          server.RowsAt(folder, server.SystemDatabase())};
}

// Column n of the first row `sql` gives.
std::string FirstValue(ado::Connection& connection, const std::string& sql) {
  return connection.Execute(sql)->Value("n").ToString();
}

// What a user of the folder at `folder` reads through the component's database layer, which
// resolves there what a killed commit left, as KillingVfs::Compare takes it part by part: the
// held documents with their states (account database), February's stored amounts (budget
// database) and the notices sent (system database).
std::vector<std::string> ReadThroughTheLayer(Driver driver, const TestServer& server,
                                             const std::string& folder) {
  const test::DriverRoute route(driver, folder);
  auto connection = std::make_shared<ado::Connection>();
  connection->Open("Provider=SQLOLEDB.1;Persist Security Info=True;Initial Catalog=" +
                   server.AccountDatabase() + ";Data Source=" + folder + ";");
  std::string held;
  ado::Recordset rst;
  rst.Open("select cPKID, iOverFlag from W7_OverVoucher order by cPKID", connection);
  for (; !rst.Eof(); rst.MoveNext()) {
    held += rst.Value("cPKID").ToString() + ":" + rst.Value("iOverFlag").ToString() + " ";
  }
  rst.Close();
  return {held,
          FirstValue(*connection, "select sum(fPeriod2) as n from " + server.BudgetDatabase() +
                                      "..BG_CtrlFactDatas"),
          FirstValue(*connection,
                     "select count(*) as n from " + server.SystemDatabase() + "..MC_Outbox")};
}

// What the account, budget and system database may hold after a killed run, against their rows
// before and after the operation (see KillingVfs::Compare).
using Allowed = std::vector<std::string>;

// Where a killed run's folder is opened next.
enum class Opened { InPlace, MovedAndCopied };

// Runs `operation` on the scenario's server killed at each of its file operations, until a run
// ends by itself, which must answer true. After each run the folder is opened in place, or moved
// and copied: the moved folder is opened first, then moved back, and the copy opened after it.
// Each reads through the layer, and holds in its files, what `allowed` allows against the state
// before and after; the copy the same as the moved folder; every database file passes the
// integrity check. Returns the runs that left a super-journal.
int64_t KilledAtEachFileOperation(ApprovalScenario& a, Driver driver, Opened opened,
                                  const std::function<bool()>& operation, const Allowed& allowed) {
  const TestServer& server = a.Fixture().Server();
  const std::string folder = server.Folder();
  const std::vector<std::string> before = ReadThroughTheLayer(driver, server, folder);
  const std::vector<std::string> rowsBefore = StoredAt(server, folder);
  struct Left {
    int64_t stopAt = 0;
    std::vector<std::string> read;
    std::vector<std::string> rows;
  };
  std::vector<Left> runs;
  int64_t superJournals = 0;
  bool finished = false;
  KillingVfs::RunStoppedAtEach(folder, operation, [&](const KillingVfs::Run& run) {
    finished = !run.stopped && run.succeeded;
    superJournals += test::HoldsASuperJournal(folder) ? 1 : 0;
    if (opened == Opened::InPlace) {
      runs.push_back(
          {run.stopAt, ReadThroughTheLayer(driver, server, folder), StoredAt(server, folder)});
      EXPECT_TRUE(test::IntegrityOk(folder)) << "stopped at file operation " << run.stopAt;
      return;
    }
    const std::string moved = folder + "-moved";
    const std::string copy = folder + "-copy";
    fs::copy(folder, copy, fs::copy_options::recursive);
    fs::rename(folder, moved);
    runs.push_back(
        {run.stopAt, ReadThroughTheLayer(driver, server, moved), StoredAt(server, moved)});
    EXPECT_TRUE(test::IntegrityOk(moved)) << "moved, stopped at file operation " << run.stopAt;
    fs::rename(moved, folder);
    EXPECT_EQ(ReadThroughTheLayer(driver, server, copy), runs.back().read)
        << "the copy, stopped at file operation " << run.stopAt;
    EXPECT_EQ(StoredAt(server, copy), runs.back().rows)
        << "the copy, stopped at file operation " << run.stopAt;
    EXPECT_TRUE(test::IntegrityOk(copy)) << "the copy, stopped at file operation " << run.stopAt;
    fs::remove_all(copy);
  });
  EXPECT_TRUE(finished);
  if (runs.empty()) return superJournals;
  const Left& after = runs.back();
  EXPECT_NE(after.read, before);
  for (const Left& run : runs) {
    EXPECT_THAT(KillingVfs::Compare(run.read, before, after.read), testing::AnyOfArray(allowed))
        << "stopped at file operation " << run.stopAt;
    EXPECT_THAT(KillingVfs::Compare(run.rows, rowsBefore, after.rows), testing::AnyOfArray(allowed))
        << "stopped at file operation " << run.stopAt;
  }
  return superJournals;
}

class KilledCommits : public ::testing::TestWithParam<Driver> {};

INSTANTIATE_TEST_SUITE_P(Drivers, KilledCommits, ::testing::ValuesIn(test::kDrivers),
                         test::DriverName);

bool Approve(ApprovalScenario& a) {
  auto control = std::make_shared<clsControl>();
  control->Init(Variant(a.Fixture().Server().AccountConnectionString()));
  control->InitOverBudget("boss", "2026-02-28");
  return control->DoOverAudit("C1", a.Opinion("1", "Agreed", ""), "NE");
}

// Account, budget and system database: nothing, the decision, or the decision and its notices.
const Allowed kDecided = {"before before before", "after after before", "after after after"};

// A decision killed while it commits over the account and the budget database leaves journals
// that name its super-journal by the folder's path then; the folder moved, or copied at that
// moment, still reads the claim waiting or approved with the postings that go with it.
TEST_P(KilledCommits, AFolderMovedOrCopiedAfterAKilledApprovalReadsItWholeOrNotAtAll) {
  ApprovalScenario a(GetParam());
  a.SendNoticesToTheOutbox();
  a.Waiting("C1", {"150"});
  const int64_t superJournals = KilledAtEachFileOperation(
      a, GetParam(), Opened::MovedAndCopied, [&] { return Approve(a); }, kDecided);
  EXPECT_GT(superJournals, 5);
  EXPECT_EQ(a.Row("C1", "iOverFlag"), "2");
  EXPECT_EQ(a.February(), 200);
}

// A hold of a checked claim that needs approval, as `check --hold` stores it, killed anywhere:
// moved or copied, the folder reads the claim held or not, and its account database is sound.
TEST_P(KilledCommits, AFolderMovedOrCopiedAfterAKilledHoldReadsItHeldOrNot) {
  ApprovalScenario a(GetParam());
  std::shared_ptr<clsVoucher> voucher = a.Checked("H1", {"150"});
  ASSERT_EQ(voucher->ControlResult(), 1) << "needs approval: " << voucher->ControlResultInfo();
  KilledAtEachFileOperation(
      a, GetParam(), Opened::MovedAndCopied,
      [&] {
        auto control = std::make_shared<clsControl>();
        control->Init(Variant(a.Fixture().Server().AccountConnectionString()));
        SubsystemPlugin plugin(voucher->ControlObject());
        plugin.Init(control->GetCnn());
        return plugin.HoldOverVoucher(*voucher);
      },
      {"before before before", "after before before"});
  EXPECT_EQ(a.Row("H1", "iOverFlag"), "1");
}

// A folder of 24 account years of 3 accounts (26 database files, more than the engine attaches
// at once): the decision's databases are attached after others were let go, and its commit is
// whole wherever it is killed.
TEST_P(KilledCommits, AnApprovalInAFolderOfManyAccountYearsIsStoredWholeOrNotAtAll) {
  ApprovalScenario a(GetParam());
  TestServer& server = a.Fixture().Server();
  std::vector<std::string> others;
  for (const std::string account : {"001", "002", "003"}) {
    for (int year = 2019; year <= 2026; ++year) {
      const std::string database = "ZKDATA_" + account + "_" + std::to_string(year);
      if (database == server.AccountDatabase()) continue;
      server.AddAccount(database,
                        "{C0A1B2C3-0001-0000-0000-000" + account + std::to_string(year) + "}");
      others.push_back(database);
    }
  }
  a.SendNoticesToTheOutbox();
  a.Waiting("C1", {"150"});
  const int64_t superJournals = KilledAtEachFileOperation(
      a, GetParam(), Opened::InPlace,
      [&] {
        // The thread's handle reads every other account year first.
        auto reader = std::make_shared<ado::Connection>();
        reader->Open(server.ConnectionString(server.SystemDatabase()));
        for (const std::string& other : others) {
          reader->Execute("select count(*) as n from " + other + "..W7_OverVoucher");
        }
        return Approve(a);
      },
      kDecided);
  EXPECT_GT(superJournals, 5);
  EXPECT_EQ(a.Row("C1", "iOverFlag"), "2");
  EXPECT_EQ(a.February(), 200);
}

}  // namespace
}  // namespace corvane
