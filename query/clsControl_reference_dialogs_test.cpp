/*
 * Tests the reference dialogs and the builder traces of clsControl against a fake client
 * registered under clsControl::kReferenceClientProgId. The fixture seeds items 01 and 0101, organs
 * O1 and O2, and customer codes C1 and C2 for item 0101. It turns tracing on by pointing
 * CORVANE_CONFIG_DIR at the server folder. The fake records every call: preparation captures the
 * SQL and answers prepare_, and recmx runs that SQL on the account connection and returns it
 * positioned at row choose_. Log() reads the trace file back, so checks on traced text come after
 * the calls that wrote it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "platform/Registry.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "suite/SuiteDefaults.h"
#include "tests/CheckFixture.h"
#include "tests/TestErrors.h"

namespace corvane {
namespace {

// An unopened file gives an empty string, so absence checks on the log hold before any trace has
// been written.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// An in-memory recordset of chosen rows (编码, 名称).
std::shared_ptr<ado::Recordset> Chosen(const std::vector<std::vector<Variant>>& rows) {
  // Both columns are adVariant so a row may hold Null; an empty list gives a recordset with no
  // rows, which the dialogs answer as "".
  auto rst = std::make_shared<ado::Recordset>();
  rst->Fields().Append("编码", ado::adVariant);
  rst->Fields().Append("名称", ado::adVariant);
  rst->Open();
  for (const std::vector<Variant>& row : rows) rst->AddNew({"编码", "名称"}, row);
  if (!rows.empty()) rst->MoveFirst();
  return rst;
}

// Items, organs and customer codes of item 0101, a fake reference client that prepares
// its dialog and "chooses" the row `choose` of the SQL it was given (run on the account
// connection), and the trace switched on in the server's folder.
class ReferenceDialogTest : public ::testing::Test {
 protected:
  ReferenceDialogTest() {
    // The last argument 1 overwrites a value left by another test; the config file with
    // WriteLog=True makes IniFunction::WriteLog write to Corvane.INI in the same folder, which
    // Log() reads.
    setenv("CORVANE_CONFIG_DIR", f_.Server().Folder().c_str(), 1);
    std::ofstream(f_.Server().Folder() + "/Corvane_Config.INI") << "[Config]\nWriteLog=True\n";
    f_.AddItem("01", "管理费用");
    f_.AddItem("0101", "差旅费");
    f_.AddRule({.itemCode = "0101"});
    f_.Account("insert into Bg_CtrlRule (cItemCode, cItemName) values ('0101', '差旅费')");
    f_.Budget(
        "insert into BG_Organ (cOrganCode, cOrganName) values ('O1', '总部'), ('O2', '分部')");
    f_.AddArchive("Customer", "客户", {{"C1", "Acme"}, {"C2", "Beta & Co"}});
    f_.AddFactFamily({.itemCode = "0101", .calibers = {"Organ", "O1", "Customer", "C1"}});
    f_.AddFactFamily({.itemCode = "0101", .calibers = {"Organ", "O2", "Customer", "C2"}});

    // args[3] is the SQL position in ShowReference's argument list; answering prepare_ lets a test
    // switch between consent (true) and decline (false).
    client_->On("StrRefInit_SetColWidth", [this](std::vector<Variant>& args) {
      sql_ = args[3].ToString();
      return Variant(prepare_);
    });
    client_->On("recmx", [this](std::vector<Variant>&) -> Variant {
      // An empty object makes the dialog answer as if nothing was chosen.
      if (choose_ < 0) return Variant(ObjectPtr());
      auto rst = std::make_shared<ado::Recordset>();
      rst->Open(sql_, f_.AccountConnection());
      // Skips choose_ rows of the captured SQL, stopping at the end; e.g. choose_=1 over the organ
      // list O1, O2 leaves the recordset on O2.
      for (int i = 0; i < choose_ && !rst->Eof(); ++i) rst->MoveNext();
      return Variant(rst);
    });
    // Counting creations lets the missing-budget test see that a client was created before the
    // error.
    Registry::Instance().Register(clsControl::kReferenceClientProgId, [this] {
      ++created_;
      return client_;
    });
    control_ = f_.NewControl();
  }

  ~ReferenceDialogTest() override {
    // Restores the environment and the suite's default registrations, so the fake client does not
    // outlive this fixture.
    unsetenv("CORVANE_CONFIG_DIR");
    RegisterSuiteDefaults();
  }

  std::string Log() { return ReadFile(f_.Server().Folder() + "/Corvane.INI"); }

  test::CheckFixture f_;
  std::shared_ptr<test::FakeComponent> client_ = std::make_shared<test::FakeComponent>();
  std::shared_ptr<clsControl> control_;
  ObjectPtr login_ = std::make_shared<Object>();
  bool prepare_ = true;
  int choose_ = 0;  // the row chosen; -1: nothing
  int created_ = 0;
  std::string sql_;
};

// The expected SQL comes from the builders themselves, so this test checks routing by key in any
// case, the titles and the argument list, not the SQL wording.
TEST_F(ReferenceDialogTest, ShowRefControlPicksListAndTitlesByKey) {
  struct Case {
    const char* key;
    const char* query;
    bool isExact;
    std::string sql;
    const char* titles;
    int choose;
    const char* answer;
  };
  const std::vector<Case> cases = {
      {"item", "", false, control_->GetItemRefSql(false, ""), "预算项目编码,预算项目名称", 0,
       "<root><code>0101</code><name>差旅费</name></root>"},
      {"ORGAN", "", false, control_->GetArchiveRefSql(Variant("0101"), "ORGAN", false, ""),
       "预算机构编码,预算机构名称", 1, "<root><code>O2</code><name>分部</name></root>"},
      {"Organ", "O1", true, control_->GetArchiveRefSql(Variant("0101"), "Organ", true, "O1"),
       "预算机构编码,预算机构名称", 0, "<root><code>O1</code><name>总部</name></root>"},
      {"Customer", "", false, control_->GetArchiveRefSql(Variant("0101"), "Customer", false, ""),
       "编码,名称", 1, "<root><code>C2</code><name>Beta &amp; Co</name></root>"},
  };
  for (const Case& c : cases) {
    choose_ = c.choose;
    // Only the calls made by this ShowRefControl are checked: the slice starts at the count taken
    // before the call.
    size_t before = client_->Calls().size();
    EXPECT_EQ(control_->ShowRefControl(login_, Variant("0101"), c.key, c.query, "", c.isExact),
              c.answer)
        << c.key;
    std::vector<test::FakeComponent::Call> calls(client_->Calls().begin() + before,
                                                 client_->Calls().end());
    // Exactly preparation, Show and recmx, in that order, for each dialog.
    ASSERT_EQ(calls.size(), 3u) << c.key;
    EXPECT_EQ(calls[0].name, "StrRefInit_SetColWidth");
    const std::vector<Variant>& args = calls[0].args;
    ASSERT_EQ(args.size(), 6u);
    EXPECT_EQ(args[0].ToObject(), login_);
    EXPECT_EQ(args[1], Variant(false));
    EXPECT_EQ(args[2], Variant(""));
    EXPECT_EQ(args[3], Variant(c.sql)) << c.key;
    EXPECT_EQ(args[4], Variant(c.titles)) << c.key;
    EXPECT_EQ(args[5], Variant("3000,3000"));
    EXPECT_EQ(calls[1].name, "Show");
    EXPECT_EQ(calls[2].name, "recmx");
  }
  // The last case's answer, with C2, is in the trace under key value.
  EXPECT_NE(Log().find("value=<root><code>C2</code>"), std::string::npos) << Log();
}

TEST_F(ReferenceDialogTest, NothingChosenOrDeclinedAnswersEmpty) {
  // -1 makes recmx return no object, so both dialogs answer "" without reading a recordset.
  choose_ = -1;
  EXPECT_EQ(control_->ShowRefControl(login_, Variant("0101"), "item", ""), "");
  EXPECT_EQ(control_->ShowItemTreeRefControl(login_), "");
  // The client hands back an empty choice: traced as 空.
  client_->On("recmx", [](std::vector<Variant>&) { return Variant(Chosen({})); });
  EXPECT_EQ(control_->ShowRefControl(login_, Variant("0101"), "item", ""), "");
  // The trace file has sections headed [name], each followed by key=value lines.
  EXPECT_NE(Log().find("[ShowRefControl]\nvalue=空"), std::string::npos) << Log();
  EXPECT_EQ(control_->ShowItemTreeRefControl(login_), "");

  // A declined dialog is not shown.
  prepare_ = false;
  // Truncating the log lets the last check see only what the declined calls wrote, which is no
  // ShowRefControl entry.
  std::ofstream(f_.Server().Folder() + "/Corvane.INI", std::ios::trunc).close();
  client_->On("Show", [](std::vector<Variant>&) -> Variant {
    ADD_FAILURE() << "a declined dialog was shown";
    return Variant();
  });
  // Preparation now answers false, so Show is never reached; the handler above fails the test if
  // it is.
  EXPECT_EQ(control_->ShowRefControl(login_, Variant("0101"), "Customer", ""), "");
  EXPECT_EQ(control_->ShowItemTreeRefControl(login_), "");
  EXPECT_EQ(Log().find("[ShowRefControl]"), std::string::npos) << Log();
}

// &, < and > become entities while apostrophes stay; a Null column becomes empty text, and the two
// dialogs write that empty element differently.
TEST_F(ReferenceDialogTest, ChosenValuesAreEscapedAndNullIsEmpty) {
  client_->On("recmx", [](std::vector<Variant>&) {
    return Variant(Chosen({{Variant("A&B<'x'>"), Variant::Null()}}));
  });
  EXPECT_EQ(control_->ShowItemTreeRefControl(login_),
            "<root><code>A&amp;B&lt;'x'&gt;</code><name></name></root>");
  EXPECT_EQ(control_->ShowRefControl(login_, Variant("0101"), "item", ""),
            "<root><code>A&amp;B&lt;'x'&gt;</code><name/></root>");
  client_->On("recmx", [](std::vector<Variant>&) {
    return Variant(Chosen({{Variant::Null(), Variant("n")}}));
  });
  EXPECT_EQ(control_->ShowItemTreeRefControl(login_), "<root><code></code><name>n</name></root>");
}

TEST_F(ReferenceDialogTest, ItemTreeDialogShowsTheTreeList) {
  // Row 0 of the tree list is 01, the parent of the controlled item 0101; a single preparation
  // shows one dialog was prepared.
  EXPECT_EQ(control_->ShowItemTreeRefControl(login_),
            "<root><code>01</code><name>管理费用</name></root>");
  std::vector<test::FakeComponent::Call> prepared = client_->CallsOf("StrRefInit_SetColWidth");
  ASSERT_EQ(prepared.size(), 1u);
  EXPECT_EQ(prepared[0].args[3], Variant(control_->GetItemTreeRefSql()));
  EXPECT_EQ(prepared[0].args[4], Variant("预算项目编码,预算项目名称"));
}

TEST_F(ReferenceDialogTest, WithoutBudgetLinkTheDialogsFailAfterCreatingTheClient) {
  // With the budget account rows deleted, a control made afterwards has no budget link. Each
  // dialog then raises kBusiness, creates one client and makes no call on it.
  f_.Account("delete from BG_BudgetAccount");
  auto control = f_.NewControl();
  for (auto show : std::vector<std::function<void()>>{
           [&] { control->ShowRefControl(login_, Variant("0101"), "item", ""); },
           [&] { control->ShowItemTreeRefControl(login_); }}) {
    int before = created_;
    Error error = test::ErrorOf(show);
    EXPECT_EQ(error.number(), errnum::kBusiness);
    EXPECT_EQ(error.description(), "无法找到预算账套！");
    EXPECT_EQ(created_, before + 1);
  }
  EXPECT_TRUE(client_->Calls().empty());
}

TEST_F(ReferenceDialogTest, TheSuiteDefaultClientDeclines) {
  // RegisterSuiteDefaults replaces the fake's registration; the default client declines, and the
  // fake records no calls.
  RegisterSuiteDefaults();
  EXPECT_EQ(control_->ShowRefControl(login_, Variant("0101"), "item", ""), "");
  EXPECT_EQ(control_->ShowItemTreeRefControl(login_), "");
  EXPECT_TRUE(client_->Calls().empty());
}

TEST_F(ReferenceDialogTest, BuildersTraceTheirTexts) {
  // An empty query writes no GetItemRefSql trace; the query x does.
  control_->GetItemRefSql(true, "");
  EXPECT_EQ(Log().find("GetItemRefSql="), std::string::npos) << Log();
  control_->GetItemRefSql(true, "x");
  EXPECT_NE(Log().find("GetItemRefSql=select distinct"), std::string::npos) << Log();
  // The department-filtered text is traced even when the plain one is answered.
  EXPECT_EQ(control_->GetItemRefSqlByDepartment(true, "", false, "D01").find("D01"),
            std::string::npos);
  // The traced department text carries the quoted department code after its select.
  const std::string log = Log();
  const size_t traced = log.find("GetItemRefSqlByDepartment=select distinct a.cItemCode");
  ASSERT_NE(traced, std::string::npos) << log;
  EXPECT_NE(log.find("b.cCtrlArchiveCode = 'D01'", traced), std::string::npos) << log;

  // One call per filter mode (none, exact, fuzzy); each key is searched for after the
  // [GetArchiveRefSql] section header.
  control_->GetArchiveRefSql(Variant("0101"), "Customer", false, "");
  control_->GetArchiveRefSql(Variant("0101"), "Customer", true, "C1");
  control_->GetArchiveRefSql(Variant("0101"), "Customer", false, "C1");
  const size_t section = Log().find("[GetArchiveRefSql]");
  ASSERT_NE(section, std::string::npos);
  for (const char* key :
       {"value1=select distinct r1.cCode", "value2=select r1.cCode", "value3=select r1.cCode"}) {
    EXPECT_NE(Log().find(key, section), std::string::npos) << key;
  }
}

// Exact check on code or name: C2 and Acme match, while C9 and the partial C do not. The empty
// query answers the first row of the whole list. Keys in any case route to the organ and item
// lists, and the typed text is XML-escaped in the answer.
TEST_F(ReferenceDialogTest, CheckRefContentFindsTheTypedCode) {
  struct Case {
    const char* key;
    const char* query;
    const char* answer;
  };
  const Case cases[] = {
      {"Customer", "C2",
       "<root><Result>true</Result><ArchiveKey>Customer</ArchiveKey><ArchiveCode>C2</ArchiveCode>"
       "<ArchiveCodeName>Beta &amp; Co</ArchiveCodeName></root>"},
      {"Customer", "Acme",
       "<root><Result>true</Result><ArchiveKey>Customer</ArchiveKey><ArchiveCode>C1</ArchiveCode>"
       "<ArchiveCodeName>Acme</ArchiveCodeName></root>"},
      // Not in the list: the typed text comes back without a name.
      {"Customer", "C9",
       "<root><Result>false</Result><ArchiveKey>Customer</ArchiveKey><ArchiveCode>C9</"
       "ArchiveCode><ArchiveCodeName/></root>"},
      {"Customer", "C'1 <x>",
       "<root><Result>false</Result><ArchiveKey>Customer</ArchiveKey><ArchiveCode>C'1 "
       "&lt;x&gt;</ArchiveCode><ArchiveCodeName/></root>"},
      // Containment is no match: the check is exact.
      {"Customer", "C",
       "<root><Result>false</Result><ArchiveKey>Customer</ArchiveKey><ArchiveCode>C</"
       "ArchiveCode><ArchiveCodeName/></root>"},
      // No query text: the first row of the whole list.
      {"Customer", "",
       "<root><Result>true</Result><ArchiveKey>Customer</ArchiveKey><ArchiveCode>C1</ArchiveCode>"
       "<ArchiveCodeName>Acme</ArchiveCodeName></root>"},
      {"organ", "分部",
       "<root><Result>true</Result><ArchiveKey>organ</ArchiveKey><ArchiveCode>O2</ArchiveCode>"
       "<ArchiveCodeName>分部</ArchiveCodeName></root>"},
      {"ITEM", "差旅费",
       "<root><Result>true</Result><ArchiveKey>ITEM</ArchiveKey><ArchiveCode>0101</ArchiveCode>"
       "<ArchiveCodeName>差旅费</ArchiveCodeName></root>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(control_->CheckRefContent(Variant("0101"), c.key, c.query), c.answer)
        << c.key << "/" << c.query;
  }
  // Item 0102 has no facts, so even the unfiltered customer list is empty: false with empty,
  // self-closed code and name.
  EXPECT_EQ(control_->CheckRefContent(Variant("0102"), "Customer", ""),
            "<root><Result>false</Result><ArchiveKey>Customer</ArchiveKey><ArchiveCode/>"
            "<ArchiveCodeName/></root>");
  const std::string log = Log();
  // The begin entry is written before the query runs.
  EXPECT_NE(log.find("[CheckRefContent]\nbegin=ok"), std::string::npos) << log;
}

}  // namespace
}  // namespace corvane
