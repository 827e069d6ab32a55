// Approvals running at the same time on threads of one process and in
// several processes on one server folder, approvals whose statements fail
// one by one, and approvals whose process is killed at each file operation.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/clsControl.h"
#include "documents/clsVoucher.h"
#include "documents/clsVouchers.h"
#include "platform/Registry.h"
#include "platform/SqlText.h"
#include "platform/Text.h"
#include "platform/Variant.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/StatementCounter.h"
#include "suite/MessageCenter.h"
#include "suite/SubsystemPlugin.h"
#include "tests/ApprovalScenario.h"
#include "tests/Drivers.h"
#include "tests/KillingVfs.h"
#include "tests/TestServer.h"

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

enum class Step { Approve, Reject, TakeBack };

// One step of boss on a context of a thread of its own (its own engine
// handle, its own connection); its answer.
bool StepOnAThread(ApprovalScenario& a, Step step, const std::string& pkid) {
  bool done = false;
  std::thread worker([&] {
    auto control = std::make_shared<clsControl>();
    control->Init(Variant(a.Fixture().Server().AccountConnectionString()));
    control->InitOverBudget("boss", "2026-02-28");
    switch (step) {
      case Step::Approve:
        done = control->DoOverAudit(pkid, a.Opinion("1", "Agreed", ""), "NE");
        break;
      case Step::Reject:
        done = control->DoOverCancel(pkid, a.Opinion("1", "No", ""), "NE");
        break;
      case Step::TakeBack:
        done = control->DoOverUnAudit(pkid, "NE");
        break;
    }
  });
  worker.join();
  return done;
}

// Runs `count` processes of `work` at once on the scenario's server; the
// sum of their answers (each below 256).
int InProcesses(int count, const std::function<int(int)>& work) {
  std::vector<pid_t> children;
  for (int p = 0; p < count; ++p) {
    const pid_t child = fork();
    if (child == 0) _exit(work(p));
    EXPECT_GT(child, 0);
    if (child > 0) children.push_back(child);
  }
  int total = 0;
  for (pid_t child : children) {
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    total += WEXITSTATUS(status);
  }
  return total;
}

// The NE plug-in of the suite's defaults that notes every decision it
// stores in W7_DecisionLog, on the step's connection: a decision is noted
// exactly when it commits, in the order of the commits.
class NotingPlugin : public SubsystemPlugin {
 public:
  NotingPlugin() : SubsystemPlugin("NE") {}

  Variant Invoke(const std::string& name, std::vector<Variant>& args,
                 CallKind kind = CallKind::Method) override {
    const std::string member = text::LCase(name);
    if (member == "init") connection_ = args[0].ToObjectOf<ado::Connection>();
    Variant answer = SubsystemPlugin::Invoke(name, args, kind);
    if (member == "setovervoucherflag" && answer.ToBoolean()) {
      std::shared_ptr<clsVoucher> decided = args[0].ToObjectOf<clsVouchers>()->Item(Variant(0));
      connection_->Execute("insert into W7_DecisionLog (cPKID, iOverFlag) values (" +
                           SqlText::Quote(decided->PKID()) + ", " +
                           std::to_string(decided->OverFlag()) + ")");
    }
    return answer;
  }

 private:
  std::shared_ptr<ado::Connection> connection_;
};

// The decisions noted, in commit order: the claim and the flag it took.
std::vector<std::pair<std::string, int>> NotedDecisions(ApprovalScenario& a) {
  ado::Recordset rst;
  rst.Open("select cPKID, iOverFlag from W7_DecisionLog order by iSeq",
           a.Fixture().AccountConnection());
  std::vector<std::pair<std::string, int>> noted;
  for (; !rst.Eof(); rst.MoveNext()) {
    noted.emplace_back(rst.Value("cPKID").ToString(), rst.Value("iOverFlag").ToLong());
  }
  return noted;
}

class ConcurrentDecisions : public ::testing::TestWithParam<test::Driver> {};

INSTANTIATE_TEST_SUITE_P(Drivers, ConcurrentDecisions, ::testing::ValuesIn(test::kDrivers),
                         test::DriverName);

// Approvers of one waiting claim at the same time, on threads and in
// processes: one approval is taken, and the claim is posted once.
TEST_P(ConcurrentDecisions, OneDocumentIsApprovedOnce) {
  for (bool processes : {false, true}) {
    SCOPED_TRACE(processes ? "processes" : "threads");
    ApprovalScenario a(GetParam());
    a.Waiting("C1", {"150"});
    int taken = 0;
    if (processes) {
      taken = InProcesses(6, [&](int) { return StepOnAThread(a, Step::Approve, "C1") ? 1 : 0; });
    } else {
      std::atomic<int> approvals{0};
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
          if (StepOnAThread(a, Step::Approve, "C1")) ++approvals;
        });
      }
      for (std::thread& thread : threads) thread.join();
      taken = approvals;
    }
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(a.February(), 200);
    EXPECT_EQ(a.Row("C1", "iOverFlag"), "2");
  }
}

const std::vector<double> kAmounts = {150, 120, 200, 175};

// The claims with amounts of their own, waiting; decisions are noted.
void WaitingClaims(ApprovalScenario& a) {
  for (size_t i = 0; i < kClaims.size(); ++i) a.Waiting(kClaims[i], {NumberText(kAmounts[i])});
  a.Fixture().Account(
      "create table W7_DecisionLog (iSeq integer primary key autoincrement, cPKID text, "
      "iOverFlag integer)");
}

// What the claims end with: February's period amount, cumulative and
// closing actual, and each claim's state.
struct Ending {
  std::vector<double> february;
  std::vector<std::string> flags;
  bool operator==(const Ending&) const = default;
};

Ending EndingOf(ApprovalScenario& a) {
  Ending ending;
  for (int kind : {2, 3, 4}) ending.february.push_back(a.February(kind));
  for (const std::string& pkid : kClaims) ending.flags.push_back(a.Row(pkid, "iOverFlag"));
  return ending;
}

// Processes approve, reject and take back the claims at random, all at once.
// What ends stored is what the decisions that answered True give when they
// are replayed one after another, each of them possible in turn, and
// February holds exactly the claims that end approved.
TEST_P(ConcurrentDecisions, ARandomMixEndsAsTheReplayOfTheDecisionsTaken) {
  std::vector<std::pair<std::string, int>> noted;
  Ending mixedEnding;
  {
    ApprovalScenario mixed(GetParam());
    WaitingClaims(mixed);
    Registry::Instance().Register(SubsystemPlugin::ProgId("NE"),
                                  [] { return std::make_shared<NotingPlugin>(); });
    const int taken = InProcesses(5, [&](int p) {
      std::mt19937 random(static_cast<unsigned>(p + 1));
      int answeredTrue = 0;
      for (int i = 0; i < 16; ++i) {
        const Step step = static_cast<Step>(random() % 3);
        if (StepOnAThread(mixed, step, kClaims[random() % kClaims.size()])) ++answeredTrue;
      }
      return answeredTrue;
    });
    noted = NotedDecisions(mixed);
    ASSERT_EQ(static_cast<int>(noted.size()), taken);
    EXPECT_GT(taken, 4);
    mixedEnding = EndingOf(mixed);
  }

  double approved = 0;
  for (size_t i = 0; i < kClaims.size(); ++i) {
    if (mixedEnding.flags[i] == "2") approved += kAmounts[i];
  }
  EXPECT_EQ(mixedEnding.february[0], 50 + approved);

  // One scenario at a time: each routes its own server folder to the driver.
  ApprovalScenario replayed(GetParam());
  WaitingClaims(replayed);
  for (const auto& [pkid, flag] : noted) {
    const Step step = flag == 2 ? Step::Approve : flag == 3 ? Step::Reject : Step::TakeBack;
    ASSERT_TRUE(StepOnAThread(replayed, step, pkid)) << pkid << " to " << flag;
  }
  EXPECT_EQ(EndingOf(replayed), mixedEnding);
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

// Killed at any file operation of an approval, a process leaves the decision stored whole or
// not at all: the document's state (account database) with the postings and the audit
// information (budget database); the notices sent after the commit (system database) are
// there only once the decision is.
TEST_P(ConcurrentDecisions, AnApprovalKilledAtAnyFileOperationIsStoredWholeOrNotAtAll) {
  ApprovalScenario a(GetParam());
  test::CheckFixture& f = a.Fixture();
  const test::TestServer& server = f.Server();
  a.SendNoticesToTheOutbox();
  a.Waiting("C1", {"150"});
  auto stored = [&] {
    return std::vector<std::string>{server.Rows(server.AccountDatabase()),
                                    server.Rows(server.BudgetDatabase()),
                                    server.Rows(server.SystemDatabase())};
  };
  const std::vector<std::string> before = stored();
  std::vector<std::vector<std::string>> runs;
  bool finished = false;
  const int64_t stopped = test::KillingVfs::RunStoppedAtEach(
      server.Folder(),
      [&] {
        auto control = std::make_shared<clsControl>();
        control->Init(Variant(server.AccountConnectionString()));
        control->InitOverBudget("boss", "2026-02-28");
        return control->DoOverAudit("C1", a.Opinion("1", "Agreed", ""), "NE");
      },
      [&](const test::KillingVfs::Run& run) {
        runs.push_back(stored());
        finished = !run.stopped && run.succeeded;
      });
  ASSERT_TRUE(finished);
  EXPECT_EQ(a.Row("C1", "iOverFlag"), "2");
  EXPECT_EQ(a.February(), 200);
  const std::vector<std::string>& after = runs.back();
  // Account, budget and system database: nothing, the decision, or the decision and its notices.
  EXPECT_EQ(test::KillingVfs::Compare(after, before, after), "after after after");
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_THAT(test::KillingVfs::Compare(runs[i], before, after),
                testing::AnyOf("before before before", "after after before", "after after after"))
        << "stopped at file operation " << i + 1;
  }
  EXPECT_GT(stopped, 10);
}

}  // namespace
}  // namespace corvane
