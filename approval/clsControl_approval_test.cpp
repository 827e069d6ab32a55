// The approver's set-up and the waiting documents on the fixture databases.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/IniFunction.h"
#include "core/clsControl.h"
#include "documents/clsOverBudgetDetail.h"
#include "documents/clsOverBudgetDetails.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Variant.h"
#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"
#include "tests/ApprovalScenario.h"
#include "tests/TestErrors.h"

namespace corvane {
namespace {

using test::ApprovalScenario;
using test::CheckFixture;

const std::string kNotFound = "该单据已经被其他人修改或删除";

std::shared_ptr<clsVoucherChild> LineAt(clsVoucher& voucher, int32_t position) {
  return voucher.VoucherChilds()->Item(Variant(position));
}

// Who administers the budget account (900, the fixture's budget database
// ZKDATA_900_2026) in its year, directly or through a role.
TEST(InitOverBudget, FindsAdministratorsOfTheBudgetAccountsYear) {
  CheckFixture f;
  f.System(
      "insert into KA_User (cUser_Id, cUser_Name) values ('boss', 'Boss'), ('ann', 'Ann'), "
      "('carl', 'Carl'), ('dora', 'Dora'), ('ed', 'Ed'), ('o''neil', 'O''Neil');"
      "insert into KA_Group (cGroup_Id) values ('admins');"
      "insert into KA_Role (cGroup_Id, cUser_Id) values ('admins', 'ann');"
      "insert into KA_HoldAuth (cUser_Id, cAuth_Id, cAcc_Id, iYear) values "
      "('boss', 'admin', '900', 2026), ('admins', 'admin', '900', 2026), "
      "('carl', 'admin', '001', 2026), ('dora', 'admin', '900', 2025), "
      "('ed', 'input', '900', 2026), ('o''neil', 'admin', '900', 2026)");
  struct Case {
    std::string user;
    bool admin;
  };
  const std::vector<Case> cases = {
      {"boss", true},   {"ann", true},     {"carl", false}, {"dora", false},         {"ed", false},
      {"o'neil", true}, {"nobody", false}, {"", false},     {"x' or '1'='1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    auto control = f.NewControl();
    EXPECT_FALSE(control->InitOverBudget(c.user, "2026-02-28")) << "answers False in every case";
    EXPECT_EQ(control->IsAdmin(), c.admin);
  }
}

// The administrators are those of the account year that the budget
// database's name stands for, whatever the login and the password hold: boss
// administers 900/2026 (the fixture's budget database ZKDATA_900_2026), ida
// 001/2026 (ZKBUDGET_001_2026, as `corvane init` names it), pat 002/2025. A
// name of neither form has no account year: nobody administers it, and no
// approval fails for it. Nothing of the login or the password shows in an
// error or in the trace.
TEST(InitOverBudget, AdministratorsFollowTheBudgetDatabaseNameAlone) {
  CheckFixture f;
  f.System(
      "insert into KA_User (cUser_Id, cUser_Name) values ('boss', 'Boss'), ('ida', 'Ida'), "
      "('pat', 'Pat');"
      "insert into KA_HoldAuth (cUser_Id, cAuth_Id, cAcc_Id, iYear) values "
      "('boss', 'admin', '900', 2026), ('ida', 'admin', '001', 2026), "
      "('pat', 'admin', '002', 2025)");
  const std::string folder = f.Server().Folder();
  const std::string log = folder + "/" + IniFunction::kLogFileName;
  setenv("CORVANE_CONFIG_DIR", folder.c_str(), 1);
  IniFile::WriteString(folder + "/" + IniFunction::kSwitchFileName, "Config", "WriteLog", "True");
  struct Case {
    std::string credentials;  // entries before the database's
    std::string database;     // the budget database entry or entries
    std::string admins;       // of boss, ida and pat, in that order
    std::string secret;       // never in an error or the trace; "" for none
  };
  const std::vector<Case> cases = {
      {"User ID=sa;Password=S3cret;", "Initial Catalog=ZKDATA_900_2026;", "boss", "S3cret"},
      {"User ID=sa;Password=ZKDATA_002_2025;", "Initial Catalog=ZKDATA_900_2026;", "boss", "2025"},
      {"User ID=ZKDATA_002_2025;Password=pw;", "Initial Catalog=ZKDATA_900_2026;", "boss", "2025"},
      {"User ID=sa;Password=zkdata_9Pw!x7;", "Initial Catalog=ZKDATA_900_2026;", "boss", "x7"},
      {"User ID=sa;Password=ZKDATA_002_2025;", "Initial Catalog=ZKBUDGET_MAIN;", "", "2025"},
      {"User ID=sa;Password=zkbudget_002_2025;", "Initial Catalog=BUDGET;", "", "2025"},
      {"", "Initial Catalog=ZKBUDGET_MAIN;", "", ""},
      {"", "Initial Catalog=zkdata_900_2026;", "boss", ""},
      {"", "Initial Catalog=ZKBUDGET_001_2026;", "ida", ""},
      {"", "Initial Catalog=zkBudget_001_2026;", "ida", ""},
      {"", "Database=ZKDATA_002_2025;Initial Catalog=ZKDATA_900_2026;", "boss", "2025"},
      {"", "Initial Catalog=ZKBUDGET_900_20X6;", "", ""},
      {"", "Initial Catalog=zkbudget_900_2O26;", "", ""},
      {"", "Initial Catalog=ZKBUDGET_01_2026;", "", ""},
      {"", "Initial Catalog=ZKBUDGET_001_2026_OLD;", "", ""},
      {"", "Initial Catalog=BUDGET_900_2026;", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.credentials + c.database);
    auto control = f.NewControl();
    control->InitBudget("Provider=SQLOLEDB.1;Persist Security Info=True;" + c.credentials +
                        c.database + "Data Source=" + folder + ";");
    std::string admins;
    for (const char* user : {"boss", "ida", "pat"}) {
      std::filesystem::remove(log);
      EXPECT_EQ(test::ErrorTextOf([&] { control->InitOverBudget(user, "2026-02-28"); }), "")
          << user;
      const std::string error = test::ErrorTextOf([&] {
        if (control->IsAdmin()) admins += user;
      });
      EXPECT_EQ(error, "") << user;
      const std::string traced = IniFile::GetString(log, "IsAdmin", "strCmd", "");
      if (!c.secret.empty()) {
        EXPECT_EQ((error + traced).find(c.secret), std::string::npos) << error << traced;
      }
    }
    EXPECT_EQ(admins, c.admins);
  }
  unsetenv("CORVANE_CONFIG_DIR");
}

// A broken set-up may not read as "not an administrator": an account
// database's name whose year is not four digits fails, and the error names
// the year it read from the name, never what a password holds.
TEST(InitOverBudget, AYearThatIsNotFourDigitsFailsWithMessage1055) {
  CheckFixture f;
  struct Case {
    std::string budgetDatabase;
    std::string year;  // in the error's description
  };
  const std::vector<Case> cases = {
      {"ZKDATA_900_20X6", "20X6"},
      {"zkdata_900_2O26", "2O26"},
      {"ZKDATA_900", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.budgetDatabase);
    auto control = std::make_shared<clsControl>();
    control->InitBudget("Provider=SQLOLEDB.1;User ID=sa;Password=ZKDATA_002_Pw42;Initial Catalog=" +
                        c.budgetDatabase + ";Data Source=" + f.Server().Folder() + ";");
    control->UserID("boss");
    Error error = test::ErrorOf([&] { control->IsAdmin(); });
    EXPECT_EQ(error.number(), 1055);
    EXPECT_EQ(error.description().rfind("验证用户是否是账套管理员时出错:", 0), 0u)
        << error.description();
    EXPECT_NE(error.description().find("\"" + c.year + "\""), std::string::npos)
        << error.description();
    EXPECT_EQ(error.description().find("Pw42"), std::string::npos) << error.description();
  }
}

TEST(InitOverBudget, AFailureCarriesTheSetUpText) {
  clsControl control;  // never set up: no connection to read the user from
  Error error = test::ErrorOf([&] { control.InitOverBudget("boss", "2026-02-28"); });
  EXPECT_NE(error.number(), 0);
  EXPECT_EQ(error.description(),
            "获得预算账套相关数据出错，请检查控制选项中的信息是否正确并重新进行保存！");
}

// The list holds every document the context fetched so far, of every
// subsystem; the plug-ins deliver only those still waiting.
TEST(GetVouchersXml, ListsEveryDocumentFetchedOnTheContext) {
  ApprovalScenario a;
  auto waiting = CheckFixture::NewVoucher("NE", "C1", "2026-02-10");
  waiting->OverFlag(1);
  auto decided = CheckFixture::NewVoucher("NE", "C2", "2026-02-11");
  decided->OverFlag(2);
  auto ledger = CheckFixture::NewVoucher("GL", "G1", "2026-02-12");
  ledger->OverFlag(1);
  for (const auto& voucher : {waiting, decided, ledger}) {
    CheckFixture::AddLine(voucher, "6601", "10");
    a.Hold(voucher);
  }
  auto control = a.Approver("boss");

  const std::string claims = control->GetVouchersXml("NE");
  EXPECT_NE(claims.find("<PKID>C1</PKID>"), std::string::npos) << claims;
  EXPECT_EQ(claims.find("<PKID>C2</PKID>"), std::string::npos) << "decided";
  const std::string ledgerList = control->GetVouchersXml("GL");
  EXPECT_NE(ledgerList.find("<PKID>G1</PKID>"), std::string::npos) << ledgerList;
  EXPECT_NE(ledgerList.find("<PKID>C1</PKID>"), std::string::npos) << "fetched before";

  EXPECT_EQ(control->GetVouchersXml("N"), "");
  EXPECT_EQ(control->ShareString(), "the subsystem id \"N\" is not 2 to 4 letters or digits");
}

// One header field of a listed document; "(not listed)" when the list lacks it.
std::string Listed(const std::string& list, const std::string& pkid, const std::string& field) {
  xml::XmlDocument doc;
  if (!doc.LoadXml(list)) return "(no list)";
  xml::XmlNode node =
      doc.DocumentElement().SelectSingleNode("Voucher[PKID='" + pkid + "']/" + field);
  return node.IsNull() ? "(not listed)" : node.Text();
}

// After a step the list shows the document as stored, not as it was listed:
// decided on this context, taken back on it, or decided by another approver
// (whose decision this context then could not take).
TEST(GetVouchersXml, ShowsTheStoredStateAfterAStep) {
  ApprovalScenario a;
  a.Waiting("C1", {"150"});
  a.Waiting("C2", {"150"});
  a.Waiting("C3", {"150"});
  auto boss = a.Approver("boss");
  auto other = a.Approver("boss");
  ASSERT_NE(boss->GetVouchersXml("NE"), "");
  ASSERT_TRUE(other->DoOverCancel("C2", ApprovalScenario::Opinion("1", "No", ""), "NE"));

  ASSERT_TRUE(boss->DoOverAudit("C1", ApprovalScenario::Opinion("1", "Agreed", ""), "NE"))
      << boss->ShareString();
  EXPECT_FALSE(boss->DoOverAudit("C2", ApprovalScenario::Opinion("1", "Agreed", ""), "NE"));
  ASSERT_TRUE(boss->DoOverAudit("C3", ApprovalScenario::Opinion("1", "Agreed", ""), "NE"));
  ASSERT_TRUE(boss->DoOverUnAudit("C3", "NE")) << boss->ShareString();

  const std::string list = boss->GetVouchersXml("NE");
  struct Case {
    std::string pkid;
    std::string overFlag;
    std::string auditor;
  };
  const std::vector<Case> cases = {{"C1", "2", "Boss"}, {"C2", "3", "Boss"}, {"C3", "1", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pkid);
    EXPECT_EQ(Listed(list, c.pkid, "OverFlag"), c.overFlag) << list;
    EXPECT_EQ(Listed(list, c.pkid, "OverFlag"), a.Row(c.pkid, "iOverFlag"));
    EXPECT_EQ(Listed(list, c.pkid, "Auditor"), c.auditor);
  }
}

// The document comes back refilled for display: used values as stored before
// it, names filled where missing, visibility from the authority service for
// every line; nothing is written.
TEST(GetVoucherByPKID, RefillsTheDocumentForDisplay) {
  ApprovalScenario a;
  auto checked = a.Checked("C1", {"10", "150"});
  LineAt(*checked, 0)->CaliberKey1Name("Dept (kept)");
  checked->OverFlag(1);
  a.Hold(checked);
  auto control = a.Approver("boss");

  std::shared_ptr<clsVoucher> voucher = control->GetVoucherByPKID("C1", "NE");

  ASSERT_NE(voucher, nullptr) << control->ShareString();
  auto kept = LineAt(*voucher, 0);
  auto over = LineAt(*voucher, 1);
  EXPECT_EQ(kept->ItemName(), "Travel");
  EXPECT_EQ(kept->CaliberKey1Name(), "Dept (kept)");
  EXPECT_EQ(kept->CaliberName1(), "") << "named already: not looked up";
  EXPECT_EQ(over->CaliberKey1Name(), "Department");
  EXPECT_EQ(over->CaliberName1(), "Sales");
  EXPECT_TRUE(over->IsOver());
  EXPECT_EQ(over->BudgetValue(), 200);
  EXPECT_EQ(over->UsedValue(), 50) << "the stored actual before the document";
  for (const auto& line : {kept, over}) {
    ASSERT_EQ(line->OverBudgetDetails()->Count(), 1);
    EXPECT_TRUE(line->OverBudgetDetails()->Item(Variant(0))->UserCanSee());
  }
  const auto requests = a.Fixture().AuthorityService()->CallsOf("CheckRight");
  ASSERT_GE(requests.size(), 2u);
  const auto& last = requests.back();
  EXPECT_EQ(last.args[0].ToString(), "boss");
  EXPECT_EQ(last.args[1].ToString(),
            "<root><key1>Item</key1><code1>6601</code1><key2>Department</key2><code2>01</code2>"
            "<key3></key3><code3></code3><key4></key4><code4></code4></root>");
  EXPECT_EQ(last.args[2].ToString(), "12");
  EXPECT_EQ(a.February(), 50);
}

TEST(GetVoucherByPKID, AUserWhoMayNotSeeSeesNoLineFigures) {
  ApprovalScenario a;
  a.Waiting("C1", {"10", "150"});
  a.Fixture().AuthorityService()->Answer("CheckRight", 3, Variant("no query right"));
  auto control = a.Approver("clerk");

  std::shared_ptr<clsVoucher> voucher = control->GetVoucherByPKID("C1", "NE");

  ASSERT_NE(voucher, nullptr) << control->ShareString();
  for (int32_t p = 0; p < 2; ++p) {
    auto details = LineAt(*voucher, p)->OverBudgetDetails();
    ASSERT_EQ(details->Count(), 1);
    EXPECT_FALSE(details->Item(Variant(0))->UserCanSee()) << "line " << p + 1;
  }
}

TEST(GetVoucherByPKID, UnknownDocumentsAndSubsystemsGiveNoObject) {
  ApprovalScenario a;
  a.Waiting("C1", {"150"});
  auto control = a.Approver("boss");
  struct Case {
    std::string pkid;
    std::string sysID;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"C9", "NE", kNotFound},
      {"C1", "GL", kNotFound},
      {"C1", "NE'", "the subsystem id \"NE'\" is not 2 to 4 letters or digits"},
      {"C1", "NEXXX", "the subsystem id \"NEXXX\" is not 2 to 4 letters or digits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pkid + " of " + c.sysID);
    EXPECT_EQ(control->GetVoucherByPKID(c.pkid, c.sysID), nullptr);
    EXPECT_EQ(control->ShareString(), c.text);
  }
}

}  // namespace
}  // namespace corvane
