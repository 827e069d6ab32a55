// End to end: documents through CheckOverBudget on fixture databases with real
// rules, parameters, fact data and budgets; the stored fact data and audit
// information are what is asserted, besides the verdict. Every test runs over
// each database driver.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "documents/clsFactDatas.h"
#include "documents/clsOverBudgetDetail.h"
#include "documents/clsOverBudgetDetails.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "platform/Registry.h"
#include "platform/Variant.h"
#include "platform/ado/Connection.h"
#include "platform/ado/StatementCounter.h"
#include "suite/GLPlugin.h"
#include "suite/SuiteDefaults.h"
#include "tests/CheckFixture.h"
#include "tests/Drivers.h"
#include "tests/KillingVfs.h"
#include "tests/TestServer.h"

namespace corvane {
namespace {

using test::CaliberPairs;
using test::CheckFixture;
using test::FactTarget;
using test::ParameterSpec;

const CaliberPairs kSales{"Department", "01"};
const CaliberPairs kAdmin{"Department", "02"};
const std::string kPassed = "通过";
const std::string kDriverPrefix = "给单据填充预算金额和超预算金额时出错:";

// Account 001 of 2026 under budget control, for expense claims (NE) and the
// general ledger (GL). Item 6601 "Travel" below 66 "Expenses"; the caliber
// Department with Sales (01) and Admin (02); money group 001 and quantity
// group 002. Travel by Sales has, monthly, an opening budget of 1000, January
// actuals 100 against a budget of 200, February 50 against 200. The opening
// actual of the year is the general ledger's (1000, asked for every check).
class Budget2026 {
 public:
  explicit Budget2026(test::Driver driver) : f_(driver) {
    f_.ControlSubsystem("NE");
    f_.ControlSubsystem("GL");
    f_.AddItem("66", "Expenses");
    f_.AddItem("6601", "Travel");
    f_.AddTargetGroup("001", 1, "Money");
    f_.AddTargetGroup("002", 2, "Trips");
    f_.AddArchive("Department", "Department", {{"01", "Sales"}, {"02", "Admin"}});
    f_.AddFactFamily({.itemCode = "6601",
                      .calibers = kSales,
                      .actual = {100, 50},
                      .openingActual = 1000,
                      .budget = {200, 200},
                      .openingBudget = 1000});
    f_.System("insert into KA_User (cUser_Id, cUser_Name) values ('boss', 'Boss')");
    f_.Budget(
        "insert into BG_CtrlInfoPass (cItemCode, cUserID, bPortal, cWaitAuditInfo) values "
        "('6601', 'boss', 1, 'Travel needs approval')");
  }

  // The rule of Travel's money by department with the given parameters; its
  // subject 6601 gives the opening actual (control data type 1).
  void TravelRule(const std::vector<ParameterSpec>& parameters) {
    std::string rule = f_.AddRule(
        {.itemCode = "6601", .sysIds = {"NE", "GL"}, .key1 = "Department", .name = "Travel"});
    for (const ParameterSpec& parameter : parameters) f_.AddParameter(rule, parameter);
    f_.AddSubjectMapping({.itemCode = "6601", .subjectCode = "6601", .ctrlDataType = 1});
    f_.GLPlugin()->On("GetFactData", [](std::vector<Variant>&) {
      return Variant(
          "<DataTable><Period1><FactValue TargetCode='1211'>1000</FactValue></Period1>"
          "</DataTable>");
    });
  }

  // A February claim of Sales.
  std::shared_ptr<clsVoucher> Claim(const std::string& amount,
                                    const CaliberPairs& calibers = kSales) {
    auto voucher = CheckFixture::NewVoucher("NE", "CLAIM-1", "2026-02-10");
    CheckFixture::AddLine(voucher, "6601", amount, calibers)->Summary("Trip to the fair");
    return voucher;
  }

  double Stored(int kind, int column, const CaliberPairs& calibers = kSales, int type = 1,
                const std::string& group = "001") const {
    Variant value = f_.StoredFact("6601", FactTarget(kind, type, group), calibers, column);
    return value.IsEmpty() ? -1 : value.ToDouble();
  }

  // Every amount of the stored family, to show that nothing was written.
  std::vector<double> StoredFamily() const {
    std::vector<double> values;
    for (int kind = 1; kind <= 4; ++kind) {
      for (int column = 1; column <= 12; ++column) values.push_back(Stored(kind, column));
    }
    return values;
  }

  size_t Posts() const { return f_.MessageCenter()->CallsOf("PostMessage").size(); }

  CheckFixture f_;
};

std::shared_ptr<clsVoucherChild> LineAt(clsVoucher& voucher, int32_t position) {
  return voucher.VoucherChilds()->Item(Variant(position));
}

std::shared_ptr<clsOverBudgetDetail> DetailAt(clsVoucherChild& line, int32_t position) {
  return line.OverBudgetDetails()->Item(Variant(position));
}

// February's period amount may not exceed 160.
ParameterSpec FebruaryCap(int16_t mode) {
  return {.targetCode = FactTarget(2, 1), .ctrlPoint = 160, .ctrlMode = mode};
}

class CheckOverBudgetEndToEnd : public ::testing::TestWithParam<test::Driver> {};

INSTANTIATE_TEST_SUITE_P(Drivers, CheckOverBudgetEndToEnd, ::testing::ValuesIn(test::kDrivers),
                         test::DriverName);

TEST_P(CheckOverBudgetEndToEnd, OneDocumentPerVerdict) {
  struct Case {
    const char* name;
    int16_t mode;
    std::string amount;
    CaliberPairs calibers;
    int16_t result;
    std::string info;
    double storedFebruary;
    bool audit;
    size_t posts;
  };
  const std::vector<Case> cases = {
      {"passed", 0, "80", kSales, -1, kPassed, 130, false, 0},
      {"blocked", 0, "150", kSales, 0, "当前单据超预算，审核未能通过", 50, false, 0},
      {"needs approval", 1, "150", kSales, 1, "当前单据超预算，需要超预算审批", 50, false, 1},
      {"warning", 2, "150", kSales, 2, "当前单据超预算", 200, true, 0},
      {"no budget", 0, "150", kAdmin, 3,
       kDriverPrefix + "预算项目(6601);预算口径类型1(Department),编码(Admin);在预算中不受控！", 50,
       false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Budget2026 b(GetParam());
    b.TravelRule({FebruaryCap(c.mode)});
    auto voucher = b.Claim(c.amount, c.calibers);

    b.f_.NewControl()->CheckOverBudget(voucher);

    EXPECT_EQ(voucher->ControlResult(), c.result);
    EXPECT_EQ(voucher->ControlResultInfo(), c.info);
    EXPECT_FALSE(voucher->CheckFailed()) << "every verdict here is decided";
    EXPECT_EQ(b.Stored(2, 2), c.storedFebruary);
    EXPECT_EQ(b.Stored(4, 2), 1100 + c.storedFebruary) << "the closing balance follows";
    EXPECT_EQ(b.Stored(3, 2), 100 + c.storedFebruary) << "so does the running total";
    EXPECT_EQ(b.f_.AuditRowCount(), c.audit ? 1 : 0);
    EXPECT_EQ(b.Posts(), c.posts);
    if (c.audit) {
      const std::string stored = b.f_.StoredAuditInfo("NE", "CLAIM-1");
      EXPECT_NE(stored.find("<Summary>Trip to the fair</Summary>"), std::string::npos);
      EXPECT_NE(stored.find("<VirtualFactValue>200</VirtualFactValue><IsOver>True</IsOver>"),
                std::string::npos)
          << stored;
    }
  }
}

// The kind of a parameter's target picks the family member compared: the
// period amount, the running total or the closing balance of February.
TEST_P(CheckOverBudgetEndToEnd, PeriodCumulativeAndBalanceTargets) {
  struct Case {
    const char* name;
    int kind;
    double limit;
    bool over;
    double actual;  // F, this claim of 80 included
    double budget;  // B
  };
  const std::vector<Case> cases = {
      {"period amount", 2, 125, true, 130, 200},
      {"cumulative", 3, 125, true, 230, 400},
      {"closing balance", 4, 1250, false, 1230, 1400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Budget2026 b(GetParam());
    b.TravelRule({{.targetCode = FactTarget(c.kind, 1), .ctrlPoint = c.limit, .ctrlMode = 2}});
    auto voucher = b.Claim("80");

    b.f_.NewControl()->CheckOverBudget(voucher);

    auto line = LineAt(*voucher, 0);
    ASSERT_EQ(line->OverBudgetDetails()->Count(), 1);
    auto detail = DetailAt(*line, 0);
    EXPECT_EQ(detail->IsOver(), c.over);
    EXPECT_EQ(detail->VirtualFactValue(), c.actual);
    EXPECT_EQ(detail->BudgetValue(), c.budget);
    EXPECT_EQ(detail->UsedFactValue(), c.actual - 80) << "without this claim";
    EXPECT_EQ(voucher->ControlResult(), c.over ? 2 : -1);
    EXPECT_EQ(b.Stored(2, 2), 130) << "written either way";
    EXPECT_EQ(b.Stored(4, 12), 1100 + 130) << "later closings follow";
  }
}

// February's actual with this claim is 130 against a budget of 200.
TEST_P(CheckOverBudgetEndToEnd, ControlTypesWithEachSign) {
  struct Case {
    const char* name;
    int16_t ctrlType;
    double point;
    std::string sign;
    bool over;
    std::string control;  // C as the detail shows it
    double overValue;     // the line's
    double overBudget;    // D
    std::string opinionTail;
  };
  const std::vector<Case> cases = {
      {"ratio >", 1, 0.6, ">", true, "120", 10, 0, "当前超出预算：10.  "},
      {"ratio >=", 1, 0.65, ">=", true, "130", 0, 0, "与预算差额为：0.  "},
      {"ratio <", 1, 0.6, "<", false, "120", 0, 0, ""},
      {"ratio <=", 1, 0.7, "<=", true, "140", 10, 70, "与预算差额为：10.  "},
      {"amount >", 2, 130, ">", false, "130", 0, 0, ""},
      {"amount >=", 2, 130, ">=", true, "130", 0, 0, "与预算差额为：0.  "},
      {"amount <=", 2, 100, "<=", false, "100", 0, 0, ""},
      {"amount <", 2, 150.5, "<", true, "150.5", 20.5, 70, "与预算差额为：20.5  "},
      {"budget plus >", 3, -80, ">", true, "120", 10, 0, "当前超出预算：10.  "},
      {"budget plus <", 3, -50, "<", true, "150", 20, 70, "与预算差额为：20.  "},
      {"budget plus >=", 3, 0, ">=", false, "200", 0, 0, ""},
      {"budget plus <=", 3, -70, "<=", true, "130", 0, 70, "与预算差额为：0.  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Budget2026 b(GetParam());
    b.TravelRule({{.targetCode = FactTarget(2, 1),
                   .ctrlType = c.ctrlType,
                   .ctrlSign = c.sign,
                   .ctrlPoint = c.point,
                   .ctrlMode = 2}});
    auto voucher = b.Claim("80");

    b.f_.NewControl()->CheckOverBudget(voucher);

    auto line = LineAt(*voucher, 0);
    ASSERT_EQ(line->OverBudgetDetails()->Count(), 1);
    auto detail = DetailAt(*line, 0);
    EXPECT_EQ(line->IsOver(), c.over);
    EXPECT_EQ(detail->IsOver(), c.over);
    EXPECT_EQ(detail->CtrlPointValue(), c.control);
    EXPECT_EQ(line->OverValue(), c.overValue);
    EXPECT_EQ(detail->OverBudgetValue(), c.overBudget);
    const std::string opening = "预算项目：(6601)Travel; 金额指标组类型(001)Money指标";
    EXPECT_EQ(line->AuditOpinion(), c.over ? opening + c.opinionTail : "");
    EXPECT_EQ(voucher->ControlResult(), c.over ? 2 : -1);
    EXPECT_EQ(b.Stored(2, 2), 130);
    EXPECT_EQ(b.f_.AuditRowCount(), c.over ? 1 : 0);
  }
}

TEST_P(CheckOverBudgetEndToEnd, MoneyAndQuantity) {
  Budget2026 b(GetParam());
  b.TravelRule({FebruaryCap(2)});
  std::string trips = b.f_.AddRule(
      {.itemCode = "6601", .targetGroup = "002", .key1 = "Department", .name = "Trips"});
  b.f_.AddParameter(trips, {.targetCode = FactTarget(2, 2, "002"), .ctrlPoint = 4, .ctrlMode = 1});
  b.f_.AddFactFamily({.itemCode = "6601",
                      .targetGroup = "002",
                      .type = 2,
                      .calibers = kSales,
                      .actual = {2, 3},
                      .budget = {4, 4}});
  auto voucher = b.Claim("150");
  auto line = LineAt(*voucher, 0);
  line->IsCtrlQuantity(true);
  line->FactQuantity("2");

  b.f_.NewControl()->CheckOverBudget(voucher);

  EXPECT_EQ(voucher->ControlResult(), 1) << "the quantity's approval mode is the stricter";
  EXPECT_TRUE(line->isOverValue);
  EXPECT_TRUE(line->isOverQuantity);
  EXPECT_EQ(line->OverValue(), 40);
  EXPECT_EQ(line->OverQuantity(), 1);
  EXPECT_EQ(line->AuditOpinion(),
            "预算项目：(6601)Travel; 金额指标组类型(001)Money指标当前超出预算：40.  ; "
            "预算项目：(6601)Travel; 数量指标组类型(002)Trips指标当前超出预算：1.  ");
  EXPECT_EQ(b.Stored(2, 2), 50) << "approval pending: nothing written";
  EXPECT_EQ(b.Stored(2, 2, kSales, 2, "002"), 3);
  EXPECT_EQ(b.Posts(), 2u) << "one per compared target";
  ASSERT_EQ(line->OverBudgetDetails()->Count(), 2);
  EXPECT_EQ(DetailAt(*line, 0)->TargetGroupTypeName(), "金额指标组类型");
  EXPECT_EQ(DetailAt(*line, 1)->TargetGroupTypeName(), "数量指标组类型");

  voucher->IsModifyRate(true);
  b.f_.NewControl()->CheckOverBudget(voucher);

  EXPECT_EQ(voucher->ControlResult(), 1);
  EXPECT_EQ(b.Stored(2, 2), 200);
  EXPECT_EQ(b.Stored(2, 2, kSales, 2, "002"), 5);
  EXPECT_EQ(b.f_.AuditRowCount(), 1);
  EXPECT_EQ(b.Posts(), 2u) << "IsModifyRate sends none";
}

// General ledger: subject 6601 maps to Travel with a sign and the closing
// balance as actual side; the opening balance of the year comes from the
// general ledger's own year-begin balances (500), not the stored 1000.
TEST_P(CheckOverBudgetEndToEnd, GeneralLedgerWithSubjectMappingAndYearBeginActuals) {
  struct Case {
    const char* name;
    std::string sign;
    int16_t result;
    double storedFebruary;
    double closing;  // February's closing balance compared
  };
  const std::vector<Case> cases = {
      {"debit posted as it stands", "+", 2, 130, 730},
      {"sign minus", "-", -1, -30, 570},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Budget2026 b(GetParam());
    Registry::Instance().Register(clsControl::kGLCtrlProgId,
                                  [] { return std::make_shared<GLPlugin>(); });
    b.f_.Account(
        "insert into GL_YearBeginBalance (cCode, iDirection, fBeginValue) values "
        "('660101', 0, 300), ('660102', 0, 200), ('660101', 1, 999), ('1001', 0, 999)");
    std::string rule = b.f_.AddRule({.itemCode = "6601", .sysIds = {"GL"}, .name = "Travel"});
    b.f_.AddParameter(rule, {.targetCode = FactTarget(4, 1), .ctrlPoint = 700, .ctrlMode = 2});
    b.f_.AddFactFamily({.itemCode = "6601",
                        .actual = {100, 50},
                        .openingActual = 1000,
                        .budget = {200, 200},
                        .openingBudget = 1000});
    b.f_.AddSubjectMapping(
        {.itemCode = "6601", .subjectCode = "6601", .calcOperator = c.sign, .ctrlDataType = 1});
    auto voucher = CheckFixture::NewVoucher("GL", "GL-7", "2026-02-20");
    auto line = CheckFixture::AddLine(voucher, "", "80");
    line->Code("66010101");

    b.f_.NewControl()->CheckOverBudget(voucher);

    EXPECT_EQ(line->itemCode(), "6601") << "from the subject mapping";
    EXPECT_EQ(line->DefaultCalcOperator(), c.sign);
    EXPECT_EQ(voucher->ControlResult(), c.result) << voucher->ControlResultInfo();
    ASSERT_EQ(line->OverBudgetDetails()->Count(), 1);
    EXPECT_EQ(DetailAt(*line, 0)->VirtualFactValue(), c.closing);
    EXPECT_EQ(DetailAt(*line, 0)->subjectCode(), "66010101");
    EXPECT_EQ(b.Stored(2, 2, {}), c.storedFebruary);
    EXPECT_EQ(b.Stored(1, 1, {}), 500) << "the year-begin actual";
    EXPECT_EQ(b.Stored(4, 2, {}), c.closing);
    EXPECT_EQ(b.f_.AuditRowCount(), c.result == 2 ? 1 : 0);
  }
}

// A line already approved is compared but not posted again; the others are.
TEST_P(CheckOverBudgetEndToEnd, AnApprovedLineIsNotPostedAgain) {
  Budget2026 b(GetParam());
  b.TravelRule({FebruaryCap(2)});
  auto voucher = b.Claim("100");
  LineAt(*voucher, 0)->OverFlag(2);
  CheckFixture::AddLine(voucher, "6601", "30", kSales);

  b.f_.NewControl()->CheckOverBudget(voucher);

  EXPECT_EQ(voucher->ControlResult(), -1);
  EXPECT_EQ(b.Stored(2, 2), 80) << "only the second line";
  EXPECT_EQ(LineAt(*voucher, 0)->OverFlag(), 2);
  EXPECT_EQ(LineAt(*voucher, 0)->OverBudgetDetails()->Count(), 1) << "still compared";
}

// An audited document keeps the marks its lines came with: every line is
// posted, only the marked ones are compared.
TEST_P(CheckOverBudgetEndToEnd, AnAuditedDocumentComparesOnlyItsMarkedLines) {
  Budget2026 b(GetParam());
  b.TravelRule({FebruaryCap(0)});
  auto voucher = b.Claim("30");
  voucher->VoucherAudited(true);
  auto unmarked = LineAt(*voucher, 0);
  auto marked = CheckFixture::AddLine(voucher, "6601", "100", kSales);
  marked->IsCtrl(true);

  b.f_.NewControl()->CheckOverBudget(voucher);

  EXPECT_EQ(voucher->ControlResult(), 0) << "the marked line sees both postings: 180";
  EXPECT_EQ(marked->OverBudgetDetails()->Count(), 1);
  EXPECT_FALSE(unmarked->IsCtrl());
  EXPECT_EQ(unmarked->OverBudgetDetails()->Count(), 0);
  EXPECT_FALSE(unmarked->IsOver());
  EXPECT_EQ(b.Stored(2, 2), 50);

  marked->IsCtrl(false);
  b.f_.NewControl()->CheckOverBudget(voucher);

  EXPECT_EQ(voucher->ControlResult(), -1) << "nothing marked, nothing compared";
  EXPECT_EQ(marked->OverBudgetDetails()->Count(), 0);
  EXPECT_EQ(b.Stored(2, 2), 180);
  EXPECT_EQ(b.f_.AuditRowCount(), 0);
}

TEST_P(CheckOverBudgetEndToEnd, IsModifyRateAndIsUpdateDatabase) {
  struct Case {
    const char* name;
    int16_t mode;
    bool modifyRate;
    bool updateDatabase;
    int16_t result;
    double storedFebruary;
    bool audit;
    size_t posts;
  };
  const std::vector<Case> cases = {
      {"approval, IsModifyRate", 1, true, true, 1, 200, true, 0},
      {"rigid, IsModifyRate", 0, true, true, 0, 200, true, 0},
      {"warning, IsUpdateDatabase off", 2, false, false, 2, 50, false, 0},
      {"approval, IsUpdateDatabase off", 1, false, false, 1, 50, false, 1},
      {"IsModifyRate, IsUpdateDatabase off", 2, true, false, 2, 50, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Budget2026 b(GetParam());
    b.TravelRule({FebruaryCap(c.mode)});
    auto voucher = b.Claim("150");
    voucher->IsModifyRate(c.modifyRate);
    voucher->IsUpdateDatabase(c.updateDatabase);

    b.f_.NewControl()->CheckOverBudget(voucher);

    EXPECT_EQ(voucher->ControlResult(), c.result);
    EXPECT_EQ(b.Stored(2, 2), c.storedFebruary);
    EXPECT_EQ(b.f_.AuditRowCount(), c.audit ? 1 : 0);
    EXPECT_EQ(b.Posts(), c.posts);
  }
}

TEST_P(CheckOverBudgetEndToEnd, AFailingWriteBlocksAndWritesNothing) {
  Budget2026 b(GetParam());
  b.TravelRule({FebruaryCap(2)});
  const std::vector<double> before = b.StoredFamily();
  // The closing balance is the last member written: the others went first.
  b.f_.Budget(
      "create trigger refuse before update on BG_CtrlFactDatas when new.cTargetCode = '12410001' "
      "begin select raise(abort, 'disk full'); end");
  auto voucher = b.Claim("150");

  b.f_.NewControl()->CheckOverBudget(voucher);

  EXPECT_EQ(voucher->ControlResult(), 0);
  EXPECT_NE(voucher->ControlResultInfo().find("disk full"), std::string::npos);
  EXPECT_EQ(b.StoredFamily(), before);
  EXPECT_EQ(b.f_.AuditRowCount(), 0);
  EXPECT_EQ(b.Posts(), 0u);
}

// A subsystem saves a document (account database) and checks it in one transaction, the
// check posting it with its audit information (budget database): killed at any file
// operation, the process leaves all of it stored or none of it.
TEST_P(CheckOverBudgetEndToEnd, ASaveWithItsCheckKilledAtAnyFileOperationIsStoredWholeOrNotAtAll) {
  Budget2026 b(GetParam());
  b.TravelRule({FebruaryCap(2)});
  const test::TestServer& server = b.f_.Server();
  auto stored = [&] {
    return std::vector<std::string>{server.Rows(server.AccountDatabase()),
                                    server.Rows(server.BudgetDatabase())};
  };
  const std::vector<std::string> before = stored();
  std::vector<std::vector<std::string>> runs;
  bool finished = false;
  const int64_t stopped = test::KillingVfs::RunStoppedAtEach(
      server.Folder(),
      [&] {
        auto cnn = std::make_shared<ado::Connection>();
        cnn->Open(server.AccountConnectionString());
        auto control = std::make_shared<clsControl>();
        control->Init(Variant(cnn));
        auto voucher = b.Claim("150");
        cnn->BeginTrans();
        cnn->Execute(
            "insert into W7_OverVoucher (cSysID, cPKID, iOverFlag) values ('NE', "
            "'CLAIM-1', 0)");
        control->CheckOverBudget(voucher);
        cnn->CommitTrans();
        return voucher->ControlResult() == 2;
      },
      [&](const test::KillingVfs::Run& run) {
        runs.push_back(stored());
        finished = !run.stopped && run.succeeded;
      });
  ASSERT_TRUE(finished);
  EXPECT_EQ(b.Stored(2, 2), 200);
  EXPECT_EQ(b.f_.AuditRowCount(), 1);
  const std::vector<std::string>& after = runs.back();
  EXPECT_EQ(test::KillingVfs::Compare(after, before, after), "after after");
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_THAT(test::KillingVfs::Compare(runs[i], before, after),
                testing::AnyOf("before before", "after after"))
        << "stopped at file operation " << i + 1;
  }
  EXPECT_GT(stopped, 10);
}

// A row of the family is deleted by another writer after the check read it
// (here by a trigger on the first row written): the check is blocked with the
// write's error, nothing is posted to any row, and the document's records stay
// to be written, so a retry posts them.
TEST_P(CheckOverBudgetEndToEnd, ARowGoneBeforeTheWriteBlocksAndPostsNothing) {
  Budget2026 b(GetParam());
  b.TravelRule({FebruaryCap(2)});
  const std::vector<double> before = b.StoredFamily();
  b.f_.Budget(
      "create trigger vanish after update on BG_CtrlFactDatas when new.cTargetCode = '12210001' "
      "begin delete from BG_CtrlFactDatas where cTargetCode = '12410001'; end");
  auto control = b.f_.NewControl();
  auto voucher = b.Claim("150");

  control->CheckOverBudget(voucher);

  EXPECT_EQ(voucher->ControlResult(), 0);
  EXPECT_TRUE(voucher->CheckFailed());
  EXPECT_EQ(voucher->ControlResultInfo(),
            "更新实际执行数时出错:bg_ctrlfactdatas holds no row of item 6601, target 12410001 and "
            "calibers Department=01 (deleted, or its codes changed, since it was read): nothing "
            "was posted");
  EXPECT_EQ(b.StoredFamily(), before);
  EXPECT_EQ(b.f_.AuditRowCount(), 0);
  EXPECT_EQ(b.Posts(), 0u);

  b.f_.Budget("drop trigger vanish");
  EXPECT_TRUE(voucher->FactDatas()->Update());
  EXPECT_EQ(b.Stored(2, 2), 200);
  EXPECT_EQ(b.Stored(4, 2), 1300);
}

// The server fails in the middle of a check (the fault hook fails one
// statement, every few statements through the check): the check's verdict for
// a failure, with the error's text, and nothing written.
TEST_P(CheckOverBudgetEndToEnd, AServerFailingMidCheckBlocksAndWritesNothing) {
  Budget2026 b(GetParam());
  b.TravelRule({FebruaryCap(2)});
  b.f_.Budget(
      "insert into BG_CtrlInfoPass (cItemCode, cUserID, bPortal, cAuditInfo) values "
      "('6601', 'boss', 1, 'Travel claim over')");
  const std::string before = b.f_.Server().Rows();
  int failed = 0;
  for (int64_t n = 1;; n += 3) {
    SCOPED_TRACE("statement " + std::to_string(n));
    auto control = b.f_.NewControl();
    auto voucher = b.Claim("150");
    const int64_t start = ado::StatementCounter::Total();
    ado::StatementCounter::FailNth(n);
    control->CheckOverBudget(voucher);
    ado::StatementCounter::FailNth(0);
    if (ado::StatementCounter::Total() - start < n) {
      EXPECT_EQ(voucher->ControlResult(), 2) << "every statement ran";
      break;
    }
    ++failed;
    EXPECT_EQ(voucher->ControlResult(), 0);
    EXPECT_TRUE(voucher->CheckFailed());
    EXPECT_NE(voucher->ControlResultInfo().find("fault was injected"), std::string::npos)
        << voucher->ControlResultInfo();
    ASSERT_EQ(b.f_.Server().Rows(), before);
  }
  EXPECT_GT(failed, 3);
}

// Through ODBC, another process holds the budget database's write lock for
// the whole check: the check waits the busy timeout, then ends in the
// verdict for a failure with the server's text, and writes nothing.
TEST(CheckOverBudgetOverOdbc, ALockedServerBlocksAfterTheBusyTimeout) {
  Budget2026 b(test::Driver::OdbcSqlite);
  b.TravelRule({FebruaryCap(2)});
  const std::string folder = b.f_.Server().Folder();
  const std::string mapping = folder + "=\"odbc:DRIVER=" + test::kSqliteOdbcDriver +
                              ";Database=" + folder + ";Timeout=200\"";
  setenv("CORVANE_DATA_SOURCES", mapping.c_str(), 1);
  const std::string before = b.f_.Server().Rows();
  sqlite3* holder = nullptr;
  ASSERT_EQ(
      sqlite3_open(b.f_.Server().DatabasePath(b.f_.Server().BudgetDatabase()).c_str(), &holder),
      SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  auto voucher = b.Claim("150");

  b.f_.NewControl()->CheckOverBudget(voucher);

  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  EXPECT_EQ(voucher->ControlResult(), 0);
  EXPECT_TRUE(voucher->CheckFailed());
  EXPECT_NE(voucher->ControlResultInfo().find("locked"), std::string::npos)
      << voucher->ControlResultInfo();
  EXPECT_EQ(b.f_.Server().Rows(), before);
}

TEST_P(CheckOverBudgetEndToEnd, RecheckAfterTheBudgetChanged) {
  Budget2026 b(GetParam());
  b.TravelRule({{.targetCode = FactTarget(2, 1), .ctrlType = 1, .ctrlPoint = 1, .ctrlMode = 1}});
  auto control = b.f_.NewControl();
  auto voucher = b.Claim("180");

  control->CheckOverBudget(voucher);
  ASSERT_EQ(voucher->ControlResult(), 1);
  ASSERT_EQ(b.Posts(), 1u);

  b.f_.Budget(
      "update BG_BudgetDatas set fPeriod2 = 300 where cItemCode = '6601' and cTargetCode = "
      "'11210001'");
  control->CheckOverBudget(voucher);

  auto line = LineAt(*voucher, 0);
  EXPECT_EQ(voucher->ControlResult(), -1);
  EXPECT_EQ(voucher->ControlResultInfo(), kPassed);
  EXPECT_FALSE(line->IsOver());
  EXPECT_EQ(line->OverBudgetDetails()->Count(), 1);
  EXPECT_EQ(DetailAt(*line, 0)->BudgetValue(), 300);
  EXPECT_EQ(b.Stored(2, 2), 230) << "written once, by the second check";
  EXPECT_EQ(b.f_.AuditRowCount(), 0);
  EXPECT_EQ(b.Posts(), 1u) << "no new request";
}

// A document object checked again carries nothing of the check before, also
// where the second check writes nothing in its place: with the rule stopped
// the line finds no budget and is never compared.
// A check reads each name once, and the next check reads it afresh.
TEST_P(CheckOverBudgetEndToEnd, ARecheckShowsARenamedCaliber) {
  Budget2026 b(GetParam());
  b.TravelRule({FebruaryCap(1)});
  auto control = b.f_.NewControl();
  auto voucher = b.Claim("10");
  CheckFixture::AddLine(voucher, "6601", "20", kSales);
  control->CheckOverBudget(voucher);
  ASSERT_EQ(LineAt(*voucher, 1)->ShowCaliberCode1Name, "Sales");

  b.f_.Budget("update BG_ArchiveData set cItemName = 'Sales and fairs' where cItemCode = '01'");
  control->CheckOverBudget(voucher);
  EXPECT_EQ(LineAt(*voucher, 0)->ShowCaliberCode1Name, "Sales and fairs");
  EXPECT_EQ(LineAt(*voucher, 1)->ShowCaliberCode1Name, "Sales and fairs");
}

// The name a check shows for a line's caliber is the one that code's own read
// gives, however many codes the check names at once: codes with one row, two
// rows (the first decides) or none, a code stored in another letter case,
// codes apart only in letter case, a code with an apostrophe.
TEST_P(CheckOverBudgetEndToEnd, ACheckShowsTheNameEachCodeReadsAlone) {
  Budget2026 b(GetParam());
  b.TravelRule({FebruaryCap(2)});
  for (const char* row : {"'03', 'Ops first'", "'03', 'Ops second'", "'AB', 'Upper'",
                          "'cX', 'Mixed'", "'0''5', 'Quoted'"}) {
    b.f_.Budget("insert into BG_ArchiveData (cKey, cItemCode, cItemName) values ('Department', " +
                std::string(row) + ")");
  }
  for (const char* code : {"02", "03", "09", "0'5", "ab", "Cx"}) {
    b.f_.AddFactFamily({.itemCode = "6601",
                        .calibers = {"Department", code},
                        .actual = {0, 0},
                        .budget = {200, 200}});
  }
  struct Line {
    const char* code;
    bool compared;  // an uncompared line still names its code in the document
    const char* name;
  };
  struct Document {
    const char* what;
    std::vector<Line> lines;
  };
  const Document documents[] = {
      {"codes read together",
       {{"01", true, "Sales"},
        {"02", true, "Admin"},
        {"03", true, "Ops first"},
        {"09", true, ""},
        {"0'5", true, "Quoted"}}},
      {"a code stored in another letter case", {{"01", true, "Sales"}, {"ab", true, "Upper"}}},
      {"codes apart only in letter case", {{"Cx", true, "Mixed"}, {"cX", false, ""}}},
  };
  auto control = b.f_.NewControl();
  for (const Document& document : documents) {
    auto voucher = CheckFixture::NewVoucher("NE", "CLAIM-1", "2026-02-10");
    voucher->VoucherAudited(true);
    for (const Line& line : document.lines) {
      CheckFixture::AddLine(voucher, "6601", "10", {"Department", line.code})
          ->IsCtrl(line.compared);
    }
    control->CheckOverBudget(voucher);
    ASSERT_NE(voucher->ControlResult(), 0) << document.what << ": " << voucher->ControlResultInfo();
    for (size_t i = 0; i < document.lines.size(); ++i) {
      const Line& line = document.lines[i];
      if (!line.compared) continue;
      const std::string alone = b.f_.NewControl()->GetCaliberValueName("Department", line.code);
      EXPECT_EQ(alone, line.name) << document.what << ": " << line.code;
      EXPECT_EQ(LineAt(*voucher, static_cast<int32_t>(i))->ShowCaliberCode1Name, alone)
          << document.what << ": " << line.code;
    }
  }
}

// Each line takes the period of its own date, lines of one date alike, and a
// check after the accounting periods moved reads them afresh.
TEST_P(CheckOverBudgetEndToEnd, LinesPostInThePeriodOfTheirDatesAsTheyStandAtEachCheck) {
  Budget2026 b(GetParam());
  b.TravelRule({FebruaryCap(2)});
  auto control = b.f_.NewControl();
  auto voucher = b.Claim("10");
  voucher->IsUpdateDatabase(false);
  LineAt(*voucher, 0)->VoucherChildDate("2026-01-20");
  CheckFixture::AddLine(voucher, "6601", "10", kSales)->VoucherChildDate("2026-02-03");
  CheckFixture::AddLine(voucher, "6601", "10", kSales)->VoucherChildDate("2026-01-20");
  CheckFixture::AddLine(voucher, "6601", "10", kSales);  // the document's date

  control->CheckOverBudget(voucher);
  // January's actual is 100, February's 50; each line sees the lines before it.
  std::vector<double> used;
  for (int32_t i = 0; i < 4; ++i) used.push_back(LineAt(*voucher, i)->UsedValue());
  EXPECT_EQ(used, (std::vector<double>{110, 60, 120, 70}));

  b.f_.System("update KA_period set dend = '2026-01-15' where iId = 1");
  b.f_.System("update KA_period set dbegin = '2026-01-16' where iId = 2");
  control->CheckOverBudget(voucher);
  used.clear();
  for (int32_t i = 0; i < 4; ++i) used.push_back(LineAt(*voucher, i)->UsedValue());
  EXPECT_EQ(used, (std::vector<double>{60, 70, 80, 90}));
}

TEST_P(CheckOverBudgetEndToEnd, ARecheckReadsTheTargetGroupsAgain) {
  Budget2026 b(GetParam());
  b.TravelRule({FebruaryCap(1)});
  auto control = b.f_.NewControl();
  auto voucher = b.Claim("150");
  control->CheckOverBudget(voucher);
  ASSERT_EQ(voucher->ControlResult(), 1);

  // The rule's group now counts quantities: it no longer controls the claim's money.
  b.f_.Budget("update BG_TargetGroup set iType = 2 where cGroupCode = '001'");
  control->CheckOverBudget(voucher);
  EXPECT_EQ(voucher->ControlResult(), 3) << voucher->ControlResultInfo();
}

TEST_P(CheckOverBudgetEndToEnd, ARecheckKeepsNothingOfTheCheckBefore) {
  Budget2026 b(GetParam());
  b.TravelRule({FebruaryCap(1)});
  auto control = b.f_.NewControl();
  auto voucher = b.Claim("150");
  auto line = LineAt(*voucher, 0);

  control->CheckOverBudget(voucher);
  ASSERT_EQ(voucher->ControlResult(), 1);
  ASSERT_NE(line->AuditOpinion(), "");
  ASSERT_EQ(line->BudgetValue(), 200);
  ASSERT_EQ(line->CalcedFactValue(), "150");
  ASSERT_EQ(line->ShowCaliberCode1Name, "Sales");

  b.f_.Budget("update BG_CtrlRulesMaster set bStartCtrl = 0");
  control->CheckOverBudget(voucher);

  EXPECT_EQ(voucher->ControlResult(), 3) << voucher->ControlResultInfo();
  EXPECT_EQ(line->AuditOpinion(), "");
  EXPECT_EQ(line->BudgetValue(), 0);
  EXPECT_EQ(line->UsedValue(), 0);
  EXPECT_EQ(line->CalcedFactValue(), "0");
  EXPECT_EQ(line->targetType(), 0);
  EXPECT_EQ(line->MoneyTargetGroupName(), "");
  const std::vector<std::string> shown = {line->ShowCaliberKey1, line->ShowCaliberKey1Name,
                                          line->ShowCaliberCode1, line->ShowCaliberCode1Name};
  EXPECT_EQ(shown, std::vector<std::string>(4, ""));
  EXPECT_EQ(line->OverBudgetDetails()->Count(), 0);
  EXPECT_EQ(b.Stored(2, 2), 50);
  EXPECT_EQ(b.f_.AuditRowCount(), 0);
  EXPECT_EQ(b.Posts(), 1u) << "the first check's request only";
}

// Bad input ends in a verdict, never in an exception, and leaves the stored
// data as it was unless the document passes.
TEST_P(CheckOverBudgetEndToEnd, BadInputEndsInAVerdict) {
  struct Case {
    const char* name;
    std::string sysId;
    std::string item;
    std::string amount;
    CaliberPairs calibers;
    bool withoutLines;
    bool dropBudgetTable;
    int16_t result;
    std::string infoPart;
    double storedFebruary;
  };
  const std::vector<Case> cases = {
      {"no lines: returned as it came", "NE", "6601", "1", kSales, true, false, 0, "", 50},
      {"unknown subsystem", "XX", "6601", "1", kSales, false, false, 0, "子系统不存在", 50},
      {"unknown item", "NE", "9901", "1", kSales, false, false, 3, "预算项目(9901);", 50},
      {"line without calibers", "NE", "6601", "1", {}, false, false, 3, "在预算中不受控", 50},
      {"amount 0", "NE", "6601", "0", kSales, false, false, -1, kPassed, 50},
      {"negative amount", "NE", "6601", "-70", kSales, false, false, -1, kPassed, -20},
      {"huge amount", "NE", "6601", "1E+300", kSales, false, false, 2, "当前单据超预算", 1e300},
      {"apostrophes in codes",
       "NE",
       "66'01",
       "1",
       {"Depart'ment", "0'1"},
       false,
       false,
       3,
       "预算项目(66'01);",
       50},
      {"budget database without its budget table", "NE", "6601", "1", kSales, false, true, 0,
       kDriverPrefix, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Budget2026 b(GetParam());
    b.TravelRule({FebruaryCap(2)});
    if (c.dropBudgetTable) b.f_.Budget("drop table BG_BudgetDatas");
    auto voucher = CheckFixture::NewVoucher(c.sysId, "BAD", "2026-02-10");
    if (!c.withoutLines) CheckFixture::AddLine(voucher, c.item, c.amount, c.calibers);

    EXPECT_NO_THROW(b.f_.NewControl()->CheckOverBudget(voucher));

    EXPECT_EQ(voucher->ControlResult(), c.result);
    EXPECT_NE(voucher->ControlResultInfo().find(c.infoPart), std::string::npos)
        << voucher->ControlResultInfo();
    EXPECT_EQ(b.Stored(2, 2), c.storedFebruary);
    // Only an error turned into "blocked" is a check that could not decide.
    EXPECT_EQ(voucher->CheckFailed(), c.result == 0 && !c.infoPart.empty());
  }
}

// The demo's road: the suite's default services instead of fakes. The
// parameter's caliber group holds Sales only; no user is bound, so the default
// authority service hides the amounts.
TEST_P(CheckOverBudgetEndToEnd, WithTheSuiteDefaults) {
  struct Case {
    const char* name;
    CaliberPairs calibers;
    int16_t result;
    std::string opinion;
    double storedSales;
    double storedAdmin;
  };
  const std::vector<Case> cases = {
      {"inside the group", kSales, 2,
       "预算项目：(6601)Travel; 金额指标组类型(001)Money指标超预算  ", 200, 50},
      {"outside the group", kAdmin, 3, "", 50, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Budget2026 b(GetParam());
    RegisterSuiteDefaults();
    b.f_.Budget(
        "insert into BG_CtrlCaliberGroup (cGroupCode, cKey, cCode) values "
        "('SALES', 'Department', '01')");
    b.f_.AddFactFamily({.itemCode = "6601",
                        .calibers = kAdmin,
                        .actual = {100, 50},
                        .budget = {200, 200},
                        .openingBudget = 1000});
    ParameterSpec cap = FebruaryCap(2);
    cap.caliberGroup = "SALES";
    b.TravelRule({cap});
    auto voucher = b.Claim("150", c.calibers);

    b.f_.NewControl()->CheckOverBudget(voucher);

    auto line = LineAt(*voucher, 0);
    EXPECT_EQ(voucher->ControlResult(), c.result) << voucher->ControlResultInfo();
    EXPECT_EQ(line->AuditOpinion(), c.opinion);
    if (c.result == 2) {
      EXPECT_FALSE(DetailAt(*line, 0)->UserCanSee());
    }
    EXPECT_EQ(b.Stored(2, 2, kSales), c.storedSales);
    EXPECT_EQ(b.Stored(2, 2, kAdmin), c.storedAdmin);
    EXPECT_EQ(b.f_.AuditRowCount(), c.result == 2 ? 1 : 0);
  }
}

}  // namespace
}  // namespace corvane
