/*
 * Tests clsControl's fact requests to the general ledger against a CheckFixture whose fake plug-in
 * records each call and answers as each test programs it. BuildFactDataRows, GetClassCaliberKey
 * and NormalizeCaliberCode are checked on their own output. GetFactDataYearBeginValue is checked
 * through the single request it sends and the period-1 figures it leaves on the record.
 * GetFactData is checked for its error trapping and for how it sets up the plug-in. A
 * driver-parameterised suite then writes the opening value back through two collections to show
 * that the value is stored as set.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "core/clsOption.h"
#include "core/clsRule.h"
#include "core/clsRuleRelation.h"
#include "core/clsRules.h"
#include "documents/clsFactData.h"
#include "documents/clsFactDataPeriodValue.h"
#include "documents/clsFactDataPeriodValues.h"
#include "documents/clsFactDatas.h"
#include "platform/Error.h"
#include "platform/Registry.h"
#include "tests/CheckFixture.h"
#include "tests/Drivers.h"

namespace corvane {
namespace {

using test::CaliberPairs;
using test::CheckFixture;
using test::FactTarget;

// One request row as the general ledger gets it.
std::string Row(const std::string& head, const CaliberPairs& c) {
  // Lays out the six caliber elements in the same order BuildFactDataRows emits them. Nothing is
  // escaped here, so callers pass only plain texts and write any escaped head out by hand.
  return "<DataRow>" + head + "<CaliberKey1>" + c.key1 + "</CaliberKey1><CaliberCode1>" + c.code1 +
         "</CaliberCode1><CaliberKey2>" + c.key2 + "</CaliberKey2><CaliberCode2>" + c.code2 +
         "</CaliberCode2><CaliberKey3>" + c.key3 + "</CaliberKey3><CaliberCode3>" + c.code3 +
         "</CaliberCode3></DataRow>";
}

// The head for subject 1001, direction 0 and period type 0. A type with a word gets two PeriodType
// elements, the word 月 followed by the number 0.
constexpr const char* kMonthlyDebitHead =
    "<Code>1001</Code><Direction>借</Direction><PeriodType>月</PeriodType>"
    "<PeriodType>0</PeriodType><TargetGroup>001</TargetGroup>";

// Budget calibers B1/D1, B2/K1 and B3/Z. Under SetUp's mappings, D1 maps back from 0101 and 0102
// and K1 from C01. Z maps back from nothing, so slot 3 falls back to the empty pair and every
// expected row here has 2 × 1 × 1 combinations.
std::shared_ptr<clsFactData> OpeningRecord(int16_t periodType, double periodOne) {
  auto record = std::make_shared<clsFactData>();
  record->itemCode("6601");
  record->TargetCode(FactTarget(1, 1));
  record->CaliberKey1("B1");
  record->caliberCode1("D1");
  record->CaliberKey2("B2");
  record->caliberCode2("K1");
  record->CaliberKey3("B3");
  record->caliberCode3("Z");
  record->PeriodType(periodType);
  auto value = std::make_shared<clsFactDataPeriodValue>();
  value->Period(1);
  value->FactValue(periodOne);
  record->PeriodValues()->Add(value);
  return record;
}

// Reads the actual through the period collection, keyed by the period number as an int16_t
// variant.
double PeriodOne(const std::shared_ptr<clsFactData>& record) {
  return record->PeriodValues()->Item(Variant(static_cast<int16_t>(1)))->FactValue();
}

// Budget calibers B1 to B3 of the control account: B1 maps back from two departments, B2
// from a customer of an account that classifies customers, B3 from no code the records use.
class FactRequestTest : public ::testing::Test {
 protected:
  // The account switches cover three cases. bCustClass 'True' lowercases to true, so customer keys
  // gain "Sort". bGoodClass 'false' and the NULL bProvClass both leave their keys unchanged.
  void SetUp() override {
    f_.AddItem("6601", "Travel");
    f_.AddTargetGroup("001", 1, "Money");
    f_.AddCaliberMapping("Department", "B1", {{"0101", "D1"}, {"0102", "D1"}, {"0201", "D2"}});
    f_.AddCaliberMapping("Customer", "B2", {{"C01", "K1"}});
    f_.AddCaliberMapping("Vendor", "B3", {{"V1", "Other"}});
    f_.Account(
        "insert into AccInformation (cSysID, cName, cValue) values "
        "('AA', 'bCustClass', 'True'), ('AA', 'bGoodClass', 'false'), ('AA', 'bProvClass', NULL)");
    control_ = f_.NewControl();
  }

  // Loads the rules of item 6601 after the mappings are added, so the returned rule holds every
  // mapping passed in.
  std::shared_ptr<clsRule> Rule(const std::vector<test::SubjectMappingSpec>& mappings) {
    f_.AddRule({.itemCode = "6601"});
    for (const auto& mapping : mappings) f_.AddSubjectMapping(mapping);
    control_->GetRules()->SetClsRules("6601");
    return control_->GetRules()->Item(Variant(0));
  }

  // Answers every request with `answer` and keeps the requests.
  void AnswerWith(const std::string& answer) {
    // The answer is captured by value so the handler outlives this call.
    f_.GLPlugin()->On("GetFactData", [answer](std::vector<Variant>&) { return Variant(answer); });
  }

  // The first argument of each GetFactData call, in call order.
  std::vector<std::string> Requests() const {
    std::vector<std::string> requests;
    for (const auto& call : f_.GLPlugin()->CallsOf("GetFactData")) {
      requests.push_back(call.args.at(0).ToString());
    }
    return requests;
  }

  CheckFixture f_;
  std::shared_ptr<clsControl> control_;
};

// A bare relation has direction 0 and no fixed codes, so all three slots are searched. The two
// rows differ only in the department that maps back to D1.
TEST_F(FactRequestTest, BuildFactDataRowsCombinesTheCalibersThatMapBack) {
  auto relation = std::make_shared<clsRuleRelation>();
  relation->subjectCode("1001");
  const std::string expected =
      Row(kMonthlyDebitHead, {"Department", "0101", "CustomerSort", "C01"}) +
      Row(kMonthlyDebitHead, {"Department", "0102", "CustomerSort", "C01"});
  EXPECT_EQ(control_->BuildFactDataRows(OpeningRecord(0, 0), relation, "001"), expected);
}

// Only slots 1 and 2 of a relation get fixed values here. Slot 3 always comes from the record and
// always ends up empty.
TEST_F(FactRequestTest, BuildFactDataRowsFollowsTheMappingAndTheRecord) {
  struct Case {
    const char* name;
    int16_t direction;
    int16_t periodType;
    CaliberPairs fixed;
    std::string subject;
    std::string head;
    std::vector<CaliberPairs> calibers;
  };
  const std::string quarterly =
      "<Code>1001</Code><Direction>借</Direction><PeriodType>季</PeriodType>"
      "<PeriodType>1</PeriodType><TargetGroup>001</TargetGroup>";
  const std::vector<Case> cases = {
      {"credit, yearly",
       1,
       2,
       {},
       "1001",
       "<Code>1001</Code><Direction>贷</Direction><PeriodType>年</PeriodType>"
       "<PeriodType>2</PeriodType><TargetGroup>001</TargetGroup>",
       {{"Department", "0101", "CustomerSort", "C01"},
        {"Department", "0102", "CustomerSort", "C01"}}},
      {"another direction, period type 3",
       7,
       3,
       {},
       "1001",
       "<Code>1001</Code><Direction>贷</Direction><PeriodType>年</PeriodType>"
       "<PeriodType>3</PeriodType><TargetGroup>001</TargetGroup>",
       {{"Department", "0101", "CustomerSort", "C01"},
        {"Department", "0102", "CustomerSort", "C01"}}},
      {"a period type without word",
       0,
       4,
       {},
       "1001",
       "<Code>1001</Code><Direction>借</Direction><PeriodType>4</PeriodType>"
       "<TargetGroup>001</TargetGroup>",
       {{"Department", "0101", "CustomerSort", "C01"},
        {"Department", "0102", "CustomerSort", "C01"}}},
      // A fixed code leaves its slot to the general ledger, whatever the record holds.
      {"fixed code in slot 2",
       0,
       1,
       {"", "", "Fixed", " X "},
       "1001",
       quarterly,
       {{"Department", "0101"}, {"Department", "0102"}}},
      {"fixed code in slot 1",
       0,
       1,
       {"Fixed", "X"},
       "1001",
       quarterly,
       {{"", "", "CustomerSort", "C01"}}},
      {"a blank fixed code counts as none",
       0,
       1,
       {"Fixed", "  "},
       "1001",
       quarterly,
       {{"Department", "0101", "CustomerSort", "C01"},
        {"Department", "0102", "CustomerSort", "C01"}}},
      {"texts are escaped",
       0,
       1,
       {"Fixed", "X"},
       "<&>",
       "<Code>&lt;&amp;&gt;</Code><Direction>借</Direction><PeriodType>季</PeriodType>"
       "<PeriodType>1</PeriodType><TargetGroup>001</TargetGroup>",
       {{"", "", "CustomerSort", "C01"}}},
  };
  // Any direction other than 0 gives 贷, as case 7 shows. Period type 4 has no word, so it gets the
  // numeric element alone. " X " is not blank after trimming, so slot 2 is left to the ledger. "
  // " trims to empty and counts as no fixed code.
  for (const Case& c : cases) {
    auto relation = std::make_shared<clsRuleRelation>();
    relation->subjectCode(c.subject);
    relation->Direction(c.direction);
    relation->CaliberKey1(c.fixed.key1);
    relation->caliberCode1(c.fixed.code1);
    relation->CaliberKey2(c.fixed.key2);
    relation->caliberCode2(c.fixed.code2);
    std::string expected;
    for (const CaliberPairs& calibers : c.calibers) expected += Row(c.head, calibers);
    EXPECT_EQ(control_->BuildFactDataRows(OpeningRecord(c.periodType, 0), relation, "001"),
              expected)
        << c.name;
  }
}

// The key is matched in lower case, but "Sort" is appended to the key as given, so CUSTOMER
// becomes CUSTOMERSort. An apostrophe in the code suppresses the suffix. Department is outside the
// three switchable keys and is returned without a query.
TEST_F(FactRequestTest, CaliberKeysAndCodesTakeTheGeneralLedgersForm) {
  struct KeyCase {
    std::string key, code, expected;
  };
  const std::vector<KeyCase> keys = {
      {"Customer", "C01", "CustomerSort"}, {"CUSTOMER", "C01", "CUSTOMERSort"},
      {"Customer", "03'C01", "Customer"},  {"Inventory", "I1", "Inventory"},
      {"Vendor", "V1", "Vendor"},          {"Department", "01", "Department"},
  };
  for (const KeyCase& c : keys) {
    EXPECT_EQ(control_->GetClassCaliberKey(c.key, c.code), c.expected) << c.key << " " << c.code;
  }
  // 'TRUE' also lowercases to true, so vendors now classify.
  f_.Account("update AccInformation set cValue = 'TRUE' where cName = 'bProvClass'");
  EXPECT_EQ(control_->GetClassCaliberKey("vendor", "V1"), "vendorSort");
  // With no switch row, RecordCount is 0 and the key stays unclassified.
  f_.Account("delete from AccInformation where cName = 'bCustClass'");
  EXPECT_EQ(control_->GetClassCaliberKey("Customer", "C01"), "Customer");

  struct CodeCase {
    std::string key, code, expected;
  };
  // A two-letter key turns every apostrophe into @. Any other key keeps only the text after its
  // last apostrophe, so "a'b'c" gives "c" and "03'" gives "".
  const std::vector<CodeCase> codes = {
      {"CH", "05'I'01", "05@I@01"}, {"CH", "I01", "I01"},       {"Customer", "03'C01", "C01"},
      {"Customer", "a'b'c", "c"},   {"Customer", "C01", "C01"}, {"Customer", "03'", ""},
  };
  for (const CodeCase& c : codes) {
    EXPECT_EQ(control_->NormalizeCaliberCode(c.key, c.code), c.expected) << c.key << " " << c.code;
  }
}

// Mapping 2002 is not of balance type and adds no rows. Mappings 1001 and 3003 share one DataTable
// request, in mapping order.
TEST_F(FactRequestTest, YearBeginValueSumsTheAnswersOfOneRequestForAllBalanceMappings) {
  auto rule =
      Rule({{.itemCode = "6601", .subjectCode = "1001", .ctrlDataType = 1},
            {.itemCode = "6601", .subjectCode = "2002", .ctrlDataType = 0},
            {.itemCode = "6601", .subjectCode = "3003", .direction = 1, .ctrlDataType = 1}});
  // Only period-1 values with TargetCode 1211 count, wherever they sit below the root. That gives
  // 100 + 50.5 = 150.5, while 7 (period 2) and 9 (target 1212) are skipped. The record's earlier
  // 40 is zeroed first, so the result is not 190.5.
  AnswerWith(
      "<DataTable><DataRow><Period1><FactValue TargetCode='1211'>100</FactValue></Period1>"
      "<Period2><FactValue TargetCode='1211'>7</FactValue></Period2></DataRow>"
      "<x><Period1><FactValue TargetCode='1211'>50.5</FactValue>"
      "<FactValue TargetCode='1212'>9</FactValue></Period1></x></DataTable>");
  auto record = OpeningRecord(0, 40);
  control_->GetFactDataYearBeginValue(rule, record);
  EXPECT_EQ(PeriodOne(record), 150.5);

  // Builds the head of mapping 3003, direction 1, from the debit head.
  std::string credit = kMonthlyDebitHead;
  credit.replace(credit.find("借"), std::string("借").size(), "贷");
  credit.replace(credit.find("1001"), 4, "3003");
  const std::vector<CaliberPairs> calibers = {{"Department", "0101", "CustomerSort", "C01"},
                                              {"Department", "0102", "CustomerSort", "C01"}};
  std::string expected = "<DataTable>";
  for (const auto& c : calibers) expected += Row(kMonthlyDebitHead, c);
  for (const auto& c : calibers) expected += Row(credit, c);
  EXPECT_EQ(Requests(), std::vector<std::string>{expected + "</DataTable>"});
}

// The opening sets the first period's actual, whether the record holds it as
// loaded or in an object, and keeps its actual as loaded and stored value for
// the write-back.
TEST_F(FactRequestTest, YearBeginValueKeepsTheActualAsLoadedAndTheStoredValue) {
  // One mapping of balance type, answered with 100 for period 1.
  auto rule = Rule({{.itemCode = "6601", .subjectCode = "1001", .ctrlDataType = 1}});
  AnswerWith(
      "<DataTable><DataRow><Period1><FactValue TargetCode='1211'>100</FactValue></Period1>"
      "</DataRow></DataTable>");
  // Reload and LoadPeriods make the record hold its figures as loaded, with two periods, instead
  // of as period objects.
  auto loaded = OpeningRecord(0, 40);
  loaded->Reload();
  std::vector<clsFactDataPeriodValue::Figures> row(2);
  row[0].FactValue(40);
  row[1].FactValue(60);
  loaded->LoadPeriods(row.data(), row.size());
  struct Case {
    const char* name;
    std::shared_ptr<clsFactData> record;
    double old;  // an object a caller made has none
  };
  const std::vector<Case> cases = {{"as loaded", loaded, 40},
                                   {"in an object", OpeningRecord(0, 40), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Presets a stored value of 40 on both records. The year-begin call must set the actual
    // without touching it.
    c.record->StoredValueOf(1, 40.0);
    control_->GetFactDataYearBeginValue(rule, c.record);
    EXPECT_EQ(c.record->ReadFiguresOf(1)->factValue, 100);
    EXPECT_TRUE(c.record->IsFactValueSetOf(1));
    EXPECT_EQ(c.record->OldValueOf(1), c.old);
    EXPECT_EQ(c.record->StoredValueOf(1), std::optional<double>(40));
    // Setting period 1 must not create period 2. Only the loaded record, which came with two
    // periods, has one.
    EXPECT_EQ(c.record->ReadFiguresOf(2) != nullptr, c.record == loaded);
  }
}

// Without a balance mapping no rows are built, so nothing is sent. The actual is still zeroed,
// because zeroing happens before the rows are built.
TEST_F(FactRequestTest, YearBeginValueIsZeroWithoutBalanceMappingOrMatchingAnswer) {
  auto rule = Rule({{.itemCode = "6601", .subjectCode = "1001", .ctrlDataType = 0}});
  auto record = OpeningRecord(0, 40);
  control_->GetFactDataYearBeginValue(rule, record);
  EXPECT_EQ(PeriodOne(record), 0);
  EXPECT_TRUE(f_.GLPlugin()->Calls().empty());

  // A fresh fixture whose plug-in has no programmed GetFactData answer. The request is sent once,
  // no period-1 1211 value comes back, and the actual stays at the zero set beforehand.
  CheckFixture other;
  auto control = other.NewControl();
  other.AddItem("6601", "Travel");
  other.AddRule({.itemCode = "6601"});
  other.AddSubjectMapping({.itemCode = "6601", .subjectCode = "1001", .ctrlDataType = 1});
  control->GetRules()->SetClsRules("6601");
  auto answered = OpeningRecord(0, 40);
  control->GetFactDataYearBeginValue(control->GetRules()->Item(Variant(0)), answered);
  EXPECT_EQ(PeriodOne(answered), 0);
  EXPECT_EQ(other.GLPlugin()->CallsOf("GetFactData").size(), 1u);
}

// Each case reprograms the shared plug-in before its call.
TEST_F(FactRequestTest, YearBeginValueFailsWithThePluginsOwnText) {
  auto rule = Rule({{.itemCode = "6601", .subjectCode = "1001", .ctrlDataType = 1}});
  struct Case {
    const char* name;
    std::function<void()> program;
    std::string description;
  };
  // The plug-in's own error passes through unchanged. A non-XML answer raises the platform error.
  // The text "x" fails conversion with a type mismatch. In all three cases the actual has already
  // been zeroed before the request is sent.
  const std::vector<Case> cases = {
      {"the plug-in fails", [this] { f_.GLPlugin()->Fail("GetFactData", 5001, "ledger closed"); },
       "ledger closed"},
      {"the answer is no XML", [this] { AnswerWith("ledger closed"); }, "not an XML document"},
      {"a value is no number",
       [this] {
         AnswerWith("<a><Period1><FactValue TargetCode='1211'>x</FactValue></Period1></a>");
       },
       "Type mismatch"},
  };
  for (const Case& c : cases) {
    c.program();
    auto record = OpeningRecord(0, 40);
    try {
      control_->GetFactDataYearBeginValue(rule, record);
      ADD_FAILURE() << c.name;
    } catch (const Error& e) {
      EXPECT_NE(e.description().find(c.description), std::string::npos)
          << c.name << ": " << e.description();
    }
    EXPECT_EQ(PeriodOne(record), 0) << c.name;
  }
}

// The first request sets up the plug-in once, with the account connection. The second request
// reuses it.
TEST_F(FactRequestTest, GetFactDataTrapsErrorsAndKeepsOnlyASetUpPlugin) {
  AnswerWith("<answer/>");
  EXPECT_EQ(control_->GetFactData("<DataTable/>"), "<answer/>");
  auto inits = f_.GLPlugin()->CallsOf("Init");
  ASSERT_EQ(inits.size(), 1u);
  EXPECT_EQ(inits[0].args.at(0).ToObject(), f_.AccountConnection());
  EXPECT_EQ(control_->GetFactData("<again/>"), "<answer/>");
  EXPECT_EQ(f_.GLPlugin()->CallsOf("Init").size(), 1u);

  // A set-up that fails once: the next request sets up a new plug-in.
  CheckFixture other;
  auto control = other.NewControl();
  int failures = 1;
  // failures is captured by reference, so only the first Init raises.
  other.GLPlugin()->On("Init", [&failures](std::vector<Variant>&) -> Variant {
    if (failures-- > 0) Raise(5002, "GL", "no ledger for this account");
    return Variant();
  });
  other.GLPlugin()->On("GetFactData", [](std::vector<Variant>&) { return Variant("<ok/>"); });
  // A failed Init is trapped. GetFactData returns "" and ShareString carries the plug-in's text.
  // Since the plug-in was never kept, the next request creates and initialises a new one.
  EXPECT_EQ(control->GetFactData("<r/>"), "");
  EXPECT_EQ(control->ShareString(), "no ledger for this account");
  EXPECT_EQ(control->GetFactData("<r/>"), "<ok/>");
  EXPECT_EQ(other.GLPlugin()->CallsOf("Init").size(), 2u);
  EXPECT_EQ(other.GLPlugin()->CallsOf("GetFactData").size(), 1u);

  // With the ProgId unregistered, creating the plug-in fails. The error is still trapped, and it
  // leaves a non-empty ShareString.
  Registry::Instance().Unregister(clsControl::kGLCtrlProgId);
  auto uncreated = other.NewControl();
  EXPECT_EQ(uncreated->GetFactData("<r/>"), "");
  EXPECT_NE(uncreated->ShareString(), "");
}

// Both requests hold characters that RequireWritable refuses. GetFactData returns "" and the
// refusal text is left in ShareString.
TEST_F(FactRequestTest, GetFactDataRefusesARequestXmlCannotCarry) {
  AnswerWith("<answer/>");
  for (const std::string& request :
       {std::string("<DataTable><Code>\x01</Code></DataTable>"), std::string("<r>\xFF</r>")}) {
    EXPECT_EQ(control_->GetFactData(request), "") << request;
    EXPECT_NE(control_->ShareString().find("the fact request holds a character XML cannot carry"),
              std::string::npos)
        << control_->ShareString();
  }
  EXPECT_TRUE(f_.GLPlugin()->CallsOf("GetFactData").empty()) << "nothing reaches the ledger";
}

// Runs the write-back under each test driver.
class YearBeginWriteBack : public ::testing::TestWithParam<test::Driver> {};

INSTANTIATE_TEST_SUITE_P(Drivers, YearBeginWriteBack, ::testing::ValuesIn(test::kDrivers),
                         test::DriverName);

// The general ledger's figure is set, not posted: two collections that both
// loaded 50 and both set the general ledger's 100 leave 100 stored, not 150.
TEST_P(YearBeginWriteBack, TheValueIsStoredAsSetByEveryWriter) {
  CheckFixture f(GetParam());
  f.AddItem("6601", "Travel");
  f.AddTargetGroup("001", 1, "Money");
  f.AddRule({.itemCode = "6601"});
  f.AddSubjectMapping({.itemCode = "6601", .subjectCode = "1001", .ctrlDataType = 1});
  f.AddFactFamily({.itemCode = "6601", .openingActual = 50});
  f.GLPlugin()->On("GetFactData", [](std::vector<Variant>&) {
    return Variant(
        "<DataTable><Period1><FactValue TargetCode='1211'>100</FactValue></Period1></DataTable>");
  });
  auto control = f.NewControl();
  control->GetRules()->SetClsRules("6601");
  std::shared_ptr<clsRule> rule = control->GetRules()->Item(Variant(0));
  auto probe = std::make_shared<clsFactData>();
  probe->itemCode("6601");
  probe->TargetCode(FactTarget(1, 1));
  // Both collections load the same opening record before either writes, so each one starts from
  // 50.
  std::vector<std::shared_ptr<clsFactDatas>> writers;
  for (int i = 0; i < 2; ++i) {
    auto writer = std::make_shared<clsFactDatas>();
    writer->Init(f.AccountConnection(), std::make_shared<clsOption>(), f.Server().CtrlAccountId(),
                 control->BudgetDataBaseName());
    writer->FindControlFactDatas(probe);
    writers.push_back(writer);
  }

  // Each writer sets 100 through the year-begin call, marks the record for update and writes it.
  // The second write must overwrite the first rather than add its change of 50.
  for (const auto& writer : writers) {
    std::shared_ptr<clsFactData> record =
        writer->Item(Variant(writer->GetFactDataKey(probe, probe->TargetCode())));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(PeriodOne(record), 50);
    control->GetFactDataYearBeginValue(rule, record);
    record->IsUpdate(true);
    EXPECT_TRUE(writer->Update());
  }

  EXPECT_EQ(f.StoredFact("6601", FactTarget(1, 1), {}, 1).ToDouble(), 100);
}

}  // namespace
}  // namespace corvane
