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

constexpr int kThreads = 8;

// Decides every claim (approves it, or takes it back) on a context of a
// thread of its own, starting with claim `first`; how many decisions were taken.
int DecideOnAThread(ApprovalScenario& a, bool takeBack, int first) {
  int taken = 0;
  std::thread worker([&] {
    auto control = std::make_shared<clsControl>();
    control->Init(Variant(a.Fixture().Server().AccountConnectionString()));
    control->InitOverBudget("boss", "2026-02-28");
    for (size_t i = 0; i < kClaims.size(); ++i) {
      const std::string& pkid = kClaims[(i + first) % kClaims.size()];
      const bool done = takeBack ? control->DoOverUnAudit(pkid, "NE")
                                 : control->DoOverAudit(pkid, a.Opinion("1", "Agreed", ""), "NE");
      if (done) ++taken;
    }
  });
  worker.join();
  return taken;
}

// What eight deciders did: decisions taken, February's stored period amount
// and each claim's state.
struct Outcome {
  int taken = 0;
  double february = 0;
  std::vector<std::string> flags;
  bool operator==(const Outcome&) const = default;
};

Outcome Decide(ApprovalScenario& a, bool takeBack, bool atTheSameTime) {
  std::vector<int> taken(kThreads, 0);
  if (atTheSameTime) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] { taken[t] = DecideOnAThread(a, takeBack, t); });
    }
    for (std::thread& thread : threads) thread.join();
  } else {
    for (int t = 0; t < kThreads; ++t) taken[t] = DecideOnAThread(a, takeBack, t);
  }
  Outcome outcome;
  for (int count : taken) outcome.taken += count;
  outcome.february = a.February();
  for (const std::string& pkid : kClaims) outcome.flags.push_back(a.Row(pkid, "iOverFlag"));
  return outcome;
}

// Eight deciders at the same time end where eight one after another do.
TEST(ConcurrentApprovalTest, DecisionsAtTheSameTimeEndAsOneAtATime) {
  ApprovalScenario together;
  ApprovalScenario oneByOne;
  for (const std::string& pkid : kClaims) {
    together.Waiting(pkid, {"150"});
    oneByOne.Waiting(pkid, {"150"});
  }
  for (bool takeBack : {false, true}) {
    SCOPED_TRACE(takeBack ? "taken back" : "approved");
    const Outcome expected = Decide(oneByOne, takeBack, false);
    const Outcome outcome = Decide(together, takeBack, true);
    EXPECT_EQ(outcome.taken, expected.taken);
    EXPECT_EQ(outcome.february, expected.february);
    EXPECT_EQ(outcome.flags, expected.flags);
  }
}

// Runs `decide` with its Nth statement failing, for N = 1, 2, ... until it
// runs whole or fails only in the notices sent after its commit; after each
// failure before that every stored row is as before and the answer is false with a reason (a
// failing read of the document itself is told as the document being changed or deleted).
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
    SCOPED_TRACE("statement " + std::to_string(n));
    // A notice after the commit failed: the decision stands and the failure is
    // only reported.
    if (done) {
      EXPECT_NE(control->ShareString(), "");
      break;
    }
    ++failed;
    EXPECT_NE(control->ShareString(), "");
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
