// Approvals running at the same time on threads of one process, and approvals
// whose statements fail one by one.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/clsControl.h"
#include "platform/Variant.h"
#include "platform/ado/StatementCounter.h"
#include "tests/ApprovalScenario.h"

namespace corvane {
namespace {

using test::ApprovalScenario;

const std::vector<std::string> kClaims = {"C1", "C2", "C3", "C4"};

// Each of eight threads, on a context of its own, decides every claim (in an
// order of its own); how many decisions were taken.
int DecideOnThreads(ApprovalScenario& a, bool takeBack) {
  constexpr int kThreads = 8;
  std::vector<int> taken(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      auto control = std::make_shared<clsControl>();
      control->Init(Variant(a.Fixture().Server().AccountConnectionString()));
      control->InitOverBudget("boss", "2026-02-28");
      for (size_t i = 0; i < kClaims.size(); ++i) {
        const std::string& pkid = kClaims[(i + t) % kClaims.size()];
        const bool done = takeBack ? control->DoOverUnAudit(pkid, "NE")
                                   : control->DoOverAudit(pkid, a.Opinion("1", "Agreed", ""), "NE");
        if (done) ++taken[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  int total = 0;
  for (int count : taken) total += count;
  return total;
}

// One at a time, every claim is approved once (February 50 + 4 x 150) and
// taken back once; the other attempts are refused.
TEST(ConcurrentApprovalTest, EveryClaimIsDecidedOnceWhateverRunsAtTheSameTime) {
  ApprovalScenario a;
  for (const std::string& pkid : kClaims) a.Waiting(pkid, {"150"});
  ASSERT_EQ(a.February(), 50);

  EXPECT_EQ(DecideOnThreads(a, false), 4);
  EXPECT_EQ(a.February(), 650);
  for (const std::string& pkid : kClaims) EXPECT_EQ(a.Row(pkid, "iOverFlag"), "2") << pkid;

  EXPECT_EQ(DecideOnThreads(a, true), 4);
  EXPECT_EQ(a.February(), 50);
  for (const std::string& pkid : kClaims) EXPECT_EQ(a.Row(pkid, "iOverFlag"), "1") << pkid;
}

// Runs `decide` with its Nth statement failing, for N = 1, 2, ... until it
// runs whole; after each failure every stored row is as before and the
// answer is false with the failure told.
void WalkFailures(ApprovalScenario& a, const std::function<bool(clsControl&)>& decide) {
  const std::string before = a.Fixture().Server().Rows();
  int64_t failed = 0;
  for (int64_t n = 1;; ++n) {
    std::shared_ptr<clsControl> control = a.Approver("boss");
    const int64_t start = ado::StatementCounter::Total();
    ado::StatementCounter::FailNth(n);
    const bool done = decide(*control);
    ado::StatementCounter::FailNth(0);
    if (ado::StatementCounter::Total() - start < n) {
      EXPECT_TRUE(done) << control->ShareString();
      break;
    }
    ++failed;
    SCOPED_TRACE("statement " + std::to_string(n));
    EXPECT_FALSE(done);
    EXPECT_NE(control->ShareString().find("fault was injected"), std::string::npos)
        << control->ShareString();
    ASSERT_EQ(a.Fixture().Server().Rows(), before);
  }
  EXPECT_GT(failed, 3);
}

TEST(ConcurrentApprovalTest, AFailingStatementLeavesNothingHalfWritten) {
  ApprovalScenario a;
  a.Waiting("C1", {"150"});
  WalkFailures(a, [&](clsControl& control) {
    return control.DoOverAudit("C1", a.Opinion("1", "Agreed", ""), "NE");
  });
  EXPECT_EQ(a.February(), 200);
  WalkFailures(a, [](clsControl& control) { return control.DoOverUnAudit("C1", "NE"); });
  EXPECT_EQ(a.February(), 50);
  WalkFailures(a, [&](clsControl& control) {
    return control.DoOverCancel("C1", a.Opinion("1", "No", ""), "NE");
  });
  EXPECT_EQ(a.Row("C1", "iOverFlag"), "3");
}

}  // namespace
}  // namespace corvane
