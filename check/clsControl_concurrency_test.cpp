// Checks running at the same time, on threads of one process and in several
// processes on one server folder, and checks whose statements fail one by one.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/clsControl.h"
#include "documents/clsVoucher.h"
#include "platform/SqlText.h"
#include "platform/Variant.h"
#include "platform/ado/StatementCounter.h"
#include "tests/CheckFixture.h"

namespace corvane {
namespace {

using test::CaliberPairs;
using test::CheckFixture;
using test::FactTarget;

const CaliberPairs kSales{"Department", "01"};
constexpr int16_t kRigid = 0;
constexpr int16_t kWarning = 2;
constexpr int16_t kPassed = -1;

// Item 6601 of expense claims (NE) by department, whose January period
// amount may not exceed 70 (January's actual is 0): room for 70 postings of 1.
class ConcurrentCheckTest : public testing::Test {
 protected:
  void Cap(int16_t mode) {
    f_.ControlSubsystem("NE");
    f_.AddItem("6601", "Travel");
    f_.AddTargetGroup("001", 1, "Money");
    f_.AddArchive("Department", "Department", {{"01", "Sales"}});
    const std::string rule = f_.AddRule({.itemCode = "6601", .key1 = "Department"});
    f_.AddParameter(rule, {.targetCode = FactTarget(2, 1), .ctrlPoint = 70, .ctrlMode = mode});
    f_.AddFactFamily({.itemCode = "6601", .calibers = kSales, .actual = {0}, .budget = {70}});
  }

  static std::shared_ptr<clsVoucher> Claim(const std::string& pkid, const std::string& amount) {
    auto voucher = CheckFixture::NewVoucher("NE", pkid, "2026-01-15");
    CheckFixture::AddLine(voucher, "6601", amount, kSales);
    return voucher;
  }

  // Checks `count` claims of 1 on a context of a thread of its own (its own
  // engine handle); how many passed.
  int CheckOnAThread(const std::string& prefix, int count) {
    int passed = 0;
    std::thread worker([&] {
      auto control = std::make_shared<clsControl>();
      control->Init(Variant(f_.Server().AccountConnectionString()));
      for (int i = 0; i < count; ++i) {
        std::shared_ptr<clsVoucher> voucher = Claim(prefix + std::to_string(i), "1");
        control->CheckOverBudget(voucher);
        if (voucher->ControlResult() == kPassed) ++passed;
      }
    });
    worker.join();
    return passed;
  }

  // 8 threads checking 12 claims of 1 each; how many passed.
  int CheckOnEightThreads() {
    constexpr int kThreads = 8;
    std::vector<int> passed(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back(
          [&, t] { passed[t] = CheckOnAThread("T" + std::to_string(t) + "-", 12); });
    }
    for (std::thread& thread : threads) thread.join();
    int total = 0;
    for (int count : passed) total += count;
    return total;
  }

  // The budget link names `server`: the budget connection (the audit
  // information) is on another engine handle than the account connection,
  // which still reaches the budget tables of its own server.
  void LinkBudgetTo(const test::TestServer& server) {
    f_.Account("update BG_BudgetAccount set cConnString = " +
               SqlText::Quote(server.ServerConnectionString(server.BudgetDatabase())));
  }

  static int64_t AuditRowsOf(const test::TestServer& server) {
    return server.Scalar(server.BudgetDatabase(), "select count(*) from BG_CtrlAuditInfo").ToLong();
  }

  // Checks a claim of 80 against the warning cap failing its first, second,
  // ... statement, until a run in which every statement ran (whose verdict is
  // the warning). After each failed run the verdict names the failure and
  // `rows` reads as before. How many runs failed.
  int64_t FailEachStatement(const std::function<std::string()>& rows) {
    const std::string before = rows();
    for (int64_t n = 1;; ++n) {
      std::shared_ptr<clsControl> control = f_.NewControl();
      std::shared_ptr<clsVoucher> voucher = Claim("W1", "80");
      const int64_t start = ado::StatementCounter::Total();
      ado::StatementCounter::FailNth(n);
      control->CheckOverBudget(voucher);
      ado::StatementCounter::FailNth(0);
      if (ado::StatementCounter::Total() - start < n) {
        EXPECT_EQ(voucher->ControlResult(), kWarning);
        return n - 1;
      }
      SCOPED_TRACE("statement " + std::to_string(n));
      EXPECT_EQ(voucher->ControlResult(), 0);
      EXPECT_NE(voucher->ControlResultInfo().find("fault was injected"), std::string::npos)
          << voucher->ControlResultInfo();
      if (rows() != before) {
        ADD_FAILURE() << "a failed check left rows changed";
        return n;
      }
    }
  }

  double January() const { return f_.StoredFact("6601", FactTarget(2, 1), kSales, 1).ToDouble(); }

  CheckFixture f_;
};

// One at a time, 70 claims of 1 pass and the rest are blocked.
TEST_F(ConcurrentCheckTest, ThreadsCheckingOneRigidItemPassExactlyWhatFits) {
  Cap(kRigid);
  EXPECT_EQ(CheckOnEightThreads(), 70);
  EXPECT_EQ(January(), 70);
}

// With the budget database on another server, what the checks post and the
// audit information they store there are what one-at-a-time checking gives.
TEST_F(ConcurrentCheckTest, ThreadsWithTheBudgetDatabaseOnAnotherServerAgainstARigidItem) {
  Cap(kRigid);
  test::TestServer budgetServer;
  LinkBudgetTo(budgetServer);
  EXPECT_EQ(CheckOnEightThreads(), 70);
  EXPECT_EQ(January(), 70);
  EXPECT_EQ(AuditRowsOf(budgetServer), 0);
}

// All 96 post; the 26 over the cap store their audit information on the
// budget server, and none lands beside the account database.
TEST_F(ConcurrentCheckTest, ThreadsWithTheBudgetDatabaseOnAnotherServerAgainstAWarningItem) {
  Cap(kWarning);
  test::TestServer budgetServer;
  LinkBudgetTo(budgetServer);
  EXPECT_EQ(CheckOnEightThreads(), 70);
  EXPECT_EQ(January(), 96);
  EXPECT_EQ(AuditRowsOf(budgetServer), 26);
  EXPECT_EQ(f_.AuditRowCount(), 0);
}

TEST_F(ConcurrentCheckTest, ProcessesCheckingOneRigidItemPassExactlyWhatFits) {
  Cap(kRigid);
  constexpr int kProcesses = 6;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A thread of its own: the engine handles of this thread came from the parent.
      _exit(CheckOnAThread("P" + std::to_string(p) + "-", 16));
    }
    children.push_back(child);
  }
  int total = 0;
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    total += WEXITSTATUS(status);
  }
  EXPECT_EQ(total, 70);
  EXPECT_EQ(January(), 70);
}

// A claim of 80 against a warning cap posts and stores its audit information;
// failing any one of its statements leaves every stored row as it was and
// the verdict names the failure.
TEST_F(ConcurrentCheckTest, AFailingStatementLeavesNothingHalfWritten) {
  Cap(kWarning);
  EXPECT_GT(FailEachStatement([&] { return f_.Server().Rows(); }), 3);
  EXPECT_EQ(January(), 80);
  EXPECT_NE(f_.StoredAuditInfo("NE", "W1"), "");
}

// The same with the budget database on another server: no failing statement,
// on either connection, leaves a row changed on either server.
TEST_F(ConcurrentCheckTest, AFailingStatementLeavesNothingHalfWrittenOnEitherServer) {
  Cap(kWarning);
  test::TestServer budgetServer;
  LinkBudgetTo(budgetServer);
  EXPECT_GT(FailEachStatement([&] { return f_.Server().Rows() + budgetServer.Rows(); }), 3);
  EXPECT_EQ(January(), 80);
  EXPECT_EQ(AuditRowsOf(budgetServer), 1);
}

}  // namespace
}  // namespace corvane
