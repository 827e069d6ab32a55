// One thread checking documents of many account years in turn, side by side with a thread
// that checks one account year, on the embedded engine and through the SQLite ODBC driver.
//   BM_ManyAccounts/<write>/<route>
//                      Two server folders laid out alike, as init lays them out: twelve
//                      account years (ZKDATA_001_2026 to ZKDATA_012_2026, each linked to its
//                      own budget database, ZKBUDGET_001_2026 to ZKBUDGET_012_2026) and
//                      ZKSystem, 25 database files, more than the engine attaches at once. Each
//                      account year has a context of its own in each folder, all made on
//                      this thread. In each iteration a one-line claim is checked on the one
//                      folder's first account year (the thread serves one account year
//                      there), and one on the other folder's next account year in turn (it
//                      serves all twelve). write 0 checks with IsUpdateDatabase(false), write
//                      1 posts the line (5 and -5 in turn, so the stored rows stay as they
//                      were); route 0 is the embedded engine, route 1 the SQLite ODBC driver.
//                      Every context checks once before the timing starts. The time shown is
//                      the check that takes its turn among the twelve. Besides:
//     one_us           the check of the one account year;
//     many_us          the check of an account year in turn among twelve;
//     many_ratio       many_us / one_us.
//   After the cases the program prints each many_ratio with its target, 1.5.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "documents/clsVoucher.h"
#include "platform/Variant.h"
#include "tests/CheckFixture.h"
#include "tests/Drivers.h"

namespace corvane {
namespace {

using test::CheckFixture;

constexpr int kAccountYears = 12;
constexpr const char* kItem = "6601";

std::string AccountDatabase(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "ZKDATA_%03d_2026", number);
  return name;
}

// The budget database of account year `number`, named as init names it.
std::string BudgetDatabase(int number) { return "ZKBUDGET" + AccountDatabase(number).substr(6); }

// A fixture folder of kAccountYears account years, each linked to a budget database of its
// own, as init lays them out, whose one rule a line passes while the month's actual stays under
// its budget of 1,000.
class ManyAccountsFolder {
 public:
  ManyAccountsFolder() : f_(test::Driver::Embedded, test::BudgetName::Init) {
    f_.ControlSubsystem("NE");
    f_.AddItem(kItem, "Travel");
    f_.AddTargetGroup("001", 1, "Money");
    const std::string rule = f_.AddRule({.itemCode = kItem});
    f_.AddParameter(rule, {.targetCode = test::FactTarget(2, 1), .ctrlType = 1, .ctrlPoint = 1});
    f_.AddFactFamily({.itemCode = kItem,
                      .actual = std::vector<double>(12, 10),
                      .budget = std::vector<double>(12, 1000)});
    test::TestServer& server = f_.Server();
    for (int number = 2; number <= kAccountYears; ++number) {
      const std::string account = AccountDatabase(number);
      const std::string budget = BudgetDatabase(number);
      std::filesystem::copy_file(server.DatabasePath(server.AccountDatabase()),
                                 server.DatabasePath(account));
      std::filesystem::copy_file(server.DatabasePath(server.BudgetDatabase()),
                                 server.DatabasePath(budget));
      server.Exec(account, "update BG_BudgetAccount set cConnString = '" +
                               server.ServerConnectionString(budget) + "'");
      server.Exec(budget, "update BG_CtrlAccount set cConnString = '" +
                              server.ServerConnectionString(account) + "'");
      f_.System("insert into KA_period (cAcc_Id, iYear, iId, dbegin, dend) select '" +
                account.substr(7, 3) + "', iYear, iId, dbegin, dend from KA_period where " +
                "cAcc_Id = '001'");
    }
    for (const auto& fake :
         {f_.AuthorityService(), f_.BudgetService(), f_.GLPlugin(), f_.MessageCenter()}) {
      fake->KeepCalls(false);
    }
  }

  const std::string& Folder() { return f_.Server().Folder(); }
  std::string ConnectionString(int number) {
    return f_.Server().ConnectionString(AccountDatabase(number));
  }

 private:
  CheckFixture f_;
};

ManyAccountsFolder& Folder(int which) {
  static std::map<int, std::unique_ptr<ManyAccountsFolder>> folders;
  std::unique_ptr<ManyAccountsFolder>& folder = folders[which];
  if (!folder) folder = std::make_unique<ManyAccountsFolder>();
  return *folder;
}

// The contexts of a folder's account years, each on connections of its own, checking through
// `driver`.
class Contexts {
 public:
  Contexts(ManyAccountsFolder& folder, test::Driver driver) : folder_(folder), driver_(driver) {
    const test::DriverRoute route(driver_, folder_.Folder());
    for (int number = 1; number <= kAccountYears; ++number) {
      auto control = std::make_shared<clsControl>();
      if (!control->Init(Variant(folder_.ConnectionString(number)))) {
        throw std::runtime_error(AccountDatabase(number) + ": " + control->ShareString());
      }
      controls_.push_back(control);
    }
  }

  // The seconds a one-line claim of `amount` took to check on account year `index`; throws
  // unless it passed.
  double Check(size_t index, const std::string& amount, bool writeBack) {
    auto voucher = CheckFixture::NewVoucher("NE", "CLAIM-1", "2026-02-10");
    voucher->IsUpdateDatabase(writeBack);
    CheckFixture::AddLine(voucher, kItem, amount);
    const test::DriverRoute route(driver_, folder_.Folder());
    const auto start = std::chrono::steady_clock::now();
    controls_.at(index)->CheckOverBudget(voucher);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (voucher->ControlResult() != -1) {
      throw std::runtime_error(AccountDatabase(static_cast<int>(index) + 1) +
                               " not passed: " + voucher->ControlResultInfo());
    }
    return took.count();
  }

 private:
  ManyAccountsFolder& folder_;
  test::Driver driver_;
  std::vector<std::shared_ptr<clsControl>> controls_;
};

std::map<std::string, double>& Ratios() {
  static std::map<std::string, double> ratios;
  return ratios;
}

void BM_ManyAccounts(benchmark::State& state) {
  const bool writeBack = state.range(0) != 0;
  const test::Driver driver =
      state.range(1) == 0 ? test::Driver::Embedded : test::Driver::OdbcSqlite;
  double oneSeconds = 0;
  double manySeconds = 0;
  try {
    Contexts one(Folder(1), driver);
    Contexts many(Folder(2), driver);
    // A posting check posts 5 and -5 in turn: after an even number of them the rows are back.
    size_t turn = 0;
    auto amount = [&] { return writeBack && turn % 2 == 1 ? "-5" : "5"; };
    for (; turn < kAccountYears; ++turn) {
      one.Check(0, amount(), writeBack);
      many.Check(turn, amount(), writeBack);
    }
    for (auto _ : state) {
      oneSeconds += one.Check(0, amount(), writeBack);
      const double took = many.Check(turn % kAccountYears, amount(), writeBack);
      manySeconds += took;
      state.SetIterationTime(took);
      ++turn;
    }
    if (turn % 2 == 1) {
      one.Check(0, amount(), writeBack);
      many.Check(turn % kAccountYears, amount(), writeBack);
    }
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  const double checks = static_cast<double>(state.iterations());
  if (checks == 0 || oneSeconds == 0) return;
  state.counters["one_us"] = oneSeconds * 1e6 / checks;
  state.counters["many_us"] = manySeconds * 1e6 / checks;
  state.counters["many_ratio"] = manySeconds / oneSeconds;
  Ratios()["BM_ManyAccounts/write:" + std::to_string(writeBack) +
           "/route:" + std::to_string(state.range(1))] = manySeconds / oneSeconds;
}
BENCHMARK(BM_ManyAccounts)
    ->ArgNames({"write", "route"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\ntargets (many_ratio <= 1.5):\n");
  for (const auto& [name, ratio] : corvane::Ratios()) {
    std::printf("  %-40s %8.3f  %s\n", name.c_str(), ratio, ratio <= 1.5 ? "met" : "NOT MET");
  }
  return 0;
}
