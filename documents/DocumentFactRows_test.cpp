#include "documents/DocumentFactRows.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "core/clsOption.h"
#include "documents/clsFactData.h"
#include "documents/clsFactDataPeriodValue.h"
#include "documents/clsFactDataPeriodValues.h"
#include "documents/clsFactDatas.h"
#include "platform/Variant.h"
#include "platform/ado/Connection.h"
#include "platform/ado/RowSet.h"
#include "tests/Drivers.h"
#include "tests/TestServer.h"
#include "tests/odbcstub/CollationCases.h"
#include "tests/odbcstub/OdbcStub.h"

namespace corvane {

namespace {

constexpr const char* kBudgetName = "zkdata_900_2026";
constexpr const char* kItem = "0101";

// Caliber pairs as SQL literals, so that a test can store Null.
struct StoredPairs {
  const char* key1;
  const char* code1;
  const char* key2;
  const char* code2;
  const char* key3;
  const char* code3;
};

// Records of every shape of caliber the lookups treat apart: open pairs,
// codes that lead others, keys and codes in another letter case, a pair found
// under another slot, a key no probe has (one with a Null code), a code of
// several bytes, an apostrophe, and another target group. (A record with a
// Null key or code that a lookup selects cannot be built at all.)
const StoredPairs kStored[] = {
    {"''", "''", "''", "''", "''", "''"},
    {"'Other'", "NULL", "''", "''", "''", "''"},
    {"'Dept'", "''", "''", "''", "''", "''"},
    {"'Dept'", "'D1'", "''", "''", "''", "''"},
    {"'Dept'", "'D12'", "''", "''", "''", "''"},
    {"'dept'", "'d2'", "''", "''", "''", "''"},
    {"'Dept'", "'Dé'", "''", "''", "''", "''"},
    {"'Dept'", "'D1'", "'Proj'", "'P'", "''", "''"},
    {"'Proj'", "'P1'", "'Dept'", "'D'", "''", "''"},
    {"'Proj'", "'P1'", "'Dept'", "'D12'", "'Area'", "'A''1'"},
    {"'Other'", "'O'", "''", "''", "''", "''"},
};

// The lines' calibers the document looks records up by.
const DocumentFactRows::Probe kProbes[] = {
    {kItem, "001", {"Dept", "", ""}, {"D12", "", ""}},
    {kItem, "001", {"Dept", "Proj", ""}, {"d123", "P9", ""}},
    {kItem, "001", {"Proj", "Dept", "Area"}, {"P1", "D12", "A'1x"}},
    {kItem, "001", {"DEPT", "", ""}, {"D2", "", ""}},
    {kItem, "001", {"Dept", "", ""}, {"Dé5", "", ""}},
    {kItem, "001", {"", "", ""}, {"", "", ""}},
    {kItem, "001", {"Dept", "", ""}, {"", "", ""}},
};

class DocumentFactRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Budget("insert into BG_Item (cItemCode, cItemName) values ('0101', 'Travel')");
    Budget(
        "insert into BG_CtrlRulesMaster (cId, cItemCode, cTargetGroup, iAverageFunction, "
        "bStartCtrl) values ('R1', '0101', '001', 0, 1)");
    int n = 0;
    for (const StoredPairs& pairs : kStored) {
      // A family of the two kinds the tests read, and one record of another group.
      for (const char* target : {"12111001", "12211001", "12311001", "12411001", "12211002"}) {
        Insert("BG_CtrlFactDatas", "cPeriod", "'0'", target, pairs, ++n);
      }
      // Budgets for every other record only: the others show the missing budget.
      if (n % 2 == 0) continue;
      for (const char* target : {"11111001", "11211001", "11311001", "11411001"}) {
        Insert("BG_BudgetDatas", "iPeriodType", "1", target, pairs, 1000 + n);
      }
    }
    cnn_->Open(server_.AccountConnectionString());
  }

  void Budget(const std::string& sql) { server_.Exec(server_.BudgetDatabase(), sql); }

  void Insert(const std::string& table, const std::string& layoutColumn, const std::string& layout,
              const std::string& target, const StoredPairs& p, int value) {
    std::string values;
    for (int period = 1; period <= 12; ++period) values += "," + std::to_string(value + period);
    Budget("insert into " + table +
           " (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, cCaliberKey2, cCaliberCode2, "
           "cCaliberKey3, cCaliberCode3, " +
           layoutColumn +
           ", fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, "
           "fPeriod9, fPeriod10, fPeriod11, fPeriod12) values ('0101', '" +
           target + "', " + p.key1 + ", " + p.code1 + ", " + p.key2 + ", " + p.code2 + ", " +
           p.key3 + ", " + p.code3 + ", " + layout + values + ")");
  }

  std::shared_ptr<clsFactDatas> NewCollection() {
    auto datas = std::make_shared<clsFactDatas>();
    datas->Init(cnn_, std::make_shared<clsOption>(), server_.CtrlAccountId(), kBudgetName);
    return datas;
  }

  static std::shared_ptr<clsFactData> ProbeRecord(const DocumentFactRows::Probe& p,
                                                  const std::string& target) {
    auto record = std::make_shared<clsFactData>();
    record->itemCode(p.itemCode);
    record->TargetCode(target);
    record->CaliberKey1(p.key[0]);
    record->caliberCode1(p.code[0]);
    record->CaliberKey2(p.key[1]);
    record->caliberCode2(p.code[1]);
    record->CaliberKey3(p.key[2]);
    record->caliberCode3(p.code[2]);
    return record;
  }

  // Every held record in order: its key, layout and each period's values.
  static std::vector<std::string> Contents(const clsFactDatas& datas) {
    std::vector<std::string> contents;
    for (int32_t i = 0; i < datas.Count(); ++i) {
      std::shared_ptr<clsFactData> record = datas.Item(Variant(i));
      std::string text = record->PKID() + " layout " + std::to_string(record->PeriodType());
      for (int p = 1; p <= record->PeriodValues()->Count(); ++p) {
        auto value = record->PeriodValues()->Item(Variant(static_cast<int16_t>(p)));
        text += " " + NumberText(value->FactValue()) + "/" + NumberText(value->BudgetValue());
      }
      contents.push_back(text);
    }
    return contents;
  }

  test::TestServer server_;
  std::shared_ptr<ado::Connection> cnn_ = std::make_shared<ado::Connection>();
};

// Each line's lookups give, from the rows of one read of the document, the
// records the procedures give, in their order.
TEST_F(DocumentFactRowsTest, LookupsGiveWhatTheProceduresGive) {
  const std::vector<DocumentFactRows::Probe> probes(std::begin(kProbes), std::end(kProbes));
  std::shared_ptr<clsFactDatas> document = NewCollection();
  document->PlanDocumentRows(probes);
  int64_t documentStatements = 0;
  bool splitRuleRead = false;
  for (const DocumentFactRows::Probe& probe : probes) {
    SCOPED_TRACE(probe.key[0] + "=" + probe.code[0] + " " + probe.key[1] + "=" + probe.code[1]);
    std::shared_ptr<clsFactData> lookup = ProbeRecord(probe, "12211001");
    std::shared_ptr<clsFactDatas> perLine = NewCollection();
    perLine->FindControlFactDatas(lookup);
    document->RemoveAll();
    const int64_t before = cnn_->StatementCount();
    document->FindControlFactDatas(lookup);
    documentStatements += cnn_->StatementCount() - before;
    ASSERT_EQ(Contents(*document), Contents(*perLine));

    // And the budget lookup of each record found, with its family derived.
    for (int32_t i = 0; i < perLine->Count(); ++i) {
      std::shared_ptr<clsFactData> found = perLine->Item(Variant(i));
      DocumentFactRows::Probe exact{
          found->itemCode(),
          "001",
          {found->CaliberKey1(), found->CaliberKey2(), found->CaliberKey3()},
          {found->caliberCode1(), found->caliberCode2(), found->caliberCode3()}};
      std::shared_ptr<clsFactDatas> oneByOne = NewCollection();
      const int64_t beforeProcedure = cnn_->StatementCount();
      std::shared_ptr<clsFactData> expected = oneByOne->Find(ProbeRecord(exact, "12211001"));
      const int64_t byProcedure = cnn_->StatementCount() - beforeProcedure;
      document->RemoveAll();
      const int64_t beforeFind = cnn_->StatementCount();
      std::shared_ptr<clsFactData> actual = document->Find(ProbeRecord(exact, "12211001"));
      // The procedure call is saved, and the split rule of the item and target
      // group is read for the first record only.
      EXPECT_EQ(cnn_->StatementCount() - beforeFind, splitRuleRead ? 0 : byProcedure - 1)
          << found->PKID();
      splitRuleRead = true;
      ASSERT_EQ(actual == nullptr, expected == nullptr) << found->PKID();
      EXPECT_EQ(Contents(*document), Contents(*oneByOne)) << found->PKID();
    }
  }
  // One read for the whole document.
  EXPECT_EQ(documentStatements, 1);
}

// A lookup the document was not read for still reads the database.
TEST_F(DocumentFactRowsTest, ALookupNotReadBeforeGoesToTheProcedure) {
  std::shared_ptr<clsFactDatas> document = NewCollection();
  document->PlanDocumentRows({kProbes[0]});
  DocumentFactRows::Probe other = kProbes[3];
  std::shared_ptr<clsFactDatas> perLine = NewCollection();
  perLine->FindControlFactDatas(ProbeRecord(other, "12211001"));
  const int64_t before = cnn_->StatementCount();
  document->FindControlFactDatas(ProbeRecord(other, "12211001"));
  EXPECT_GT(cnn_->StatementCount(), before);
  EXPECT_EQ(Contents(*document), Contents(*perLine));
  EXPECT_FALSE(Contents(*perLine).empty());
}

// Rows whose order under the collation differs from their bytes' order (an
// underscore sorts before letters, lower case as upper), Null keys and codes
// (Null first), target codes that differ in letter case, and two target
// groups of one item.
const StoredPairs kOrdered[] = {
    {"NULL", "NULL", "''", "''", "''", "''"},    {"''", "''", "''", "''", "''", "''"},
    {"'K_'", "'1'", "''", "''", "''", "''"},     {"'KA'", "'1'", "''", "''", "''", "''"},
    {"'ka'", "'12'", "''", "''", "''", "''"},    {"'KA'", "NULL", "''", "''", "''", "''"},
    {"'KA'", "'1'", "'K_'", "NULL", "''", "''"}, {"'KA'", "'1'", "'K_'", "'1'", "''", "''"},
    {"'KA'", "'1'", "''", "''", "''", "NULL"},   {"'KA'", "'Ä1'", "''", "''", "''", "''"},
    {"'Kb'", "'1'", "''", "''", "''", "''"},     {"'K_'", "'1'", "'KA'", "'1'", "'Z'", "'z'"},
};

const DocumentFactRows::Probe kOrderProbes[] = {
    {kItem, "001", {"KA", "K_", ""}, {"1", "1", ""}},
    {kItem, "002", {"KA", "K_", ""}, {"1", "1", ""}},
    {kItem, "001", {"ka", "", ""}, {"123", "", ""}},
    {kItem, "001", {"KA", "", ""}, {"Ä12", "", ""}},
    {kItem, "002", {"K_", "", ""}, {"1", "", ""}},
    {kItem, "003", {"KA", "", ""}, {"1", "", ""}},
};

// The fact columns both procedures give, and the budget columns of BG_GetYSKZSJS2.
const char* const kFactColumns[] = {"cItemCode",     "cTargetCode",   "cCaliberKey1",
                                    "cCaliberKey2",  "cCaliberKey3",  "cCaliberCode1",
                                    "cCaliberCode2", "cCaliberCode3", "cPeriod",
                                    "fPeriod1",      "fPeriod12"};
const char* const kBudgetColumns[] = {"designPeriod", "Expr1", "Expr12"};

// Over every driver of the engine: each orders rows as the collation does.
class DocumentFactRowsOrderTest : public DocumentFactRowsTest,
                                  public ::testing::WithParamInterface<test::Driver> {
 protected:
  void SetUp() override {
    route_ = std::make_unique<test::DriverRoute>(GetParam(), server_.Folder());
    int n = 0;
    for (const StoredPairs& pairs : kOrdered) {
      for (const char* target : {"12211001", "b2211001", "A2211001", "12211002"}) {
        Insert("BG_CtrlFactDatas", "cPeriod", "'0'", target, pairs, ++n);
      }
      if (n % 8 == 0) continue;
      for (const char* target : {"11211001", "b1211001", "A1211001", "11211002"}) {
        Insert("BG_BudgetDatas", "iPeriodType", "1", target, pairs, 1000 + n);
      }
    }
    cnn_->Open(server_.AccountConnectionString());
  }

  // Each row of `rows` as the text of `columns` (and the budget's, if asked).
  static std::vector<std::string> Texts(const DocumentFactRows::Rows& rows, bool withBudget) {
    std::vector<std::string> texts;
    const ado::RowSet& set = *rows.set;
    for (size_t position : rows.positions) {
      std::string text;
      auto add = [&](const char* column) {
        size_t index = 0;
        while ((*set.columns)[index].name != column) ++index;
        const Variant& value = set.values[position * set.Width() + index];
        text += std::string(column) + "=" + (value.IsNull() ? "NULL" : value.ToString()) + " ";
      };
      for (const char* column : kFactColumns) add(column);
      if (withBudget) {
        for (const char* column : kBudgetColumns) add(column);
      }
      texts.push_back(text);
    }
    return texts;
  }

  // The cell of `column` in the row at `position` of `rows`.
  static const Variant& Cell(const DocumentFactRows::Rows& rows, size_t position,
                             const std::string& column) {
    const ado::RowSet& set = *rows.set;
    size_t index = 0;
    while ((*set.columns)[index].name != column) ++index;
    return set.values[position * set.Width() + index];
  }

  // What `procedure` gives for `probe`.
  std::vector<std::string> Procedure(const std::string& procedure,
                                     const DocumentFactRows::Probe& p) {
    std::string call = "exec " + std::string(kBudgetName) + ".." + procedure + " '" + p.itemCode +
                       "','" + p.targetGroup + "'";
    for (int n = 0; n < 3; ++n) call += ",'" + p.key[n] + "','" + p.code[n] + "'";
    DocumentFactRows::Rows rows;
    rows.set = std::make_shared<ado::RowSet>(cnn_->ExecuteRows(call));
    for (size_t r = 0; r < rows.set->RowCount(); ++r) rows.positions.push_back(r);
    return Texts(rows, procedure == "BG_GetYSKZSJS2");
  }

  std::unique_ptr<test::DriverRoute> route_;
};

INSTANTIATE_TEST_SUITE_P(Drivers, DocumentFactRowsOrderTest, ::testing::ValuesIn(test::kDrivers),
                         test::DriverName);

// The rows of each lookup are the procedures' rows, in their order, for every
// target group of the document from one read.
TEST_P(DocumentFactRowsOrderTest, RowsAreTheProceduresRowsInTheirOrder) {
  const std::vector<DocumentFactRows::Probe> probes(std::begin(kOrderProbes),
                                                    std::end(kOrderProbes));
  DocumentFactRows document;
  document.Plan(kBudgetName, probes);
  int64_t documentStatements = 0;
  for (const DocumentFactRows::Probe& probe : probes) {
    SCOPED_TRACE(probe.targetGroup + " " + probe.key[0] + "=" + probe.code[0]);
    DocumentFactRows::Rows rows;
    const int64_t before = cnn_->StatementCount();
    ASSERT_TRUE(document.ControlRows(*cnn_, probe, rows));
    documentStatements += cnn_->StatementCount() - before;
    const std::vector<std::string> expected = Procedure("BG_GetCtrlFactDatas", probe);
    EXPECT_EQ(Texts(rows, false), expected);
    EXPECT_EQ(rows.layout == nullptr, expected.empty());

    // The exact lookup of each record found whose calibers are all texts.
    for (size_t position : rows.positions) {
      const Variant* row = rows.set->values.data() + position * rows.set->Width();
      DocumentFactRows::Probe exact{probe.itemCode, probe.targetGroup, {}, {}};
      bool anyNull = false;
      for (int n = 0; n < 3; ++n) {
        const Variant& key = row[rows.layout->key[n]];
        const Variant& code = row[rows.layout->code[n]];
        anyNull = anyNull || key.IsNull() || code.IsNull();
        if (anyNull) break;
        exact.key[n] = key.ToString();
        exact.code[n] = code.ToString();
      }
      if (anyNull) continue;
      SCOPED_TRACE(Texts({rows.set, {position}, rows.layout}, false).front());
      DocumentFactRows::Rows budgetRows;
      ASSERT_TRUE(document.BudgetRows(exact, budgetRows));
      EXPECT_EQ(Texts(budgetRows, true), Procedure("BG_GetYSKZSJS2", exact));
    }
  }
  EXPECT_EQ(documentStatements, 1);
}

// A lookup no line planned is answered from a block only where the block's
// read takes in every row the procedure may give it: the item and group
// planned, keys among the block's and codes that lead planned codes. Any
// other is the caller's to look up.
TEST_P(DocumentFactRowsOrderTest, ALookupNotPlannedIsAnsweredOnlyByABlockThatCoversIt) {
  const std::vector<DocumentFactRows::Probe> probes(std::begin(kOrderProbes),
                                                    std::end(kOrderProbes));
  DocumentFactRows document;
  document.Plan(kBudgetName, probes);
  struct Case {
    const char* name;
    DocumentFactRows::Probe probe;
    bool held;
  };
  const Case cases[] = {
      {"a leading part of a planned code", {kItem, "001", {"ka", "", ""}, {"12", "", ""}}, true},
      {"codes of two planned lookups", {kItem, "001", {"KA", "K_", ""}, {"123", "1", ""}}, true},
      {"a code that leads none", {kItem, "001", {"ka", "", ""}, {"13", "", ""}}, false},
      {"a code longer than any planned", {kItem, "001", {"ka", "", ""}, {"1234", "", ""}}, false},
      {"a key no lookup planned", {kItem, "001", {"KB", "", ""}, {"1", "", ""}}, false},
      {"a key in another letter case", {kItem, "001", {"Ka", "", ""}, {"1", "", ""}}, false},
      {"a group no lookup planned", {kItem, "004", {"KA", "", ""}, {"1", "", ""}}, false},
      {"another item", {"0102", "001", {"KA", "", ""}, {"1", "", ""}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentFactRows::Rows rows;
    ASSERT_EQ(document.ControlRows(*cnn_, c.probe, rows), c.held);
    if (c.held) {
      EXPECT_EQ(Texts(rows, false), Procedure("BG_GetCtrlFactDatas", c.probe));
    }
  }
}

// A document of more lookups than one read takes is read in blocks of whole
// lines, one held at a time: a lookup of a block dropped before reads it again
// and still gives the procedure's rows.
TEST_P(DocumentFactRowsOrderTest, ALongDocumentIsReadInBlocksOfWholeLines) {
  std::vector<DocumentFactRows::Probe> probes;
  for (int line = 0; line < 600; ++line) {
    for (const char* group : {"001", "002"}) {
      probes.push_back({kItem, group, {"KA", "", ""}, {"1" + std::to_string(line), "", ""}});
    }
  }
  DocumentFactRows document;
  document.Plan(kBudgetName, probes);
  struct Case {
    size_t probe;
    int64_t reads;
  };
  const Case cases[] = {{0, 1}, {1, 0}, {499, 0}, {500, 1}, {1199, 1}, {0, 1}, {1, 0}};
  for (const Case& c : cases) {
    const DocumentFactRows::Probe& probe = probes[c.probe];
    SCOPED_TRACE(probe.targetGroup + " " + probe.code[0]);
    DocumentFactRows::Rows rows;
    const int64_t before = cnn_->StatementCount();
    ASSERT_TRUE(document.ControlRows(*cnn_, probe, rows));
    EXPECT_EQ(cnn_->StatementCount() - before, c.reads);
    EXPECT_EQ(Texts(rows, false), Procedure("BG_GetCtrlFactDatas", probe));
    EXPECT_FALSE(rows.positions.empty());
  }
}

// Once a later block of the item is read, an exact lookup of an earlier one
// finds nothing held; read again, that block gives the procedure's exact rows
// for every record its lookups found, as it did the first time.
TEST_P(DocumentFactRowsOrderTest, ADroppedBlockReadAgainGivesTheSameExactRows) {
  std::vector<DocumentFactRows::Probe> probes;
  for (int line = 0; line < 600; ++line) {
    probes.push_back({kItem, "001", {"KA", "", ""}, {"1" + std::to_string(line), "", ""}});
  }
  DocumentFactRows document;
  document.Plan(kBudgetName, probes);
  struct Case {
    size_t read;     // the probe whose block is read
    size_t dropped;  // a probe of the item's other block
  };
  const Case cases[] = {{0, 599}, {599, 0}, {0, 599}};
  for (const Case& c : cases) {
    SCOPED_TRACE("read " + std::to_string(c.read));
    DocumentFactRows::Rows rows;
    ASSERT_TRUE(document.ControlRows(*cnn_, probes[c.read], rows));
    EXPECT_EQ(Texts(rows, false), Procedure("BG_GetCtrlFactDatas", probes[c.read]));
    size_t exactLookups = 0;
    DocumentFactRows::Rows none;
    EXPECT_FALSE(document.BudgetRows(probes[c.dropped], none));
    for (size_t position : rows.positions) {
      DocumentFactRows::Probe exact{kItem, "001", {}, {}};
      bool anyNull = false;
      for (int n = 0; n < 3; ++n) {
        const Variant& key = Cell(rows, position, "cCaliberKey" + std::to_string(n + 1));
        const Variant& code = Cell(rows, position, "cCaliberCode" + std::to_string(n + 1));
        anyNull = anyNull || key.IsNull() || code.IsNull();
        if (!anyNull) exact.key[n] = key.ToString();
        if (!anyNull) exact.code[n] = code.ToString();
      }
      if (anyNull) continue;
      SCOPED_TRACE(exact.key[0] + "=" + exact.code[0] + " " + exact.key[1] + "=" + exact.code[1]);
      DocumentFactRows::Rows exactRows;
      ASSERT_TRUE(document.BudgetRows(exact, exactRows));
      EXPECT_EQ(Texts(exactRows, true), Procedure("BG_GetYSKZSJS2", exact));
      ++exactLookups;
    }
    EXPECT_GT(exactLookups, 0u);
  }
}

// The block read's reply of the stand-in SQL Server driver: one fact record
// of the item in group 001 whose first pair is `key` and `code`.
std::string FactReply(const std::string& key, const std::string& code) {
  std::string reply =
      "WITH Candidates AS\trows cItemCode,cTargetCode,cCaliberKey1,cCaliberKey2,cCaliberKey3,"
      "cCaliberCode1,cCaliberCode2,cCaliberCode3,cPeriod";
  for (int i = 1; i <= 12; ++i) reply += ",fPeriod" + std::to_string(i) + ":int";
  reply += ",designPeriod";
  for (int i = 1; i <= 12; ++i) reply += ",Expr" + std::to_string(i) + ":int";
  reply += std::string("|") + kItem + ",12110001," + key + ",,," + code + ",,,0";
  for (int i = 0; i < 12; ++i) reply += ",0";
  reply += ",1";
  for (int i = 0; i < 12; ++i) reply += ",0";
  return reply;
}

// What the set-based read over the stand-in SQL Server driver with `stub`'s
// script finds for `probe`: how many rows BG_GetCtrlFactDatas would give,
// and whether BG_GetYSKZSJS2 would give rows.
struct Found {
  size_t controlRows = 0;
  bool exact = false;
};

Found LookUpThrough(const test::OdbcStub& stub, const DocumentFactRows::Probe& probe) {
  const std::string mapping = "STUB=\"odbc:" + stub.OdbcString() + "\"";
  setenv("CORVANE_DATA_SOURCES", mapping.c_str(), 1);
  ado::Connection cnn;
  cnn.Open("Provider=SQLOLEDB.1;Initial Catalog=ZKDATA_001_2026;Data Source=STUB");
  unsetenv("CORVANE_DATA_SOURCES");
  DocumentFactRows document;
  document.Plan("ZKBUDGET_001_2026", {probe});
  DocumentFactRows::Rows rows;
  Found found;
  EXPECT_TRUE(document.ControlRows(cnn, probe, rows));
  found.controlRows = rows.positions.size();
  DocumentFactRows::Rows exact;
  found.exact = document.BudgetRows(probe, exact);
  return found;
}

// On SQL Server the rows of a block are matched to the lines in memory as
// the budget database's collation compares codes, whatever the account
// database's: under Chinese_PRC_CI_AS full-width and half-width forms and
// both kana scripts are one code too, under Chinese_PRC_CI_AS_KS_WS letter
// case alone folds; accents never do.
TEST(DocumentFactRowsOnSqlServerTest, CodesMatchAsTheDatabasesCollationComparesThem) {
  for (const bool widthAndKana : {true, false}) {
    const std::string collation = test::CaseCollation(widthAndKana);
    for (const test::CollationCase& c : test::CollationCases()) {
      SCOPED_TRACE(collation + ": " + c.stored + " / " + c.line);
      const bool equal = widthAndKana ? c.insensitive : c.sensitive;
      test::OdbcStub stub({FactReply("Dept", c.stored)}, "ZKDATA_001_2026",
                          test::AccountCollation(widthAndKana), {{"ZKBUDGET_001_2026", collation}});
      const Found found = LookUpThrough(stub, {kItem, "001", {"DEPT", "", ""}, {c.line, "", ""}});
      EXPECT_EQ(found.controlRows, equal ? 1u : 0u);
      EXPECT_EQ(found.exact, equal);
    }
  }
}

// SQL Server's `=` ignores trailing blanks: the procedures match keys and
// BG_GetYSKZSJS2 codes without them, so the record a line's write-back
// updates is found whatever blanks either has. CHARINDEX, BG_GetCtrlFactDatas'
// test of a leading code, counts them.
TEST(DocumentFactRowsOnSqlServerTest, TrailingBlanksCountAsTheProceduresCountThem) {
  struct Case {
    std::string storedKey;
    std::string storedCode;
    std::string lineKey;
    std::string lineCode;
    size_t controlRows;  // BG_GetCtrlFactDatas
    bool exact;          // BG_GetYSKZSJS2
  };
  const Case cases[] = {
      {"Dept ", "A1", "Dept", "A1", 1, true},    {"Dept", "A1", "Dept  ", "A1", 1, true},
      {"Dept", "A1", "Dept", "A1 ", 1, true},    {"Dept", "A1 ", "Dept", "A1", 0, true},
      {"Dept", "A1 ", "Dept", "A1 2", 1, false}, {"Dept", "A1 ", "Dept", "A1 ", 1, true},
      {"Dept", "  ", "Dept", "B7", 1, false},    {"Dept", "A1", "Dept", "A2 ", 0, false},
      {"Dept", "A1　", "Dept", "A1", 0, true},  // an ideographic space is a blank here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.storedKey + "=" + c.storedCode + "] [" + c.lineKey + "=" + c.lineCode +
                 "]");
    test::OdbcStub stub({FactReply(c.storedKey, c.storedCode)});
    const Found found =
        LookUpThrough(stub, {kItem, "001", {c.lineKey, "", ""}, {c.lineCode, "", ""}});
    EXPECT_EQ(found.controlRows, c.controlRows);
    EXPECT_EQ(found.exact, c.exact);
  }
}

}  // namespace

}  // namespace corvane
