/*
 * Exercises the fact-data collection against a test server, from building keys and holding records
 * through loading them by the budget database's procedures, converting budgets, applying the
 * preset formula, writing period values back in all-or-nothing batches, and handing drill-down
 * calls to subsystem components. The fixture seeds the budget database directly, opens the account
 * connection and builds a collection with Init. Helpers write fact and budget rows as SQL, build
 * probes, read stored columns back, and produce the exact text of a pending write-back through the
 * friend access to UpdateBatch. Each test rebuilds the rows it relies on.
 */
#include "documents/clsFactDatas.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/clsControl.h"
#include "core/clsOption.h"
#include "documents/clsFactData.h"
#include "documents/clsFactDataPeriodValue.h"
#include "documents/clsFactDataPeriodValues.h"
#include "platform/Error.h"
#include "platform/Registry.h"
#include "platform/SqlText.h"
#include "platform/ado/Connection.h"
#include "tests/Drivers.h"
#include "tests/TestErrors.h"
#include "tests/TestServer.h"

namespace corvane {

namespace {

// Passed to Init as the budget database name; the expected statements and procedure calls show it
// prefixed to the table and procedure names with "..".
constexpr const char* kBudgetName = "zkdata_900_2026";
// The item every FactRow and BudgetRow writes and every Probe asks for; SetUp inserts it into
// BG_Item.
constexpr const char* kItem = "0101";
// Target codes of group 001: the third character is the kind (1 opening,
// 2 period amount, 3 cumulative, 4 closing, 5 preset formula).
constexpr const char* kOpening = "12111001";
constexpr const char* kAmount = "12211001";
constexpr const char* kCumulative = "12311001";
constexpr const char* kClosing = "12411001";
// Kind 5 asks for no family: ApplyPresetFormula returns true without touching anything, so a
// lookup of this target shows every sibling's converted budget as loaded.
constexpr const char* kPreset = "12511001";

// Default-constructed, all six strings are empty, and the rows written with them store '' in the
// caliber columns rather than Null.
struct Calibers {
  std::string key1, code1, key2, code2, key3, code3;
};

// Six quoted literals, in the column order the inserts of FactRow and BudgetRow list them: key 1,
// code 1, key 2, code 2, key 3, code 3.
std::string CaliberValues(const Calibers& c) {
  return SqlText::Quote(c.key1) + "," + SqlText::Quote(c.code1) + "," + SqlText::Quote(c.key2) +
         "," + SqlText::Quote(c.code2) + "," + SqlText::Quote(c.key3) + "," +
         SqlText::Quote(c.code3);
}

// Twelve column values: the given ones first, NULL for the rest when asked.
std::string PeriodValues(const std::vector<double>& values, const char* rest = "0") {
  // Each value is prefixed with a comma so the text follows the period or design literal directly.
  // For {100, 999} it gives ",100,999" followed by ten ",0"; values past the twelfth are never
  // written.
  std::string text;
  for (size_t i = 0; i < 12; ++i) {
    text += "," + (i < values.size() ? NumberText(values[i]) : std::string(rest));
  }
  return text;
}

// The assignment of a change `change` ("+5") to a stored value: the sum,
// rounded by the database to 15 significant digits (a whole sum as it is).
std::string Added(const std::string& column, const std::string& change) {
  // Worked example for a stored 0.2 plus a change of 0.1: the binary sum 0.30000000000000004 is
  // not whole, log10 of it is about -0.52, so floor is -1 and round keeps 14-(-1) = 15 decimals,
  // giving 0.3. A sum such as 105 under 1E15 is returned whole as it is.
  const std::string sum = "coalesce(" + column + ",0)" + change;
  return "case when " + sum + "=0 then 0 when abs(" + sum + ")<1E15 and " + sum + "=round(" + sum +
         ",0) then " + sum + " else round(" + sum + ",cast(14-floor(log10(abs(" + sum +
         "))) as int)) end";
}

// The assignments of a record's write-back to value columns `columns`: each
// column keeps what it holds, but for the changes (SQL literals) posted into it
// and the values set on it.
std::string Assignments(const std::vector<int>& columns, const std::map<int, std::string>& changes,
                        const std::map<int, std::string>& values = {}) {
  // Columns that have neither a change nor a value get the literal NULL for both, so their case
  // reads "when NULL is null then fPeriodN" and keeps the stored value. A set value is tested
  // first and wins over any change.
  std::string text;
  for (int column : columns) {
    const std::string name = "fPeriod" + std::to_string(column);
    const std::string value = values.count(column) ? values.at(column) : "NULL";
    const std::string change = changes.count(column) ? changes.at(column) : "NULL";
    // The first assignment starts with a single space and the later ones with ", ", which is
    // exactly how the expected statements follow the word "set".
    text += std::string(text.empty() ? "" : ",") + " " + name + "=case when " + value +
            " is not null then " + value + " when " + change + " is null then " + name + " else " +
            Added(name, "+" + change) + " end";
  }
  // For example Assignments({1}, {{1, "5"}}) yields " fPeriod1=case when NULL is not null then
  // NULL when 5 is null then fPeriod1 else <the rounded sum of fPeriod1 and +5> end".
  return text;
}

// Periods are addressed by their 1-based number as a 16-bit Variant, so the list follows the
// period order 1..Count rather than insertion order.
std::vector<double> Facts(const std::shared_ptr<clsFactData>& record) {
  std::vector<double> values;
  for (int p = 1; p <= record->PeriodValues()->Count(); ++p) {
    values.push_back(record->PeriodValues()->Item(Variant(int16_t(p)))->FactValue());
  }
  return values;
}

std::vector<double> Budgets(const std::shared_ptr<clsFactData>& record) {
  std::vector<double> values;
  for (int p = 1; p <= record->PeriodValues()->Count(); ++p) {
    values.push_back(record->PeriodValues()->Item(Variant(int16_t(p)))->BudgetValue());
  }
  return values;
}

std::shared_ptr<clsFactDataPeriodValue> PeriodOf(const std::shared_ptr<clsFactData>& record,
                                                 int period) {
  return record->PeriodValues()->Item(Variant(int16_t(period)));
}

// The size check is an ASSERT, so on a length mismatch this helper returns before comparing any
// values; the per-period values may then differ by at most 1e-9.
void ExpectValues(const std::vector<double>& actual, const std::vector<double>& expected,
                  const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(actual[i], expected[i], 1e-9) << what << ", period " << i + 1;
  }
}

// Everything a caller reads of a record, each value to the last digit.
std::string Described(const std::shared_ptr<clsFactData>& record) {
  std::ostringstream text;
  // Seventeen significant digits print every double distinctly, so two records only compare equal
  // here when their values agree to the last bit.
  text.precision(17);
  text << record->PKID() << '|' << record->itemCode() << '|' << record->TargetCode() << '|'
       << record->CaliberKey1() << '|' << record->caliberCode1() << '|' << record->CaliberKey2()
       << '|' << record->caliberCode2() << '|' << record->CaliberKey3() << '|'
       << record->caliberCode3() << '|' << record->PeriodType() << '|' << record->RowId() << '|'
       << record->IsUpdate() << record->IsFinded();
  for (int16_t p = 1; p <= record->PeriodValues()->Count(); ++p) {
    std::shared_ptr<clsFactDataPeriodValue> value = PeriodOf(record, p);
    text << '|' << value->Period() << ':' << value->BudgetValue() << ',' << value->FactValue()
         << ',' << value->OldValue() << ',' << value->StoredValue().value_or(-1) << ','
         << value->IsFactValueSet();
  }
  return text.str();
}

// `datas` holds what `expected` holds, in its order, record for record.
void ExpectSameRecords(clsFactDatas& datas, clsFactDatas& expected) {
  // Records are compared position by position, so a collection that holds the same records in a
  // different order fails.
  ASSERT_EQ(datas.Count(), expected.Count());
  for (int32_t i = 0; i < expected.Count(); ++i) {
    EXPECT_EQ(Described(datas.Item(Variant(i))), Described(expected.Item(Variant(i))));
  }
}

}  // namespace

// Fact data of item 0101 reached as the context reaches it: through the
// account connection with the budget database's name before the tables.
class clsFactDatasTest : public ::testing::Test {
 protected:
  // The item and rule rows go into the budget database before the account connection opens;
  // Rule(0) leaves exactly one started rule, for item 0101 and target group 001.
  void SetUp() override {
    Budget("insert into BG_Item (cItemCode, cItemName) values ('0101', 'Travel')");
    Rule(0);
    cnn_->Open(server_.AccountConnectionString());
    datas_ = NewCollection(cnn_);
  }

  // Every collection gets its own option object and the server's control account id; tests hand in
  // other connections, or the same one, to model separate writers.
  std::shared_ptr<clsFactDatas> NewCollection(const std::shared_ptr<ado::Connection>& cnn) {
    auto datas = std::make_shared<clsFactDatas>();
    datas->Init(cnn, std::make_shared<clsOption>(), server_.CtrlAccountId(), kBudgetName);
    return datas;
  }

  // Runs straight on the budget database, outside cnn_ and any transaction a collection opens,
  // which is how tests model another writer changing rows between a read and a write.
  void Budget(const std::string& sql) { server_.Exec(server_.BudgetDatabase(), sql); }

  // The started rule of item 0101 and group 001 with its split rule.
  void Rule(int averageFunction) {
    // Clearing the table first leaves only this one rule. The test cases show averageFunction 1
    // splitting a budget evenly across periods and 0 splitting what remains after earlier actuals.
    Budget("delete from BG_CtrlRulesMaster");
    Budget(
        "insert into BG_CtrlRulesMaster (cId, cItemCode, cTargetGroup, iAverageFunction, "
        "bStartCtrl) values ('R1', '0101', '001', " +
        std::to_string(averageFunction) + ", 1)");
  }

  // A row of bg_ctrlfactdatas of item 0101.
  void FactRow(const std::string& target, const std::string& period,
               const std::vector<double>& values, const Calibers& calibers = {}) {
    // Columns past the given values store 0, and the calibers default to empty strings, so the
    // row's key matches a probe made with default Calibers.
    Budget(
        "insert into BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, "
        "cCaliberKey2, cCaliberCode2, cCaliberKey3, cCaliberCode3, cPeriod, fPeriod1, fPeriod2, "
        "fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, "
        "fPeriod11, fPeriod12) values ('0101', " +
        SqlText::Quote(target) + "," + CaliberValues(calibers) + "," + SqlText::Quote(period) +
        PeriodValues(values) + ")");
  }

  // The budget of a fact target (the same code with "1" as second character),
  // designed in layout `design` (an SQL literal: '0', NULL, '').
  void BudgetRow(const std::string& factTarget, const std::string& design,
                 const std::vector<double>& values, const Calibers& calibers = {}) {
    // The budget's target replaces the second character with "1": kAmount "12211001" becomes
    // "11211001". `design` goes into iPeriodType unquoted, so callers pass '0', NULL or '' as SQL
    // text.
    std::string target = factTarget.substr(0, 1) + "1" + factTarget.substr(2);
    Budget(
        "insert into BG_BudgetDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, "
        "cCaliberKey2, cCaliberCode2, cCaliberKey3, cCaliberCode3, iPeriodType, fPeriod1, "
        "fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, "
        "fPeriod10, fPeriod11, fPeriod12) values ('0101', " +
        SqlText::Quote(target) + "," + CaliberValues(calibers) + "," + design +
        PeriodValues(values) + ")");
  }

  // A monthly family: opening 100, 10 a month, the cumulative and closing
  // records stale (999) until the preset formula derives them; budgets of
  // 1,000 opening and 20 a month.
  void MonthlyFamily() {
    // Traced through the preset formula: opening p = 100 + 10(p-1) and closing p = 100 + 10p, so
    // closing 12 is 220 and cumulative 12 is 120; on the budget side opening p = 1000 + 20(p-1),
    // so cumulative 12 is 240.
    FactRow(kOpening, "0", {100, 999, 999});
    FactRow(kAmount, "0", {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10});
    FactRow(kCumulative, "0", {999});
    FactRow(kClosing, "0", {999});
    BudgetRow(kOpening, "0", {1000, 555});
    BudgetRow(kAmount, "0", {20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20});
  }

  // Filters only on item, target and caliber code 1, so tests that hold several rows of one target
  // keep them apart through code 1.
  double Stored(const std::string& target, int column, const Calibers& calibers = {}) {
    return server_
        .Scalar(server_.BudgetDatabase(),
                "select fPeriod" + std::to_string(column) +
                    " from BG_CtrlFactDatas where cItemCode='0101' and cTargetCode=" +
                    SqlText::Quote(target) + " and cCaliberCode1=" + SqlText::Quote(calibers.code1))
        .ToDouble();
  }

  std::vector<double> StoredRow(const std::string& target) {
    std::vector<double> values;
    for (int column = 1; column <= 12; ++column) values.push_back(Stored(target, column));
    return values;
  }

  // Only the item, target and calibers are set; the PKID, layout and period values stay as the
  // default-constructed record has them.
  static std::shared_ptr<clsFactData> Probe(const std::string& target,
                                            const Calibers& calibers = {}) {
    auto probe = std::make_shared<clsFactData>();
    probe->itemCode(kItem);
    probe->TargetCode(target);
    probe->CaliberKey1(calibers.key1);
    probe->caliberCode1(calibers.code1);
    probe->CaliberKey2(calibers.key2);
    probe->caliberCode2(calibers.code2);
    probe->CaliberKey3(calibers.key3);
    probe->caliberCode3(calibers.code3);
    return probe;
  }

  std::shared_ptr<clsFactData> Held(const std::string& target, const Calibers& calibers = {}) {
    // The key comes from a fresh probe of the same codes, so the record is found by its codes even
    // after the held one's own fields change; no object when nothing is held under that key.
    return datas_->Item(Variant(datas_->GetFactDataKey(Probe(target, calibers), target)));
  }

  // The batch Update would send a server now.
  std::string PendingBatch() {
    // Marked records are taken in collection order, which is the order of the statements in the
    // expected batch text.
    std::vector<std::shared_ptr<clsFactData>> marked;
    for (int32_t i = 0; i < datas_->Count(); ++i) {
      if (datas_->Item(Variant(i))->IsUpdate()) marked.push_back(datas_->Item(Variant(i)));
    }
    std::vector<std::shared_ptr<clsFactData>> written;
    // Builds the every-column form of the batch without running it and without unmarking anything;
    // the text is empty when no marked record differs from what is stored.
    return datas_->UpdateBatch(marked, clsFactDatas::UpdateForm::EveryColumn, written).Text();
  }

  std::string ProcedureCall(const std::string& procedure,
                            const std::shared_ptr<clsFactData>& probe) {
    return datas_->ProcedureCall(procedure, probe);
  }

  // Each test gets its own server; the fixture's collection and connection are torn down with the
  // fixture.
  test::TestServer server_;
  std::shared_ptr<ado::Connection> cnn_ = std::make_shared<ado::Connection>();
  std::shared_ptr<clsFactDatas> datas_;
};

// Eight apostrophes open the eight fields: item "A", target 12211001 and six empty caliber fields
// give "'A'12211001''''''". An apostrophe or backslash inside a field gets a backslash before it.
TEST_F(clsFactDatasTest, KeyPutsAnApostropheBeforeEachOfEightFields) {
  struct Case {
    const char* name;
    std::string item, target;
    Calibers calibers;
    std::string key;
  };
  const std::vector<Case> cases = {
      {"no calibers", "A", "12211001", {}, "'A'12211001''''''"},
      {"keys and codes alternate pair by pair",
       "0101",
       "12211001",
       {"dept", "D1", "person", "P1", "project", "J1"},
       "'0101'12211001'dept'D1'person'P1'project'J1"},
      {"nothing trimmed or upper-cased",
       " a ",
       "t",
       {"k", "oK", "", "x ", "", ""},
       "' a 't'k'oK''x ''"},
      {"apostrophe and backslash in codes escaped",
       "A'",
       "t",
       {"k", "O'K", "", "a\\b", "", ""},
       "'A\\''t'k'O\\'K''a\\\\b''"},
  };
  for (const Case& c : cases) {
    // The probe's own target is "ignored"; the key takes the target from the second argument,
    // which is what lets one probe build the keys of a whole family.
    auto record = Probe("ignored", c.calibers);
    record->itemCode(c.item);
    EXPECT_EQ(datas_->GetFactDataKey(record, c.target), c.key) << c.name;
  }
  // Codes whose apostrophes would line up with the separators stay apart.
  auto first = Probe("ignored");
  first->itemCode("A'B");
  auto second = Probe("ignored");
  second->itemCode("A");
  // Unescaped, item "A'B" with target "T" and item "A" with target "B'T" would both read 'A'B'T;
  // with escaping they become 'A\'B'T and 'A'B\'T.
  EXPECT_NE(datas_->GetFactDataKey(first, "T"), datas_->GetFactDataKey(second, "B'T"));
  auto keyEnd = Probe("ignored", {"k'", "", "", "", "", ""});
  auto codeStart = Probe("ignored", {"k", "'", "", "", "", ""});
  EXPECT_NE(datas_->GetFactDataKey(keyEnd, "T"), datas_->GetFactDataKey(codeStart, "T"));
  // A null record fails with the object-not-set error rather than yielding a key.
  EXPECT_EQ(test::ErrorOf([&] { datas_->GetFactDataKey(nullptr, kAmount); }).number(),
            errnum::kObjectNotSet);
}

TEST_F(clsFactDatasTest, AddItemAndExitsFollowTheKeys) {
  auto first = Probe(kAmount);
  first->PKID(datas_->GetFactDataKey(first, kAmount));
  auto second = Probe(kOpening);
  second->PKID(datas_->GetFactDataKey(second, kOpening));
  datas_->Add(first);
  datas_->Add(second);

  // A record under a held key takes the held one's place.
  auto replacement = Probe(kAmount);
  replacement->PKID(first->PKID());
  // Add keys by the PKID it is given, so the replacement lands in the first record's slot and
  // keeps position 0 while the second record stays at 1.
  datas_->Add(replacement);
  EXPECT_EQ(datas_->Count(), 2);
  EXPECT_EQ(datas_->Item(Variant(0)), replacement);
  EXPECT_EQ(datas_->Item(Variant(first->PKID())), replacement);
  EXPECT_EQ(datas_->Item(Variant(1)), second);

  // Exits computes the key from the fields, whatever the PKID says.
  auto probe = Probe(kAmount);
  EXPECT_TRUE(datas_->Exits(probe));
  // Changing a code changes the key Exits computes, so the same object is no longer found although
  // its PKID was never set.
  probe->caliberCode1("other");
  EXPECT_FALSE(datas_->Exits(probe));

  EXPECT_FALSE(datas_->Item(Variant(2)));
  EXPECT_FALSE(datas_->Item(Variant("no such key")));
  // Positions past the end and unknown keys give no object, while a negative position raises error
  // 1031.
  EXPECT_EQ(test::ErrorOf([&] { datas_->Item(Variant(-1)); }).number(), 1031);
  EXPECT_FALSE(datas_->NewItem("<x/>"));

  // A null Add fails with the business error and the fixed message instead of holding a null
  // record.
  Error noObject = test::ErrorOf([&] { datas_->Add(nullptr); });
  EXPECT_EQ(noObject.number(), errnum::kBusiness);
  EXPECT_EQ(noObject.description(), "没有找到相关的预算！");

  datas_->RemoveAll();
  EXPECT_EQ(datas_->Count(), 0);
}

// A filled collection given back its spare room finds every record by key
// and position as before, indexed or not, and takes more.
TEST_F(clsFactDatasTest, RecordsAreFoundAsBeforeOnceTheSpareRoomIsGivenBack) {
  // Two sizes are run so both a small collection and a larger one are shrunk, then extended, and
  // then searched by position and by PKID.
  for (const int count : {3, 20}) {
    SCOPED_TRACE(count);
    datas_->RemoveAll();
    std::vector<std::shared_ptr<clsFactData>> records;
    for (int i = 0; i < count; ++i) {
      records.push_back(Probe(kAmount));
      // The PKIDs are arbitrary texts, not keys computed from the fields, since Add and Item look
      // records up only by the PKID they were added under.
      records.back()->PKID("key " + std::to_string(i));
      datas_->Add(records.back());
    }
    datas_->ShrinkToFit();
    auto more = Probe(kOpening);
    more->PKID("one more");
    datas_->Add(more);
    records.push_back(more);
    ASSERT_EQ(datas_->Count(), count + 1);
    for (int i = 0; i <= count; ++i) {
      EXPECT_EQ(datas_->Item(Variant(i)), records[static_cast<size_t>(i)]);
      EXPECT_EQ(datas_->Item(Variant(records[static_cast<size_t>(i)]->PKID())),
                records[static_cast<size_t>(i)]);
    }
  }
}

TEST_F(clsFactDatasTest, InitNeedsAnOptionObject) {
  auto datas = std::make_shared<clsFactDatas>();
  // The failure leaves `datas` usable for the second call; that call has an option object and
  // fails only on the database name "x;drop", which is not a plain identifier.
  Error error = test::ErrorOf([&] { datas->Init(cnn_, nullptr, "acc", kBudgetName); });
  EXPECT_EQ(error.number(), 1024);
  EXPECT_EQ(error.description().rfind("初始化实际执行数集合时出错:", 0), 0u);
  EXPECT_EQ(test::ErrorOf([&] {
              datas->Init(cnn_, std::make_shared<clsOption>(), "acc", "x;drop");
            }).number(),
            1024);
}

// The records hold the codes of their rows, whatever letter case the probe
// gave them in, and a change to the probe afterwards is the probe's alone.
TEST_F(clsFactDatasTest, LoadedRecordsHoldTheirRowsCodesApartFromTheProbe) {
  const Calibers row = {"dept", "D01", "", "", "", ""};
  FactRow(kOpening, "0", {1}, row);
  FactRow(kAmount, "0", {2}, row);
  const std::vector<std::pair<const char*, Calibers>> cases = {
      {"same codes", row}, {"codes in another case", {"DEPT", "d01", "", "", "", ""}}};
  for (const auto& [name, given] : cases) {
    SCOPED_TRACE(name);
    datas_->RemoveAll();
    std::shared_ptr<clsFactData> probe = Probe(kAmount, given);
    // The probe asks for the amount, yet two records are held: the lookup reads every row of the
    // item, the target group and the calibers, so the opening row comes along.
    datas_->FindControlFactDatas(probe);
    ASSERT_EQ(datas_->Count(), 2);
    // Changed only after the load; the records keep the row's item and calibers, so nothing of the
    // probe is shared with them.
    probe->itemCode("9999");
    probe->CaliberKey1("other");
    probe->caliberCode1("X");
    for (int32_t i = 0; i < datas_->Count(); ++i) {
      std::shared_ptr<clsFactData> record = datas_->Item(Variant(i));
      EXPECT_EQ(record->itemCode(), kItem);
      EXPECT_EQ(record->CaliberKey1(), row.key1);
      EXPECT_EQ(record->caliberCode1(), row.code1);
    }
  }
}

TEST_F(clsFactDatasTest, LoadsThePeriodsOfEachLayoutFromItsColumns) {
  const std::vector<double> columns = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  FactRow("12211001", "0", columns);
  FactRow("12212001", "1", columns);
  FactRow("12213001", "2", columns);
  FactRow("12214001", "3", columns);
  FactRow("12215001", "5", columns);
  // Quarter 2 of the quarterly row is read from column 4, which is now Null, so that period must
  // read 0.
  Budget("update BG_CtrlFactDatas set fPeriod4 = NULL where cTargetCode = '12212001'");

  // FindControlFactDatas loads actual values only, which is why every budget below is 0 for as
  // many periods as the layout has.
  datas_->FindControlFactDatas(Probe(kAmount));

  struct Case {
    const char* target;
    std::vector<double> facts;
  };
  const std::vector<Case> cases = {
      {"12211001", columns},
      {"12212001", {1, 0, 7, 10}},  // the first month of each quarter; Null reads as 0
      {"12213001", {1}},
      {"12214001", {1}},
      {"12215001", {}},  // no layout: no period values
  };
  ASSERT_EQ(datas_->Count(), static_cast<int32_t>(cases.size()));
  for (size_t i = 0; i < cases.size(); ++i) {
    std::shared_ptr<clsFactData> record = datas_->Item(Variant(static_cast<int32_t>(i)));
    SCOPED_TRACE(cases[i].target);
    EXPECT_EQ(record->TargetCode(), cases[i].target);
    // The PKID each loaded record holds is its key built from the row's codes: apostrophe, item,
    // apostrophe, target, then six apostrophes for the empty calibers.
    EXPECT_EQ(record->PKID(), "'0101'" + std::string(cases[i].target) + "''''''");
    ExpectValues(Facts(record), cases[i].facts, "facts");
    ExpectValues(Budgets(record), std::vector<double>(cases[i].facts.size(), 0), "budgets");
    for (int p = 1; p <= record->PeriodValues()->Count(); ++p) {
      // Right after the load each period's loaded actual equals its current actual, which is the
      // base later write-backs measure changes against.
      EXPECT_EQ(PeriodOf(record, p)->OldValue(), PeriodOf(record, p)->FactValue());
    }
    EXPECT_FALSE(record->IsUpdate());
    EXPECT_FALSE(record->IsFinded());
  }
}

TEST_F(clsFactDatasTest, ReloadingARowReplacesTheHeldRecordInPlace) {
  FactRow(kOpening, "2", {100});
  FactRow(kAmount, "2", {10});
  datas_->FindControlFactDatas(Probe(kAmount));
  std::shared_ptr<clsFactData> posted = Held(kAmount);
  // The held record is changed before the reload to show that the reload does not keep it:
  // position 1 then holds a new object with the row's 10 again.
  PeriodOf(posted, 1)->FactValue(99);

  datas_->FindControlFactDatas(Probe(kAmount));
  EXPECT_EQ(datas_->Count(), 2);
  std::shared_ptr<clsFactData> reloaded = datas_->Item(Variant(1));
  EXPECT_NE(reloaded, posted);
  EXPECT_EQ(reloaded->TargetCode(), kAmount);
  EXPECT_EQ(PeriodOf(reloaded, 1)->FactValue(), 10);
}

TEST_F(clsFactDatasTest, ARowThatCannotBeBuiltFailsTheLoad) {
  struct Case {
    const char* name;
    const char* fix;
  };
  // Each case spoils one column of an otherwise valid row; even a Null key of an unused caliber
  // pair stops the row from being built.
  const std::vector<Case> cases = {
      {"Null caliber key, though the record has no such pair", "cCaliberKey3 = NULL"},
      {"Null period type", "cPeriod = NULL"},
      {"period type that is no number", "cPeriod = 'x'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Budget("delete from BG_CtrlFactDatas");
    FactRow(kAmount, "0", {1});
    Budget(std::string("update BG_CtrlFactDatas set ") + c.fix);
    datas_->RemoveAll();
    Error error = test::ErrorOf([&] { datas_->FindControlFactDatas(Probe(kAmount)); });
    EXPECT_EQ(error.number(), 1028);
    EXPECT_EQ(
        error.description().rfind("访问实际执行数表时出错:向实际执行数集合中增加对象时出错:", 0),
        0u)
        << error.description();
    // The failing row was the only one, so nothing was added before the failure and the collection
    // stays empty.
    EXPECT_EQ(datas_->Count(), 0);
  }
}

TEST_F(clsFactDatasTest, WritesTheChangedPeriodsOfEachLayout) {
  FactRow("12211001", "0", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  FactRow("12212001", "1", {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112});
  FactRow("12213001", "2", {201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212});
  datas_->FindControlFactDatas(Probe(kAmount));
  std::shared_ptr<clsFactData> monthly = Held("12211001");
  std::shared_ptr<clsFactData> quarterly = Held("12212001");
  std::shared_ptr<clsFactData> yearly = Held("12213001");
  // Monthly: period 1 goes from 1 to 6, a change of +5, and period 12 from 12 to 9.5, a change of
  // -2.5; these are the two changes in its expected statement.
  PeriodOf(monthly, 1)->FactValue(6);
  PeriodOf(monthly, 12)->FactValue(9.5);
  for (int q = 1; q <= 4; ++q)
    PeriodOf(quarterly, q)->FactValue(PeriodOf(quarterly, q)->FactValue() + 1);
  // 201.1 minus the loaded 201 is not exactly 0.1 in binary, yet the expected statement carries
  // the change as the literal 0.1.
  PeriodOf(yearly, 1)->FactValue(201.1);
  for (const auto& record : {monthly, quarterly, yearly}) record->IsUpdate(true);

  // Every statement ends with this where clause: item and target, then the three caliber keys,
  // then the three codes, each compared with its own literal.
  const std::string where =
      "' and cCaliberKey1='' and cCaliberKey2='' and cCaliberKey3='' and cCaliberCode1='' and "
      "cCaliberCode2='' and cCaliberCode3=''";
  EXPECT_EQ(PendingBatch(),
            "\r\nupdate zkdata_900_2026..bg_ctrlfactdatas set" +
                Assignments({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {{1, "5"}, {12, "-2.5"}}) +
                " where cItemCode='0101' and cTargetCode='12211001" + where +
                "\r\nupdate zkdata_900_2026..bg_ctrlfactdatas set" +
                Assignments({1, 4, 7, 10}, {{1, "1"}, {4, "1"}, {7, "1"}, {10, "1"}}) +
                " where cItemCode='0101' and cTargetCode='12212001" + where +
                "\r\nupdate zkdata_900_2026..bg_ctrlfactdatas set" +
                Assignments({1}, {{1, "0.1"}}) +
                " where cItemCode='0101' and cTargetCode='12213001" + where);

  EXPECT_TRUE(datas_->Update());
  ExpectValues(StoredRow("12211001"), {6, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 9.5}, "monthly");
  // The quarterly row changed only columns 1, 4, 7 and 10: 101, 104, 107 and 110 became 102, 105,
  // 108 and 111.
  ExpectValues(StoredRow("12212001"), {102, 102, 103, 105, 105, 106, 108, 108, 109, 111, 111, 112},
               "quarterly");
  ExpectValues(StoredRow("12213001"),
               {201.1, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212}, "yearly");
  for (const auto& record : {monthly, quarterly, yearly}) EXPECT_FALSE(record->IsUpdate());
  // The actual before the document stays what was loaded.
  EXPECT_EQ(PeriodOf(monthly, 1)->OldValue(), 1);
  // Nothing new: nothing is written.
  EXPECT_EQ(test::StatementsOf(*cnn_, [&] { EXPECT_TRUE(datas_->Update()); }), 0);
  monthly->IsUpdate(true);
  // Marked again, the record holds only what is now stored, so it has no change and produces no
  // statement.
  EXPECT_EQ(PendingBatch(), "");
}

// Records of one batch that change different periods, set or posted, each
// store just those, whatever the record before them changed; every other
// column keeps what it holds, Null included.
TEST_F(clsFactDatasTest, EachRecordOfABatchStoresJustThePeriodsItChanged) {
  struct Change {
    int period;
    double amount;
    bool set;
  };
  struct Case {
    const char* name;
    const char* layout;
    std::vector<Change> changes;
    std::map<int, double> stored;  // the changed columns afterwards
  };
  const std::vector<Case> cases = {
      {"monthly, one period posted", "0", {{3, 0.1, false}}, {{3, 30.1}}},
      {"monthly, a period set and another posted",
       "0",
       {{1, 7, true}, {12, -20, false}},
       {{1, 7}, {12, 100}}},
      {"quarterly, its second quarter posted", "1", {{2, 5, false}}, {{4, 45}}},
      {"monthly, the first record's period again", "0", {{3, 2, false}}, {{3, 32}}},
      {"quarterly, its last quarter set", "1", {{4, 0.3, true}}, {{10, 0.3}}},
      {"monthly, posted into Null", "0", {{6, 5, false}}, {{6, 5}}},
      {"yearly, posted to zero", "2", {{1, -10, false}}, {{1, 0}}},
  };
  // Every row starts from these twelve values and then has column 6 set to Null, so the "posted
  // into Null" case stores 0 + 5 = 5 through the coalesce in the sum.
  const std::vector<double> before = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  auto calibersOf = [](size_t i) {
    // A different code 1 per case keeps the seven rows apart under one target.
    return Calibers{"dept", "D" + std::to_string(i), "", "", "", ""};
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    FactRow(kAmount, cases[i].layout, before, calibersOf(i));
  }
  Budget("update BG_CtrlFactDatas set fPeriod6=NULL");
  for (size_t i = 0; i < cases.size(); ++i) {
    datas_->FindControlFactDatas(Probe(kAmount, calibersOf(i)));
    std::shared_ptr<clsFactData> record = Held(kAmount, calibersOf(i));
    ASSERT_TRUE(record) << cases[i].name;
    for (const Change& change : cases[i].changes) {
      std::shared_ptr<clsFactDataPeriodValue> value = PeriodOf(record, change.period);
      // A set value replaces the actual and is flagged with IsFactValueSet; a posting adds to the
      // loaded actual, which makes the statement carry the difference.
      value->FactValue(change.set ? change.amount : value->FactValue() + change.amount);
      value->IsFactValueSet(change.set);
    }
    record->IsUpdate(true);
  }
  // One statement per changed record: seven records, seven statements, all sent by a single
  // Update.
  EXPECT_EQ(test::StatementsOf(*cnn_, [&] { EXPECT_TRUE(datas_->Update()); }),
            static_cast<int64_t>(cases.size()));
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const Calibers calibers = calibersOf(i);
    for (int column = 1; column <= 12; ++column) {
      const auto changed = cases[i].stored.find(column);
      if (changed != cases[i].stored.end()) {
        EXPECT_EQ(Stored(kAmount, column, calibers), changed->second) << "column " << column;
      } else if (column == 6) {
        EXPECT_TRUE(server_
                        .Scalar(server_.BudgetDatabase(),
                                "select fPeriod6 from BG_CtrlFactDatas where cCaliberCode1=" +
                                    SqlText::Quote(calibers.code1))
                        .IsNull());
      } else {
        EXPECT_EQ(Stored(kAmount, column, calibers), before[column - 1]) << "column " << column;
      }
    }
  }
}

TEST_F(clsFactDatasTest, ARecordBuiltByTheCallerIsWrittenAsItStands) {
  FactRow("12213001", "2", {201});
  auto record = Probe("12213001");
  // A record built here has no stored values, so its only period's figure is written as a set
  // value rather than added to the column.
  record->PKID(datas_->GetFactDataKey(record, "12213001"));
  record->PeriodType(2);
  auto value = std::make_shared<clsFactDataPeriodValue>();
  value->Period(1);
  value->FactValue(250);
  record->PeriodValues()->Add(value);
  record->IsUpdate(true);
  datas_->Add(record);

  EXPECT_EQ(PendingBatch(),
            "\r\nupdate zkdata_900_2026..bg_ctrlfactdatas set" +
                Assignments({1}, {}, {{1, "250"}}) +
                " where cItemCode='0101' and cTargetCode='12213001' and cCaliberKey1='' and "
                "cCaliberKey2='' and cCaliberKey3='' and cCaliberCode1='' and cCaliberCode2='' "
                "and cCaliberCode3=''");
  datas_->Update();
  // After the write the record knows 250 as stored, so moving to 260 produces the change 10 in the
  // next statement.
  EXPECT_EQ(Stored("12213001", 1), 250);

  // From then on it knows what is stored and adds only its changes.
  value->FactValue(260);
  record->IsUpdate(true);
  EXPECT_NE(PendingBatch().find(Assignments({1}, {{1, "10"}}) + " "), std::string::npos);
}

TEST_F(clsFactDatasTest, RecordsWithoutAStatementAreOnlyUnmarked) {
  FactRow(kAmount, "0", {1});
  datas_->FindControlFactDatas(Probe(kAmount));
  auto outside = Probe("12219001");
  outside->PKID("outside");
  // A layout with no value columns gives the record no assignment and so no statement, but it is
  // still unmarked by Update.
  outside->PeriodType(7);  // a layout without value columns
  datas_->Add(outside);

  // Nothing is marked yet, so the first Update sends nothing; the second sends nothing because
  // neither marked record has a change.
  EXPECT_EQ(test::StatementsOf(*cnn_, [&] { EXPECT_TRUE(datas_->Update()); }), 0);
  Held(kAmount)->IsUpdate(true);  // marked, nothing changed
  outside->IsUpdate(true);
  EXPECT_EQ(test::StatementsOf(*cnn_, [&] { EXPECT_TRUE(datas_->Update()); }), 0);
  EXPECT_FALSE(Held(kAmount)->IsUpdate());
  EXPECT_FALSE(outside->IsUpdate());
}

TEST_F(clsFactDatasTest, ApostropheInACodeIsDoubledAndTheRecordStillMatchesItsRow) {
  const Calibers quoted = {"dept", "D'1", "", "", "", ""};
  FactRow(kAmount, "2", {10}, quoted);
  FactRow(kAmount, "2", {20}, {"dept", "D1", "", "", "", ""});
  auto probe = Probe(kAmount, quoted);
  // The procedure text passed here ends with a space and an opening apostrophe, which the result
  // shows opening the item literal. The target group '001' follows the item, and the code D'1
  // appears as 'D''1'.
  EXPECT_EQ(ProcedureCall("..BG_GetCtrlFactDatas '", probe),
            "exec zkdata_900_2026..BG_GetCtrlFactDatas '0101','001','dept','D''1','','','',''");

  datas_->FindControlFactDatas(probe);
  std::shared_ptr<clsFactData> record = Held(kAmount, quoted);
  ASSERT_TRUE(record);
  PeriodOf(record, 1)->FactValue(15);
  record->IsUpdate(true);
  // The write-back also doubles the apostrophe, so its statement matches only the D'1 row, and the
  // D1 row keeps its 20.
  EXPECT_NE(PendingBatch().find("and cCaliberCode1='D''1' and"), std::string::npos);
  datas_->Update();
  EXPECT_EQ(Stored(kAmount, 1, quoted), 15);
  EXPECT_EQ(Stored(kAmount, 1, {"dept", "D1", "", "", "", ""}), 20);
}

TEST_F(clsFactDatasTest, ARefusedBatchWritesNothingAndCanBeRetried) {
  FactRow("12211001", "2", {100});
  FactRow("12212001", "2", {200});
  datas_->FindControlFactDatas(Probe(kAmount));
  PeriodOf(Held("12211001"), 1)->FactValue(110);
  PeriodOf(Held("12212001"), 1)->FactValue(220);
  Held("12211001")->IsUpdate(true);
  Held("12212001")->IsUpdate(true);
  // The trigger aborts only the update of the second record's row, so the batch fails after the
  // first record's statement has already run.
  Budget(
      "create trigger refuse before update on BG_CtrlFactDatas when new.cTargetCode = "
      "'12212001' begin select raise(abort, 'refused by the test'); end");

  Error error = test::ErrorOf([&] { datas_->Update(); });
  EXPECT_EQ(error.number(), 1025);
  EXPECT_EQ(error.description().rfind("更新实际执行数时出错:", 0), 0u);
  EXPECT_NE(error.description().find("refused by the test"), std::string::npos);
  // The statement before the refused one was rolled back with it.
  EXPECT_EQ(Stored("12211001", 1), 100);
  EXPECT_TRUE(Held("12211001")->IsUpdate());
  EXPECT_TRUE(Held("12212001")->IsUpdate());
  EXPECT_FALSE(cnn_->InTransaction());

  Budget("drop trigger refuse");
  EXPECT_TRUE(datas_->Update());
  EXPECT_EQ(Stored("12211001", 1), 110);
  EXPECT_EQ(Stored("12212001", 1), 220);
}

TEST_F(clsFactDatasTest, InsideACallersTransactionTheCallerDecides) {
  FactRow("12211001", "2", {100});
  FactRow("12212001", "2", {200});
  datas_->FindControlFactDatas(Probe(kAmount));
  std::shared_ptr<clsFactData> first = Held("12211001");
  PeriodOf(first, 1)->FactValue(110);
  first->IsUpdate(true);

  // Inside the caller's transaction Update commits nothing itself; the transaction stays open, and
  // the caller's rollback removes the write.
  cnn_->BeginTrans();
  datas_->Update();
  EXPECT_TRUE(cnn_->InTransaction());
  cnn_->RollbackTrans();
  EXPECT_EQ(Stored("12211001", 1), 100);

  // A refused batch leaves the caller's transaction open, with the caller's
  // own work in it and nothing of the batch.
  Budget(
      "create trigger refuse before update on BG_CtrlFactDatas when new.cTargetCode = "
      "'12212001' begin select raise(abort, 'refused by the test'); end");
  std::shared_ptr<clsFactData> second = Held("12212001");
  // After the rollback the first record is marked again with its earlier stored value, so 130 is
  // its change from 100 rather than from 110.
  PeriodOf(first, 1)->FactValue(130);
  first->IsUpdate(true);
  PeriodOf(second, 1)->FactValue(230);
  second->IsUpdate(true);
  cnn_->BeginTrans();
  // The caller's own insert, made before the failing Update, must survive: the refusal undoes only
  // the batch's statements and leaves the transaction open.
  cnn_->Execute(
      "insert into zkdata_900_2026..BG_CtrlAuditInfo (cAccountID, cSysId, cPKID) values ('a', "
      "'GL', 'V1')");
  EXPECT_EQ(test::ErrorOf([&] { datas_->Update(); }).number(), 1025);
  EXPECT_TRUE(cnn_->InTransaction());
  cnn_->CommitTrans();
  EXPECT_EQ(
      server_.Scalar(server_.BudgetDatabase(), "select count(*) from BG_CtrlAuditInfo").ToLong(),
      1);
  EXPECT_EQ(Stored("12211001", 1), 100);
}

// More records than one batch holds are written all of them or none, also
// inside a caller's transaction, and a retry after a refusal writes each once.
TEST_F(clsFactDatasTest, ARefusalInALaterBatchLeavesNothingOfTheEarlierOnes) {
  // 2 × 256 + 1 = 513 records: two full batches and one batch of a single record, refused by the
  // trigger, so the refusal comes after two batches have already run.
  const size_t count = 2 * clsFactDatas::kRecordsPerBatch + 1;
  auto code = [](size_t n) { return "D" + std::to_string(10000 + n); };
  // Codes D10001 to D10513 are written by one recursive insert, in the same form `code` gives,
  // each with 100 in column 1.
  Budget("with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
         std::to_string(count) +
         ") insert into BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, "
         "cPeriod, fPeriod1) select '0101', '" +
         kAmount + "', 'dept', 'D' || (10000 + i), '0', 100 from n");
  std::vector<std::shared_ptr<clsFactData>> records;
  for (size_t n = 1; n <= count; ++n) {
    const Calibers calibers = {"dept", code(n), "", "", "", ""};
    datas_->FindControlFactDatas(Probe(kAmount, calibers));
    records.push_back(Held(kAmount, calibers));
    ASSERT_TRUE(records.back()) << code(n);
  }
  auto storedTotal = [&] {
    return server_
        .Scalar(server_.BudgetDatabase(),
                "select sum(fPeriod1) from BG_CtrlFactDatas where cItemCode = '0101'")
        .ToDouble();
  };
  struct Case {
    const char* name;
    bool callersTransaction;
    double posted;  // each record's new value
  };
  const Case cases[] = {{"in a transaction of its own", false, 110},
                        {"inside a caller's transaction", true, 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case starts from 513 × 100 = 51300; after the retry it must be 513 × 110 = 56430,
    // and the second case adds 10 per record to reach 513 × 120.
    const double before = storedTotal();
    for (const auto& record : records) {
      PeriodOf(record, 1)->FactValue(c.posted);
      record->IsUpdate(true);
    }
    Budget("create trigger refuse before update on BG_CtrlFactDatas when new.cCaliberCode1 = '" +
           code(count) + "' begin select raise(abort, 'refused by the test'); end");
    if (c.callersTransaction) cnn_->BeginTrans();
    EXPECT_EQ(test::ErrorOf([&] { datas_->Update(); }).number(), 1025);
    // On its own the write leaves no transaction open; inside the caller's one it leaves that
    // transaction open for the caller to commit.
    EXPECT_EQ(cnn_->InTransaction(), c.callersTransaction);
    if (c.callersTransaction) cnn_->CommitTrans();
    EXPECT_EQ(storedTotal(), before);
    EXPECT_TRUE(records.front()->IsUpdate());

    Budget("drop trigger refuse");
    if (c.callersTransaction) cnn_->BeginTrans();
    EXPECT_TRUE(datas_->Update());
    if (c.callersTransaction) cnn_->CommitTrans();
    EXPECT_EQ(storedTotal(), c.posted * static_cast<double>(count));
    EXPECT_FALSE(records.front()->IsUpdate());
  }
}

// The write-back over each database driver.
class clsFactDatasDriverTest : public clsFactDatasTest,
                               public ::testing::WithParamInterface<test::Driver> {
 protected:
  // The driver route is set up before the base SetUp, so the account connection opened there goes
  // through the driver named by the parameter.
  void SetUp() override {
    route_ = std::make_unique<test::DriverRoute>(GetParam(), server_.Folder());
    clsFactDatasTest::SetUp();
  }

  std::unique_ptr<test::DriverRoute> route_;
};

// Every test of clsFactDatasDriverTest runs once for each driver in test::kDrivers, named by
// test::DriverName.
INSTANTIATE_TEST_SUITE_P(Drivers, clsFactDatasDriverTest, ::testing::ValuesIn(test::kDrivers),
                         test::DriverName);

// A record whose row went away between the read and the write (deleted, or
// its codes changed) is not posted: the write fails naming it, nothing of the
// batch is stored, every record stays marked, and once the row is back a
// retry posts each record once.
TEST_P(clsFactDatasDriverTest, ARecordWithoutItsRowFailsTheWholeWrite) {
  const Calibers d1 = {"dept", "D1", "", "", "", ""};
  const std::string row = "cTargetCode='12212001'";
  struct Case {
    const char* name;
    std::string remove;  // in the budget database
    std::string restore;
    bool callersTransaction;
    bool readWithDocument = false;  // with its row id
  };
  // The "read with the document" cases plan the document's rows first, which gives the records row
  // ids; the others read through the procedure and carry none.
  const std::vector<Case> cases = {
      {"deleted", "delete from BG_CtrlFactDatas where " + row, "", false},
      {"code changed", "update BG_CtrlFactDatas set cCaliberCode1='D9' where " + row,
       "update BG_CtrlFactDatas set cCaliberCode1='D1' where " + row, false},
      {"deleted, in the caller's transaction", "delete from BG_CtrlFactDatas where " + row, "",
       true},
      {"deleted, read with the document", "delete from BG_CtrlFactDatas where " + row, "", false,
       true},
      {"code changed, read with the document",
       "update BG_CtrlFactDatas set cCaliberCode1='D9' where " + row,
       "update BG_CtrlFactDatas set cCaliberCode1='D1' where " + row, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Budget("delete from BG_CtrlFactDatas");
    Budget("delete from BG_CtrlAuditInfo");
    FactRow("12211001", "2", {100}, d1);
    FactRow("12212001", "2", {200}, d1);
    FactRow("12213001", "2", {300}, d1);
    datas_->RemoveAll();
    // Plans left from the previous case are dropped, so only the cases that plan again read with
    // the document.
    datas_->DropDocumentRows();
    if (c.readWithDocument) {
      datas_->PlanDocumentRows({{"0101", "001", {"dept", "", ""}, {"D1", "", ""}}});
    }
    datas_->FindControlFactDatas(Probe(kAmount, d1));
    std::vector<std::shared_ptr<clsFactData>> records;
    for (const char* target : {"12211001", "12212001", "12213001"}) {
      std::shared_ptr<clsFactData> record = Held(target, d1);
      ASSERT_TRUE(record);
      PeriodOf(record, 1)->FactValue(PeriodOf(record, 1)->FactValue() + 10);
      record->IsUpdate(true);
      records.push_back(record);
    }
    // The row is removed only after the records were loaded and changed, so the write meets a
    // record whose row is gone.
    Budget(c.remove);

    if (c.callersTransaction) {
      cnn_->BeginTrans();
      cnn_->Execute(
          "insert into zkdata_900_2026..BG_CtrlAuditInfo (cAccountID, cSysId, cPKID) values "
          "('a', 'GL', 'V1')");
    }
    const Error error = test::ErrorOf([&] { datas_->Update(); });
    if (c.callersTransaction) {
      EXPECT_TRUE(cnn_->InTransaction());
      cnn_->CommitTrans();
      EXPECT_EQ(server_.Scalar(server_.BudgetDatabase(), "select count(*) from BG_CtrlAuditInfo")
                    .ToLong(),
                1)
          << "the caller's own work stays";
    }
    // Either the caller has committed, or the collection's own transaction was rolled back: no
    // transaction may be left open in any case.
    EXPECT_FALSE(cnn_->InTransaction());
    EXPECT_EQ(error.number(), 1025);
    EXPECT_EQ(error.description(),
              "更新实际执行数时出错:bg_ctrlfactdatas holds no row of item 0101, target 12212001 "
              "and calibers dept=D1 (deleted, or its codes changed, since it was read): nothing "
              "was posted");
    // The first and third records' rows keep 100 and 300 although their statements were fine:
    // nothing of the batch stays.
    EXPECT_EQ(Stored("12211001", 1, d1), 100);
    EXPECT_EQ(Stored("12213001", 1, d1), 300);
    for (const auto& record : records) EXPECT_TRUE(record->IsUpdate()) << record->TargetCode();

    if (c.restore.empty()) {
      FactRow("12212001", "2", {200}, d1);
    } else {
      Budget(c.restore);
    }
    // Once the row is back the retry stores each +10 once; the second Update finds nothing marked
    // and adds nothing.
    EXPECT_TRUE(datas_->Update());
    EXPECT_TRUE(datas_->Update()) << "nothing is written twice";
    EXPECT_EQ(Stored("12211001", 1, d1), 110);
    EXPECT_EQ(Stored("12212001", 1, d1), 210);
    EXPECT_EQ(Stored("12213001", 1, d1), 310);
    for (const auto& record : records) EXPECT_FALSE(record->IsUpdate()) << record->TargetCode();
  }
}

// What the write-back stores, to the last bit, over each driver: the stored
// value plus the change, rounded by the database's round() to 15 significant
// digits (which keeps 16 digits of sums from 1E+15 on and at most 30 decimals
// of tiny ones), with what another
// writer added meanwhile; a value set rather than posted as it stands; and the
// periods without a change as they were, Null or with binary noise. The text a
// server is sent stores the same.
TEST_P(clsFactDatasDriverTest, StoresEachPeriodToTheLastBit) {
  struct Case {
    const char* name;
    const char* stored;     // fPeriod1 as an SQL literal
    const char* meanwhile;  // added by another writer after the load, "" for nothing
    double posted;          // added to what was loaded; unless set
    bool set;               // `posted` is set rather than posted
    double expected;
  };
  // Each expected value is the double the database holds after the write: for "another writer
  // posted meanwhile" 0.1 + 0.7 by the other writer plus the change 0.2 gives 1; with "*NULL" the
  // column becomes Null and the change 5 goes into it through coalesce.
  const std::vector<Case> cases = {
      {"decimal sum", "0.2", "", 0.1, false, 0.29999999999999999},
      {"decimal sum above one", "1.1", "", 2.2, false, 3.2999999999999998},
      {"negative change", "100.1", "", -0.35, false, 99.75},
      {"change to zero", "0.3", "", -0.3, false, 0},
      {"seventeen digits stored", "1.2345678901234567", "", 1, false, 2.23456789012346},
      {"sixteen integer digits", "1234567890123456", "", 0.7, false, 1234567890123456},
      {"beyond 2^52", "9007199254740000", "", 1.5, false, 9007199254740000},
      {"tiny", "1e-20", "", 2.3456789012345678e-20, false, 3.3456789011999997e-20},
      {"tiny negative into Null", "NULL", "", -4.5e-7, false, -4.4999999999999998e-07},
      {"into Null", "NULL", "", 5, false, 5},
      {"whole sum", "100", "", 5, false, 105},
      {"whole sum below zero", "3", "", -8, false, -5},
      {"whole sum of fifteen digits", "123456789012345", "", 2, false, 123456789012347},
      {"decimals making a whole sum", "0.25", "", 0.75, false, 1},
      {"set", "50", "", 0.1 + 0.2, true, 0.29999999999999999},
      {"set, sixteen digits", "50", "", 1234567890123456.7, true, 1234567890123460},
      {"another writer posted meanwhile", "0.1", "+0.7", 0.2, false, 1},
      {"another writer posted a negative", "5.55", "-0.05", -0.1, false, 5.4000000000000004},
      {"another writer posted a whole amount", "100", "+7", 5, false, 112},
      {"another writer posted decimals onto a whole amount", "100", "+0.1", 5, false, 105.1},
      {"another writer emptied the period", "100", "*NULL", 5, false, 5},
      {"whole sum reaching 1E15", "999999999999999", "", 1, false, 1E15},
      {"whole change into a decimal stored value", "0.5", "", 3, false, 3.5},
  };
  // Each case written by the connection's own statement, and by the text a
  // server is sent, run through the connection.
  for (size_t n = 0; n < 2 * cases.size(); ++n) {
    // Even passes write through Update, odd passes execute the pending batch text and unmark the
    // record by hand, so each case is checked both ways.
    const Case& c = cases[n / 2];
    const bool asServerText = n % 2 == 1;
    SCOPED_TRACE(std::string(c.name) + (asServerText ? ", as a server's text" : ""));
    // A code per pass keeps the 46 rows apart, so no case meets the change another one stored.
    const Calibers calibers = {"dept", "D" + std::to_string(n), "", "", "", ""};
    const std::string row = "cItemCode='0101' and cCaliberCode1='" + calibers.code1 + "'";
    Budget(
        "insert into BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, "
        "cPeriod, fPeriod1, fPeriod2, fPeriod3) values ('0101', '12211001', 'dept', " +
        SqlText::Quote(calibers.code1) + ", '0', " + c.stored + ", 0.30000000000000004, NULL)");
    datas_->FindControlFactDatas(Probe(kAmount, calibers));
    std::shared_ptr<clsFactData> record = Held(kAmount, calibers);
    ASSERT_TRUE(record);
    std::shared_ptr<clsFactDataPeriodValue> value = PeriodOf(record, 1);
    value->FactValue(c.set ? c.posted : value->FactValue() + c.posted);
    value->IsFactValueSet(c.set);
    record->IsUpdate(true);
    // The other writer changes the row after the load but before the write, which is what the
    // "meanwhile" cases need the sum in the database to absorb.
    if (*c.meanwhile) {
      Budget(std::string("update BG_CtrlFactDatas set fPeriod1 = fPeriod1 ") + c.meanwhile +
             " where " + row);
    }
    if (asServerText) {
      cnn_->Execute(PendingBatch());
      record->IsUpdate(false);
    } else {
      EXPECT_TRUE(datas_->Update());
    }
    const double stored = Stored(kAmount, 1, calibers);
    EXPECT_EQ(stored, c.expected);
    EXPECT_EQ(Stored(kAmount, 2, calibers), 0.30000000000000004) << "left as it was";
    EXPECT_EQ(server_
                  .Scalar(server_.BudgetDatabase(),
                          "select count(*) from BG_CtrlFactDatas where fPeriod3 is null and " + row)
                  .ToLong(),
              1)
        << "left Null";
  }
}

// A record read with the document is written to its row by the row's id,
// guarded by its key: whatever happened to the row since the read (another
// writer posted, it was stored again under a new id, its id went to another
// record), the write reaches the record's row and no other, as a record built
// by the caller, which has no row id, is written by its key.
TEST_P(clsFactDatasDriverTest, ARecordIsWrittenToItsOwnRowWhateverHappenedToItsRowId) {
  const Calibers d1 = {"dept", "D1", "", "", "", ""};
  const Calibers d2 = {"dept", "D2", "", "", "", ""};
  const std::string row = "cTargetCode='12212001' and cCaliberCode1='D1'";
  struct Case {
    const char* name;
    bool builtByCaller;
    // These statements run after the read and before the write, so the record's row id may now
    // point at no row, at a row of another key, or at its own row again.
    std::vector<std::string> meanwhile;  // in the budget database, after the read
    double expected;                     // the record's row after posting 10
  };
  const std::vector<Case> cases = {
      {"untouched", false, {}, 210},
      {"another writer posted",
       false,
       {"update BG_CtrlFactDatas set fPeriod1 = fPeriod1 + 7 where " + row},
       217},
      {"stored again",
       false,
       {"delete from BG_CtrlFactDatas where " + row,
        "insert into BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, "
        "cPeriod, fPeriod1) values ('0101', '12212001', 'dept', 'D1', '2', 300)"},
       310},
      // The last row's id is given to the next row stored.
      {"its id given to another record",
       false,
       {"delete from BG_CtrlFactDatas where " + row,
        "insert into BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, "
        "cPeriod, fPeriod1) values ('0101', '12212001', 'dept', 'D2', '2', 500)",
        "insert into BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, "
        "cPeriod, fPeriod1) values ('0101', '12212001', 'dept', 'D1', '2', 300)"},
       310},
      {"built by the caller", true, {}, 210},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Budget("delete from BG_CtrlFactDatas");
    FactRow("12211001", "2", {100}, d1);
    FactRow("12212001", "2", {200}, d1);
    datas_->RemoveAll();
    std::shared_ptr<clsFactData> record;
    if (c.builtByCaller) {
      record = Probe("12212001", d1);
      record->PKID(datas_->GetFactDataKey(record, "12212001"));
      record->PeriodType(2);
      auto value = std::make_shared<clsFactDataPeriodValue>();
      value->Period(1);
      value->FactValue(210);
      record->PeriodValues()->Add(value);
      datas_->Add(record);
    } else {
      datas_->PlanDocumentRows({{"0101", "001", {"dept", "", ""}, {"D1", "", ""}}});
      datas_->FindControlFactDatas(Probe(kAmount, d1));
      record = Held("12212001", d1);
      ASSERT_TRUE(record);
      PeriodOf(record, 1)->FactValue(PeriodOf(record, 1)->FactValue() + 10);
    }
    record->IsUpdate(true);
    // Only a record read with the document carries a row id into its statement; the one built by
    // the caller is written by its key alone.
    EXPECT_EQ(PendingBatch().find(" rowid=") != std::string::npos, !c.builtByCaller)
        << PendingBatch();
    for (const std::string& sql : c.meanwhile) Budget(sql);

    EXPECT_TRUE(datas_->Update());
    EXPECT_EQ(Stored("12212001", 1, d1), c.expected);
    EXPECT_EQ(Stored("12211001", 1, d1), 100) << "another record of the family";
    if (c.meanwhile.size() == 3) {
      EXPECT_EQ(Stored("12212001", 1, d2), 500) << "the record the id went to";
    }
    EXPECT_FALSE(record->IsUpdate());
    // Dropped after each case, so the built-by-caller case reads nothing from an earlier plan.
    datas_->DropDocumentRows();
  }
}

TEST_F(clsFactDatasTest, ConcurrentWritersBothCount) {
  FactRow(kAmount, "0", {0, 0, 50});
  // The barrier makes both writers load 50 before either writes, so each one's change is computed
  // from the same stored value.
  std::barrier loaded(2);
  auto writer = [&](double amount, std::string& failure) {
    bool arrived = false;
    try {
      auto cnn = std::make_shared<ado::Connection>();
      cnn->Open(server_.AccountConnectionString());
      std::shared_ptr<clsFactDatas> datas = NewCollection(cnn);
      datas->FindControlFactDatas(Probe(kAmount));
      std::shared_ptr<clsFactData> record = datas->Item(Variant(0));
      PeriodOf(record, 3)->FactValue(PeriodOf(record, 3)->FactValue() + amount);
      record->IsUpdate(true);
      arrived = true;
      loaded.arrive_and_wait();  // both have read 50 before either writes
      datas->Update();
    } catch (const Error& error) {
      failure = error.description();
      // A writer that fails before reaching the barrier drops out of it, so the other thread is
      // not left waiting for it.
      if (!arrived) loaded.arrive_and_drop();
    }
  };
  std::string firstFailure, secondFailure;
  std::thread first(writer, 10.0, std::ref(firstFailure));
  std::thread second(writer, 20.0, std::ref(secondFailure));
  first.join();
  second.join();
  EXPECT_EQ(firstFailure, "");
  EXPECT_EQ(secondFailure, "");
  // Each write adds its own change to what is stored: 50 + 10 + 20 = 80, where writing the
  // computed values would leave 60 or 70.
  EXPECT_EQ(Stored(kAmount, 3), 80);
}

TEST_F(clsFactDatasTest, EachWriteAddsOnlyWhatChangedSinceTheLast) {
  FactRow(kAmount, "2", {50});
  datas_->FindControlFactDatas(Probe(kAmount));
  std::shared_ptr<clsFactData> record = Held(kAmount);
  PeriodOf(record, 1)->FactValue(60);
  record->IsUpdate(true);
  // The first write stores +10, giving 60. The other writer then adds 5 (65), and moving the
  // record to 62.5 adds 2.5, giving 67.5.
  datas_->Update();
  // Someone else posts meanwhile.
  Budget("update BG_CtrlFactDatas set fPeriod1 = fPeriod1 + 5");
  PeriodOf(record, 1)->FactValue(62.5);
  record->IsUpdate(true);
  datas_->Update();
  EXPECT_EQ(Stored(kAmount, 1), 67.5);
  // The loaded actual stays 50 across writes; only the stored value moves with each write.
  EXPECT_EQ(PeriodOf(record, 1)->OldValue(), 50);
}

// The database adds the change to what it holds; the sum is rounded to 15
// significant digits there, so no binary noise is stored.
TEST_F(clsFactDatasTest, StoredSumsCarryNoBinaryNoise) {
  struct Case {
    double stored, posted, sum;
  };
  const std::vector<Case> cases = {{0.2, 0.1, 0.3},
                                   {1.1, 2.2, 3.3},
                                   {-0.3, 0.1, -0.2},
                                   {0.3, -0.3, 0},
                                   {123456789.12, 0.01, 123456789.13},
                                   {1e-7, 2e-7, 3e-7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sum);
    Budget("delete from BG_CtrlFactDatas");
    FactRow(kAmount, "2", {c.stored});
    datas_->FindControlFactDatas(Probe(kAmount));
    std::shared_ptr<clsFactData> record = Held(kAmount);
    // The actual is set to the expected sum itself, so the change sent is the binary difference,
    // 0.3 - 0.2 = 0.09999999999999998, and only the database's rounding makes the stored value
    // equal 0.3 exactly.
    PeriodOf(record, 1)->FactValue(c.sum);
    record->IsUpdate(true);
    EXPECT_TRUE(datas_->Update());
    EXPECT_EQ(Stored(kAmount, 1), c.sum);
  }
}

// A value set rather than posted (the year-begin opening) is stored as it
// stands: two writers that both set 100 over a stored 50 leave 100.
TEST_F(clsFactDatasTest, AValueSetRatherThanPostedIsStoredAsSet) {
  FactRow(kOpening, "0", {50, 50});
  // Both collections share the connection and load the same row before either writes.
  std::vector<std::shared_ptr<clsFactDatas>> writers = {NewCollection(cnn_), NewCollection(cnn_)};
  for (const auto& writer : writers) writer->FindControlFactDatas(Probe(kOpening));
  for (const auto& writer : writers) {
    std::shared_ptr<clsFactData> record = writer->Item(Variant(0));
    PeriodOf(record, 1)->FactValue(100);
    PeriodOf(record, 1)->IsFactValueSet(true);
    PeriodOf(record, 2)->FactValue(60);  // posted: each writer adds its change
    record->IsUpdate(true);
    EXPECT_TRUE(writer->Update());
  }
  // Both set period 1 to 100, so it stays 100; both posted +10 into period 2, so 50 + 10 + 10 =
  // 70.
  EXPECT_EQ(Stored(kOpening, 1), 100);
  EXPECT_EQ(Stored(kOpening, 2), 70);
}

// A write counts once the transaction it ran in commits. Rolled back, by the
// caller or with the caller's later work, the records are marked again and a
// retry writes them; committed, a retry adds nothing twice.
TEST_F(clsFactDatasTest, RecordsCountAsWrittenOnlyOnceTheirTransactionCommits) {
  FactRow(kAmount, "2", {100});
  datas_->FindControlFactDatas(Probe(kAmount));
  std::shared_ptr<clsFactData> record = Held(kAmount);
  PeriodOf(record, 1)->FactValue(110);
  record->IsUpdate(true);

  // The transaction is begun on a second connection to the account; the expectations below show
  // the collection's write following that transaction's rollback and commit.
  auto caller = std::make_shared<ado::Connection>();
  caller->Open(server_.AccountConnectionString());
  caller->BeginTrans();
  EXPECT_TRUE(datas_->Update());
  EXPECT_FALSE(record->IsUpdate());
  // The record was unmarked by the first write, so a second Update before the rollback writes
  // nothing more.
  EXPECT_TRUE(datas_->Update()) << "a second write in the same transaction adds nothing";
  caller->RollbackTrans();
  EXPECT_EQ(Stored(kAmount, 1), 100);
  // The rollback marks the record again with its earlier stored 100, which is why the retry adds
  // 10 once and stores 110.
  EXPECT_TRUE(record->IsUpdate());

  EXPECT_TRUE(datas_->Update());
  EXPECT_EQ(Stored(kAmount, 1), 110) << "the retry writes what was rolled back";

  PeriodOf(record, 1)->FactValue(115);
  record->IsUpdate(true);
  caller->BeginTrans();
  EXPECT_TRUE(datas_->Update());
  caller->CommitTrans();
  // Marking the record again after the commit finds no change since 115 is stored, so the stored
  // value is not raised twice.
  record->IsUpdate(true);
  EXPECT_TRUE(datas_->Update());
  EXPECT_EQ(Stored(kAmount, 1), 115);
}

// The write and its undo reach a period's figures whether or not a caller
// has its object: an object handed out before, or after, reads what the
// figures hold.
TEST_F(clsFactDatasTest, WrittenAndUndoneFiguresAreWhatThePeriodObjectHolds) {
  // The period's object is fetched before the write, after it, or never, to show the figures are
  // shared with any object handed out.
  enum class Object { None, Before, After };
  const std::vector<std::pair<const char*, Object>> cases = {{"no object", Object::None},
                                                             {"object before", Object::Before},
                                                             {"object after", Object::After}};
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].first);
    const Object object = cases[i].second;
    const Calibers calibers = {"dept", "U" + std::to_string(i), "", "", "", ""};
    FactRow(kAmount, "2", {100}, calibers);
    datas_->FindControlFactDatas(Probe(kAmount, calibers));
    std::shared_ptr<clsFactData> record = Held(kAmount, calibers);
    ASSERT_TRUE(record);
    std::shared_ptr<clsFactDataPeriodValue> before;
    if (object == Object::Before) before = PeriodOf(record, 1);
    // Changes the actual through the record's figures, without asking for the period object first.
    record->FiguresOf(1)->FactValue(110);
    record->IsUpdate(true);
    auto stored = [&] {
      const std::optional<double> figures = record->StoredValueOf(1);
      // With no object handed out only the record's own stored figure is read; otherwise every
      // object must show the same value.
      if (object != Object::None) {
        EXPECT_EQ(PeriodOf(record, 1)->StoredValue(), figures);
      }
      if (before) {
        EXPECT_EQ(before->StoredValue(), figures);
      }
      return figures;
    };

    cnn_->BeginTrans();
    EXPECT_TRUE(datas_->Update());
    // Written in the open transaction, the figures hold 110 as stored; the rollback brings back
    // 100 and marks the record again.
    EXPECT_EQ(stored(), std::optional<double>(110));
    cnn_->RollbackTrans();
    EXPECT_EQ(stored(), std::optional<double>(100));
    EXPECT_TRUE(record->IsUpdate());
    EXPECT_EQ(Stored(kAmount, 1, calibers), 100);

    EXPECT_TRUE(datas_->Update());
    EXPECT_EQ(stored(), std::optional<double>(110));
    EXPECT_EQ(Stored(kAmount, 1, calibers), 110) << "the retry writes what was rolled back";
  }
}

TEST_F(clsFactDatasTest, AValueThatCannotBeWrittenFailsBeforeTheDatabase) {
  struct Case {
    const char* name;
    std::function<void(const std::shared_ptr<clsFactData>&)> spoil;
  };
  // NaN and both infinities are not finite and period 5 is missing from the monthly layout; each
  // is refused before any statement is sent.
  const std::vector<Case> cases = {
      {"not a number",
       [](const auto& r) { PeriodOf(r, 2)->FactValue(std::numeric_limits<double>::quiet_NaN()); }},
      {"infinite", [](const auto& r) { PeriodOf(r, 2)->FactValue(INFINITY); }},
      {"minus infinite", [](const auto& r) { PeriodOf(r, 2)->FactValue(-INFINITY); }},
      {"missing period", [](const auto& r) { r->PeriodValues()->Remove(5); }},
  };
  FactRow(kAmount, "0", {1, 2, 3, 4, 5});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reloads the row on each case, replacing the record the previous case spoiled.
    datas_->FindControlFactDatas(Probe(kAmount));
    std::shared_ptr<clsFactData> record = Held(kAmount);
    PeriodOf(record, 1)->FactValue(7);
    c.spoil(record);
    record->IsUpdate(true);
    Error error(0, "", "");
    EXPECT_EQ(test::StatementsOf(*cnn_, [&] { error = test::ErrorOf([&] { datas_->Update(); }); }),
              0);
    EXPECT_EQ(error.number(), 1025);
    EXPECT_TRUE(record->IsUpdate());
    // Period 1's valid change to 7 is not written either: the whole write fails and column 1 keeps
    // its loaded 1.
    EXPECT_EQ(Stored(kAmount, 1), 1);
  }
}

TEST_F(clsFactDatasTest, ConvertsTheDesignBudgetIntoEachRecordsLayout) {
  struct Case {
    const char* name;
    const char* layout;  // cPeriod of every row
    const char* design;  // iPeriodType of every budget
    int averageFunction;
    std::vector<double> budget;  // Expr1 to Expr12
    std::vector<double> facts;   // actual values of the kind-2 row, by column
    std::vector<double> opening, amount, other;
  };
  const std::vector<double> months = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const std::vector<double> zero12(12, 0), zero4(4, 0);
  // "Monthly from yearly, remaining": each month gets what 1200 leaves after the actuals of the
  // months before it, divided by the months left: 1200/12 = 100, (1200-150)/11, (1200-200)/10 =
  // 100, then 1000/9 and so on down to 1000/1.
  const std::vector<Case> cases = {
      {"yearly from yearly", "2", "2", 0, {1200}, {}, {1200}, {1200}, {1200}},
      {"yearly from quarterly",
       "3",
       "1",
       0,
       {10, 0, 0, 20, 0, 0, 30, 0, 0, 40},
       {},
       {10},
       {100},
       {0}},
      {"yearly from monthly", "2", "0", 0, months, {}, {1}, {78}, {0}},
      {"quarterly from yearly, even",
       "1",
       "3",
       1,
       {400},
       {130, 0, 0, 70},
       {400, 0, 0, 0},
       {100, 100, 100, 100},
       zero4},
      {"quarterly from yearly, remaining",
       "1",
       "2",
       0,
       {400},
       {130, 0, 0, 70},
       {400, 0, 0, 0},
       {100, 90, 100, 200},
       zero4},
      {"quarterly from quarterly",
       "1",
       "1",
       0,
       {30, 0, 0, 60, 0, 0, 90, 0, 0, 120},
       {},
       {30, 60, 90, 120},
       {30, 60, 90, 120},
       {30, 60, 90, 120}},
      {"quarterly from monthly", "1", "0", 0, months, {}, {1, 0, 0, 0}, {6, 15, 24, 33}, zero4},
      {"monthly from yearly, even",
       "0",
       "2",
       1,
       {1200},
       {150, 50},
       {1200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       std::vector<double>(12, 100),
       zero12},
      {"monthly from yearly, remaining",
       "0",
       "2",
       0,
       {1200},
       {150, 50},
       {1200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {100, 1050.0 / 11, 100, 1000.0 / 9, 125, 1000.0 / 7, 1000.0 / 6, 200, 250, 1000.0 / 3, 500,
        1000},
       zero12},
      {"monthly from quarterly, even",
       "0",
       "1",
       1,
       {30, 0, 0, 60, 0, 0, 90, 0, 0, 120},
       {15},
       {30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40},
       zero12},
      {"monthly from quarterly, remaining per quarter",
       "0",
       "1",
       0,
       {30, 0, 0, 60, 0, 0, 90, 0, 0, 120},
       {15, 0, 0, 20},
       {30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {10, 7.5, 15, 20, 20, 40, 30, 45, 90, 40, 60, 120},
       zero12},
      {"monthly from monthly", "0", "0", 0, months, {}, months, months, months},
      {"unknown design", "0", "4", 0, months, {}, zero12, zero12, zero12},
      {"layout without values", "5", "0", 0, months, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Budget("delete from BG_CtrlFactDatas");
    Budget("delete from BG_BudgetDatas");
    // The rule decides whether the conversion splits evenly or spreads what remains.
    Rule(c.averageFunction);
    // The kind-5 record is asked for: the preset formula leaves its family
    // alone, so every record shows its converted budget.
    for (const char* target : {kOpening, kAmount, kCumulative, kPreset}) {
      // Only the amount row carries actuals; the others are loaded empty. No closing row is
      // written, and none is needed since the kind-5 probe skips the formula.
      FactRow(target, c.layout, target == std::string(kAmount) ? c.facts : std::vector<double>{});
      BudgetRow(target, SqlText::Quote(c.design), c.budget);
    }
    datas_->RemoveAll();
    // The collection was emptied first, so the four records held afterwards all come from this one
    // lookup.
    std::shared_ptr<clsFactData> result = datas_->Find(Probe(kPreset));
    ASSERT_TRUE(result);
    EXPECT_EQ(result, Held(kPreset));
    EXPECT_EQ(datas_->Count(), 4);
    ExpectValues(Budgets(Held(kOpening)), c.opening, "opening");
    ExpectValues(Budgets(Held(kAmount)), c.amount, "period amount");
    ExpectValues(Budgets(Held(kCumulative)), c.other, "cumulative");
    ExpectValues(Budgets(result), c.other, "preset formula");
    for (const char* target : {kOpening, kAmount, kCumulative, kPreset}) {
      // Every record the lookup loaded is marked as found, not only the one returned.
      EXPECT_TRUE(Held(target)->IsFinded()) << target;
    }
  }
}

// While a document's rows are planned (its check runs) the split rule of an
// item and target group is read once; once they are dropped, a changed rule
// is read again.
TEST_F(clsFactDatasTest, TheSplitRuleIsReadOncePerPlannedDocument) {
  // Rule 1 gives the even split; the amount row's actuals 150 and 50 are what make the remaining
  // split differ from it.
  Rule(1);
  for (const char* target : {kOpening, kAmount, kCumulative, kPreset}) {
    FactRow(target, "0",
            target == std::string(kAmount) ? std::vector<double>{150, 50} : std::vector<double>{});
    BudgetRow(target, "'2'", {1200});
  }
  auto amountBudgets = [&](clsFactDatas& datas) {
    datas.RemoveAll();
    datas.Find(Probe(kPreset));
    // The amount's budgets are read from the collection after a lookup of the preset target, since
    // the lookup loads the whole family.
    return Budgets(datas.Item(Variant(datas.GetFactDataKey(Probe(kAmount), kAmount))));
  };
  const std::vector<double> even(12, 100);
  // An empty-caliber probe of item 0101 and group 001 matches the rows written here, so the split
  // rule is read with the first lookup and then kept.
  datas_->PlanDocumentRows({{"0101", "001", {"", "", ""}, {"", "", ""}}});
  ASSERT_EQ(amountBudgets(*datas_), even);

  Rule(0);
  // The rule row now says 0, but while the rows stay planned the split read first stays in use.
  EXPECT_EQ(amountBudgets(*datas_), even);
  datas_->DropDocumentRows();
  // A collection that never planned reads the current rule, giving the remaining split to compare
  // against.
  const std::vector<double> remaining = amountBudgets(*NewCollection(cnn_));
  EXPECT_NE(remaining, even);
  EXPECT_EQ(amountBudgets(*datas_), remaining);
}

// One read of an item's split rules serves the document's lookups of every
// target group of the item: each group keeps its own rule, and a group's rule
// changed after that read is not read again while the rows are planned.
TEST_F(clsFactDatasTest, AnItemsSplitRulesOfAllTargetGroupsAreReadTogether) {
  // Replaces one rule row by id, leaving the other group's rule in place.
  auto rule = [&](const char* id, const char* group, int averageFunction) {
    Budget("delete from BG_CtrlRulesMaster where cId = '" + std::string(id) + "'");
    Budget(
        "insert into BG_CtrlRulesMaster (cId, cItemCode, cTargetGroup, iAverageFunction, "
        "bStartCtrl) values ('" +
        std::string(id) + "', '0101', '" + group + "', " + std::to_string(averageFunction) +
        ", 1)");
  };
  // The targets of a group end in its code; the amount's budgets show its split.
  auto amountBudgets = [&](clsFactDatas& datas, const std::string& group) {
    datas.RemoveAll();
    datas.Find(Probe("12511" + group));
    return Budgets(
        datas.Item(Variant(datas.GetFactDataKey(Probe("12211" + group), "12211" + group))));
  };
  Budget("delete from BG_CtrlRulesMaster");
  rule("R1", "001", 0);
  rule("R2", "002", 1);
  for (const std::string group : {"001", "002"}) {
    // Targets 121, 122, 123 and 125 plus "11" and the group, so group 002's amount is "12211002";
    // only the amount rows carry actuals.
    for (const char* target : {"121", "122", "123", "125"}) {
      const std::string code = target + std::string("11") + group;
      FactRow(code, "0",
              code == "12211" + group ? std::vector<double>{150, 50} : std::vector<double>{});
      BudgetRow(code, "'2'", {1200});
    }
  }
  const std::vector<double> even(12, 100);
  datas_->PlanDocumentRows(
      {{"0101", "001", {"", "", ""}, {"", "", ""}}, {"0101", "002", {"", "", ""}, {"", "", ""}}});
  // The first lookup is for group 001 only, yet group 002's even rule is read with it, as the
  // later lookup of group 002 shows.
  const std::vector<double> remaining = amountBudgets(*datas_, "001");
  ASSERT_NE(remaining, even);

  // Group 002's rule changes after that read, so while the rows are planned its lookup still
  // splits evenly.
  rule("R2", "002", 0);
  EXPECT_EQ(amountBudgets(*datas_, "002"), even);
  EXPECT_EQ(amountBudgets(*datas_, "001"), remaining);
  datas_->DropDocumentRows();
  // Once the plan is dropped the changed rule is read and group 002 also gets the remaining split.
  EXPECT_EQ(amountBudgets(*datas_, "002"), remaining);
}

TEST_F(clsFactDatasTest, TheLastDesignAnyRowNamesHoldsForTheWholeLookup) {
  struct Case {
    const char* name;
    const char* firstDesign;
    const char* lastDesign;
    std::vector<double> opening;
  };
  const std::vector<Case> cases = {
      {"Null everywhere: monthly", "NULL", "NULL", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"empty everywhere: monthly", "''", "''", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"monthly first, yearly last: yearly", "'0'", "'2'", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  const std::vector<double> months = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Budget("delete from BG_CtrlFactDatas");
    Budget("delete from BG_BudgetDatas");
    FactRow(kOpening, "0", {});
    FactRow(kPreset, "0", {});
    // The opening's budget row carries the first design and the preset's the last, while both fact
    // rows are monthly.
    BudgetRow(kOpening, c.firstDesign, months);
    BudgetRow(kPreset, c.lastDesign, months);
    datas_->RemoveAll();
    ASSERT_TRUE(datas_->Find(Probe(kPreset)));
    // A Null or empty design converts like monthly, so the opening keeps its twelve values; a last
    // design of '2' converts as yearly, keeping only column 1.
    ExpectValues(Budgets(Held(kOpening)), c.opening, "opening");
  }
}

TEST_F(clsFactDatasTest, FindDerivesTheFamilyOfTheRecordItReturns) {
  MonthlyFamily();

  std::shared_ptr<clsFactData> amount;
  // The whole load, rule and rows included, sends two statements on the connection.
  EXPECT_EQ(test::StatementsOf(*cnn_, [&] { amount = datas_->Find(Probe(kAmount)); }), 2);
  ASSERT_TRUE(amount);
  EXPECT_EQ(amount, Held(kAmount));
  ExpectValues(Facts(Held(kOpening)), {100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 210},
               "opening facts");
  ExpectValues(Budgets(Held(kOpening)),
               {1000, 1020, 1040, 1060, 1080, 1100, 1120, 1140, 1160, 1180, 1200, 1220},
               "opening budgets");
  ExpectValues(Facts(Held(kClosing)), {110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 210, 220},
               "closing facts");
  ExpectValues(Budgets(Held(kCumulative)), {20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220, 240},
               "cumulative budgets");
  // The three derived siblings are marked for the write-back; the amount, from which they were
  // derived, is not.
  EXPECT_TRUE(Held(kOpening)->IsUpdate());
  EXPECT_TRUE(Held(kCumulative)->IsUpdate());
  EXPECT_TRUE(Held(kClosing)->IsUpdate());
  EXPECT_FALSE(amount->IsUpdate());

  // The derived actual values are what the next write-back stores.
  datas_->Update();
  // The derived values replace the stale 999s: opening 2 is 110, closing 12 is 220 and cumulative
  // 12 is 120, while opening 1, the formula's start, stays 100.
  EXPECT_EQ(Stored(kOpening, 2), 110);
  EXPECT_EQ(Stored(kClosing, 12), 220);
  EXPECT_EQ(Stored(kCumulative, 12), 120);
  EXPECT_EQ(Stored(kOpening, 1), 100);
}

// A record the budget lookup meets held by the collection alone is loaded
// again in place, which nobody can tell from one built afresh; a record
// somebody holds is still built anew.
TEST_F(clsFactDatasTest, ABudgetLookupLoadsAgainInPlaceWhatOnlyTheCollectionHolds) {
  MonthlyFamily();
  // A collection that held nothing before is the reference every record of datas_ must match.
  std::shared_ptr<clsFactDatas> fresh = NewCollection(cnn_);
  ASSERT_TRUE(fresh->Find(Probe(kAmount)));

  datas_->FindControlFactDatas(Probe(kAmount));
  const std::weak_ptr<clsFactData> opening = Held(kOpening);
  const std::weak_ptr<clsFactData> closing = Held(kClosing);
  // What a check may leave on records before their budget is looked up.
  Held(kOpening)->IsUpdate(true);
  std::shared_ptr<clsFactDataPeriodValue> handedOut = PeriodOf(Held(kOpening), 2);
  handedOut->FactValue(5);
  auto line = std::make_shared<Object>();
  EXPECT_TRUE(Held(kClosing)->NotePostingOf(line));
  // Its key no longer tells its codes: built anew from its row.
  Held(kCumulative)->caliberCode3("changed");
  // The probe is the held amount record itself, held also by this test, so it cannot be loaded in
  // place and a new record replaces it.
  std::shared_ptr<clsFactData> probe = Held(kAmount);

  std::shared_ptr<clsFactData> amount = datas_->Find(probe);
  ASSERT_TRUE(amount);
  EXPECT_NE(amount, probe);
  EXPECT_FALSE(probe->IsFinded());
  EXPECT_EQ(PeriodOf(probe, 1)->BudgetValue(), 0);
  // Opening and closing, held by the collection alone, are the same objects as before, loaded
  // again rather than replaced.
  EXPECT_EQ(opening.lock(), Held(kOpening));
  EXPECT_EQ(closing.lock(), Held(kClosing));
  // The object handed out before is no longer the record's.
  EXPECT_NE(PeriodOf(Held(kOpening), 2), handedOut);
  // The period object handed out keeps the 5 written through it, apart from the record's reloaded
  // figures.
  EXPECT_EQ(handedOut->FactValue(), 5);
  EXPECT_TRUE(Held(kClosing)->NotePostingOf(line));

  // Record for record, what a caller reads is what a collection that held
  // nothing before gives.
  ExpectSameRecords(*datas_, *fresh);
}

// A record the budget lookup meets as the actual lookup built it is taken as
// it stands; one that anything changed since is loaded again from its row, and
// a caller reads exactly what a collection that held nothing before gives.
TEST_F(clsFactDatasTest, ABudgetLookupLoadsAgainWhatChangedSinceItWasBuilt) {
  MonthlyFamily();
  std::shared_ptr<clsFactDatas> fresh = NewCollection(cnn_);
  ASSERT_TRUE(fresh->Find(Probe(kAmount)));
  const auto line = std::make_shared<Object>();
  std::optional<double> before;
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  // Each case changes the record after the actual lookup built it, through objects, figures,
  // marks, the formula or the record's fields; only "nothing" leaves it as built.
  const std::vector<Case> cases = {
      {"nothing", [] {}},
      {"an actual through its object", [&] { PeriodOf(Held(kAmount), 3)->FactValue(99); }},
      {"an actual as loaded through its object", [&] { PeriodOf(Held(kAmount), 3)->OldValue(99); }},
      {"a stored value through its object", [&] { PeriodOf(Held(kAmount), 3)->StoredValue(99); }},
      {"a set mark through its object", [&] { PeriodOf(Held(kAmount), 3)->IsFactValueSet(true); }},
      {"a period removed", [&] { Held(kAmount)->PeriodValues()->Remove(12); }},
      {"a period added", [&] { Held(kAmount)->PeriodValues()->AddFigures(13, {}); }},
      {"an actual through its figures", [&] { Held(kAmount)->FiguresOf(3)->factValue = 99; }},
      {"a stored value", [&] { Held(kAmount)->StoredValueOf(3, 99); }},
      {"a set mark", [&] { Held(kAmount)->IsFactValueSetOf(3, true); }},
      {"a posting written back",
       [&] {
         Held(kAmount)->FiguresOf(3)->FactValue(15);
         Held(kAmount)->TakeFactAsStored(3, before);
       }},
      {"a line's posting",
       [&] {
         Held(kAmount)->NotePostingOf(line);
         Held(kAmount)->FiguresOf(3)->FactValue(15);
         Held(kAmount)->IsUpdate(true);
       }},
      {"a posting noted", [&] { Held(kAmount)->NotePostingOf(line); }},
      {"marked for the write-back", [&] { Held(kAmount)->IsUpdate(true); }},
      {"a year-begin opening",
       [&] {
         Held(kOpening)->FiguresOf(1)->FactValue(70);
         Held(kOpening)->IsFactValueSetOf(1, true);
       }},
      {"the preset formula", [&] { clsFactDatas::ApplyPresetFormula(Held(kAmount), *datas_); }},
      {"the layout", [&] { Held(kAmount)->PeriodType(1); }},
      {"the row id", [&] { Held(kAmount)->RowId(Held(kAmount)->RowId() + 100); }},
      {"the key", [&] { Held(kAmount)->PKID("other"); }},
      {"a code", [&] { Held(kAmount)->caliberCode2("other"); }},
      {"the target", [&] { Held(kCumulative)->TargetCode(kClosing); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    datas_->RemoveAll();
    // Reloaded per case, so each change is made to records just built from their rows.
    datas_->FindControlFactDatas(Probe(kAmount));
    c.change();
    ASSERT_TRUE(datas_->Find(Probe(kAmount)));
    // Whatever the change, the records must read exactly as a fresh collection's, to the last
    // digit.
    ExpectSameRecords(*datas_, *fresh);
    EXPECT_TRUE(Held(kAmount)->NotePostingOf(line));
  }
}

// A record as the actual lookup built it is loaded again when the budget
// lookup's row gives other values than the row it was built from.
TEST_F(clsFactDatasTest, ARecordAsBuiltIsLoadedAgainFromARowThatChanged) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"an actual", "update BG_CtrlFactDatas set fPeriod3 = 31 where cTargetCode = '12211001'"},
      {"the layout", "update BG_CtrlFactDatas set cPeriod = '1' where cTargetCode = '12211001'"},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    Budget("delete from BG_CtrlFactDatas");
    Budget("delete from BG_BudgetDatas");
    MonthlyFamily();
    datas_->RemoveAll();
    datas_->FindControlFactDatas(Probe(kAmount));
    // The row changes between the actual lookup and the budget lookup, so the record as built no
    // longer matches the row the budget lookup reads.
    Budget(change);
    std::shared_ptr<clsFactDatas> fresh = NewCollection(cnn_);
    ASSERT_TRUE(fresh->Find(Probe(kAmount)));
    ASSERT_TRUE(datas_->Find(Probe(kAmount)));
    ExpectSameRecords(*datas_, *fresh);
  }
}

// A caller that lets go of the record it visits for what is found gets that
// very record back, loaded with its budget in place, while nobody else holds
// it; held elsewhere too, it stays as it was there and the collection holds
// one built anew. Without rows the caller keeps its record.
TEST_F(clsFactDatasTest, FindInPlaceLoadsTheVisitedRecordInPlaceWhileNobodyElseHoldsIt) {
  MonthlyFamily();
  std::shared_ptr<clsFactDatas> fresh = NewCollection(cnn_);
  ASSERT_TRUE(fresh->Find(Probe(kAmount)));
  for (bool heldElsewhere : {false, true}) {
    SCOPED_TRACE(heldElsewhere ? "held elsewhere" : "held by the collection alone");
    datas_->RemoveAll();
    datas_->FindControlFactDatas(Probe(kAmount));
    std::shared_ptr<clsFactData> visited = Held(kAmount);
    const std::weak_ptr<clsFactData> before = visited;
    // In the second pass `elsewhere` holds the same object, so the record is held by someone
    // besides the collection and the caller.
    std::shared_ptr<clsFactData> elsewhere = heldElsewhere ? visited : nullptr;

    ASSERT_TRUE(datas_->FindInPlace(visited));
    EXPECT_EQ(visited, Held(kAmount));
    // Held by the collection and the caller alone, the visited object itself is loaded in place;
    // held elsewhere too, `visited` is replaced by a new record.
    EXPECT_EQ(visited == before.lock(), !heldElsewhere);
    EXPECT_TRUE(visited->IsFinded());
    ExpectSameRecords(*datas_, *fresh);
    if (elsewhere) {
      // The object held elsewhere stays as the actual lookup built it: not found, budget 0.
      EXPECT_FALSE(elsewhere->IsFinded());
      EXPECT_EQ(PeriodOf(elsewhere, 1)->BudgetValue(), 0);
    }
  }
  Budget("delete from BG_CtrlFactDatas");
  std::shared_ptr<clsFactData> probe = Probe(kAmount);
  const std::shared_ptr<clsFactData> given = probe;
  // With no rows the lookup finds nothing, FindInPlace returns false and the caller keeps its own
  // pointer.
  EXPECT_FALSE(datas_->FindInPlace(probe));
  EXPECT_EQ(probe, given);
}

TEST_F(clsFactDatasTest, FindOfAFoundRecordTakesTheShortcut) {
  FactRow(kPreset, "2", {5});
  std::shared_ptr<clsFactData> found = datas_->Find(Probe(kPreset));
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->IsFinded());
  // The change made after the lookup shows the shortcut returns the held record without reloading
  // it.
  PeriodOf(found, 1)->FactValue(6);

  // A probe marked as found whose key is held is answered with zero statements.
  EXPECT_EQ(test::StatementsOf(*cnn_, [&] { EXPECT_EQ(datas_->Find(found), found); }), 0);
  EXPECT_EQ(PeriodOf(found, 1)->FactValue(), 6);

  // A probe not marked is looked up again and the record rebuilt.
  std::shared_ptr<clsFactData> again = datas_->Find(Probe(kPreset));
  EXPECT_NE(again, found);
  EXPECT_EQ(PeriodOf(again, 1)->FactValue(), 5);
  // The unmarked probe reloads the row and replaces the held record under the same key, leaving
  // one record.
  EXPECT_EQ(datas_->Count(), 1);
}

TEST_F(clsFactDatasTest, FindWithoutRowsGivesNoObject) {
  auto held = Probe(kPreset);
  held->PKID(datas_->GetFactDataKey(held, kPreset));
  // The record is added by hand, without a row; the lookups below find no row and leave it in
  // place.
  datas_->Add(held);
  EXPECT_FALSE(datas_->Find(Probe(kPreset)));
  datas_->FindControlFactDatas(Probe(kPreset));
  EXPECT_EQ(datas_->Count(), 1);
}

TEST_F(clsFactDatasTest, FindFailuresNameTheStageTheyHappenIn) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    int32_t number;
    const char* description;  // its beginning
    int32_t held;             // records held afterwards
  };
  // Stages run in order: a missing rule and a bad first row give 1028 with nothing held; a bad
  // amount row gives 1030 with the opening already held; a missing closing row gives 1030 after
  // all three rows were held.
  const std::vector<Case> cases = {
      {"no rule for the target group", [&] { Budget("delete from BG_CtrlRulesMaster"); }, 1028,
       "访问实际执行数表时出错:", 0},
      {"first row cannot be built",
       [&] { Budget("update BG_CtrlFactDatas set cPeriod = 'x' where cTargetCode = '12111001'"); },
       1028, "访问实际执行数表时出错:向实际执行数集合中增加对象时出错:", 0},
      {"a later row cannot be built",
       [&] { Budget("update BG_CtrlFactDatas set cPeriod = 'x' where cTargetCode = '12211001'"); },
       1030, "计算预算值和已用预算时出错:向实际执行数集合中增加对象时出错:", 1},
      {"the family is incomplete",
       [&] { Budget("delete from BG_CtrlFactDatas where cTargetCode = '12411001'"); }, 1030,
       "计算预算值和已用预算时出错:预置公式推数出错:", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Budget("delete from BG_CtrlFactDatas");
    Rule(0);
    // Four yearly rows, each with 1 in column 1; each case then breaks one thing.
    for (const char* target : {kOpening, kAmount, kCumulative, kClosing}) FactRow(target, "2", {1});
    c.arrange();
    datas_->RemoveAll();
    Error error = test::ErrorOf([&] { datas_->Find(Probe(kAmount)); });
    EXPECT_EQ(error.number(), c.number);
    EXPECT_EQ(error.description().rfind(c.description, 0), 0u) << error.description();
    EXPECT_EQ(datas_->Count(), c.held);
  }
}

TEST_F(clsFactDatasTest, PresetFormulaDerivesEachLayoutsFamily) {
  struct Case {
    const char* name;
    int16_t layout;
    int periods;
  };
  // Layout 3 is a one-period layout here, like yearly.
  const std::vector<Case> cases = {{"monthly", 0, 12}, {"quarterly", 1, 4}, {"yearly", 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    datas_->RemoveAll();
    std::vector<std::shared_ptr<clsFactData>> family;
    for (const char* target : {kOpening, kAmount, kCumulative, kClosing}) {
      auto record = Probe(target);
      record->PKID(datas_->GetFactDataKey(record, target));
      record->PeriodType(c.layout);
      for (int p = 1; p <= c.periods; ++p) {
        auto value = std::make_shared<clsFactDataPeriodValue>();
        value->Period(static_cast<int16_t>(p));
        // Loaded values the formula must not trust, except opening period 1.
        bool opening = target == std::string(kOpening);
        bool amount = target == std::string(kAmount);
        // Only the amount and opening period 1 are true inputs; the 999s elsewhere must be
        // overwritten, and the budgets follow the same pattern with 20 and 1000.
        value->FactValue(amount ? 10 : (opening && p == 1 ? 100 : 999));
        value->BudgetValue(amount ? 20 : (opening && p == 1 ? 1000 : 999));
        value->OldValue(3);
        record->PeriodValues()->Add(value);
      }
      datas_->Add(record);
      family.push_back(record);
    }
    EXPECT_TRUE(clsFactDatas::ApplyPresetFormula(family[1], *datas_));
    for (int i = 1; i <= c.periods; ++i) {
      // Quarterly, i = 4: opening 100 + 30 = 130, closing 140 and cumulative 40; budgets 1060,
      // 1080 and 80.
      EXPECT_EQ(PeriodOf(family[0], i)->FactValue(), 100 + 10 * (i - 1));
      EXPECT_EQ(PeriodOf(family[0], i)->BudgetValue(), 1000 + 20 * (i - 1));
      EXPECT_EQ(PeriodOf(family[3], i)->FactValue(), 100 + 10 * i);
      EXPECT_EQ(PeriodOf(family[3], i)->BudgetValue(), 1000 + 20 * i);
      EXPECT_EQ(PeriodOf(family[2], i)->FactValue(), 10 * i);
      EXPECT_EQ(PeriodOf(family[2], i)->BudgetValue(), 20 * i);
      // The loaded actual the formula started from stays 3; the formula writes only the current
      // actuals and budgets.
      EXPECT_EQ(PeriodOf(family[2], i)->OldValue(), 3);
    }
    EXPECT_TRUE(family[0]->IsUpdate());
    EXPECT_FALSE(family[1]->IsUpdate());
    EXPECT_TRUE(family[2]->IsUpdate());
    EXPECT_TRUE(family[3]->IsUpdate());
  }
}

// The family is found by key whatever the codes hold: escaped characters and
// letters of more than one byte before the kind character included.
TEST_F(clsFactDatasTest, PresetFormulaFindsTheFamilyWhateverItsCodesHold) {
  struct Case {
    const char* name;
    std::string item;
    std::string head;  // the target code's first two characters
    std::string tail;  // and the five after its kind
    std::string code;
  };
  const std::vector<Case> cases = {
      {"plain", "0101", "12", "11001", "D1"},
      {"apostrophe in the item", "01'01", "12", "11001", "D1"},
      {"backslash and apostrophe in the target", "0101", "1\\", "1'001", "D1"},
      {"two-byte letter before the kind", "0101", "\u00e92", "11001", "D1"},
      {"apostrophe in a caliber", "0101", "12", "11001", "D'1"},
  };
  for (const Case& c : cases) {
    // A collection without Init is enough: the formula only looks up the siblings by key among the
    // held records.
    clsFactDatas datas;
    std::vector<std::shared_ptr<clsFactData>> family;
    for (char kind : {'1', '2', '3', '4'}) {
      auto record = std::make_shared<clsFactData>();
      record->itemCode(c.item);
      record->TargetCode(c.head + kind + c.tail);
      record->CaliberKey1("dept");
      record->caliberCode1(c.code);
      record->PKID(datas.GetFactDataKey(record, record->TargetCode()));
      auto value = std::make_shared<clsFactDataPeriodValue>();
      value->Period(1);
      value->FactValue(kind == '1' ? 100 : kind == '2' ? 10 : 999);
      record->PeriodValues()->Add(value);
      datas.Add(record);
      family.push_back(record);
    }
    EXPECT_TRUE(clsFactDatas::ApplyPresetFormula(family[1], datas)) << c.name;
    EXPECT_EQ(PeriodOf(family[2], 1)->FactValue(), 10) << c.name;
    // Opening 100 plus the amount 10 gives closing 110, and cumulative is the amount itself, 10.
    EXPECT_EQ(PeriodOf(family[3], 1)->FactValue(), 110) << c.name;
    EXPECT_TRUE(family[3]->IsUpdate()) << c.name;
  }
}

// The formula writes loaded records' figures: an object handed out before
// reads what it derived, and the write-back writes it, object or not.
TEST_F(clsFactDatasTest, WhatThePresetFormulaDerivesIsWhatObjectsAndTheWriteBackSee) {
  FactRow(kOpening, "0", {100});
  FactRow(kAmount, "0", {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10});
  FactRow(kCumulative, "0", {});
  FactRow(kClosing, "0", {});
  datas_->FindControlFactDatas(Probe(kAmount));
  // The period object is fetched before the formula runs; the empty closing row loaded 0 for
  // March.
  std::shared_ptr<clsFactDataPeriodValue> closingMarch = PeriodOf(Held(kClosing), 3);
  EXPECT_EQ(closingMarch->FactValue(), 0);

  EXPECT_TRUE(clsFactDatas::ApplyPresetFormula(Held(kAmount), *datas_));
  // March's closing is 100 + 10 + 10 + 10 = 130, read through the same object, which is still the
  // record's period.
  EXPECT_EQ(closingMarch->FactValue(), 130);
  EXPECT_EQ(PeriodOf(Held(kClosing), 3), closingMarch);
  // The loaded actual stays 0, so the write-back sends 130 as the change from it.
  EXPECT_EQ(closingMarch->OldValue(), 0);
  EXPECT_EQ(PeriodOf(Held(kCumulative), 12)->FactValue(), 120);

  EXPECT_TRUE(datas_->Update());
  EXPECT_EQ(Stored(kClosing, 3), 130);
  EXPECT_EQ(Stored(kClosing, 12), 220);
  EXPECT_EQ(Stored(kCumulative, 7), 70);
  EXPECT_EQ(Stored(kOpening, 1), 100);
  EXPECT_EQ(Stored(kOpening, 2), 110);
  // After the write the handed-out object reports 130 as stored, the same figure the record holds.
  EXPECT_EQ(closingMarch->StoredValue(), std::optional<double>(130));
}

// However the preset formula, a posting and the write-back change a family's
// actuals, each member keeps its actuals as loaded, and its stored values
// change only with what was written.
TEST_F(clsFactDatasTest, EachMemberKeepsItsLoadedActualsThroughFormulaPostingsAndWrites) {
  const std::vector<const char*> kinds = {kOpening, kAmount, kCumulative, kClosing};
  // Opening 100 and 10 a month: the formula gives these rows back.
  std::vector<std::vector<double>> consistent(4);
  for (int p = 1; p <= 12; ++p) {
    consistent[0].push_back(100 + 10 * (p - 1));
    consistent[1].push_back(10);
    consistent[2].push_back(10 * p);
    consistent[3].push_back(100 + 10 * p);
  }
  std::vector<std::vector<double>> inconsistent = consistent;
  // Closing period 6 and opening period 9 are stale: the formula replaces them, yet the loaded
  // actuals must still read 999.
  inconsistent[3][5] = 999;
  inconsistent[0][8] = 999;
  struct Case {
    const char* name;
    const std::vector<std::vector<double>>& rows;
    int postings;  // into period 3 of the amount, each followed by the formula
    bool written;  // the write-back after the first posting
  };
  const std::vector<Case> cases = {
      {"a consistent family recomputed", consistent, 0, false},
      {"an inconsistent family recomputed", inconsistent, 0, false},
      {"a posting recomputed", consistent, 1, false},
      {"a posting written back", consistent, 1, true},
      {"a posting written back, then another", consistent, 2, true},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // A code per case keeps each case's four rows apart from those written before.
    const Calibers calibers = {"dept", "L" + std::to_string(i), "", "", "", ""};
    for (size_t k = 0; k < kinds.size(); ++k) FactRow(kinds[k], "0", c.rows[k], calibers);
    datas_->FindControlFactDatas(Probe(kAmount, calibers));
    auto post = [&] {
      std::shared_ptr<clsFactData> amount = Held(kAmount, calibers);
      // A posting of 15 into period 3 goes through a copy of the figures that PutFigures writes
      // back, then marks the amount for the write-back.
      clsFactDataPeriodValue::Figures figures = *amount->ReadFiguresOf(3);
      figures.FactValue(figures.factValue + 15);
      ASSERT_TRUE(amount->PutFigures(3, figures));
      amount->IsUpdate(true);
    };
    std::vector<std::vector<double>> stored = c.rows;
    for (int posting = 0; posting <= c.postings; ++posting) {
      if (posting > 0) post();
      ASSERT_TRUE(clsFactDatas::ApplyPresetFormula(Held(kAmount, calibers), *datas_));
      // Only the write after the first posting runs; `stored` then takes every current actual as
      // the stored value expected from then on.
      if (posting != 1 || !c.written) continue;
      ASSERT_TRUE(datas_->Update());
      for (size_t k = 0; k < kinds.size(); ++k) {
        for (int p = 1; p <= 12; ++p) {
          stored[k][p - 1] = Held(kinds[k], calibers)->ReadFiguresOf(p)->factValue;
        }
      }
    }
    for (size_t k = 0; k < kinds.size(); ++k) {
      std::shared_ptr<clsFactData> record = Held(kinds[k], calibers);
      for (int p = 1; p <= 12; ++p) {
        EXPECT_EQ(record->OldValueOf(p), c.rows[k][p - 1]) << kinds[k] << " " << p;
        EXPECT_EQ(record->StoredValueOf(p), std::optional<double>(stored[k][p - 1]))
            << kinds[k] << " " << p;
        EXPECT_EQ(PeriodOf(record, p)->OldValue(), c.rows[k][p - 1]) << kinds[k] << " " << p;
      }
    }
    // Each posting of 15 into period 3 raises every later closing, so period 12 reads 220 + 15 ×
    // postings: 220, 235 or 250.
    EXPECT_EQ(Held(kClosing, calibers)->ReadFiguresOf(12)->factValue, 220 + 15 * c.postings);
  }
}

TEST_F(clsFactDatasTest, PresetFormulaRoundsEachCumulativeStepTo15Digits) {
  std::vector<std::shared_ptr<clsFactData>> family;
  for (const char* target : {kOpening, kAmount, kCumulative, kClosing}) {
    auto record = Probe(target);
    record->PKID(datas_->GetFactDataKey(record, target));
    for (int p = 1; p <= 12; ++p) {
      auto value = std::make_shared<clsFactDataPeriodValue>();
      value->Period(static_cast<int16_t>(p));
      // Twelve periods of 0.1 actual and 0.7 budget each, with opening and the others at 0.
      value->FactValue(target == std::string(kAmount) ? 0.1 : 0);
      value->BudgetValue(target == std::string(kAmount) ? 0.7 : 0);
      record->PeriodValues()->Add(value);
    }
    datas_->Add(record);
    family.push_back(record);
  }
  EXPECT_TRUE(clsFactDatas::ApplyPresetFormula(family[1], *datas_));
  // The double written as `tenths` / 10 in decimals. Summed in binary without rounding,
  // 0.1 + 0.1 + 0.1 is not 0.3.
  auto decimal = [](int tenths) {
    // For 49 tenths this parses "4.9", the double nearest 4.9, which a rounded cumulative of seven
    // 0.7 budgets must equal.
    return std::stod(std::to_string(tenths / 10) + "." + std::to_string(tenths % 10));
  };
  for (int i = 1; i <= 12; ++i) {
    EXPECT_EQ(PeriodOf(family[2], i)->FactValue(), decimal(i)) << i;
    EXPECT_EQ(PeriodOf(family[2], i)->BudgetValue(), decimal(7 * i)) << i;
    // Closing is opening 0 plus the cumulative, so it must round the same way as the cumulative.
    EXPECT_EQ(PeriodOf(family[3], i)->FactValue(), decimal(i)) << i;
  }
}

TEST_F(clsFactDatasTest, PresetFormulaFailsOnAnIncompleteFamilyWithoutMarking) {
  auto add = [&](const char* target, int periods) {
    auto record = Probe(target);
    record->PKID(datas_->GetFactDataKey(record, target));
    for (int p = 1; p <= periods; ++p) {
      auto value = std::make_shared<clsFactDataPeriodValue>();
      value->Period(static_cast<int16_t>(p));
      value->FactValue(p);
      record->PeriodValues()->Add(value);
    }
    datas_->Add(record);
    return record;
  };
  // A kind-5 record has no family: nothing to do.
  EXPECT_TRUE(clsFactDatas::ApplyPresetFormula(add(kPreset, 1), *datas_));

  std::shared_ptr<clsFactData> opening = add(kOpening, 12);
  std::shared_ptr<clsFactData> amount = add(kAmount, 12);
  std::shared_ptr<clsFactData> cumulative = add(kCumulative, 12);
  // The family lacks a closing record: the call fails with the business error and marks none of
  // the siblings it could find.
  Error missing = test::ErrorOf([&] { clsFactDatas::ApplyPresetFormula(amount, *datas_); });
  EXPECT_EQ(missing.number(), errnum::kBusiness);
  EXPECT_EQ(missing.description().rfind("预置公式推数出错:", 0), 0u) << missing.description();
  EXPECT_FALSE(opening->IsUpdate());
  EXPECT_FALSE(cumulative->IsUpdate());

  // A closing record of another layout lacks the later periods: the periods
  // before the gap stay derived.
  std::shared_ptr<clsFactData> closing = add(kClosing, 4);
  EXPECT_EQ(test::ErrorOf([&] { clsFactDatas::ApplyPresetFormula(amount, *datas_); }).number(),
            errnum::kBusiness);
  // Opening period 1 holds 1 and the amounts are 1, 2, 3 and 4, so closing period 4 is 1 + 1 + 2 +
  // 3 + 4 = 11; the record is still not marked.
  EXPECT_EQ(PeriodOf(closing, 4)->FactValue(), 1 + 1 + 2 + 3 + 4);
  EXPECT_FALSE(closing->IsUpdate());
}

TEST_F(clsFactDatasTest, TheContextHandsOutOneCollectionSetUpOnItsBudgetLink) {
  FactRow(kAmount, "2", {10});
  auto context = std::make_shared<clsControl>();
  // The context is given only the connection; the collection it hands out can load, so it was set
  // up with a budget database and account.
  context->Init(Variant(cnn_));
  std::shared_ptr<clsFactDatas> datas = context->GetFactDatas();
  ASSERT_TRUE(datas);
  // A second call hands out the same collection, not a new one.
  EXPECT_EQ(context->GetFactDatas(), datas);
  datas->FindControlFactDatas(Probe(kAmount));
  EXPECT_EQ(datas->Count(), 1);
}

namespace {

// A subsystem component that answers each drill-down call with its own prog
// id, the member called and the request it got.
class FakeDrillDown : public Object {
 public:
  explicit FakeDrillDown(std::string progId) : progId_(std::move(progId)) {}
  // Ignores the call kind and any argument after the first, answering with the prog id, the member
  // name and the request joined by "|".
  Variant Invoke(const std::string& name, std::vector<Variant>& args, CallKind) override {
    return Variant(progId_ + "|" + name + "|" + args.at(0).ToString());
  }

 private:
  std::string progId_;
};

// Registered under these ids with the process-wide registry, so each drill-down creates a fake in
// place of the subsystem's component.
const char* const kDrillDownIds[] = {"Z7ARUdur.clsBook", "W7NECtrl.clsCtrl", "W7STCtrl.clsCtrl",
                                     "W7APCtrl.clsCtrl"};

}  // namespace

TEST_F(clsFactDatasTest, DrillDownGoesToTheSubsystemsComponent) {
  for (const char* id : kDrillDownIds) {
    Registry::Instance().Register(id, [id] { return std::make_shared<FakeDrillDown>(id); });
  }
  struct Case {
    const char* sysID;
    const char* billDetail;  // what ShowFactBillDetail returns
    const char* voucher;     // what ShowFactVoucherHtml returns
  };
  const std::vector<Case> cases = {
      {"GL", "Z7ARUdur.clsBook|GetBook|<q/>", "Z7ARUdur.clsBook|GetVouch|<q/>"},
      {"NE", "W7NECtrl.clsCtrl|GetVouchList|<q/>", "W7NECtrl.clsCtrl|GetVouch|<q/>"},
      {"ST", "W7STCtrl.clsCtrl|GetOverVoucherList|<q/>", "W7STCtrl.clsCtrl|GetVouch|<q/>"},
      {"AP", "W7APCtrl.clsCtrl|GetVouchList|<q/>", "W7APCtrl.clsCtrl|GetVouch|<q/>"},
      {"gl", "Z7ARUdur.clsBook|GetBook|<q/>", "Z7ARUdur.clsBook|GetVouch|<q/>"},
      {"ne", "W7NECtrl.clsCtrl|GetVouchList|<q/>", "W7NECtrl.clsCtrl|GetVouch|<q/>"},
      {"", "W7APCtrl.clsCtrl|GetVouchList|<q/>", "W7APCtrl.clsCtrl|GetVouch|<q/>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(datas_->ShowFactBillDetail(c.sysID, "<q/>"), c.billDetail) << c.sysID;
    EXPECT_EQ(datas_->ShowFactVoucherHtml(c.sysID, "<q/>"), c.voucher) << c.sysID;
  }
  // A component that is not there: its error as it is.
  Registry::Instance().Unregister("W7NECtrl.clsCtrl");
  EXPECT_EQ(test::ErrorOf([&] { datas_->ShowFactBillDetail("NE", ""); }).number(),
            errnum::kCannotCreate);
  // Registry::Instance is shared by the process, so the fakes are removed again before the next
  // test.
  for (const char* id : kDrillDownIds) Registry::Instance().Unregister(id);
}

}  // namespace corvane
