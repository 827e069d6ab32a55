// Approval steps meeting another program's write lock on a database of the server folder (the
// sqlite3 shell after BEGIN IMMEDIATE, a backup): a lock held a while is waited out, one held
// longer than the busy timeout fails the step with the file named, and a decision whose
// notices cannot be stored is stored and says why.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "platform/Registry.h"
#include "platform/Variant.h"
#include "platform/ado/WriteFailure.h"
#include "suite/MessageCenter.h"
#include "tests/AnotherProgramsLock.h"
#include "tests/ApprovalScenario.h"
#include "tests/BusyTimeoutSetting.h"
#include "tests/Drivers.h"
#include "tests/TestServer.h"

namespace corvane {
namespace {

using test::AnotherProgramsLock;
using test::ApprovalScenario;
using test::Driver;

// One step of boss on a document of `a`: whether it was taken.
struct Step {
  const char* name;
  std::function<bool(ApprovalScenario&, clsControl&, const std::string&)> take;
  std::string flag;  // the document's OverFlag after it
};

const Step kApprove{"approve",
                    [](ApprovalScenario& a, clsControl& c, const std::string& pkid) {
                      return c.DoOverAudit(pkid, a.Opinion("1", "Agreed", ""), "NE");
                    },
                    "2"};
const Step kTakeBack{"take back",
                     [](ApprovalScenario&, clsControl& c, const std::string& pkid) {
                       return c.DoOverUnAudit(pkid, "NE");
                     },
                     "1"};
const Step kReject{"reject",
                   [](ApprovalScenario& a, clsControl& c, const std::string& pkid) {
                     return c.DoOverCancel(pkid, a.Opinion("1", "No", ""), "NE");
                   },
                   "3"};

// The databases an approval step writes: the document's state and what an approval posts.
std::vector<std::string> WrittenFiles(const test::TestServer& server) {
  return {server.DatabasePath(server.AccountDatabase()),
          server.DatabasePath(server.BudgetDatabase())};
}

class AnotherProgramsLockTest : public ::testing::TestWithParam<Driver> {};

INSTANTIATE_TEST_SUITE_P(Drivers, AnotherProgramsLockTest, ::testing::ValuesIn(test::kDrivers),
                         test::DriverName);

// While another program writes the account or the budget database for a moment, approve, take
// back and reject each wait for it and are taken; the other program's commit is not held up
// by them either.
TEST_P(AnotherProgramsLockTest, EachStepWaitsOutALockHeldAWhile) {
  ApprovalScenario a(GetParam());
  a.Waiting("C1", {"150"});
  for (const std::string& file : WrittenFiles(a.Fixture().Server())) {
    for (const Step& step : {kApprove, kTakeBack, kReject, kTakeBack}) {
      SCOPED_TRACE(std::string(step.name) + " while another program writes " + file);
      auto control = a.Approver("boss");
      const AnotherProgramsLock lock(file, std::chrono::milliseconds(300),
                                     "PRAGMA user_version = 7");
      EXPECT_TRUE(step.take(a, *control, "C1")) << control->ShareString();
      EXPECT_EQ(a.Row("C1", "iOverFlag"), step.flag);
    }
  }
  EXPECT_EQ(a.February(), 50) << "each approval taken back";
}

// A lock held longer than the busy timeout fails each step: it is no refusal of the step but a
// write failure that names the file, and nothing of the step is stored. C1 waits; C2 is
// approved, so that taking it back writes both databases.
TEST_P(AnotherProgramsLockTest, ALockThatOutlastsTheBusyTimeoutFailsEachStepNamingTheFile) {
  const test::BusyTimeoutSetting busyTimeout(200);
  ApprovalScenario a(GetParam());
  a.Waiting("C1", {"150"});
  a.Waiting("C2", {"150"});
  ASSERT_TRUE(kApprove.take(a, *a.Approver("boss"), "C2"));
  const test::TestServer& server = a.Fixture().Server();
  const std::string before = server.Rows();
  for (const std::string& file : WrittenFiles(server)) {
    for (const auto& [step, pkid] :
         {std::pair{kApprove, "C1"}, std::pair{kReject, "C1"}, std::pair{kTakeBack, "C2"}}) {
      SCOPED_TRACE(std::string(step.name) + " while another program holds " + file);
      auto control = a.Approver("boss");
      const AnotherProgramsLock lock(file, AnotherProgramsLock::kUntilGone);
      ado::WriteFailure::Forget();
      EXPECT_FALSE(step.take(a, *control, pkid));
      EXPECT_EQ(ado::WriteFailure::Last(),
                "the database is locked by another program (" + file + ")");
    }
  }
  EXPECT_EQ(server.Rows(), before);
}

// With the system database locked longer than the busy timeout, an approval is stored (it
// writes the account and the budget database) while its notices, sent to the system
// database's outbox after the commit, are not: the write failure says so.
TEST_P(AnotherProgramsLockTest, ADecisionWhoseNoticesCannotBeStoredSaysWhy) {
  const test::BusyTimeoutSetting busyTimeout(200);
  ApprovalScenario a(GetParam());
  const test::TestServer& server = a.Fixture().Server();
  a.SendNoticesToTheOutbox();
  a.Waiting("C1", {"150"});
  auto control = a.Approver("boss");
  const std::string system = server.DatabasePath(server.SystemDatabase());
  {
    const AnotherProgramsLock lock(system, AnotherProgramsLock::kUntilGone);
    ado::WriteFailure::Forget();
    EXPECT_TRUE(control->DoOverAudit("C1", a.Opinion("1", "Agreed", ""), "NE"));
    EXPECT_EQ(ado::WriteFailure::Last(),
              "the database is locked by another program (" + system + ")");
  }
  EXPECT_EQ(a.Row("C1", "iOverFlag"), "2");
  EXPECT_EQ(a.February(), 200);
  EXPECT_EQ(server.Scalar(server.SystemDatabase(), "select count(*) from MC_Outbox"), Variant(0));
}

}  // namespace
}  // namespace corvane
