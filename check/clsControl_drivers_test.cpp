// The document drivers and the gathering of a document's rules and fact
// records.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "core/clsRules.h"
#include "documents/clsFactData.h"
#include "documents/clsFactDataPeriodValue.h"
#include "documents/clsFactDataPeriodValues.h"
#include "documents/clsFactDatas.h"
#include "documents/clsOverBudgetDetails.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "platform/Error.h"
#include "platform/Variant.h"
#include "tests/CheckFixture.h"
#include "tests/TestErrors.h"

namespace corvane {
namespace {

using test::CaliberPairs;
using test::CheckFixture;
using test::FactTarget;

// The department caliber most lines and families use, in slot 1; the no-budget descriptions show
// it by its archive name and value name.
const CaliberPairs kSales{"Department", "01"};
// NoBudget appends this text to every description it raises, after the item and the filled caliber
// slots.
const std::string kNoBudgetEnd = "在预算中不受控！";

// The fact value of period `period` of the document's record of an item and
// target (empty calibers unless given).
double DocumentFact(clsVoucher& voucher, const std::string& itemCode, const std::string& target,
                    int16_t period, const CaliberPairs& c = {}) {
  // A bare record carrying only the item and the slot-1 caliber is enough for GetFactDataKey to
  // give the key the document's collection holds that record under, so the lookup returns the very
  // instance the lines posted to.
  auto probe = std::make_shared<clsFactData>();
  probe->itemCode(itemCode);
  probe->CaliberKey1(c.key1);
  probe->caliberCode1(c.code1);
  std::shared_ptr<clsFactDatas> datas = voucher.FactDatas();
  std::shared_ptr<clsFactData> record = datas->Item(Variant(datas->GetFactDataKey(probe, target)));
  // A missing record fails the test here and returns 0, so the caller's comparison fails as well
  // instead of reading through a null pointer.
  if (!record) {
    ADD_FAILURE() << "the document holds no record " << itemCode << " " << target;
    return 0;
  }
  // `period` selects the record's period value, e.g. 1 for January of the fixture's year.
  return record->PeriodValues()->Item(Variant(period))->FactValue();
}

// Expense claims (NE) of items 66 "Expenses" > 6601 "Travel", each with a
// started money rule of group 001 by department; the rule allows any amount,
// so only postings and records are looked at here.
class Gathering {
 public:
  // Every case runs as subsystem NE, with target group 001 of type 1, which the driver treats as
  // money, and a department archive whose names the no-budget text shows.
  Gathering() {
    f_.ControlSubsystem("NE");
    f_.AddItem("66", "Expenses");
    f_.AddItem("6601", "Travel");
    f_.AddTargetGroup("001", 1, "Money");
    f_.AddArchive("Department", "部门", {{"01", "销售部"}});
  }

  // The parameter's control point of 1e9 keeps every comparison under budget; `group` is the
  // caliber group handed first to IsInCaliberGroup, empty unless a case names one.
  void Rule(const std::string& itemCode, const std::string& group = "") {
    std::string id = f_.AddRule({.itemCode = itemCode, .key1 = "Department"});
    f_.AddParameter(id, {.targetCode = FactTarget(2, 1), .ctrlPoint = 1e9, .caliberGroup = group});
  }

  // Each family carries two periods: actuals 10 and 20 against budgets 100 and 100.
  void Family(const std::string& itemCode, const CaliberPairs& calibers = kSales) {
    f_.AddFactFamily(
        {.itemCode = itemCode, .calibers = calibers, .actual = {10, 20}, .budget = {100, 100}});
  }

  // Lines of amount 5 at the sales department, all marked controlled, so a line no caliber group
  // admits ends the gathering with no budget.
  std::shared_ptr<clsVoucher> Voucher(const std::vector<std::string>& items) {
    auto voucher = CheckFixture::NewVoucher("NE", "V1", "2026-01-15");
    for (const std::string& item : items) {
      CheckFixture::AddLine(voucher, item, "5", kSales)->IsCtrl(true);
    }
    return voucher;
  }

  CheckFixture f_;
};

std::shared_ptr<clsVoucherChild> LineAt(clsVoucher& voucher, int32_t position) {
  return voucher.VoucherChilds()->Item(Variant(position));
}

// With no lines there is nothing to select, yet the rules are still set on the document and the
// collection handed in earlier is replaced.
TEST(GetFactDataByVoucher, ADocumentWithoutLinesGetsRulesAndNoFactData) {
  Gathering g;
  g.Rule("6601");
  auto control = g.f_.NewControl();
  auto voucher = g.Voucher({});
  auto earlier = std::make_shared<clsFactDatas>();
  voucher->FactDatas(earlier);

  control->GetFactDataByVoucher(voucher);

  // The document gets the control's own rule collection, not a copy.
  EXPECT_EQ(voucher->Rules(), control->GetRules());
  EXPECT_NE(voucher->FactDatas(), earlier);
  EXPECT_EQ(voucher->FactDatas()->Count(), 0);
}

// The second line finds its rule and codes already in the document's selections and takes the held
// records through AddHeldRecords instead of selecting again.
TEST(GetFactDataByVoucher, LinesShareOneRecordPerKey) {
  Gathering g;
  g.Rule("6601");
  g.Family("6601");
  auto control = g.f_.NewControl();
  auto voucher = g.Voucher({"6601", "6601"});

  control->GetFactDataByVoucher(voucher);

  ASSERT_EQ(voucher->FactDatas()->Count(), 4) << "one family";
  auto first = LineAt(*voucher, 0)->FactDatasOfValue();
  auto second = LineAt(*voucher, 1)->FactDatasOfValue();
  // Of the family's records only the one whose target the parameter names passes
  // ForMatchingRecords and reaches the money side.
  ASSERT_EQ(first->Count(), 1) << "the record the parameter compares";
  ASSERT_EQ(second->Count(), 1);
  EXPECT_EQ(first->Item(Variant(0)), second->Item(Variant(0)));
  // The line's record is the same instance the document holds under its PKID, so a posting through
  // either is seen by both.
  EXPECT_EQ(first->Item(Variant(0)),
            voucher->FactDatas()->Item(Variant(first->Item(Variant(0))->PKID())));
  // The default budget service admits the record, which marks the line as controlled through a
  // group.
  EXPECT_TRUE(LineAt(*voucher, 0)->IsCtrlByCtrlCaliberGroup());
}

// A line at codes an earlier line was selected at gets that line's records;
// a line at other codes its own.
TEST(GetFactDataByVoucher, LinesAtTheSameCodesShareTheirRecordsAndOthersKeepTheirOwn) {
  // The selections are keyed by rule and codes, so a line reuses the entry of its own codes even
  // when lines of another code came between.
  struct Case {
    const char* name;
    std::vector<std::string> codes;  // the department of each line
  };
  const std::vector<Case> cases = {
      {"the same code twice", {"01", "01"}},
      {"another code between", {"01", "02", "01"}},
      {"alternating codes", {"02", "01", "02", "01"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gathering g;
    g.Rule("6601");
    g.Family("6601", {"Department", "01"});
    g.Family("6601", {"Department", "02"});
    auto control = g.f_.NewControl();
    auto voucher = CheckFixture::NewVoucher("NE", "V1", "2026-01-15");
    for (const std::string& code : c.codes) {
      CheckFixture::AddLine(voucher, "6601", "5", {"Department", code})->IsCtrl(true);
    }

    control->GetFactDataByVoucher(voucher);

    // Indexed by the numeric department code, so "01" fills slot 1 and "02" slot 2; slot 0 stays
    // unused.
    std::vector<std::shared_ptr<clsFactData>> firstOfCode(3);
    for (size_t i = 0; i < c.codes.size(); ++i) {
      auto records = LineAt(*voucher, static_cast<int32_t>(i))->FactDatasOfValue();
      ASSERT_EQ(records->Count(), 1) << "line " << i;
      std::shared_ptr<clsFactData> record = records->Item(Variant(0));
      EXPECT_EQ(record->caliberCode1(), c.codes[i]) << "line " << i;
      EXPECT_EQ(record, voucher->FactDatas()->Item(Variant(record->PKID()))) << "line " << i;
      std::shared_ptr<clsFactData>& first = firstOfCode[std::stoi(c.codes[i])];
      if (!first) first = record;
      EXPECT_EQ(record, first) << "line " << i;
    }
  }
}

// Of the covering rules' records a line keeps those of the deepest item a
// caliber group admitted and of the items above it.
TEST(GetFactDataByVoucher, TheDeepestAdmittedItemDecidesTheLinesRecords) {
  // "both admitted": the deeper item 6601 wins, and AddOnce keeps records of 6601 and of 66 above
  // it; "only the parent admitted": deepest is 66, which 6601 does not lead, so only the 66 record
  // stays.
  struct Case {
    const char* name;
    std::vector<std::string> admitted;  // items the budget service admits
    std::vector<std::string> lineItems;
  };
  const std::vector<Case> cases = {
      {"both admitted", {"66", "6601"}, {"6601", "66"}},
      {"only the parent admitted", {"66"}, {"66"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gathering g;
    g.Rule("66");
    g.Rule("6601");
    g.Family("66");
    g.Family("6601");
    const std::vector<std::string> admitted = c.admitted;
    // The service is asked with the group, the item, the target group and three key/code pairs;
    // args[1] is the item and the answer goes into args[9], after the nine inputs.
    g.f_.BudgetService()->On("IsInCaliberGroup", [admitted](std::vector<Variant>& args) {
      bool in = false;
      for (const std::string& item : admitted) in = in || args[1].ToString() == item;
      args[9] = Variant(in ? "true" : "false");
      return args[9];
    });
    auto control = g.f_.NewControl();
    auto voucher = g.Voucher({"6601"});

    control->GetFactDataByVoucher(voucher);

    auto line = LineAt(*voucher, 0);
    std::vector<std::string> items;
    for (int32_t i = 0; i < line->FactDatasOfValue()->Count(); ++i) {
      items.push_back(line->FactDatasOfValue()->Item(Variant(i))->itemCode());
    }
    std::sort(items.begin(), items.end());
    std::vector<std::string> expected = c.lineItems;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(items, expected);
    EXPECT_TRUE(line->IsCtrlByCtrlCaliberGroup());
  }
}

// A named group reaches the service with the record's calibers in the order AdmitByCaliberGroups
// passes them; the empty strings are slots 2 and 3 left unset.
TEST(GetFactDataByVoucher, TheBudgetServiceIsAskedForTheParametersGroupAndTheRecordsCalibers) {
  Gathering g;
  g.Rule("6601", "G1");
  g.Family("6601");
  auto control = g.f_.NewControl();
  auto voucher = g.Voucher({"6601"});

  control->GetFactDataByVoucher(voucher);

  bool asked = false;
  // Other records of the family may be asked about too, so any one call with the expected
  // arguments suffices.
  for (const auto& call : g.f_.BudgetService()->CallsOf("IsInCaliberGroup")) {
    const std::vector<std::string> expected = {"G1", "6601", "001", "Department", "01", "",
                                               "",   "",     ""};
    std::vector<std::string> args;
    for (size_t i = 0; i < expected.size(); ++i) args.push_back(call.args[i].ToString());
    asked = asked || args == expected;
  }
  EXPECT_TRUE(asked);
}

// "no record" ends in the branch for an empty selection; "records outside every group" ends after
// AdmitByCaliberGroups leaves the line unmarked; slot 2 has no key and is skipped, and slot 3's
// code has no value name, so its brackets stay empty.
TEST(GetFactDataByVoucher, AControlledLineWithoutAdmittedBudgetEndsWithNoBudget) {
  struct Case {
    const char* name;
    bool records;   // the line's item has fact records
    bool admitted;  // the budget service admits them
    CaliberPairs calibers;
    std::string description;
  };
  const std::vector<Case> cases = {
      {"no record", false, true, kSales,
       "预算项目(6601);预算口径类型1(部门),编码(销售部);" + kNoBudgetEnd},
      {"records outside every group", true, false, kSales,
       "预算项目(6601);预算口径类型1(部门),编码(销售部);" + kNoBudgetEnd},
      {"no record, calibers in slots 1 and 3 only",
       false,
       true,
       {"Department", "01", "", "", "Organ", "X'1"},
       "预算项目(6601);预算口径类型1(部门),编码(销售部);预算口径类型3(预算机构),编码();" +
           kNoBudgetEnd},
      {"no record, no calibers", false, true, {}, "预算项目(6601);" + kNoBudgetEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gathering g;
    g.Rule("6601");
    if (c.records) g.Family("6601");
    // Every IsInCaliberGroup call answers "false" through its tenth argument.
    if (!c.admitted) g.f_.BudgetService()->Answer("IsInCaliberGroup", 9, Variant("false"));
    auto control = g.f_.NewControl();
    auto voucher = CheckFixture::NewVoucher("NE", "V1", "2026-01-15");
    CheckFixture::AddLine(voucher, "6601", "5", c.calibers)->IsCtrl(true);
    // NoBudget raises before the final assignment, so the collection set here must survive the
    // error.
    auto earlier = std::make_shared<clsFactDatas>();
    voucher->FactDatas(earlier);

    Error e = test::ErrorOf([&] { control->GetFactDataByVoucher(voucher); });

    EXPECT_EQ(e.number(), errnum::kBusiness);
    EXPECT_EQ(e.description(), c.description);
    // Result 3 and the message of the no-budget verdict are written before the error is raised.
    EXPECT_EQ(voucher->ControlResult(), 3);
    EXPECT_EQ(voucher->ControlResultInfo(), "没有预算");
    EXPECT_EQ(voucher->FactDatas(), earlier) << "kept on the no-budget outcome";
  }
}

// A line not marked controlled skips NoBudget despite having no records, a line without item is
// never reported, and NoBudget is reached only for subsystem documents.
TEST(GetFactDataByVoucher, LinesNotControlledOrWithoutItemArePassedOver) {
  struct Case {
    const char* name;
    std::string sysId;
    std::string itemCode;
    bool isCtrl;
  };
  const std::vector<Case> cases = {
      {"not marked", "NE", "6601", false},
      {"no item", "NE", "", true},
      {"general ledger", "GL", "6601", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gathering g;
    g.f_.ControlSubsystem("GL");
    g.Rule("6601");
    auto control = g.f_.NewControl();
    auto voucher = CheckFixture::NewVoucher(c.sysId, "V1", "2026-01-15");
    auto line = CheckFixture::AddLine(voucher, c.itemCode, "5", kSales);
    line->IsCtrl(c.isCtrl);

    control->GetFactDataByVoucher(voucher);

    EXPECT_EQ(voucher->ControlResult(), 0);
    EXPECT_EQ(line->FactDatasOfValue()->Count(), 0);
  }
}

TEST(CheckVoucherLines, PostsEachLineInTheAccountingPeriodOfItsDate) {
  Gathering g;
  g.Rule("6601");
  g.Family("6601");
  auto control = g.f_.NewControl();
  auto voucher = g.Voucher({"6601", "6601", "6601"});
  LineAt(*voucher, 1)->VoucherChildDate("2026-02-03");
  LineAt(*voucher, 2)->VoucherChildDate("   ");
  voucher->ControlResultInfo("earlier");
  bool useOld = false;

  EXPECT_TRUE(control->CheckVoucherLines(voucher, useOld));

  // The driver clears the earlier result text before anything else.
  EXPECT_EQ(voucher->ControlResultInfo(), "");
  EXPECT_EQ(DocumentFact(*voucher, "6601", FactTarget(2, 1), 1, kSales), 20) << "two lines";
  EXPECT_EQ(DocumentFact(*voucher, "6601", FactTarget(2, 1), 2, kSales), 25);
  EXPECT_EQ(DocumentFact(*voucher, "6601", FactTarget(4, 1), 2, kSales), 45) << "closing";
}

// Both drivers catch every error and raise it again prefixed with their own message; the date case
// keeps its number 1003, which comes from GetPeriodByDate.
TEST(CheckVoucherLines, ErrorsCarryTheDriversMessage) {
  struct Case {
    const char* name;
    CaliberPairs calibers;
    std::string date;
    int32_t number;
    std::string description;
  };
  const std::string prefix = "给单据填充预算金额和超预算金额时出错:";
  // Slot 2 has the key Customer but no code, which a line admitted through a group may not have.
  const std::vector<Case> cases = {
      {"key without code",
       {"Department", "01", "Customer", ""},
       "2026-01-15",
       errnum::kBusiness,
       prefix + "控制口径明细为空，没有找到相关的预算"},
      {"date outside the periods", kSales, "2027-01-15", 1003,
       prefix + "没有找到单据日期的会计期间"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gathering g;
    g.Rule("6601");
    g.Family("6601");
    auto control = g.f_.NewControl();
    auto voucher = CheckFixture::NewVoucher("NE", "V1", c.date);
    CheckFixture::AddLine(voucher, "6601", "5", c.calibers)->IsCtrl(true);
    bool useOld = false;

    Error e = test::ErrorOf([&] { control->CheckVoucherLines(voucher, useOld); });

    EXPECT_EQ(e.number(), c.number);
    EXPECT_EQ(e.description(), c.description);
  }
}

// The line is not controlled, so no verdict is raised; no group admits it, so CheckVoucherLines
// skips it and January keeps its actual of 10.
TEST(CheckVoucherLines, ALineNoCaliberGroupAdmitsIsNotPosted) {
  Gathering g;
  g.Rule("6601");
  g.Family("6601");
  g.f_.BudgetService()->Answer("IsInCaliberGroup", 9, Variant("false"));
  auto control = g.f_.NewControl();
  auto voucher = g.Voucher({"6601"});
  voucher->VoucherAudited(true);
  LineAt(*voucher, 0)->IsCtrl(false);
  bool useOld = false;

  EXPECT_TRUE(control->CheckVoucherLines(voucher, useOld));

  EXPECT_EQ(DocumentFact(*voucher, "6601", FactTarget(2, 1), 1, kSales), 10);
}

// General-ledger documents: subject 6601xx maps to item 6601 (rule of item
// 6601) and subject 66 to the parent item 66; relations carry the sign.
class GeneralLedger {
 public:
  // Group 001 is of type 1, compared as money, and group 002 of type 2, compared as quantity.
  GeneralLedger() {
    f_.ControlSubsystem("GL");
    f_.AddItem("66", "Expenses");
    f_.AddItem("6601", "Travel");
    f_.AddTargetGroup("001", 1, "Money");
    f_.AddTargetGroup("002", 2, "Count");
  }

  // Each rule is limited to the GL subsystem and brings its own family of one period: actual 10
  // against budget 100.
  void Rule(const std::string& itemCode, const std::string& group = "001", int type = 1) {
    std::string id = f_.AddRule({.itemCode = itemCode, .targetGroup = group, .sysIds = {"GL"}});
    f_.AddParameter(id, {.targetCode = FactTarget(2, type, group), .ctrlPoint = 1e9});
    f_.AddFactFamily({.itemCode = itemCode,
                      .targetGroup = group,
                      .type = type,
                      .actual = {10},
                      .budget = {100}});
  }

  // A mapping posts in direction 0 with the sign "+" unless a case says otherwise.
  void Mapping(const std::string& itemCode, const std::string& subject,
               const std::string& sign = "+", int16_t direction = 0,
               const std::string& group = "001") {
    f_.AddSubjectMapping({.itemCode = itemCode,
                          .subjectCode = subject,
                          .targetGroup = group,
                          .direction = direction,
                          .calcOperator = sign});
  }

  // The line starts without an item: MapLineToSubject gives it one from the mappings whose subject
  // code leads `subject`.
  std::shared_ptr<clsVoucher> Voucher(const std::string& subject, const std::string& amount) {
    auto voucher = CheckFixture::NewVoucher("GL", "G1", "2026-01-15");
    auto line = CheckFixture::AddLine(voucher, "", amount);
    line->Code(subject);
    line->IsCtrl(true);
    return voucher;
  }

  CheckFixture f_;
};

// 660101 leads the code 66010101 and is longer than 66, in either order; 66's own 660101 mapping
// has direction 1 and is ignored. Item 6601 then posts 10 - 30 = -20, while rule 66's last fitting
// mapping 66 adds, giving 10 + 30 = 40.
TEST(CheckGLVoucherLines, TheLongestSubjectCodeGivesItemAndSign) {
  struct Case {
    const char* name;
    bool longFirst;
  };
  for (const Case& c : {Case{"long mapping first", true}, Case{"short mapping first", false}}) {
    SCOPED_TRACE(c.name);
    GeneralLedger g;
    g.Rule("66");
    g.Rule("6601");
    if (c.longFirst) g.Mapping("6601", "660101", "-");
    g.Mapping("66", "66", "+");
    g.Mapping("66", "660101", "+", 1);  // the other direction
    if (!c.longFirst) g.Mapping("6601", "660101", "-");
    auto control = g.f_.NewControl();
    auto voucher = g.Voucher("66010101", "30");
    bool useOld = false;

    EXPECT_TRUE(control->CheckGLVoucherLines(voucher, useOld));

    auto line = LineAt(*voucher, 0);
    EXPECT_EQ(line->itemCode(), "6601");
    EXPECT_EQ(line->DefaultCalcOperator(), "-");
    EXPECT_EQ(DocumentFact(*voucher, "6601", FactTarget(2, 1), 1), -20);
    EXPECT_EQ(DocumentFact(*voucher, "66", FactTarget(2, 1), 1), 40)
        << "the parent rule posts with its own fitting mapping's sign";
  }
}

// Rule 66 has no mapping of its own and borrows the one chosen for the exact item 6601; an amount
// of 0 skips every money rule, leaving only the quantity comparison, 10 + 2 = 12.
TEST(CheckGLVoucherLines, RulesNeedAMappingAndMoneyLinesAnAmount) {
  struct Case {
    const char* name;
    std::string amount;
    std::string quantity;
    double parentPosted;    // January actual of item 66 after the driver
    double ownPosted;       // of item 6601
    double quantityPosted;  // of item 6601's quantity group
    int32_t comparisons;    // details: one per rule compared
  };
  const std::vector<Case> cases = {
      {"parent without mapping uses the exact item's", "30", "0", 40, 40, 10, 3},
      {"money line of amount 0 is not posted for money", "0", "2", 10, 10, 12, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeneralLedger g;
    g.Rule("66");
    g.Rule("6601");
    g.Rule("6601", "002", 2);
    g.Mapping("6601", "6601");
    g.Mapping("6601", "6601", "+", 0, "002");
    auto control = g.f_.NewControl();
    auto voucher = g.Voucher("660101", c.amount);
    LineAt(*voucher, 0)->IsCtrlQuantity(true);
    LineAt(*voucher, 0)->FactQuantity(c.quantity);
    bool useOld = false;

    EXPECT_TRUE(control->CheckGLVoucherLines(voucher, useOld));

    EXPECT_EQ(DocumentFact(*voucher, "66", FactTarget(2, 1), 1), c.parentPosted);
    EXPECT_EQ(DocumentFact(*voucher, "6601", FactTarget(2, 1), 1), c.ownPosted);
    EXPECT_EQ(DocumentFact(*voucher, "6601", FactTarget(2, 2, "002"), 1), c.quantityPosted);
    EXPECT_EQ(LineAt(*voucher, 0)->OverBudgetDetails()->Count(), c.comparisons);
  }
}

// Subject 1001 matches no mapping, so the line keeps no item: both the gathering and the driver
// pass over it.
TEST(CheckGLVoucherLines, ALineWithoutItemIsLeftAlone) {
  GeneralLedger g;
  g.Rule("6601");
  g.Mapping("6601", "6601");
  auto control = g.f_.NewControl();
  auto voucher = g.Voucher("1001", "30");
  bool useOld = false;

  EXPECT_TRUE(control->CheckGLVoucherLines(voucher, useOld));

  EXPECT_EQ(LineAt(*voucher, 0)->itemCode(), "");
  EXPECT_EQ(voucher->ControlResult(), 0) << "never no budget";
  EXPECT_EQ(voucher->FactDatas()->Count(), 0);
}

}  // namespace
}  // namespace corvane
