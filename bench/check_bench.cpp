// A whole document through clsControl::CheckOverBudget on the fixture databases made from
// schema/, with the budget database holding 10,000 or 1,000,000 fact-data rows.
//   BM_Check/<lines>/<rules>/<fact rows>
//                      documents of 1, 10, 100 and 1,000 expense-claim lines; each line is
//                      under 1 rule (item 6601) or 5 rules (item 6602, target groups 001 to
//                      005), every rule with one parameter the line passes.
// Each case reports, besides the time per document:
//   us/line            the check's time per line;
//   statements/line    the statements the engine ran per line
//                      (Connection::TotalStatementCount);
//   bare_us            one bare prepared SQLite point query on the same fact table (bound
//                      key, step, read, reset), measured in the same run;
//   ratio              the check's time / (statements x bare_us): how much of the time is
//                      the engine's own work beyond the statements it runs.
// The documents are checked with IsUpdateDatabase(false): nothing is written back, so every
// iteration reads and computes the same data.
//   BM_EightThreads/<records>/threads:8
//                      eight threads, each on a context of its own, checking and posting
//                      one-line claims of 0.01 (each check reads, compares and posts as one
//                      unit) against the fact records of 1 department (all threads on one
//                      record) or of 8 (a record per thread); items_per_second is the
//                      checks of all threads together.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/clsControl.h"
#include "documents/clsVoucher.h"
#include "platform/Variant.h"
#include "platform/ado/Connection.h"
#include "tests/CheckFixture.h"

namespace {

using namespace corvane;
using test::CheckFixture;
using test::FactTarget;

constexpr const char* kOneRuleItem = "6601";
constexpr const char* kFiveRuleItem = "6602";
constexpr int kFiveRuleGroups = 5;
constexpr const char* kDepartment = "Department";
// Fact rows per department: one family (four rows) for the one-rule item, five for the
// five-rule item.
constexpr int kRowsPerDepartment = 4 + 4 * kFiveRuleGroups;

std::string Group(int n) {
  char code[8];
  std::snprintf(code, sizeof code, "%03d", n);
  return code;
}

std::string Department(int n) {
  char code[16];
  std::snprintf(code, sizeof code, "D%06d", n);
  return code;
}

// Raw sqlite3 on one database file, for the bulk load and the bare query.
class RawDatabase {
 public:
  explicit RawDatabase(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      throw std::runtime_error("cannot open " + path);
    }
    sqlite3_busy_timeout(db_, 2000);
  }
  ~RawDatabase() { sqlite3_close(db_); }
  RawDatabase(const RawDatabase&) = delete;
  RawDatabase& operator=(const RawDatabase&) = delete;

  void Exec(const std::string& sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(db_));
    }
  }
  sqlite3_stmt* Prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(db_));
    }
    return statement;
  }
  void StepDone(sqlite3_stmt* statement) {
    if (sqlite3_step(statement) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
    sqlite3_reset(statement);
  }

 private:
  sqlite3* db_ = nullptr;
};

void BindText(sqlite3_stmt* statement, int index, const std::string& value) {
  sqlite3_bind_text(statement, index, value.c_str(), static_cast<int>(value.size()),
                    SQLITE_TRANSIENT);
}

// The fact family and budget family of one item, target group and department: monthly, an
// actual of 10 and a budget of 1,000 each month from an opening of zero.
void InsertFamily(RawDatabase& db, sqlite3_stmt* fact, sqlite3_stmt* budget,
                  const std::string& item, const std::string& group,
                  const std::string& department) {
  for (int kind = 1; kind <= 4; ++kind) {
    for (sqlite3_stmt* statement : {fact, budget}) {
      const double step = statement == fact ? 10 : 1000;
      std::string target = FactTarget(kind, 1, group);
      if (statement == budget) target[1] = '1';
      BindText(statement, 1, item);
      BindText(statement, 2, target);
      BindText(statement, 3, kDepartment);
      BindText(statement, 4, department);
      for (int month = 1; month <= 12; ++month) {
        const double values[] = {step * (month - 1), step, step * month, step * month};
        sqlite3_bind_double(statement, 4 + month, values[kind - 1]);
      }
      db.StepDone(statement);
    }
  }
}

// A fixture server whose budget database holds `factRows` fact rows (and as many budget
// rows) over factRows / kRowsPerDepartment departments, with the rules of both items.
class BenchBudget {
 public:
  explicit BenchBudget(int factRows) : departments_(factRows / kRowsPerDepartment) {
    f_.ControlSubsystem("NE");
    f_.AddItem(kOneRuleItem, "Travel");
    f_.AddItem(kFiveRuleItem, "Meals");
    for (int g = 1; g <= kFiveRuleGroups; ++g) f_.AddTargetGroup(Group(g), 1, "Money " + Group(g));
    AddRule(kOneRuleItem, Group(1));
    for (int g = 1; g <= kFiveRuleGroups; ++g) AddRule(kFiveRuleItem, Group(g));
    f_.AddArchive(kDepartment, kDepartment);
    BulkLoad();
  }

  int Departments() const { return departments_; }
  CheckFixture& Fixture() { return f_; }
  std::string BudgetPath() { return f_.Server().DatabasePath(f_.Server().BudgetDatabase()); }

 private:
  // The line's amount against the month's budget: passed while under it.
  void AddRule(const std::string& item, const std::string& group) {
    std::string rule = f_.AddRule({.itemCode = item, .targetGroup = group, .key1 = kDepartment});
    f_.AddParameter(rule, {.targetCode = FactTarget(2, 1, group), .ctrlType = 1, .ctrlPoint = 1});
  }

  void BulkLoad() {
    RawDatabase db(BudgetPath());
    db.Exec("PRAGMA synchronous = OFF");
    db.Exec("BEGIN");
    const std::string columns =
        "cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, fPeriod1, fPeriod2, fPeriod3, "
        "fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, "
        "fPeriod12";
    const std::string values = "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?";
    sqlite3_stmt* fact = db.Prepare("insert into BG_CtrlFactDatas (" + columns +
                                    ", cPeriod) values (" + values + ", '0')");
    sqlite3_stmt* budget = db.Prepare("insert into BG_BudgetDatas (" + columns +
                                      ", iPeriodType, bApproved) values (" + values + ", 0, 1)");
    sqlite3_stmt* archive =
        db.Prepare("insert into BG_ArchiveData (cKey, cItemCode, cItemName) values (?, ?, ?)");
    for (int d = 0; d < departments_; ++d) {
      const std::string department = Department(d);
      InsertFamily(db, fact, budget, kOneRuleItem, Group(1), department);
      for (int g = 1; g <= kFiveRuleGroups; ++g) {
        InsertFamily(db, fact, budget, kFiveRuleItem, Group(g), department);
      }
      BindText(archive, 1, kDepartment);
      BindText(archive, 2, department);
      BindText(archive, 3, "Department " + department);
      db.StepDone(archive);
    }
    sqlite3_finalize(fact);
    sqlite3_finalize(budget);
    sqlite3_finalize(archive);
    db.Exec("COMMIT");
    db.Exec("ANALYZE");
  }

  CheckFixture f_;
  int departments_;
};

// One budget database per size, built on first use and kept for the process.
BenchBudget& Budget(int factRows) {
  static std::map<int, std::unique_ptr<BenchBudget>> budgets;
  std::unique_ptr<BenchBudget>& budget = budgets[factRows];
  if (!budget) budget = std::make_unique<BenchBudget>(factRows);
  return *budget;
}

// Microseconds of one bare point query on the fact table: the prepared statement bound to a
// different department each time, stepped, its twelve amounts read, reset.
double BarePointQueryMicros(BenchBudget& budget) {
  static std::map<int, double> measured;
  auto found = measured.find(budget.Departments());
  if (found != measured.end()) return found->second;

  RawDatabase db(budget.BudgetPath());
  sqlite3_stmt* statement = db.Prepare(
      "select fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, "
      "fPeriod9, fPeriod10, fPeriod11, fPeriod12 from BG_CtrlFactDatas where cItemCode = ? and "
      "cTargetCode = ? and cCaliberKey1 = ? and cCaliberCode1 = ? and cCaliberKey2 = '' and "
      "cCaliberCode2 = '' and cCaliberKey3 = '' and cCaliberCode3 = ''");
  const std::string target = FactTarget(2, 1, Group(1));
  constexpr int kQueries = 20000;
  double sum = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kQueries; ++i) {
    BindText(statement, 1, kOneRuleItem);
    BindText(statement, 2, target);
    BindText(statement, 3, kDepartment);
    BindText(statement, 4, Department(i % budget.Departments()));
    while (sqlite3_step(statement) == SQLITE_ROW) {
      for (int c = 0; c < 12; ++c) sum += sqlite3_column_double(statement, c);
    }
    sqlite3_reset(statement);
  }
  const std::chrono::duration<double, std::micro> elapsed =
      std::chrono::steady_clock::now() - start;
  sqlite3_finalize(statement);
  benchmark::DoNotOptimize(sum);
  return measured[budget.Departments()] = elapsed.count() / kQueries;
}

// A February claim with `lines` lines of `item`, one department after another.
std::shared_ptr<clsVoucher> Claim(int lines, const std::string& item, int departments) {
  auto voucher = CheckFixture::NewVoucher("NE", "CLAIM-1", "2026-02-10");
  voucher->IsUpdateDatabase(false);
  for (int i = 0; i < lines; ++i) {
    CheckFixture::AddLine(voucher, item, "5", {kDepartment, Department(i % departments)});
  }
  return voucher;
}

void BM_Check(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const std::string item = state.range(1) == 1 ? kOneRuleItem : kFiveRuleItem;
  BenchBudget& budget = Budget(static_cast<int>(state.range(2)));
  const double bareMicros = BarePointQueryMicros(budget);
  std::shared_ptr<clsControl> control = budget.Fixture().NewControl();

  double seconds = 0;
  int64_t statements = 0;
  for (auto _ : state) {
    std::shared_ptr<clsVoucher> voucher = Claim(lines, item, budget.Departments());
    const int64_t before = ado::Connection::TotalStatementCount();
    const auto start = std::chrono::steady_clock::now();
    control->CheckOverBudget(voucher);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    statements += ado::Connection::TotalStatementCount() - before;
    seconds += elapsed.count();
    state.SetIterationTime(elapsed.count());
    if (voucher->ControlResult() != -1) {
      state.SkipWithError(("not passed: " + voucher->ControlResultInfo()).c_str());
      break;
    }
  }
  const double checks = static_cast<double>(state.iterations());
  if (checks == 0) return;
  const double perCheckMicros = seconds * 1e6 / checks;
  const double perCheckStatements = static_cast<double>(statements) / checks;
  state.counters["us/line"] = perCheckMicros / lines;
  state.counters["statements/line"] = perCheckStatements / lines;
  state.counters["bare_us"] = bareMicros;
  state.counters["ratio"] = perCheckMicros / (perCheckStatements * bareMicros);
}
BENCHMARK(BM_Check)
    ->ArgNames({"lines", "rules", "facts"})
    ->ArgsProduct({{1, 10, 100, 1000}, {1, 5}, {10000, 1000000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The 10,000-row budget, built once whichever thread asks first.
BenchBudget& SharedBudget() {
  static BenchBudget& budget = Budget(10000);
  return budget;
}

void BM_EightThreads(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  BenchBudget& budget = SharedBudget();
  auto control = std::make_shared<clsControl>();
  control->Init(Variant(budget.Fixture().Server().AccountConnectionString()));
  const std::string department = Department(state.thread_index() % records);
  for (auto _ : state) {
    auto voucher = CheckFixture::NewVoucher("NE", "CLAIM-1", "2026-02-10");
    CheckFixture::AddLine(voucher, kOneRuleItem, "0.01", {kDepartment, department});
    control->CheckOverBudget(voucher);
    if (voucher->ControlResult() != -1) {
      state.SkipWithError(("not passed: " + voucher->ControlResultInfo()).c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EightThreads)
    ->ArgNames({"records"})
    ->Arg(1)
    ->Arg(8)
    ->Threads(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
