/*
 * Tests clsControl against a test server, covering: the conversion of the suite's
 * "server=;database=;password=;" strings into provider strings; its five set-up entry points and
 * how each one fails; which connections it owns and closes; its lazily built collections; period
 * and user lookups; and that traces and messages leave passwords out. The fixture points
 * CORVANE_CONFIG_DIR at the server's folder and registers a budget service factory that records
 * every Initialize call in a shared BudgetServiceLog. Fields with the m prefix are read or set
 * only through the fixture's static helpers. TearDown unsets the variable and calls
 * RegisterSuiteDefaults.
 */
#include "core/clsControl.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/IniFunction.h"
#include "core/clsArchiveTypes.h"
#include "core/clsBGItems.h"
#include "core/clsCaliberCodeConts.h"
#include "core/clsCaliberKeyCont.h"
#include "core/clsCaliberKeyConts.h"
#include "core/clsCtrlObject.h"
#include "core/clsCtrlObjects.h"
#include "core/clsMoneyAuth.h"
#include "core/clsMoneyAuths.h"
#include "core/clsOptions.h"
#include "core/modGlobal.h"
#include "core/modResources.h"
#include "documents/clsVoucher.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/Connection.h"
#include "suite/SuiteDefaults.h"
#include "tests/ApprovalScenario.h"
#include "tests/CheckFixture.h"
#include "tests/TestServer.h"

namespace corvane {

namespace {

// What the budget service registered by the tests was asked, and whether it fails.
struct BudgetServiceLog {
  // One inner vector per Initialize call, holding each argument turned into text by ToString, so
  // calls compare as plain strings.
  std::vector<std::vector<std::string>> initializeCalls;
  // Counts only the factory calls made by the fixture's registration; the per-case registration in
  // InitFailuresGiveFalseAndTheDescription does not add to it.
  int32_t created = 0;
  // When set, Initialize still records the call before raising error 70, so a refused call also
  // shows in initializeCalls.
  bool fail = false;
};

// Answers only "Initialize" itself and hands every other name to Object::Invoke; it shares its log
// with the test through the shared_ptr, so the test reads what the object saw after the control
// has released it.
class FakeBudgetService : public Object {
 public:
  explicit FakeBudgetService(std::shared_ptr<BudgetServiceLog> log) : log_(std::move(log)) {}

  Variant Invoke(const std::string& name, std::vector<Variant>& args, CallKind kind) override {
    if (name != "Initialize") return Object::Invoke(name, args, kind);
    std::vector<std::string> texts;
    for (const Variant& arg : args) texts.push_back(arg.ToString());
    log_->initializeCalls.push_back(texts);
    // Raises only after logging, so a test can check both the arguments and the failure of the
    // same call.
    if (log_->fail) Raise(70, "FakeBudgetService", "budget service refused");
    return Variant();
  }

 private:
  std::shared_ptr<BudgetServiceLog> log_;
};

// The error number of `action`, 0 when it raises none; its description in `description`.
int32_t ErrorOf(const std::function<void()>& action, std::string* description = nullptr) {
  // Only Error is caught; any other exception leaves the test. `description` is untouched when
  // nothing is raised, so callers start it as "".
  try {
    action();
  } catch (const Error& e) {
    if (description) *description = e.description();
    return e.number();
  }
  return 0;
}

// Reads the whole file as one string, used to search the trace written by clsControl.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// A test server with its budget link, a budget service fake registered under the suite's
// class id, and the settings folder pointed at the server's folder.
class clsControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument 1 overwrites any value left by an earlier test, so settings and traces go
    // to this test's own server folder.
    setenv("CORVANE_CONFIG_DIR", server_.Folder().c_str(), 1);
    // The lambda captures this copy of the shared_ptr rather than `this`, so the factory keeps the
    // log alive however long the registry keeps the factory.
    std::shared_ptr<BudgetServiceLog> log = log_;
    Registry::Instance().Register(clsControl::kBudgetServiceClassId, [log] {
      ++log->created;
      return std::make_shared<FakeBudgetService>(log);
    });
  }

  // Tests also Unregister entries (the budget service, the resource factory);
  // RegisterSuiteDefaults is called so later tests do not start from those changes.
  void TearDown() override {
    unsetenv("CORVANE_CONFIG_DIR");
    RegisterSuiteDefaults();
  }

  void WriteSettings(const std::string& text) {
    // The stream is opened without append, so each call replaces the whole settings file and a
    // case sees only its own text.
    std::ofstream(server_.Folder() + "/Corvane_Config.INI") << text;
  }

  std::shared_ptr<ado::Connection> OpenAccount() {
    // Each call opens a new connection, so tests can compare identities and states of connections
    // they handed in.
    auto cnn = std::make_shared<ado::Connection>();
    cnn->Open(server_.AccountConnectionString());
    return cnn;
  }

  // The static helpers read or set clsControl's m-prefixed fields, which the tests check but which
  // have no public accessor used here.
  static const std::string& Server(const clsControl& control) { return control.mServer; }
  static const std::string& ConnString(const clsControl& control) { return control.mConnString; }
  static void SetUserID(clsControl& control, const std::string& userId) {
    control.mUserID = userId;
  }

  test::TestServer server_;
  std::shared_ptr<BudgetServiceLog> log_ = std::make_shared<BudgetServiceLog>();
};

namespace {

constexpr size_t npos = std::string::npos;
constexpr const char* kProviderPrefix = "Provider=SQLOLEDB.1;Persist Security Info=True;";

// With a ProviderUser set, so that the password the conversion takes shows.
TEST_F(clsControlTest, ConvertConnString) {
  struct Case {
    std::string input;
    std::string expected;  // "" when the conversion fails with error 5
    std::string server;
    std::string budgetDataBaseName;
    std::string error;  // what the description of error 5 says is wrong
  };
  // With ProviderUser=u every converted string carries "User ID=u;Password=" followed by the
  // password taken from the input, which is what makes a lost password visible.
  WriteSettings("[Config]\nProviderUser=u\n");
  const std::string u = std::string(kProviderPrefix) + "User ID=u;Password=";
  // Keys match in any case and any order, and the output order is always password, catalog, data
  // source, then an optional Current Language. The fourth case shows a password at the end without
  // ";" becoming empty. In the last case the stray "drop;" entry is ignored. A missing or
  // unterminated database or server entry fails with error 5. A name containing "-" also fails
  // with error 5.
  const Case cases[] = {
      {"server=SRV1;database=Zk_9;password=Pw;", u + "Pw;Initial Catalog=Zk_9;Data Source=SRV1;",
       "SRV1", "Zk_9", ""},
      {"Password=Pw;DATABASE=Zk_9;Server=SRV1;", u + "Pw;Initial Catalog=Zk_9;Data Source=SRV1;",
       "SRV1", "Zk_9", ""},
      {"server=S;database=D;password=p;current language=简体中文;",
       u + "p;Initial Catalog=D;Data Source=S;Current Language=简体中文", "S", "D", ""},
      // A password as the last entry, without ";", is lost.
      {"server=S;database=D;password=secret", u + ";Initial Catalog=D;Data Source=S;", "S", "D",
       ""},
      {"server=S;database=D;", "", "S", "", "no \"password=\" entry"},
      {"server=S;password=p;", "", "S", "", "no \"database=\" entry"},
      {"server=S;password=p;database=D", "", "S", "",
       "the \"database=\" entry is not ended by \";\""},
      {"password=p;database=D;server=S", "", "", "", "the \"server=\" entry is not ended by \";\""},
      {"server=S;database=D;password=p;current language=x", "", "S", "D",
       "the \"current language=\" entry is not ended"},
      {"server=S;database=zk-9;password=;", "", "S", "", "\"zk-9\" is not a plain identifier"},
      {"server=S;database=zk;drop;password=;", u + ";Initial Catalog=zk;Data Source=S;", "S", "zk",
       ""},
  };
  // A new control for each case, so Server and BudgetDataBaseName show only what this input
  // recorded before it succeeded or failed.
  for (const Case& c : cases) {
    clsControl control;
    std::string result;
    std::string description;
    int32_t error = ErrorOf([&] { result = control.ConvertConnString(c.input); }, &description);
    // Error 5 is expected exactly in the cases whose expected string is "".
    EXPECT_EQ(error, c.expected.empty() ? 5 : 0) << c.input;
    EXPECT_EQ(result, c.expected) << c.input;
    // The server is recorded before later entries are checked. "server=S;database=D;" fails for
    // its password and still leaves "S"; when the server entry itself is unterminated, it stays
    // "".
    EXPECT_EQ(Server(control), c.server) << c.input;
    // The database name is recorded before Current Language is checked, so the unterminated
    // "current language=x" case fails with error 5 and still leaves "D".
    EXPECT_EQ(control.BudgetDataBaseName(), c.budgetDataBaseName) << c.input;
    // rfind(prefix, 0) returns 0 only when the description starts with the prefix; on success the
    // description stays "" and rfind gives npos.
    EXPECT_EQ(description.rfind("Invalid procedure call or argument", 0), error ? 0u : npos)
        << description;
    // For successful cases c.error is "" and find("") is 0, so only failing cases actually test
    // the text.
    EXPECT_NE(description.find(c.error), npos) << c.input << ": " << description;
  }
}

// A string already in provider form comes back unchanged, and neither the server nor the budget
// database name is recorded from it.
TEST_F(clsControlTest, ProviderFormPassesConversionUnchanged) {
  clsControl control;
  const std::string provider = server_.BudgetConnectionString();
  EXPECT_EQ(control.ConvertConnString(provider), provider);
  EXPECT_EQ(Server(control), "");
  EXPECT_EQ(control.BudgetDataBaseName(), "");
}

// No login is assumed: without ProviderUser the string carries neither user nor
// password, so those of the data source it is routed to apply.
TEST_F(clsControlTest, ProviderUserIsAnOptionalSetting) {
  struct Case {
    const char* settings;
    std::string credentials;
  };
  // The value is trimmed (" sa " gives "sa"). An empty value, or one outside the [Config] section,
  // acts as if no ProviderUser were set, and no "User ID=" or "Password=" appears.
  const Case cases[] = {
      {"", ""},
      {"[Config]\nProviderUser=budget_user\n", "User ID=budget_user;Password=p;"},
      {"[Config]\nProviderUser= sa \n", "User ID=sa;Password=p;"},
      {"[Config]\nProviderUser=\n", ""},
      {"[Other]\nProviderUser=x\n", ""},
  };
  for (const Case& c : cases) {
    // Written before the control is made, so each case reads only its own settings.
    WriteSettings(c.settings);
    clsControl control;
    EXPECT_EQ(control.ConvertConnString("server=S;database=D;password=p;"),
              std::string(kProviderPrefix) + c.credentials + "Initial Catalog=D;Data Source=S;")
        << c.settings;
  }
}

TEST_F(clsControlTest, SetUpPaths) {
  // The five entry points: Init with a connection, with the suite's string, or with a provider
  // string; Initialize; and InitBudget.
  enum class Path { InitConnection, InitServerString, InitProviderString, Initialize, InitBudget };
  struct Case {
    const char* name;
    Path path;
    std::string budgetDataBaseName;
    std::string ctrlAccountID;
    bool budgetServiceSetUp;
    std::string accountDatabase;  // current database of GetCnn
  };
  const std::string ctrl = server_.CtrlAccountId();
  // Only the three Init paths create the budget service and call its Initialize. Initialize keeps
  // the database entry's case ("ZKDATA_900_2026") while the others lower it. InitBudget has no
  // control account, and its GetCnn is the budget database itself.
  const Case cases[] = {
      {"Init with a connection", Path::InitConnection, "zkdata_900_2026", ctrl, true,
       "zkdata_001_2026"},
      {"Init with the suite's form", Path::InitServerString, "zkdata_900_2026", ctrl, true,
       "zkdata_001_2026"},
      {"Init with the provider form", Path::InitProviderString, "zkdata_900_2026", ctrl, true,
       "zkdata_001_2026"},
      // The first reading keeps the database entry as written.
      {"Initialize", Path::Initialize, "ZKDATA_900_2026", ctrl, false, "zkdata_001_2026"},
      {"InitBudget", Path::InitBudget, "zkdata_900_2026", "", false, "zkdata_900_2026"},
  };
  for (const Case& c : cases) {
    *log_ = BudgetServiceLog();
    clsControl control;
    switch (c.path) {
      case Path::InitConnection:
        // Streaming ShareString shows why Init returned false, if it did.
        EXPECT_TRUE(control.Init(Variant(OpenAccount()))) << control.ShareString();
        break;
      case Path::InitServerString:
        EXPECT_TRUE(
            control.Init(Variant(server_.ServerConnectionString(server_.AccountDatabase()))))
            << control.ShareString();
        break;
      case Path::InitProviderString:
        EXPECT_TRUE(control.Init(Variant(server_.AccountConnectionString())))
            << control.ShareString();
        break;
      case Path::Initialize:
        EXPECT_TRUE(control.Initialize(server_.ServerConnectionString(server_.AccountDatabase())));
        break;
      case Path::InitBudget:
        EXPECT_TRUE(control.InitBudget(server_.BudgetConnectionString()));
        break;
    }
    EXPECT_EQ(control.BudgetDataBaseName(), c.budgetDataBaseName) << c.name;
    EXPECT_EQ(control.ctrlAccountID(), Variant(c.ctrlAccountID)) << c.name;
    // A fresh control that succeeds has an empty ShareString;
    // SuccessfulInitLeavesShareStringAsItWas shows a success does not clear an earlier one.
    EXPECT_EQ(control.ShareString(), "") << c.name;
    if (c.budgetServiceSetUp) {
      // Initialize is called with the budget connection string followed by three empty strings.
      const std::vector<std::string> expected{server_.BudgetConnectionString(), "", "", ""};
      ASSERT_EQ(log_->initializeCalls.size(), 1u) << c.name;
      EXPECT_EQ(log_->initializeCalls[0], expected) << c.name;
    } else {
      // On the Initialize and InitBudget paths the service is not even constructed, not merely
      // left uninitialized.
      EXPECT_EQ(log_->created, 0) << c.name;
    }
    EXPECT_EQ(control.GetCnn()->CurrentDatabase(), c.accountDatabase) << c.name;
    // In every path, including Initialize, the budget connection ends up open on the budget
    // database.
    std::shared_ptr<ado::Connection> budget = control.GetBudgetCnn();
    EXPECT_EQ(budget->State(), ado::adStateOpen) << c.name;
    EXPECT_EQ(budget->CurrentDatabase(), "zkdata_900_2026") << c.name;
  }
}

// A handed-in connection is used as is (the same pointer), switched to a client-side cursor with a
// command timeout of 360, and no connection string is stored for it.
TEST_F(clsControlTest, InitSetsUpTheConnectionItIsHanded) {
  std::shared_ptr<ado::Connection> cnn = OpenAccount();
  clsControl control;
  ASSERT_TRUE(control.Init(Variant(cnn)));
  EXPECT_EQ(control.GetCnn(), cnn);
  EXPECT_EQ(cnn->CursorLocation(), ado::adUseClient);
  EXPECT_EQ(cnn->CommandTimeout(), 360);
  EXPECT_EQ(ConnString(control), "");
}

TEST_F(clsControlTest, InitWithoutBudgetLink) {
  // With no link rows, Init still succeeds but leaves no control account, no budget database name,
  // no budget service and a closed budget connection.
  server_.Exec(server_.AccountDatabase(), "delete from BG_BudgetAccount");
  clsControl control;
  ASSERT_TRUE(control.Init(Variant(OpenAccount())));
  EXPECT_EQ(control.ctrlAccountID(), Variant(""));
  EXPECT_EQ(control.BudgetDataBaseName(), "");
  EXPECT_EQ(log_->created, 0);
  EXPECT_EQ(control.GetBudgetCnn()->State(), ado::adStateClosed);
}

TEST_F(clsControlTest, InitFailuresGiveFalseAndTheDescription) {
  struct Case {
    const char* name;
    std::function<void(test::TestServer&, BudgetServiceLog&)> prepare;
    // When true, the case's `argument` is replaced by an open connection to this case's own
    // server.
    bool withConnection;  // else the argument is `argument`
    Variant argument;
    std::string description;  // a part of ShareString
    std::string ctrlAccountID;
  };
  // The first three cases fail before any database is read; the rest fail while reading the link
  // or setting up the budget service.
  const Case cases[] = {
      {"malformed string", nullptr, false, Variant("server=S;database=D;"),
       "Invalid procedure call or argument", ""},
      {"no object", nullptr, false, Variant(), "Object variable or With block variable not set",
       ""},
      {"neither connection nor text", nullptr, false, Variant(int32_t{7}), "Type mismatch", ""},
      {"account without budget link table",
       [](test::TestServer& s, BudgetServiceLog&) {
         s.Exec(s.AccountDatabase(), "drop table BG_BudgetAccount");
       },
       true, Variant(), "BG_BudgetAccount", ""},
      {"budget database name not an identifier",
       [](test::TestServer& s, BudgetServiceLog&) {
         // The server entry names the real server folder, so only the "zk-900" name can make the
         // link fail.
         s.Exec(s.AccountDatabase(), "update BG_BudgetAccount set cConnString = 'server=" +
                                         s.Folder() + ";database=zk-900;password=;'");
       },
       true, Variant(), "\"zk-900\" is not a plain identifier",
       "{C0A1B2C3-0001-0000-0000-000000000001}"},
      {"Null control account id",
       [](test::TestServer& s, BudgetServiceLog&) {
         s.Exec(s.AccountDatabase(), "update BG_BudgetAccount set cCtrlAccountID = NULL");
       },
       true, Variant(), "Invalid use of Null", ""},
      {"Null connection string",
       [](test::TestServer& s, BudgetServiceLog&) {
         s.Exec(s.AccountDatabase(), "update BG_BudgetAccount set cConnString = NULL");
       },
       true, Variant(), "Invalid use of Null", "{C0A1B2C3-0001-0000-0000-000000000001}"},
      {"budget service fails", [](test::TestServer&, BudgetServiceLog& log) { log.fail = true; },
       true, Variant(), "budget service refused", "{C0A1B2C3-0001-0000-0000-000000000001}"},
      {"budget service missing",
       [](test::TestServer&, BudgetServiceLog&) {
         // TearDown's RegisterSuiteDefaults brings this registration back for later tests.
         Registry::Instance().Unregister(clsControl::kBudgetServiceClassId);
       },
       true, Variant(), "can't create object", "{C0A1B2C3-0001-0000-0000-000000000001}"},
  };
  for (const Case& c : cases) {
    // Each case gets its own server, so dropped tables and changed rows do not carry over to the
    // next case.
    test::TestServer server;
    auto log = std::make_shared<BudgetServiceLog>();
    // A factory bound to this case's log, so a case that sets `fail` affects only this case.
    Registry::Instance().Register(clsControl::kBudgetServiceClassId,
                                  [log] { return std::make_shared<FakeBudgetService>(log); });
    if (c.prepare) c.prepare(server, *log);
    Variant argument = c.argument;
    if (c.withConnection) {
      auto cnn = std::make_shared<ado::Connection>();
      cnn->Open(server.AccountConnectionString());
      argument = Variant(cnn);
    }
    clsControl control;
    EXPECT_FALSE(control.Init(argument)) << c.name;
    EXPECT_NE(control.ShareString().find(c.description), std::string::npos)
        << c.name << ": " << control.ShareString();
    EXPECT_EQ(control.ctrlAccountID(), Variant(c.ctrlAccountID)) << c.name;
    // The rejected name "zk-900" is never kept as the budget database name.
    EXPECT_EQ(control.BudgetDataBaseName().find("zk-"), std::string::npos) << c.name;
  }
}

// A budget link that cannot be used says what is wrong and names the link
// (without its password); nothing of it is kept to address budget tables.
TEST_F(clsControlTest, AFaultyBudgetLinkIsNamedWithWhatIsWrong) {
  const std::string folder = server_.Folder();
  struct Case {
    std::string link;
    std::string cause;
    std::string shown;  // the link as the description names it
  };
  // Each `shown` is the link with its password entry removed. The causes cover a missing database
  // entry, a missing password entry, an empty database name, a database absent from the server
  // folder, an unconfigured data source, and a provider-form link.
  const Case cases[] = {
      {"server=local;password=Secret9;",
       "Invalid procedure call or argument: no \"database=\" entry", "server=local;"},
      {"server=local;database=ZK;", "Invalid procedure call or argument: no \"password=\" entry",
       "server=local;database=ZK;"},
      {"server=" + folder + ";database=;password=Secret9;",
       "Invalid procedure call or argument: no database named", "server=" + folder + ";database=;"},
      {"server=" + folder + ";database=zkdata_absent;password=;",
       "Database \"zkdata_absent\" does not exist in the server folder",
       "server=" + folder + ";database=zkdata_absent;"},
      {"server=NOSUCHSRV;database=ZKDATA_900_2026;password=Secret9;",
       "The data source \"NOSUCHSRV\" is not configured",
       "server=NOSUCHSRV;database=ZKDATA_900_2026;"},
      {"Provider=SQLOLEDB.1;Password=Secret9;Initial Catalog=zkdata_absent;Data Source=" + folder +
           ";",
       "Database \"zkdata_absent\" does not exist in the server folder",
       "Provider=SQLOLEDB.1;Initial Catalog=zkdata_absent;Data Source=" + folder + ";"},
  };
  for (const Case& c : cases) {
    // The links contain no single quotes, so concatenating them into the statement keeps it well
    // formed.
    server_.Exec(server_.AccountDatabase(),
                 "update BG_BudgetAccount set cConnString = '" + c.link + "'");
    clsControl control;
    EXPECT_FALSE(control.Init(Variant(OpenAccount()))) << c.link;
    const std::string text = control.ShareString();
    // The description starts with the cause, followed by the link it came from.
    EXPECT_EQ(text.rfind(c.cause, 0), 0u) << text;
    EXPECT_NE(text.find("(budget link \"" + c.shown + "\" of BG_BudgetAccount)"), npos) << text;
    EXPECT_EQ(text.find("Secret9"), npos) << text;
    EXPECT_EQ(control.BudgetDataBaseName(), "") << c.link;
    std::string again;
    // The failure is remembered: a later GetRules raises an error whose description equals
    // ShareString.
    EXPECT_NE(ErrorOf([&] { control.GetRules(); }, &again), 0) << c.link;
    EXPECT_EQ(again, text);
  }
}

// A link stored in the database names a relative server folder from the
// settings file's folder, wherever the host's current folder is.
TEST_F(clsControlTest, ARelativeServerInTheBudgetLinkIsTakenFromTheSettingsFolder) {
  server_.Exec(server_.AccountDatabase(),
               "update BG_BudgetAccount set cConnString = 'server=.;database=ZKDATA_900_2026;"
               "password=;'");
  const std::filesystem::path current = std::filesystem::current_path();
  // The current folder is moved elsewhere, so a "." resolved against it would miss the server
  // folder; it is restored before the assertion so that a failure does not leave it changed.
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  clsControl control;
  const bool initialized = control.Init(Variant(OpenAccount()));
  std::filesystem::current_path(current);
  ASSERT_TRUE(initialized) << control.ShareString();
  std::shared_ptr<ado::Connection> budget = control.GetBudgetCnn();
  EXPECT_EQ(budget->State(), ado::adStateOpen);
  EXPECT_EQ(budget->CurrentDatabase(), "zkdata_900_2026");
  // "." was resolved against the settings folder, giving the same string as the server's own
  // budget connection.
  EXPECT_EQ(budget->ConnectionString(), server_.BudgetConnectionString());
}

TEST_F(clsControlTest, SuccessfulInitLeavesShareStringAsItWas) {
  clsControl control;
  EXPECT_FALSE(control.Init(Variant("server=S;")));
  const std::string left = control.ShareString();
  EXPECT_FALSE(left.empty());
  EXPECT_TRUE(control.Init(Variant(OpenAccount())));
  EXPECT_EQ(control.ShareString(), left);
}

TEST_F(clsControlTest, InitBudgetErrorsReachTheCaller) {
  // InitBudget raises error 5 instead of returning false. In the last string, "Initial
  // Catalog=db;" inside a quoted password is not taken as the catalog.
  const char* const strings[] = {
      "Provider=SQLOLEDB.1;Data Source=S;",                                   // no Initial Catalog
      "Provider=SQLOLEDB.1;Data Source=S;Initial Catalog=db",                 // not ended by ";"
      "Provider=SQLOLEDB.1;Initial Catalog=zk 9;Data Source=S;",              // not an identifier
      "Provider=SQLOLEDB.1;Password=\"Initial Catalog=db;\";Data Source=S;",  // a password's
  };
  for (const char* connString : strings) {
    clsControl control;
    EXPECT_EQ(ErrorOf([&] { control.InitBudget(connString); }), 5) << connString;
    EXPECT_EQ(control.BudgetDataBaseName(), "") << connString;
  }
}

// The key matches in any case and the catalog is lowered ("Budget_DB" gives "budget_db"). The
// string is stored as given, and GetBudgetConnString returns it unchanged.
TEST_F(clsControlTest, InitBudgetTakesTheCatalogLowerCased) {
  clsControl control;
  const std::string connString = "Provider=SQLOLEDB.1;INITIAL CATALOG=Budget_DB;Data Source=S;";
  EXPECT_TRUE(control.InitBudget(connString));
  EXPECT_EQ(control.BudgetDataBaseName(), "budget_db");
  EXPECT_EQ(control.ctrlAccountID(), Variant(""));
  EXPECT_EQ(ConnString(control), connString);
  EXPECT_EQ(control.GetBudgetConnString(), connString);
}

TEST_F(clsControlTest, CloseConnection) {
  enum class Path { HandedIn, OwnByInit, OwnByInitialize };
  struct Case {
    const char* name;
    Path path;
    bool closes;
  };
  const Case cases[] = {
      {"connection handed to Init", Path::HandedIn, false},
      {"Init with a string", Path::OwnByInit, true},
      {"Initialize", Path::OwnByInitialize, true},
  };
  // CloseConnection is called twice to show a second call does no harm. A connection the control
  // opened itself is closed and replaced by a new open one on the next GetCnn; a handed-in
  // connection stays open and stays in use.
  for (const Case& c : cases) {
    clsControl control;
    std::shared_ptr<ado::Connection> handedIn = OpenAccount();
    switch (c.path) {
      case Path::HandedIn:
        ASSERT_TRUE(control.Init(Variant(handedIn)));
        break;
      case Path::OwnByInit:
        ASSERT_TRUE(control.Init(Variant(server_.AccountConnectionString())));
        break;
      case Path::OwnByInitialize:
        ASSERT_TRUE(control.Initialize(server_.AccountConnectionString()));
        break;
    }
    std::shared_ptr<ado::Connection> before = control.GetCnn();
    control.CloseConnection();
    control.CloseConnection();
    EXPECT_EQ(before->State(), c.closes ? ado::adStateClosed : ado::adStateOpen) << c.name;
    std::shared_ptr<ado::Connection> after = control.GetCnn();
    EXPECT_EQ(after == before, !c.closes) << c.name;
    EXPECT_EQ(after->State(), ado::adStateOpen) << c.name;
  }
}

TEST_F(clsControlTest, ReleaseClosesOnlyItsOwnConnection) {
  std::shared_ptr<ado::Connection> handedIn = OpenAccount();
  std::shared_ptr<ado::Connection> own;
  {
    clsControl byConnection;
    ASSERT_TRUE(byConnection.Init(Variant(handedIn)));
    clsControl byString;
    ASSERT_TRUE(byString.Init(Variant(server_.AccountConnectionString())));
    own = byString.GetCnn();
  }
  EXPECT_EQ(handedIn->State(), ado::adStateOpen);
  EXPECT_EQ(own->State(), ado::adStateClosed);
}

TEST_F(clsControlTest, GetCnnOpensOnceAndReopensWhenClosed) {
  clsControl control;
  // Before any Init there is no connection string to open with, so GetCnn raises.
  EXPECT_NE(ErrorOf([&] { control.GetCnn(); }), 0);  // nothing to open with yet
  ASSERT_TRUE(control.Init(Variant(server_.AccountConnectionString())));
  std::shared_ptr<ado::Connection> cnn = control.GetCnn();
  // A second call returns the same object, opened with a connection timeout of 90, a command
  // timeout of 360 and a client-side cursor.
  EXPECT_EQ(control.GetCnn(), cnn);
  EXPECT_EQ(cnn->ConnectionTimeout(), 90);
  EXPECT_EQ(cnn->CommandTimeout(), 360);
  EXPECT_EQ(cnn->CursorLocation(), ado::adUseClient);
  cnn->Close();
  // A closed connection is reopened in place rather than replaced.
  EXPECT_EQ(control.GetCnn(), cnn);
  EXPECT_EQ(cnn->State(), ado::adStateOpen);
}

TEST_F(clsControlTest, ControlAccountStringsDoNotMoveTheBudgetDatabase) {
  server_.AddAccount("ZKDATA_002_2026", "ACC-2");
  // Padding on both the id and the string checks that both are trimmed before use.
  server_.Exec(server_.BudgetDatabase(),
               "insert into BG_CtrlAccount (cAccountID, cConnString) values "
               "(' ACC-3 ', ' server=OTHER;database=Other_DB;password=pw; ')");
  clsControl control;
  ASSERT_TRUE(control.Init(Variant(OpenAccount())));
  const std::string server = Server(control);
  // Three entries: the fixture's control account, ACC-2 from AddAccount, and the inserted ACC-3.
  // Each string is converted to provider form, and with no ProviderUser set, ACC-3's password is
  // dropped.
  std::shared_ptr<Dictionary> strings = control.GetCtrlAccountConnStrings();
  ASSERT_EQ(strings->Count(), 3);
  EXPECT_EQ(strings->Item(server_.CtrlAccountId()).ToString(),
            server_.ConnectionString(server_.AccountDatabase()));
  EXPECT_EQ(strings->Item("ACC-2").ToString(), server_.ConnectionString("ZKDATA_002_2026"));
  EXPECT_EQ(strings->Item("ACC-3").ToString(),
            std::string(kProviderPrefix) + "Initial Catalog=Other_DB;Data Source=OTHER;");
  // Converting these strings records neither a server nor a budget database name, unlike a direct
  // ConvertConnString call.
  EXPECT_EQ(control.BudgetDataBaseName(), "zkdata_900_2026");
  EXPECT_EQ(Server(control), server);

  // Loaded once per context.
  server_.Exec(server_.BudgetDatabase(), "delete from BG_CtrlAccount");
  // After the rows are deleted the same dictionary comes back with the same count, so it is read
  // only once per control.
  EXPECT_EQ(control.GetCtrlAccountConnStrings(), strings);
  EXPECT_EQ(strings->Count(), 3);
}

TEST_F(clsControlTest, DuplicateControlAccountsFailTheLoadOnce) {
  // "ACC-2" and "ACC-2 " become the same key once trimmed.
  server_.Exec(server_.BudgetDatabase(),
               "insert into BG_CtrlAccount (cAccountID, cConnString) values "
               "('ACC-2', 'server=A;database=A;password=;'), "
               "('ACC-2 ', 'server=B;database=B;password=;')");
  clsControl control;
  ASSERT_TRUE(control.Init(Variant(OpenAccount())));
  // The first call raises error 457 on the duplicate; the second returns what was loaded up to it
  // without reading again: the fixture's account and one ACC-2.
  EXPECT_EQ(ErrorOf([&] { control.GetCtrlAccountConnStrings(); }), 457);
  std::shared_ptr<Dictionary> strings = control.GetCtrlAccountConnStrings();
  EXPECT_EQ(strings->Count(), 2);
  EXPECT_TRUE(strings->Exists("ACC-2"));
}

// Periods of the system database: account 001 year 2026 periods 1 and 2; a period 2 of
// 2025 and a period 3 of another account that a lookup must not find.
class PeriodTest : public clsControlTest {
 protected:
  void SetUp() override {
    clsControlTest::SetUp();
    server_.Exec(server_.SystemDatabase(),
                 "insert into KA_period (cAcc_Id, iYear, iId, dbegin, dend) values "
                 "('001', 2026, 1, '2026-01-01', '2026-01-31'), "
                 "('001', 2026, 2, '2026-02-01', '2026-02-28'), "
                 "('001', 2025, 2, '2025-02-01', '2025-02-28'), "
                 "('002', 2026, 3, '2026-03-01', '2026-03-31')");
  }
};

TEST_F(PeriodTest, GetPeriodByDate) {
  struct Case {
    const char* date;
    int16_t period;  // 0: error `error`
    int32_t error;
  };
  // Separators "-", "." and "/" and single-digit months and days are accepted, and the first and
  // last days of a period both match. A date found only in 2025 or only in account 002 gives 1003.
  // An unparsable or empty date, or one with a quoted tail, gives 1004.
  const Case cases[] = {
      {"2026-02-15", 2, 0},    {"2026.02.15", 2, 0},    {"2026-2-1", 2, 0},
      {"2026/01/01", 1, 0},    {"2026-01-31", 1, 0},    {"2026.1.31", 1, 0},
      {"2025-02-10", 0, 1003}, {"2026-03-10", 0, 1003}, {"2026-13-01", 0, 1004},
      {"no date", 0, 1004},    {"", 0, 1004},           {"2026-02-15' or '1'='1", 0, 1004},
  };
  clsControl control;
  ASSERT_TRUE(control.Init(Variant(OpenAccount())));
  for (const Case& c : cases) {
    int16_t period = 0;
    std::string description;
    EXPECT_EQ(ErrorOf([&] { period = control.GetPeriodByDate(c.date); }, &description), c.error)
        << c.date << ": " << description;
    EXPECT_EQ(period, c.period) << c.date;
    if (c.error != 0) {
      // The description is exactly the resource string of the error number.
      EXPECT_EQ(description, modGlobal::GetResString(c.error)) << c.date;
    }
  }
}

TEST_F(PeriodTest, AccountYearMustBeFourDigits) {
  // The database name's year holds a letter O instead of a zero, so the account year is not four
  // digits and the lookup fails with 1004 rather than querying.
  server_.AddAccount("ZKDATA_001_2O26", "ACC-2");
  auto cnn = std::make_shared<ado::Connection>();
  cnn->Open(server_.ConnectionString("ZKDATA_001_2O26"));
  clsControl control;
  ASSERT_TRUE(control.Init(Variant(cnn)));
  std::string description;
  EXPECT_EQ(ErrorOf([&] { control.GetPeriodByDate("2026-02-15"); }, &description), 1004);
  EXPECT_EQ(description, modGlobal::GetResString(1004));
}

// The account year is that of the account connection's database, and the budget database
// that of the budget link's, whatever a login or a password holds (written as the suite writes
// them, before the database): the claim of 150 dated 2026-02-14 falls into February, period 2
// of account 001, where February's 50 and the claim go over the approval limit of 160. It never
// falls into period 3 of account 043 that a password names (where it would pass) or fails as
// no date. Neither the login nor the password shows in a message or the statement traced.
TEST(AccountYear, ALoginOrAPasswordDecidesNeitherThePeriodNorTheVerdict) {
  test::ApprovalScenario a;
  test::CheckFixture& f = a.Fixture();
  f.System(
      "insert into KA_period (cAcc_Id, iYear, iId, dbegin, dend) values "
      "('043', 2026, 3, '2026-02-01', '2026-02-28')");
  const std::string folder = f.Server().Folder();
  const std::string log = folder + "/" + IniFunction::kLogFileName;
  setenv("CORVANE_CONFIG_DIR", folder.c_str(), 1);
  // WriteLog=True in the switch file turns on the trace that the statement is later read from.
  IniFile::WriteString(folder + "/" + IniFunction::kSwitchFileName, "Config", "WriteLog", "True");
  struct Case {
    std::string credentials;  // the entries before the database's
    std::string secret;       // never in a message or the statement traced
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"User ID=zkdata_reader;", "reader"},
      {"User ID=sa;Password=Zkdata_2026!;", "2026!"},
      {"User ID=sa;Password=ZKDATA_043_2026;", "043"},
      {"User ID=ZKDATA_043_2026;Password=pw;", "043"},
      {"User ID=sa;Password=xInitial Catalog=zkdata_043_2026;", "043"},
      {"User ID=sa;Password=\"a;Initial Catalog=ZKDATA_043_2026;b\";", "043"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.credentials);
    // Removing the log makes the traced statement come from this case only.
    std::filesystem::remove(log);
    // The same credentials come before the catalog in both the budget link and the account
    // connection.
    const std::string provider = "Provider=SQLOLEDB.1;Persist Security Info=True;" + c.credentials;
    f.Account("update BG_BudgetAccount set cConnString = '" + provider +
              "Initial Catalog=ZKDATA_900_2026;Data Source=" + folder + ";'");
    auto cnn = std::make_shared<ado::Connection>();
    cnn->Open(provider + "Initial Catalog=ZKDATA_001_2026;Data Source=" + folder + ";");
    clsControl control;
    ASSERT_TRUE(control.Init(Variant(cnn))) << control.ShareString();
    EXPECT_EQ(control.BudgetDataBaseName(), "zkdata_900_2026");
    std::string description;
    int16_t period = 0;
    EXPECT_EQ(ErrorOf([&] { period = control.GetPeriodByDate("2026-02-14"); }, &description), 0)
        << description;
    EXPECT_EQ(period, 2);
    auto claim = test::CheckFixture::NewVoucher("NE", "DINNER", "2026-02-14");
    test::CheckFixture::AddLine(claim, "6601", "150", {"Department", "01"});
    control.CheckOverBudget(claim);
    EXPECT_EQ(claim->ControlResult(), 1) << claim->ControlResultInfo();
    // Reads the statement GetPeriodByDate traced under the strCmd key of its section.
    const std::string traced = IniFile::GetString(log, "GetPeriodByDate", "strCmd", "");
    EXPECT_NE(traced.find("cAcc_Id = '001' AND iYear = 2026"), npos) << traced;
    // Skipped for an empty secret, because find("") would always be 0.
    if (!c.secret.empty()) {
      EXPECT_EQ((traced + description + claim->ControlResultInfo() + control.ShareString())
                    .find(c.secret),
                npos);
    }
  }
  unsetenv("CORVANE_CONFIG_DIR");
}

TEST_F(clsControlTest, GetUserName) {
  server_.Exec(server_.SystemDatabase(),
               "insert into KA_User (cUser_Id, cUser_Name) values "
               "('ann', 'Ann'), ('o''neil', 'O''Neil'), ('nul', NULL)");
  struct Case {
    const char* userId;
    const char* name;
  };
  // A quote in the id, a NULL name, an unknown id and an id with a quoted tail all work or give ""
  // without raising.
  const Case cases[] = {
      {"ann", "Ann"}, {"o'neil", "O'Neil"}, {"nul", ""}, {"nobody", ""}, {"x' or '1'='1", ""},
  };
  clsControl control;
  ASSERT_TRUE(control.Init(Variant(OpenAccount())));
  for (const Case& c : cases) EXPECT_EQ(control.GetUserName(c.userId), c.name) << c.userId;
}

TEST_F(clsControlTest, CachedCollectionsAreMadeOnce) {
  // Only rows for the fixture's control account id count; the object is then found by "gl", in
  // another case than it was stored with.
  server_.Exec(server_.BudgetDatabase(),
               "insert into BG_CtrlObject (cSysId, iStyle) values ('GL', 1);"
               "insert into BG_CtrlObject_Res (cSysId, cLocalID, cName) values ('GL', '2052', 'G');"
               "insert into BG_CtrlRuleObjectsDetail (cCtrlRuleID, cSysId, cAccountID) values "
               "('R1', 'GL', '{C0A1B2C3-0001-0000-0000-000000000001}')");
  clsControl control;
  ASSERT_TRUE(control.Init(Variant(OpenAccount())));
  std::shared_ptr<clsCtrlObjects> objects = control.GetCtrlObjects();
  ASSERT_EQ(objects->Count(), 1);
  EXPECT_TRUE(objects->Item(Variant("gl"))->IsStart());
  // Each collection getter returns the same object on every call.
  EXPECT_EQ(control.GetCtrlObjects(), objects);
  EXPECT_EQ(control.GetBGItems(), control.GetBGItems());
  EXPECT_EQ(control.GetOptions(), control.GetOptions());
  EXPECT_EQ(control.GetArchiveTypes(), control.GetArchiveTypes());
}

TEST_F(clsControlTest, WithoutBudgetLinkSubsystemsAreReadWithEmptyKeys) {
  // No prefix: the tables of the account connection's own database, rows of account "".
  server_.Exec(server_.AccountDatabase(),
               "delete from BG_BudgetAccount;"
               "insert into BG_CtrlObject (cSysId, iStyle) values ('GL', 1), ('NE', 2);"
               "insert into BG_CtrlObject_Res (cSysId, cLocalID, cName) values "
               "('GL', '2052', 'G'), ('NE', '2052', 'N');"
               "insert into BG_CtrlRuleObjectsDetail (cCtrlRuleID, cSysId, cAccountID) values "
               "('R1', 'GL', ''), ('R2', 'NE', 'ACC-1')");
  clsControl control;
  ASSERT_TRUE(control.Init(Variant(OpenAccount())));
  std::shared_ptr<clsCtrlObjects> objects = control.GetCtrlObjects();
  // Only R1's GL row, with account "", is read; R2's NE row belongs to ACC-1.
  ASSERT_EQ(objects->Count(), 1);
  EXPECT_TRUE(objects->IsExists("GL"));
}

TEST_F(clsControlTest, FailedSetUpLeavesTheCollectionCached) {
  server_.Exec(server_.BudgetDatabase(), "drop table BG_CtrlObject_Res");
  clsControl control;
  ASSERT_TRUE(control.Init(Variant(OpenAccount())));
  // The first call fails with 1020 on the dropped table, yet the empty collection is still cached,
  // and a second call returns it without error.
  EXPECT_EQ(ErrorOf([&] { control.GetCtrlObjects(); }), 1020);
  std::shared_ptr<clsCtrlObjects> objects;
  EXPECT_EQ(ErrorOf([&] { objects = control.GetCtrlObjects(); }), 0);
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(objects->Count(), 0);
}

TEST_F(clsControlTest, CaliberCodeMappingsShareTheArchiveTypes) {
  server_.Exec(server_.BudgetDatabase(),
               "insert into BG_CtrlContradistinguish_Master "
               "(cID, cAccountID, cCtrlArchiveKey, cBudgetArchiveKey) values "
               "('M1', '{C0A1B2C3-0001-0000-0000-000000000001}', 'cDefine1', 'cDefine2');"
               "insert into BG_CtrlContradistinguish_Detail "
               "(cID, cCtrlArchiveCode, cBudgetArchiveCode) values ('M1', 'D01', 'B01')");
  clsControl control;
  ASSERT_TRUE(control.Init(Variant(OpenAccount())));
  // The single key mapping reads its code pairs through the control's archive types, so D01 maps
  // to B01.
  std::shared_ptr<clsCaliberKeyConts> keys = control.GetCaliberKeyConts();
  ASSERT_EQ(keys->Count(), 1);
  // Without archive types the code lookup fails with error 91.
  EXPECT_EQ(keys->Item(Variant(int32_t{0}))->CaliberCodeConts()->GetBudgetCodeByCtrlCode("D01"),
            "B01");
  EXPECT_EQ(control.GetCaliberKeyConts(), keys);
}

TEST_F(clsControlTest, MoneyAuthorityFollowsTheUser) {
  server_.Exec(server_.BudgetDatabase(),
               "insert into BG_MoneyAuth (cItemCode, cUserCode, bIsGroup, fMoney) values "
               "('A01', 'ann', 0, 100), ('A01', 'bob', 0, 10)");
  clsControl control;
  ASSERT_TRUE(control.Init(Variant(OpenAccount())));
  // The money authorities depend on the user set here: the same user gets the same object, and a
  // different user gets a new one read for that user.
  SetUserID(control, "ann");
  std::shared_ptr<clsMoneyAuths> ann = control.GetMoneyAuths();
  EXPECT_EQ(control.GetMoneyAuths(), ann);
  // Item keys match in any case ("a01" and "A01").
  EXPECT_EQ(ann->Item(Variant("a01"))->Money(), 100);
  SetUserID(control, "bob");
  std::shared_ptr<clsMoneyAuths> bob = control.GetMoneyAuths();
  EXPECT_NE(bob, ann);
  EXPECT_EQ(bob->Item(Variant("A01"))->Money(), 10);
}

TEST_F(clsControlTest, TraceNeverHoldsThePassword) {
  // WriteLog=True in the settings file makes the three set-up paths write the sections checked
  // below to Corvane.INI.
  WriteSettings("[Config]\nWriteLog=True\n");
  auto cnn = std::make_shared<ado::Connection>();
  // The password is appended under three key spellings across the three controls (Password=,
  // password= and PWD=).
  cnn->Open(server_.AccountConnectionString() + "Password=Secret1;");
  clsControl byConnection;
  ASSERT_TRUE(byConnection.Init(Variant(cnn)));
  clsControl byString;
  ASSERT_TRUE(byString.Init(
      Variant("server=" + server_.Folder() + ";database=ZKDATA_001_2026;password=Secret2;")));
  // No period rows exist in this fixture, so the lookup raises 1003, but it still writes its
  // [GetPeriodByDate] section.
  EXPECT_EQ(ErrorOf([&] { byString.GetPeriodByDate("2026-02-15"); }), 1003);
  clsControl budget;
  ASSERT_TRUE(budget.InitBudget(server_.BudgetConnectionString() + "PWD=Secret3;"));

  const std::string log = ReadFile(server_.Folder() + "/Corvane.INI");
  for (const char* section : {"[clsControl.Init]", "[GetPeriodByDate]", "[InitBudget]"}) {
    EXPECT_NE(log.find(section), std::string::npos) << section << " missing in\n" << log;
  }
  EXPECT_EQ(log.find("Secret"), std::string::npos) << log;
}

TEST_F(clsControlTest, CreationPreparesTheThreadsResourceServices) {
  // A new thread starts without a resource service; constructing a clsControl creates one for that
  // thread.
  std::thread([] {
    EXPECT_EQ(modResources::ResourceService(), nullptr);
    clsControl control;
    EXPECT_NE(modResources::ResourceService(), nullptr);
  }).join();

  Registry::Instance().Unregister(modResources::kFactoryProgId);
  // With the resource factory unregistered, the constructor itself raises kCannotCreate.
  std::thread([] { EXPECT_EQ(ErrorOf([] { clsControl control; }), errnum::kCannotCreate); }).join();
}

}  // namespace
}  // namespace corvane
