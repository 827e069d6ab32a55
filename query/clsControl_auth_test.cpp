/*
 * Tests InitUser and GetBudgetAuth against a fixture whose fake authority service accepts only
 * user ann and answers CheckRight from a list the test sets. The fake records every call, so tests
 * count calls and read their arguments. The counts accumulate over a test, which is why the table
 * test compares differences. Carriers come from Carrier with preset rights, to show whether
 * GetBudgetAuth overwrote them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/clsBGAuth.h"
#include "core/clsControl.h"
#include "suite/SuiteDefaults.h"
#include "tests/CheckFixture.h"
#include "tests/TestErrors.h"

namespace corvane {
namespace {

// An absent file reads as empty text, so the checks that expect text in the log fail with the
// empty log printed.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Caliber 1 is always Dept/D1; the rights start as given so a test can see which ones
// GetBudgetAuth set.
std::shared_ptr<clsBGAuth> Carrier(const std::string& sysID, const std::string& itemCode,
                                   bool inputAuth = false, bool queryAuth = false) {
  auto auth = std::make_shared<clsBGAuth>();
  auth->SysID(sysID);
  auth->itemCode(itemCode);
  auth->CaliberKey1("Dept");
  auth->caliberCode1("D1");
  auth->IsInputAuth(inputAuth);
  auth->IsQueryAuth(queryAuth);
  return auth;
}

// Item 0101 with two started rules for NE (target groups 001 and 002), item 6601 with a
// rule for GL to which subjects 6601 and 5501 map (fixing the caliber Proj/P1), and an authority
// service that accepts user "ann" and answers CheckRight from a programmable list.
class BudgetAuthTest : public ::testing::Test {
 protected:
  BudgetAuthTest() {
    f_.AddItem("0101", "差旅费");
    f_.AddItem("6601", "销售费用");
    f_.AddRule({.itemCode = "0101", .targetGroup = "001"});
    f_.AddRule({.itemCode = "0101", .targetGroup = "002"});
    f_.AddRule({.itemCode = "6601", .sysIds = {"GL"}, .key1 = "Dept", .key2 = "Proj"});
    f_.AddSubjectMapping(
        {.itemCode = "6601", .subjectCode = "6601", .fixed = {.key1 = "Proj", .code1 = "P1"}});
    f_.AddSubjectMapping(
        {.itemCode = "6601", .subjectCode = "5501", .fixed = {.key1 = "Proj", .code1 = "P1"}});
    authority().On("CheckUser", [](std::vector<Variant>& args) {
      // The accepted flag goes into the slot InitUser reads back after the call.
      args[1] = Variant(args[0].ToString() == "ann");
      return Variant();
    });
    authority().On("CheckRight", [this](std::vector<Variant>& args) {
      std::string answer;
      // Once the list runs out, every further request is granted with an empty answer.
      if (next_ < answers_.size()) answer = answers_[next_++];
      // The answer goes back through the fourth argument.
      args[3] = Variant(answer);
      return Variant();
    });
    control_ = f_.NewControl();
  }

  test::FakeComponent& authority() { return *f_.AuthorityService(); }

  // The answers of the next CheckRight calls ("" grants), in call order.
  void Answers(std::vector<std::string> answers) {
    answers_ = std::move(answers);
    next_ = 0;
  }

  test::CheckFixture f_;
  std::shared_ptr<clsControl> control_;
  std::vector<std::string> answers_;
  size_t next_ = 0;
};

TEST_F(BudgetAuthTest, InitUserBindsAnAcceptedUser) {
  // The config folder and the WriteLog switch make IniFunction write Corvane.INI there; the log is
  // read at the end of the test.
  setenv("CORVANE_CONFIG_DIR", f_.Server().Folder().c_str(), 1);
  std::ofstream(f_.Server().Folder() + "/Corvane_Config.INI") << "[Config]\nWriteLog=True\n";
  // Puts a password into the connection string; the end of the test checks that it never reaches
  // the trace.
  f_.Account(
      "update BG_BudgetAccount set cConnString = replace(cConnString, 'password=;', "
      "'password=Secret7;')");
  auto control = f_.NewControl();

  EXPECT_TRUE(control->InitUser("ann"));
  // The control is new to the service, so this Initialize comes from setting the service up on
  // creation, with the budget database in its connection string.
  std::vector<test::FakeComponent::Call> setups = authority().CallsOf("Initialize");
  ASSERT_EQ(setups.size(), 1u);
  EXPECT_NE(setups[0].args[0].ToString().find(f_.Server().BudgetDatabase()), std::string::npos);
  EXPECT_EQ(setups[0].args[1], Variant(""));
  std::vector<test::FakeComponent::Call> announced = f_.BudgetService()->CallsOf("SetUser");
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0].args,
            (std::vector<Variant>{Variant("ann"), Variant(""), Variant(int16_t{0})}));
  // The right tests ask with the bound user.
  auto auth = Carrier("NE", "0101");
  control->GetBudgetAuth(auth);
  EXPECT_EQ(authority().CallsOf("CheckRight").at(0).args[0], Variant("ann"));

  // A refused user unbinds the one bound before; the service is set up on every call.
  EXPECT_FALSE(control->InitUser("bob"));
  EXPECT_EQ(control->ShareString(), "当前用户没有权限！");
  // The second Initialize comes from InitUser itself, because the service is now held.
  EXPECT_EQ(authority().CallsOf("Initialize").size(), 2u);
  EXPECT_EQ(f_.BudgetService()->CallsOf("SetUser").size(), 1u);
  control->GetBudgetAuth(auth);
  // The refused user left the control with an empty user ID.
  EXPECT_EQ(authority().CallsOf("CheckRight").back().args[0], Variant(""));

  const std::string log = ReadFile(f_.Server().Folder() + "/Corvane.INI");
  unsetenv("CORVANE_CONFIG_DIR");
  EXPECT_NE(log.find("InitUser1=True"), std::string::npos) << log;
  EXPECT_NE(log.find("InitUser2=False"), std::string::npos) << log;
  EXPECT_NE(log.find("strUserID=bob"), std::string::npos) << log;
  EXPECT_NE(log.find("cnn="), std::string::npos) << log;
  EXPECT_EQ(log.find("Secret7"), std::string::npos) << log;
}

TEST_F(BudgetAuthTest, InitUserWithoutBudgetLinkBindsNoUser) {
  // Without an account row there is no budget connection string, so InitUser returns at once with
  // no service called.
  f_.Account("delete from BG_BudgetAccount");
  auto control = f_.NewControl();
  control->UserID("bob");
  EXPECT_TRUE(control->InitUser("ann"));
  EXPECT_TRUE(authority().Calls().empty());
  EXPECT_TRUE(f_.BudgetService()->CallsOf("SetUser").empty());
}

TEST_F(BudgetAuthTest, TheSuiteDefaultRefusesAnEmptyOrUnknownUser) {
  RegisterSuiteDefaults();
  auto control = f_.NewControl();
  // An empty name, an unknown one and one with quotes are all refused with the same message.
  for (const char* user : {"", "nobody", "' or ''='"}) {
    EXPECT_FALSE(control->InitUser(user)) << user;
    EXPECT_EQ(control->ShareString(), "当前用户没有权限！") << user;
  }
}

TEST_F(BudgetAuthTest, InitUserTrapsAFailingService) {
  // Only the fake's failure text reaches the share string, and the budget service is never told of
  // the user.
  authority().Fail("CheckUser", 5, "service down");
  EXPECT_FALSE(control_->InitUser("ann"));
  EXPECT_EQ(control_->ShareString(), "service down");
  EXPECT_TRUE(f_.BudgetService()->CallsOf("SetUser").empty());
}

// Each right holds unless the service refuses it for a started rule; the rule at position 0
// sets it, whatever the carrier brought in.
TEST_F(BudgetAuthTest, RightsAreTheAndOverTheStartedRules) {
  const std::string no = "refused";
  const char* const kKept = "untouched";
  const char* const kInput = "当前用户没有该预算项目+预算口径的保存权限！";
  const char* const kLedgerInput = "当前用户没有科目+辅助核算对应的预算项目+预算口径的保存权限！";
  struct Case {
    const char* name;
    std::string sysID;
    std::string itemCode;
    std::vector<std::string> answers;  // input, query of rule 0, then of rule 1
    bool carried;                      // both rights as the carrier brings them
    bool input;
    bool query;
    const char* errorMsg;
    size_t rightTests;
  };
  // errorMsg starts as kKept, so kKept means the call wrote no message. rightTests counts two
  // CheckRight calls per started rule: 4 for the two NE rules of 0101, 2 for the one GL rule of
  // 6601, and 0 when no rule is found or the ledger subject maps to no item. Carried false with
  // both rights true shows that rule 0 overwrites the incoming values.
  const std::vector<Case> cases = {
      {"all granted", "NE", "0101", {"", "", "", ""}, false, true, true, kKept, 4},
      {"input: granted then refused", "NE", "0101", {"", "", no, ""}, true, false, true, kInput, 4},
      {"input: refused then granted", "NE", "0101", {no, "", "", ""}, true, false, true, kInput, 4},
      {"query: granted then refused", "NE", "0101", {"", "", "", no}, true, true, false, kKept, 4},
      {"query: refused then granted", "NE", "0101", {"", no, "", ""}, true, true, false, kKept, 4},
      {"both refused", "NE", "0101", {no, no, no, no}, true, false, false, kInput, 4},
      {"item without rules", "NE", "0199", {no, no}, false, true, true, kKept, 0},
      {"rules of another subsystem", "ST", "0101", {no, no}, false, true, true, kKept, 0},
      {"ledger: refused input", "GL", "660101", {no, ""}, true, false, true, kLedgerInput, 2},
      {"ledger: subject without item", "GL", "1001", {no, no}, false, true, true, kKept, 0},
      // Subject 5501 maps to 6601 although no item code leads it: taken as an
      // item, it would find no rule and grant both rights.
      {"ledger: subject 5501", "GL", "5501", {no, no}, true, false, false, kLedgerInput, 2},
      {"lower-case gl: the ledger", "gl", "5501", {no, no}, true, false, false, kLedgerInput, 2},
      {"mixed-case Gl: the ledger", "Gl", "660101", {no, ""}, true, false, true, kLedgerInput, 2},
  };
  for (const Case& c : cases) {
    Answers(c.answers);
    // The fake keeps calls across cases, so only this case's CheckRight calls are counted.
    size_t before = authority().CallsOf("CheckRight").size();
    auto auth = Carrier(c.sysID, c.itemCode, c.carried, c.carried);
    std::string errorMsg = kKept;
    // The returned pointer is the carrier itself.
    EXPECT_EQ(control_->GetBudgetAuth(auth, errorMsg), auth) << c.name;
    EXPECT_EQ(auth->IsInputAuth(), c.input) << c.name;
    EXPECT_EQ(auth->IsQueryAuth(), c.query) << c.name;
    EXPECT_EQ(errorMsg, c.errorMsg) << c.name;
    EXPECT_EQ(authority().CallsOf("CheckRight").size() - before, c.rightTests) << c.name;
  }
}

TEST_F(BudgetAuthTest, RequestsNameTheItemAndCalibers) {
  auto auth = Carrier("NE", "0101");
  control_->GetBudgetAuth(auth);
  std::vector<test::FakeComponent::Call> rights = authority().CallsOf("CheckRight");
  // Four calls for the two rules, input then query for each: even calls carry "13" and odd calls
  // "12", all with the same request.
  ASSERT_EQ(rights.size(), 4u);
  const std::string request = clsControl::AuthString("0101", "Dept", "D1", "", "", "", "");
  for (size_t i = 0; i < rights.size(); ++i) {
    EXPECT_EQ(rights[i].args[1], Variant(request));
    EXPECT_EQ(rights[i].args[2], Variant(i % 2 == 0 ? "13" : "12"));
  }

  // The ledger asks for the mapped item with the calibers of the rule's subject mapping (the
  // line's department maps to no budget caliber).
  auto ledger = Carrier("GL", "660101");
  control_->GetBudgetAuth(ledger);
  rights = authority().CallsOf("CheckRight");
  // Two more calls come from the ledger's one rule. Index 4 is its input request, with mapped item
  // 6601 and the mapping's Proj/P1 in place of Dept/D1.
  ASSERT_EQ(rights.size(), 6u);
  EXPECT_EQ(rights[4].args[1],
            Variant(clsControl::AuthString("6601", "Proj", "P1", "", "", "", "")));
  // The carrier keeps its subject as item code.
  EXPECT_EQ(ledger->itemCode(), "660101");
}

TEST_F(BudgetAuthTest, RefusedInputWithoutErrorMessageShowsInTheCarrier) {
  // The first answer refuses rule 0's input; the rest grant.
  Answers({"refused", "", "", ""});
  auto auth = Carrier("NE", "0101");
  control_->GetBudgetAuth(auth);
  EXPECT_FALSE(auth->IsInputAuth());
  EXPECT_TRUE(auth->IsQueryAuth());
}

TEST_F(BudgetAuthTest, ErrorsReachTheCaller) {
  // GetBudgetAuth catches nothing: the fake's failure text reaches the caller, and a null carrier
  // raises kObjectNotSet.
  authority().Fail("CheckRight", 5, "service down");
  auto auth = Carrier("NE", "0101");
  EXPECT_EQ(test::ErrorTextOf([&] { control_->GetBudgetAuth(auth); }), "service down");
  std::shared_ptr<clsBGAuth> none;
  EXPECT_EQ(test::ErrorNumberOf([&] { control_->GetBudgetAuth(none); }), errnum::kObjectNotSet);
}

}  // namespace
}  // namespace corvane
