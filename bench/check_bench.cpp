// A whole document through clsControl::CheckOverBudget on the fixture databases made from
// schema/, with the budget database holding 10,000 or 1,000,000 fact-data rows, side by side
// with two yardsticks written with the plain sqlite3 API on the same budget database file
// (class Limit below): the limit, the least database work the same document needs, and the
// family floor, the least a check can cost that reads the whole records the engine's lookup
// returns.
//   BM_Check/<lines>/<rules>/<fact rows>/<write>
//                      February expense claims of 1, 10, 100 and 1,000 lines of 5 each (and of
//                      10,000 lines under 1 rule over 1,000,000 fact rows); each
//                      line is under 1 rule (item 6601) or 5 rules (item 6602, target groups
//                      001 to 005), every rule with one parameter the line passes (the month's
//                      actual against its budget). The lines take the departments one after
//                      another, so with 10,000 fact rows (416 departments) the 1,000-line
//                      claim posts several lines into one record. write 0 checks with
//                      IsUpdateDatabase(false) (nothing is written back); write 1 checks with
//                      IsUpdateDatabase(true), and the limit and the floor write back too.
//                      In each iteration the check runs first, the limit next and the family
//                      floor last, on the same document, in the same process and on the same
//                      files, after a one-line claim through all three that is not timed; with
//                      the write-back the same document is checked read-only twice before
//                      them, untimed and then timed (the first refills the engine's page cache,
//                      which the limit's and the floor's writes dropped, so that the timed
//                      read-only check and the writing check both find it warm). The time
//                      shown is the check's. Each case reports besides:
//     us/line          the check's time per line;
//     statements/line  the statements the engine ran per line
//                      (Connection::TotalStatementCount);
//     limit_us         the limit's time per document: for each line and parameter the
//                      month's period-amount actual and its budget (2 rows per family);
//     floor_us         the family floor's time per document: for each family the opening,
//                      period-amount, cumulative and closing records, each with its budget
//                      (8 rows per family), every column a record holds;
//     limit_ratio      the check's time / the limit's time;
//     floor_ratio      the check's time / the family floor's time: what the check costs
//                      beyond reading what its lookup returns;
//     write_ratio      write-back cases: the check's CPU time, less what its commit spends
//                      in the disk syncs (sync_cpu_us), / the CPU time of the same document
//                      checked read-only on the same context in the same iteration, which
//                      is what the write-back adds apart from the disk;
//     sync_cpu_us      write-back cases: the CPU time per check spent in the disk syncs of
//                      the commit (the kernel writes the synced pages out on the syncing
//                      thread), timed through a VFS that wraps SQLite's default one.
//                      With the write-back the check posts 5 per line, the limit -10 and the
//                      floor 5 into the same records, so every iteration starts from the
//                      stored rows the last one started from and every claim stays under
//                      budget; the case fails unless the rows are back at the end.
//                      Every iteration fails unless all three pass the claim and work on the
//                      same records: the limit and the floor count the families (item,
//                      period-amount target, department) they read, the rows they read (2
//                      and 8 per family) and the rows they wrote, and the check's document
//                      must hold as many period-amount records.
//   BM_CheckMemory/<lines>/<rules>/<fact rows>
//                      one read-only check of a 10,000-line claim over 10,000 departments
//                      that no other case checks, after a one-line claim on the same context;
//                      registered first, so that it runs on a process that has checked
//                      nothing else (what a check frees of what was held before it counts
//                      against its growth). Besides us/line (taken with the counting on):
//     peak_MB          the peak growth, while the check runs, of the bytes held through
//                      operator new and SQLite's allocator together (counted by the
//                      replacements below, in this binary only);
//     sqlite_MB        the same for SQLite's allocator alone;
//     bytes/line/rule  peak_MB in bytes per line and rule of the claim.
//   After the cases the program prints each target a case is held to, with its figure and
//   whether it is met: on every case of 10 lines or more floor_ratio <= 2.5 and, with the
//   write-back, write_ratio <= 1.4; the 100-line, 1-rule, read-only check over 10,000 fact rows
//   in 3 ms; bytes/line/rule <= 3,072; and us/line growing from 100 to 10,000 lines (1 rule,
//   1,000,000 fact rows) by no more than the limit's own per-line time grows.
//   BM_EightThreads/<records>/threads:8
//                      eight threads, each on a context of its own, checking and posting
//                      one-line claims of 0.01 (each check reads, compares and posts as one
//                      unit) against the fact records of 1 department (all threads on one
//                      record) or of 8 (a record per thread); items_per_second is the
//                      checks of all threads together.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/clsControl.h"
#include "documents/clsFactData.h"
#include "documents/clsFactDatas.h"
#include "documents/clsVoucher.h"
#include "platform/Variant.h"
#include "platform/ado/Connection.h"
#include "tests/CheckFixture.h"
#include "tests/Drivers.h"
#include "tests/WrappedVfs.h"

// Bytes held through operator new and SQLite's allocator while BM_CheckMemory counts them;
// aligned allocations are left out.
namespace {
std::atomic<bool> countingHeap{false};

// The bytes held since a measurement began, and their peak.
struct Tally {
  std::atomic<int64_t> held{0};
  std::atomic<int64_t> peak{0};

  void Add(int64_t change) {
    const int64_t now = held.fetch_add(change) + change;
    int64_t highest = peak.load();
    while (now > highest && !peak.compare_exchange_weak(highest, now)) {
    }
  }
  void Reset() {
    held = 0;
    peak = 0;
  }
};
Tally heapTally;    // operator new and SQLite together
Tally sqliteTally;  // SQLite alone

void CountHeld(int64_t change) { heapTally.Add(change); }
void CountSqlite(int64_t change) {
  heapTally.Add(change);
  sqliteTally.Add(change);
}

bool Counting() { return countingHeap.load(std::memory_order_relaxed); }

int64_t BlockSize(void* block) { return static_cast<int64_t>(malloc_usable_size(block)); }

// SQLite's allocator as its default one on this system (malloc, the block size from
// malloc_usable_size), counted.
void* SqliteMalloc(int size) {
  void* block = std::malloc(static_cast<std::size_t>(size));
  if (block != nullptr && Counting()) CountSqlite(BlockSize(block));
  return block;
}
void SqliteFree(void* block) {
  if (block != nullptr && Counting()) CountSqlite(-BlockSize(block));
  std::free(block);
}
void* SqliteRealloc(void* block, int size) {
  const int64_t before = block != nullptr ? BlockSize(block) : 0;
  void* moved = std::realloc(block, static_cast<std::size_t>(size));
  if (moved != nullptr && Counting()) CountSqlite(BlockSize(moved) - before);
  return moved;
}
int SqliteSize(void* block) { return static_cast<int>(BlockSize(block)); }
int SqliteRoundup(int size) { return (size + 7) & ~7; }
int SqliteInit(void*) { return SQLITE_OK; }
void SqliteShutdown(void*) {}

// Set while the program loads, before SQLite starts.
const bool sqliteCounted = [] {
  static const sqlite3_mem_methods methods{SqliteMalloc,  SqliteFree, SqliteRealloc,  SqliteSize,
                                           SqliteRoundup, SqliteInit, SqliteShutdown, nullptr};
  return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
}();

// The calling thread's CPU time, which the waits for the disk leave out.
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The CPU time this thread has spent in the disk syncs of commits. The kernel writes the
// synced pages out on the syncing thread, so a commit's wait for the disk shows in that
// thread's CPU time too; write_ratio leaves it out.
thread_local double syncCpuSeconds = 0;

// The sync of a file, timed.
int TimedSync(sqlite3_file* real, int flags) {
  const double start = CpuSeconds();
  const int code = real->pMethods->xSync(real, flags);
  syncCpuSeconds += CpuSeconds() - start;
  return code;
}

// Registered as the default while the program loads, before any database opens.
const bool syncsTimed = [] {
  corvane::test::WrappedVfs::Hooks hooks;
  hooks.sync = TimedSync;
  return sqliteCounted && corvane::test::WrappedVfs::Install("timed-sync", hooks);
}();
}  // namespace

void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  if (Counting()) CountHeld(BlockSize(block));
  return block;
}

void operator delete(void* block) noexcept {
  if (block != nullptr && Counting()) CountHeld(-BlockSize(block));
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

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

// Raw sqlite3 on one database file, for the bulk load and the limit.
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
  sqlite3* Handle() const { return db_; }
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
    // What the stand-ins of the suite's components hold is not the check's memory.
    for (const auto& fake :
         {f_.AuthorityService(), f_.BudgetService(), f_.GLPlugin(), f_.MessageCenter()}) {
      fake->KeepCalls(false);
    }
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

constexpr int kMonth = 2;  // the claims are dated in February

// One claim line as the limit reads it: its item and its department (the line's one caliber
// pair, key kDepartment).
struct ClaimLine {
  std::string item;
  std::string department;
};

// `lines` lines of `item`, one department after another from department `first`, wrapping
// round after the last.
std::vector<ClaimLine> ClaimLines(int lines, const std::string& item, int departments,
                                  int first = 0) {
  std::vector<ClaimLine> claim;
  for (int i = 0; i < lines; ++i) claim.push_back({item, Department((first + i) % departments)});
  return claim;
}

// The document the check gets for the same lines, each of `amount`.
std::shared_ptr<clsVoucher> Claim(const std::vector<ClaimLine>& lines, const std::string& amount,
                                  bool writeBack) {
  auto voucher = CheckFixture::NewVoucher("NE", "CLAIM-1", "2026-02-10");
  voucher->IsUpdateDatabase(writeBack);
  for (const ClaimLine& line : lines) {
    CheckFixture::AddLine(voucher, line.item, amount, {kDepartment, line.department});
  }
  return voucher;
}

// The period-amount records the check held for the document.
int PeriodAmountRecords(clsVoucher& voucher) {
  std::shared_ptr<clsFactDatas> records = voucher.FactDatas();
  int count = 0;
  for (int32_t i = 0; i < records->Count(); ++i) {
    std::shared_ptr<clsFactData> record = records->Item(Variant(i));
    if (record && record->TargetCode().size() > 2 && record->TargetCode()[2] == '2') ++count;
  }
  return count;
}

// The same target code with `kind` as its kind (third character) or `side` as its second
// character ('1' budget, '2' actual).
std::string WithKind(std::string code, int kind) {
  code.at(2) = static_cast<char>('0' + kind);
  return code;
}
std::string WithSide(std::string code, char side) {
  code.at(1) = side;
  return code;
}

double Round2(double value) { return std::round(value * 100) / 100; }

// The least database work a check of a claim needs, with the plain sqlite3 API on the budget
// database file the engine works on. Per document: the parameters of the started rules of
// each item of the claim, read once; then, for each parameter, the stored period-amount
// actual of the month of every department the item's lines name, each joined with its
// budget row, in one statement: the actuals by their key (the departments bound as one JSON
// array), each budget by its key. Each family (item, target, department) is read once per
// document, as the check holds each record once; the lines' amounts are posted and compared
// in memory. The budget row's bApproved stands for the engine's approval test. One
// statement per parameter is the cheapest form measured: it reads the same rows as one
// joined statement per family, and took as long at 1 rule and a sixth less at 100 and
// 1,000 lines of 5 rules, where it saves a statement step per family. With the write-back the four
// rows of every posted family are updated as the engine's write-back updates them (each changed
// period plus the change: the period amount in the month, cumulative and closing from the month on,
// opening after it) through prepared UPDATEs, then one commit. All of it runs in one transaction,
// so the reads run in the write transaction, as the check reads, compares and posts as one unit.
// The family floor (wholeFamilies) reads instead, for each family, what the engine's record
// lookup returns: the opening, period-amount, cumulative and closing records, each with its
// budget, every column a record holds (the fact row's codes, calibers, period layout and 12
// periods; the budget's design layout, 12 periods and approval), copied out as a record
// holds them. For each item one statement reads the records of the lines' departments
// through the caliber index (the departments bound as one JSON array), each with its budget
// by its key, which took from a tenth to two fifths less time than one statement per
// department.
// It covers what the bench's claims need only: monthly records and parameters, one caliber
// pair per line, money targets, records held at the line's own calibers.
class Limit {
 public:
  Limit(const std::string& budgetPath, const std::string& ctrlAccountId, bool wholeFamilies)
      : db_(budgetPath), ctrlAccountId_(ctrlAccountId), wholeFamilies_(wholeFamilies) {
    const std::string month = "fPeriod" + std::to_string(kMonth);
    rules_ = db_.Prepare(
        "select d.cTargetCode, d.iPeriod, d.iCtrlType, d.cCtrlSign, d.fCtrlPoint "
        "from BG_CtrlRulesMaster m join BG_CtrlRulesDetail d on d.cID = m.cId "
        "where m.cItemCode = ?1 and m.bStartCtrl = 1 and exists (select 1 from "
        "BG_CtrlRuleObjectsDetail o where o.cCtrlRuleID = m.cId and o.cSysId = ?2 and "
        "o.cAccountID = ?3) order by m.cTargetGroup, m.cId, cast(d.cSequenceNum as integer)");
    periodAmounts_ = db_.Prepare(
        "select f.cCaliberCode1, f." + month + ", b." + month +
        ", b.bApproved from BG_CtrlFactDatas f join BG_BudgetDatas b on b.cItemCode = ?1 and "
        "b.cTargetCode = ?3 and b.cCaliberKey1 = ?4 and b.cCaliberCode1 = f.cCaliberCode1 and "
        "b.cCaliberKey2 = '' and b.cCaliberCode2 = '' and b.cCaliberKey3 = '' and "
        "b.cCaliberCode3 = '' where f.cItemCode = ?1 and f.cTargetCode = ?2 and "
        "f.cCaliberKey1 = ?4 and f.cCaliberCode1 in (select value from json_each(?5)) and "
        "f.cCaliberKey2 = '' and f.cCaliberCode2 = '' and f.cCaliberKey3 = '' and "
        "f.cCaliberCode3 = ''");
    records_ = db_.Prepare(
        "select f.cItemCode, f.cTargetCode, f.cCaliberKey1, f.cCaliberKey2, f.cCaliberKey3, "
        "f.cCaliberCode1, f.cCaliberCode2, f.cCaliberCode3, f.cPeriod, f.fPeriod1, f.fPeriod2, "
        "f.fPeriod3, f.fPeriod4, f.fPeriod5, f.fPeriod6, f.fPeriod7, f.fPeriod8, f.fPeriod9, "
        "f.fPeriod10, f.fPeriod11, f.fPeriod12, b.iPeriodType, b.fPeriod1, b.fPeriod2, "
        "b.fPeriod3, b.fPeriod4, b.fPeriod5, b.fPeriod6, b.fPeriod7, b.fPeriod8, b.fPeriod9, "
        "b.fPeriod10, b.fPeriod11, b.fPeriod12, b.bApproved from BG_CtrlFactDatas f "
        "left join BG_BudgetDatas b on b.cItemCode = f.cItemCode and b.cTargetCode = "
        "substr(f.cTargetCode, 1, 1) || '1' || substr(f.cTargetCode, 3) and b.cCaliberKey1 = "
        "f.cCaliberKey1 and b.cCaliberCode1 = f.cCaliberCode1 and b.cCaliberKey2 = "
        "f.cCaliberKey2 and b.cCaliberCode2 = f.cCaliberCode2 and b.cCaliberKey3 = "
        "f.cCaliberKey3 and b.cCaliberCode3 = f.cCaliberCode3 where f.cItemCode = ?1 and "
        "f.cCaliberKey1 = ?2 and f.cCaliberCode1 in (select value from json_each(?3))");
    const std::string calibers =
        " where cItemCode = ?1 and cTargetCode = ?2 and cCaliberKey1 = ?3 and cCaliberCode1 = ?4 "
        "and cCaliberKey2 = '' and cCaliberCode2 = '' and cCaliberKey3 = '' and cCaliberCode3 = ''";
    for (int kind = 1; kind <= 4; ++kind) {
      // Kind 1 opening, 2 period amount, 3 cumulative, 4 closing.
      const int first = kind == 1 ? kMonth + 1 : kMonth;
      const int last = kind == 2 ? kMonth : 12;
      std::string assignments;
      for (int period = first; period <= last; ++period) {
        const std::string column = "fPeriod" + std::to_string(period);
        if (!assignments.empty()) assignments += ", ";
        assignments += column + " = coalesce(" + column + ", 0) + ?5";
      }
      if (!assignments.empty()) {
        updates_[kind - 1] = db_.Prepare("update BG_CtrlFactDatas set " + assignments + calibers);
      }
    }
  }
  ~Limit() {
    for (sqlite3_stmt* statement : {rules_, periodAmounts_, records_}) {
      sqlite3_finalize(statement);
    }
    for (sqlite3_stmt* statement : updates_) sqlite3_finalize(statement);
  }
  Limit(const Limit&) = delete;
  Limit& operator=(const Limit&) = delete;

  // Whether every line passes, each line posting `amount`. Throws std::runtime_error on a
  // database error, a missing row or a budget not approved.
  bool Check(const std::vector<ClaimLine>& lines, double amount, bool writeBack) {
    parameters_.clear();
    families_.clear();
    departmentRecords_.clear();
    rowsRead_ = 0;
    rowsWritten_ = 0;
    db_.Exec(writeBack ? "BEGIN IMMEDIATE" : "BEGIN");
    try {
      const bool passed = Compare(lines, amount);
      if (writeBack) WriteBack();
      db_.Exec("COMMIT");
      return passed;
    } catch (...) {
      sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  // Of the last check: the families read, the rows read and the rows written.
  int Families() const { return static_cast<int>(families_.size()); }
  int RowsRead() const { return rowsRead_; }
  int RowsWritten() const { return rowsWritten_; }

 private:
  struct Parameter {
    std::string item;
    std::string periodAmountCode;
    std::string budgetCode;
    std::string memberCodes[4];  // by kind 1 to 4
    int ctrlType = 0;
    std::string ctrlSign;
    double ctrlPoint = 0;
    std::string departments;  // of its families, as a JSON array
  };
  // A fact-data row with its budget row, as a record holds them.
  struct StoredRecord {
    std::string item;
    std::string target;
    std::string keys[3];
    std::string codes[3];
    std::string period;
    double values[12] = {};
    bool budgeted = false;
    int designPeriod = 0;
    double budgets[12] = {};
    bool approved = false;
  };
  struct Family {
    std::string item;
    std::string department;
    const Parameter* parameter = nullptr;
    bool read = false;
    double actual = 0;
    double budget = 0;
    double posted = 0;
    size_t postedBy = SIZE_MAX;  // the last line posted into it
  };

  // Every family of the claim is known before any is read, so that each statement reads
  // the rows of all of them at once.
  bool Compare(const std::vector<ClaimLine>& lines, double amount) {
    std::vector<Family*> linked;
    for (const ClaimLine& line : lines) {
      for (Parameter& parameter : ParametersOf(line.item)) {
        linked.push_back(&FamilyOf(line, parameter));
      }
    }
    if (wholeFamilies_) {
      ReadWholeFamilies();
    } else {
      ReadPeriodAmounts();
    }
    bool passed = true;
    size_t next = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      for (const Parameter& parameter : ParametersOf(lines[i].item)) {
        Family& family = *linked[next++];
        if (family.postedBy != i) {
          family.posted += amount;
          family.postedBy = i;
        }
        passed = Passes(family, parameter) && passed;
      }
    }
    return passed;
  }

  std::vector<Parameter>& ParametersOf(const std::string& item) {
    auto [found, added] = parameters_.try_emplace(item);
    if (!added) return found->second;
    BindText(rules_, 1, item);
    BindText(rules_, 2, "NE");
    BindText(rules_, 3, ctrlAccountId_);
    while (Row(rules_)) {
      if (sqlite3_column_int(rules_, 1) != 0) Fail("only monthly parameters are compared");
      Parameter parameter;
      parameter.item = item;
      parameter.periodAmountCode = WithKind(Text(rules_, 0), 2);
      parameter.budgetCode = WithSide(parameter.periodAmountCode, '1');
      for (int kind = 1; kind <= 4; ++kind) {
        parameter.memberCodes[kind - 1] = WithKind(parameter.periodAmountCode, kind);
      }
      parameter.ctrlType = sqlite3_column_int(rules_, 2);
      parameter.ctrlSign = Text(rules_, 3);
      parameter.ctrlPoint = sqlite3_column_double(rules_, 4);
      found->second.push_back(std::move(parameter));
    }
    sqlite3_reset(rules_);
    return found->second;
  }

  Family& FamilyOf(const ClaimLine& line, Parameter& parameter) {
    auto [found, added] =
        families_.try_emplace(FamilyKey(line.item, parameter.periodAmountCode, line.department));
    Family& family = found->second;
    if (added) {
      family.item = line.item;
      family.department = line.department;
      family.parameter = &parameter;
      parameter.departments += parameter.departments.empty() ? "[\"" : ",\"";
      parameter.departments += line.department + '"';
    }
    return family;
  }

  static std::string FamilyKey(const std::string& item, const std::string& target,
                               const std::string& department) {
    return item + '\n' + target + '\n' + department;
  }

  // The families' period-amount actuals and budgets, one statement per parameter.
  void ReadPeriodAmounts() {
    for (const auto& [item, parameters] : parameters_) {
      for (const Parameter& parameter : parameters) {
        const std::string departments = parameter.departments + ']';
        BindText(periodAmounts_, 1, item);
        BindText(periodAmounts_, 2, parameter.periodAmountCode);
        BindText(periodAmounts_, 3, parameter.budgetCode);
        BindText(periodAmounts_, 4, kDepartment);
        BindText(periodAmounts_, 5, departments);
        while (Row(periodAmounts_)) {
          auto found =
              families_.find(FamilyKey(item, parameter.periodAmountCode, Text(periodAmounts_, 0)));
          if (found == families_.end()) Fail("a row of no family");
          Family& family = found->second;
          family.actual = sqlite3_column_double(periodAmounts_, 1);
          family.budget = sqlite3_column_double(periodAmounts_, 2);
          if (sqlite3_column_int(periodAmounts_, 3) != 1) Fail("budget not approved");
          family.read = true;
          rowsRead_ += 2;
        }
        sqlite3_reset(periodAmounts_);
      }
    }
    EveryFamilyRead();
  }

  // Each family's four records and their budgets, out of the records of the lines'
  // departments read once per item.
  void ReadWholeFamilies() {
    for (const auto& [item, parameters] : parameters_) ReadRecords(item);
    for (auto& [key, family] : families_) {
      const Parameter& parameter = *family.parameter;
      const std::vector<StoredRecord>& stored = RecordsOf(family.item, family.department);
      for (int kind = 1; kind <= 4; ++kind) {
        const std::string& member = parameter.memberCodes[kind - 1];
        auto record = std::find_if(stored.begin(), stored.end(),
                                   [&](const StoredRecord& row) { return row.target == member; });
        if (record == stored.end() || !record->budgeted) {
          Fail("no row for " + family.item + " " + member + " " + family.department);
        }
        if (!record->approved) Fail("budget not approved");
        rowsRead_ += 2;
        if (kind == 2) {
          family.actual = record->values[kMonth - 1];
          family.budget = record->budgets[kMonth - 1];
        }
      }
      family.read = true;
    }
  }

  void ReadRecords(const std::string& item) {
    std::string array = "[";
    for (const auto& [key, family] : families_) {
      if (family.item != item) continue;
      auto [found, added] = departmentRecords_.try_emplace(item + '\n' + family.department);
      if (!added) continue;
      if (array.size() > 1) array += ',';
      array += '"' + family.department + '"';
    }
    array += ']';
    BindText(records_, 1, item);
    BindText(records_, 2, kDepartment);
    BindText(records_, 3, array);
    while (Row(records_)) {
      StoredRecord record = RecordOf(records_);
      auto found = departmentRecords_.find(item + '\n' + record.codes[0]);
      if (found == departmentRecords_.end()) Fail("a row of no department");
      found->second.push_back(std::move(record));
    }
    sqlite3_reset(records_);
  }

  static StoredRecord RecordOf(sqlite3_stmt* row) {
    StoredRecord record;
    record.item = Text(row, 0);
    record.target = Text(row, 1);
    for (int pair = 0; pair < 3; ++pair) {
      record.keys[pair] = Text(row, 2 + pair);
      record.codes[pair] = Text(row, 5 + pair);
    }
    record.period = Text(row, 8);
    for (int period = 0; period < 12; ++period) {
      record.values[period] = sqlite3_column_double(row, 9 + period);
    }
    record.budgeted = sqlite3_column_type(row, 21) != SQLITE_NULL;
    record.designPeriod = sqlite3_column_int(row, 21);
    for (int period = 0; period < 12; ++period) {
      record.budgets[period] = sqlite3_column_double(row, 22 + period);
    }
    record.approved = sqlite3_column_int(row, 34) == 1;
    return record;
  }

  const std::vector<StoredRecord>& RecordsOf(const std::string& item,
                                             const std::string& department) const {
    return departmentRecords_.at(item + '\n' + department);
  }

  void EveryFamilyRead() const {
    for (const auto& [key, family] : families_) {
      if (!family.read) Fail("no row for " + key);
    }
  }

  static bool Passes(const Family& family, const Parameter& parameter) {
    const double actual = Round2(family.actual + family.posted);
    double control = 0;
    if (parameter.ctrlType == 1) control = Round2(family.budget * parameter.ctrlPoint);
    if (parameter.ctrlType == 2) control = parameter.ctrlPoint;
    if (parameter.ctrlType == 3) control = Round2(family.budget + parameter.ctrlPoint);
    const std::string& sign = parameter.ctrlSign;
    const bool over = (sign == ">=" && actual >= control) || (sign == ">" && actual > control) ||
                      (sign == "<=" && actual <= control) || (sign == "<" && actual < control);
    return !over;
  }

  void WriteBack() {
    for (const auto& [key, family] : families_) {
      if (family.posted == 0) continue;
      for (int kind = 1; kind <= 4; ++kind) {
        sqlite3_stmt* update = updates_[kind - 1];
        if (update == nullptr) continue;
        BindKey(update, family, family.parameter->memberCodes[kind - 1]);
        sqlite3_bind_double(update, 5, family.posted);
        if (sqlite3_step(update) != SQLITE_DONE) Fail(sqlite3_errmsg(db_.Handle()));
        rowsWritten_ += sqlite3_changes(db_.Handle());
        sqlite3_reset(update);
      }
    }
  }

  // The family's strings outlive the statement's use of them.
  static void BindKey(sqlite3_stmt* statement, const Family& family, const std::string& target) {
    sqlite3_bind_text(statement, 1, family.item.c_str(), static_cast<int>(family.item.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(statement, 2, target.c_str(), static_cast<int>(target.size()), SQLITE_STATIC);
    sqlite3_bind_text(statement, 3, kDepartment, -1, SQLITE_STATIC);
    sqlite3_bind_text(statement, 4, family.department.c_str(),
                      static_cast<int>(family.department.size()), SQLITE_STATIC);
  }

  static std::string Text(sqlite3_stmt* row, int column) {
    const unsigned char* text = sqlite3_column_text(row, column);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
  }

  bool Row(sqlite3_stmt* statement) {
    const int code = sqlite3_step(statement);
    if (code == SQLITE_ROW) return true;
    if (code != SQLITE_DONE) Fail(sqlite3_errmsg(db_.Handle()));
    return false;
  }

  [[noreturn]] static void Fail(const std::string& message) {
    throw std::runtime_error("limit: " + message);
  }

  RawDatabase db_;
  std::string ctrlAccountId_;
  bool wholeFamilies_;
  sqlite3_stmt* rules_ = nullptr;
  sqlite3_stmt* periodAmounts_ = nullptr;
  sqlite3_stmt* records_ = nullptr;
  sqlite3_stmt* updates_[4] = {};
  std::map<std::string, std::vector<Parameter>> parameters_;
  std::unordered_map<std::string, Family> families_;
  std::unordered_map<std::string, std::vector<StoredRecord>> departmentRecords_;
  int rowsRead_ = 0;
  int rowsWritten_ = 0;
};

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The targets the cases are held to, noted as the cases run and printed after them.
class Targets {
 public:
  // A case's figure; a later run of the same case (the library runs a case more than once
  // while it settles the iterations) replaces it.
  static void Note(const std::string& name, const std::string& figure, double value, double limit) {
    const std::string what = name + " " + figure;
    for (Row& row : Rows()) {
      if (row.what != what) continue;
      row = {what, value, limit};
      return;
    }
    Rows().push_back({what, value, limit});
  }
  // The check's and the limit's time per line of a case, for the growth from 100 to 10,000
  // lines.
  static void NotePerLine(int lines, int rules, int facts, bool writeBack, double checkUs,
                          double limitUs) {
    PerLine()[{rules, facts, writeBack, lines}] = {checkUs, limitUs};
  }
  static bool Print() {
    NoteGrowth();
    bool allMet = true;
    std::printf("\ntargets (figure <= limit):\n");
    for (const Row& row : Rows()) {
      const bool met = row.value <= row.limit;
      allMet = allMet && met;
      std::printf("  %-62s %10.3f <= %8.3f  %s\n", row.what.c_str(), row.value, row.limit,
                  met ? "met" : "NOT MET");
    }
    std::printf("%s\n", Rows().empty() ? "no case with a target ran"
                        : allMet       ? "every target met"
                                       : "some targets not met");
    return allMet;
  }

 private:
  struct Row {
    std::string what;
    double value;
    double limit;
  };
  struct Case {
    int rules;
    int facts;
    bool writeBack;
    int lines;
    bool operator<(const Case& other) const {
      return std::tie(rules, facts, writeBack, lines) <
             std::tie(other.rules, other.facts, other.writeBack, other.lines);
    }
  };
  static std::vector<Row>& Rows() {
    static std::vector<Row> rows;
    return rows;
  }
  static std::map<Case, std::pair<double, double>>& PerLine() {
    static std::map<Case, std::pair<double, double>> perLine;
    return perLine;
  }
  // us/line at 10,000 lines over us/line at 100, for the check against the limit's.
  static void NoteGrowth() {
    for (bool writeBack : {false, true}) {
      auto small = PerLine().find({1, 1000000, writeBack, 100});
      auto large = PerLine().find({1, 1000000, writeBack, 10000});
      if (small == PerLine().end() || large == PerLine().end()) continue;
      Note("BM_Check/lines:100->10000/rules:1/facts:1000000/write:" + std::to_string(writeBack),
           "us/line growth", large->second.first / small->second.first,
           large->second.second / small->second.second);
    }
  }
};

// The stored February period amount and December closing of the first department's first
// family: 10 and 120 as loaded.
bool StoredRowsAsLoaded(BenchBudget& budget, const std::string& item) {
  const test::CaliberPairs calibers{kDepartment, Department(0)};
  const auto stored = [&](int kind, int column, double expected) {
    Variant value =
        budget.Fixture().StoredFact(item, FactTarget(kind, 1, Group(1)), calibers, column);
    return !value.IsEmpty() && !value.IsNull() && value.ToDouble() == expected;
  };
  return stored(2, kMonth, 10) && stored(4, 12, 120);
}

void BM_CheckMemory(benchmark::State& state) {
  if (!sqliteCounted) {
    state.SkipWithError("SQLite's allocations cannot be counted");
    return;
  }
  const int lines = static_cast<int>(state.range(0));
  const int rules = static_cast<int>(state.range(1));
  const std::string item = rules == 1 ? kOneRuleItem : kFiveRuleItem;
  BenchBudget& budget = Budget(static_cast<int>(state.range(2)));
  // Departments no other case checks, so that what the engine keeps per department (names,
  // for one) is this claim's; a one-line claim of yet another department first, so that
  // what the engine keeps once per process is not.
  const std::vector<ClaimLine> claim =
      ClaimLines(lines, item, budget.Departments(), budget.Departments() - lines - 1);
  std::shared_ptr<clsControl> control = budget.Fixture().NewControl();
  std::shared_ptr<clsVoucher> first =
      Claim(ClaimLines(1, item, budget.Departments(), budget.Departments() - 1), "5", false);
  control->CheckOverBudget(first);
  double seconds = 0;
  int64_t peakBytes = 0;
  int64_t sqliteBytes = 0;
  for (auto _ : state) {
    std::shared_ptr<clsVoucher> voucher = Claim(claim, "5", false);
    heapTally.Reset();
    sqliteTally.Reset();
    countingHeap = true;
    const auto start = std::chrono::steady_clock::now();
    control->CheckOverBudget(voucher);
    const double checked = Seconds(start);
    countingHeap = false;
    peakBytes = std::max(peakBytes, heapTally.peak.load());
    sqliteBytes = std::max(sqliteBytes, sqliteTally.peak.load());
    if (voucher->ControlResult() != -1) {
      state.SkipWithError(("not passed: " + voucher->ControlResultInfo()).c_str());
      break;
    }
    seconds += checked;
    state.SetIterationTime(checked);
  }
  const double checks = static_cast<double>(state.iterations());
  if (checks == 0) return;
  state.counters["us/line"] = seconds * 1e6 / checks / lines;
  state.counters["peak_MB"] = static_cast<double>(peakBytes) / (1024 * 1024);
  state.counters["sqlite_MB"] = static_cast<double>(sqliteBytes) / (1024 * 1024);
  state.counters["bytes/line/rule"] =
      static_cast<double>(peakBytes) / (static_cast<double>(lines) * rules);
  Targets::Note("BM_CheckMemory/lines:" + std::to_string(lines) + "/rules:" + std::to_string(rules),
                "bytes/line/rule", state.counters["bytes/line/rule"], 3072);
}
BENCHMARK(BM_CheckMemory)
    ->ArgNames({"lines", "rules", "facts"})
    ->ArgsProduct({{10000}, {1, 5}, {1000000}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Runs `limit` on the claim; false, with the case failed, unless it passed.
bool LimitPassed(benchmark::State& state, Limit& limit, const std::vector<ClaimLine>& claim,
                 double amount, bool writeBack) {
  try {
    if (limit.Check(claim, amount, writeBack)) return true;
    state.SkipWithError("the limit or the family floor did not pass the claim");
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
  return false;
}

// Whether the check passed the voucher; the case fails unless it did.
bool CheckPassed(benchmark::State& state, clsVoucher& voucher) {
  if (voucher.ControlResult() == -1) return true;
  state.SkipWithError(("not passed: " + voucher.ControlResultInfo()).c_str());
  return false;
}

// The targets of a case of 10 lines or more.
void NoteTargets(benchmark::State& state, int lines, int rules, bool writeBack,
                 double secondsPerCheck) {
  if (lines < 10) return;
  const std::string name =
      "BM_Check/lines:" + std::to_string(lines) + "/rules:" + std::to_string(rules) +
      "/facts:" + std::to_string(state.range(2)) + "/write:" + std::to_string(writeBack);
  Targets::Note(name, "floor_ratio", state.counters["floor_ratio"], 2.5);
  if (writeBack) Targets::Note(name, "write_ratio", state.counters["write_ratio"], 1.4);
  if (lines == 100 && rules == 1 && state.range(2) == 10000 && !writeBack) {
    Targets::Note(name, "ms", secondsPerCheck * 1e3, 3);
  }
}

void BM_Check(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const int groups = static_cast<int>(state.range(1));
  const std::string item = groups == 1 ? kOneRuleItem : kFiveRuleItem;
  BenchBudget& budget = Budget(static_cast<int>(state.range(2)));
  const bool writeBack = state.range(3) != 0;
  const std::vector<ClaimLine> claim = ClaimLines(lines, item, budget.Departments());
  const int families = std::min(lines, budget.Departments()) * groups;
  const int written = writeBack ? 4 * families : 0;
  std::shared_ptr<clsControl> control = budget.Fixture().NewControl();
  Limit limit(budget.BudgetPath(), budget.Fixture().Server().CtrlAccountId(), false);
  Limit familyFloor(budget.BudgetPath(), budget.Fixture().Server().CtrlAccountId(), true);
  // With the write-back the check posts 5 per line, the limit -10 and the floor 5, so that
  // every iteration starts from the stored rows the last one started from.
  const double limitAmount = writeBack ? -10 : 5;
  // A one-line claim through all three first, so that what is done once per context or
  // process (the first write-back of a database, for one) is not timed.
  const std::vector<ClaimLine> first = ClaimLines(1, item, budget.Departments());
  std::shared_ptr<clsVoucher> firstReadOnly = Claim(first, "5", false);
  control->CheckOverBudget(firstReadOnly);
  std::shared_ptr<clsVoucher> firstVoucher = Claim(first, "5", writeBack);
  control->CheckOverBudget(firstVoucher);
  if (!LimitPassed(state, limit, first, limitAmount, writeBack) ||
      !LimitPassed(state, familyFloor, first, 5, writeBack)) {
    return;
  }

  double checkSeconds = 0;
  double limitSeconds = 0;
  double floorSeconds = 0;
  double writingCpuSeconds = 0;
  double readingCpuSeconds = 0;
  double syncingCpuSeconds = 0;
  int64_t statements = 0;
  for (auto _ : state) {
    if (writeBack) {
      // The limit and the floor wrote through connections of their own, so the engine's
      // page cache was dropped: refilled untimed, both timed checks find it warm.
      std::shared_ptr<clsVoucher> refill = Claim(claim, "5", false);
      control->CheckOverBudget(refill);
      std::shared_ptr<clsVoucher> readOnly = Claim(claim, "5", false);
      const double cpuStart = CpuSeconds();
      control->CheckOverBudget(readOnly);
      readingCpuSeconds += CpuSeconds() - cpuStart;
      if (!CheckPassed(state, *readOnly)) break;
    }
    std::shared_ptr<clsVoucher> voucher = Claim(claim, "5", writeBack);
    const int64_t before = ado::Connection::TotalStatementCount();
    const double cpuStart = CpuSeconds();
    const double syncStart = syncCpuSeconds;
    const auto checkStart = std::chrono::steady_clock::now();
    control->CheckOverBudget(voucher);
    const double checked = Seconds(checkStart);
    writingCpuSeconds += CpuSeconds() - cpuStart;
    syncingCpuSeconds += syncCpuSeconds - syncStart;
    statements += ado::Connection::TotalStatementCount() - before;
    if (!CheckPassed(state, *voucher)) break;

    const auto limitStart = std::chrono::steady_clock::now();
    if (!LimitPassed(state, limit, claim, limitAmount, writeBack)) break;
    const double limited = Seconds(limitStart);
    const auto floorStart = std::chrono::steady_clock::now();
    if (!LimitPassed(state, familyFloor, claim, 5, writeBack)) break;
    const double floored = Seconds(floorStart);
    if (limit.Families() != families || limit.RowsRead() != 2 * families ||
        PeriodAmountRecords(*voucher) != families || limit.RowsWritten() != written) {
      state.SkipWithError("the check and the limit did not work on the same records");
      break;
    }
    if (familyFloor.Families() != families || familyFloor.RowsRead() != 8 * families ||
        familyFloor.RowsWritten() != written) {
      state.SkipWithError("the family floor did not read every family whole");
      break;
    }
    checkSeconds += checked;
    limitSeconds += limited;
    floorSeconds += floored;
    state.SetIterationTime(checked);
  }
  if (writeBack && !StoredRowsAsLoaded(budget, item)) {
    state.SkipWithError("the stored rows were not restored");
  }
  const double checks = static_cast<double>(state.iterations());
  if (checks == 0 || limitSeconds == 0 || floorSeconds == 0) return;
  state.counters["us/line"] = checkSeconds * 1e6 / checks / lines;
  state.counters["statements/line"] = static_cast<double>(statements) / checks / lines;
  state.counters["limit_us"] = limitSeconds * 1e6 / checks;
  state.counters["floor_us"] = floorSeconds * 1e6 / checks;
  state.counters["limit_ratio"] = checkSeconds / limitSeconds;
  state.counters["floor_ratio"] = checkSeconds / floorSeconds;
  if (writeBack && readingCpuSeconds > 0) {
    state.counters["write_ratio"] = (writingCpuSeconds - syncingCpuSeconds) / readingCpuSeconds;
    state.counters["sync_cpu_us"] = syncingCpuSeconds * 1e6 / checks;
  }
  NoteTargets(state, lines, groups, writeBack, checkSeconds / checks);
  Targets::NotePerLine(lines, groups, static_cast<int>(state.range(2)), writeBack,
                       state.counters["us/line"], limitSeconds * 1e6 / checks / lines);
}
BENCHMARK(BM_Check)
    ->ArgNames({"lines", "rules", "facts", "write"})
    ->ArgsProduct({{1, 10, 100, 1000}, {1, 5}, {10000, 1000000}, {0, 1}})
    ->Args({10000, 1, 1000000, 0})
    ->Args({10000, 1, 1000000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// BM_Route/<lines>/<rules>/<fact rows>/<write>
//   The same claim checked through the embedded engine and, on a context of its own, through
//   the SQLite ODBC driver (the server folder mapped to "odbc:", as the driver-parameterized
//   tests map it), one after the other in each iteration, on the same files. With the
//   write-back the embedded check posts 5 per line and the ODBC check -5, so every iteration
//   starts from the stored rows the last one started from. The time shown is the ODBC check's.
//     embedded_us/line, odbc_us/line  each route's time per line;
//     embedded_statements/line, odbc_statements/line
//                                     the statements each route ran per line
//                                     (Connection::TotalStatementCount);
//     route_ratio                     the ODBC check's time / the embedded check's time.
// The contexts and every connection they open are made while their route is in force.
void BM_Route(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const std::string item = state.range(1) == 1 ? kOneRuleItem : kFiveRuleItem;
  BenchBudget& budget = Budget(static_cast<int>(state.range(2)));
  const bool writeBack = state.range(3) != 0;
  const std::string folder = budget.Fixture().Server().Folder();
  const std::vector<ClaimLine> claim = ClaimLines(lines, item, budget.Departments());
  const std::vector<ClaimLine> first = ClaimLines(1, item, budget.Departments());
  std::shared_ptr<clsControl> embedded = budget.Fixture().NewControl();
  std::shared_ptr<clsControl> odbc;
  std::shared_ptr<ado::Connection> odbcAccount;
  try {
    test::DriverRoute route(test::Driver::OdbcSqlite, folder);
    odbcAccount = std::make_shared<ado::Connection>();
    odbcAccount->Open(budget.Fixture().Server().AccountConnectionString(), "", "", -1);
    odbc = std::make_shared<clsControl>();
    odbc->Init(Variant(odbcAccount));
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  // A one-line claim through both first, so that what is done once per context is not timed.
  std::shared_ptr<clsVoucher> firstEmbedded = Claim(first, "5", writeBack);
  embedded->CheckOverBudget(firstEmbedded);
  std::shared_ptr<clsVoucher> firstOdbc = Claim(first, "-5", writeBack);
  {
    test::DriverRoute route(test::Driver::OdbcSqlite, folder);
    odbc->CheckOverBudget(firstOdbc);
  }
  if (!CheckPassed(state, *firstEmbedded) || !CheckPassed(state, *firstOdbc)) return;

  double embeddedSeconds = 0;
  double odbcSeconds = 0;
  int64_t embeddedStatements = 0;
  int64_t odbcStatements = 0;
  for (auto _ : state) {
    std::shared_ptr<clsVoucher> viaEngine = Claim(claim, "5", writeBack);
    const int64_t embeddedBefore = ado::Connection::TotalStatementCount();
    const auto embeddedStart = std::chrono::steady_clock::now();
    embedded->CheckOverBudget(viaEngine);
    const double embeddedChecked = Seconds(embeddedStart);
    embeddedStatements += ado::Connection::TotalStatementCount() - embeddedBefore;
    if (!CheckPassed(state, *viaEngine)) break;

    std::shared_ptr<clsVoucher> viaOdbc = Claim(claim, "-5", writeBack);
    double odbcChecked = 0;
    {
      test::DriverRoute route(test::Driver::OdbcSqlite, folder);
      const int64_t odbcBefore = ado::Connection::TotalStatementCount();
      const auto odbcStart = std::chrono::steady_clock::now();
      odbc->CheckOverBudget(viaOdbc);
      odbcChecked = Seconds(odbcStart);
      odbcStatements += ado::Connection::TotalStatementCount() - odbcBefore;
    }
    if (!CheckPassed(state, *viaOdbc)) break;
    embeddedSeconds += embeddedChecked;
    odbcSeconds += odbcChecked;
    state.SetIterationTime(odbcChecked);
  }
  if (writeBack && !StoredRowsAsLoaded(budget, item)) {
    state.SkipWithError("the stored rows were not restored");
  }
  const double checks = static_cast<double>(state.iterations());
  if (checks == 0 || embeddedSeconds == 0) return;
  state.counters["embedded_us/line"] = embeddedSeconds * 1e6 / checks / lines;
  state.counters["odbc_us/line"] = odbcSeconds * 1e6 / checks / lines;
  state.counters["route_ratio"] = odbcSeconds / embeddedSeconds;
  state.counters["embedded_statements/line"] =
      static_cast<double>(embeddedStatements) / checks / lines;
  state.counters["odbc_statements/line"] = static_cast<double>(odbcStatements) / checks / lines;
  const std::string name =
      "BM_Route/lines:" + std::to_string(lines) + "/rules:" + std::to_string(state.range(1)) +
      "/facts:" + std::to_string(state.range(2)) + "/write:" + std::to_string(writeBack);
  Targets::Note(name, "route_ratio", odbcSeconds / embeddedSeconds, 1.5);
}
BENCHMARK(BM_Route)
    ->ArgNames({"lines", "rules", "facts", "write"})
    ->ArgsProduct({{10, 100}, {1, 5}, {10000}, {0, 1}})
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

// The process keeps what it frees, as a host that checks documents one after another should
// (see the README): with glibc's defaults, whether a case's freed memory goes back to the
// system and is faulted in again by the next check depends on the cases run before it, which
// made a 100-line check twice as slow when it ran first.
int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Targets::Print();
  return 0;
}
