#include "platform/ado/Command.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/Error.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "tests/Drivers.h"
#include "tests/TestErrors.h"
#include "tests/TestServer.h"

namespace corvane::ado {
namespace {

// Procedures of the budget database for these tests, on a table of their own;
// every driver runs them.
class CommandTest : public ::testing::TestWithParam<test::Driver> {
 protected:
  void SetUp() override {
    server_.Exec(server_.BudgetDatabase(),
                 "CREATE TABLE T_Proc (cCode TEXT COLLATE NOCASE, iNum INT, iSeen INT DEFAULT 0);"
                 "INSERT INTO T_Proc (cCode, iNum) VALUES ('A1', 1), ('A2', 2), ('B1', 3);"
                 "INSERT INTO corvane_procedures VALUES ('test_Count', "
                 "'@cCode varchar(20), @iMin int', 1, "
                 "'select count(*) from T_Proc where cCode like @cCode and (@iMin is null or iNum "
                 ">= @iMin)');"
                 "INSERT INTO corvane_procedures VALUES ('test_Rows', "
                 "'@cPrefix nvarchar(10), @iFrom smallint', 0, "
                 "'update T_Proc set iSeen = 1 where cCode like @cPrefix + ''%'' "
                 "select cCode, iNum from T_Proc where cCode like @cPrefix + ''%'' and iNum >= "
                 "@iFrom order by iNum');"
                 "INSERT INTO corvane_procedures VALUES ('test_Echo', "
                 "'@i int, @f decimal(18,2), @b bit, @d datetime, @s varchar(10)', 0, "
                 "'select @i as i, @f as f, @b as b, @d as d, @s as s');");
    account_ = std::make_shared<Connection>();
    account_->Open(server_.AccountConnectionString());
  }

  std::string Budget() const { return server_.BudgetDatabase(); }

  std::shared_ptr<Command> ProcedureCommand(const std::string& name) {
    auto command = std::make_shared<Command>();
    command->ActiveConnection(account_);
    command->CommandType(adCmdStoredProc);
    command->CommandText(name);
    return command;
  }

  test::TestServer server_;
  test::DriverRoute route_{GetParam(), server_.Folder()};
  std::shared_ptr<Connection> account_;
};

TEST_P(CommandTest, TheParameterListComesFromTheProcedureWithTheReturnValueFirst) {
  account_->Execute("use " + Budget());
  auto command = ProcedureCommand("test_Count");
  Parameters& parameters = command->Parameters();
  ASSERT_EQ(parameters.Count(), 3);
  EXPECT_EQ(parameters.Item(0).Name(), "@RETURN_VALUE");
  EXPECT_EQ(parameters.Item(0).Direction(), adParamReturnValue);
  EXPECT_EQ(parameters.Item(0).Type(), adInteger);
  EXPECT_EQ(parameters.Item(1).Name(), "@cCode");
  EXPECT_EQ(parameters.Item(1).Type(), adVarChar);
  EXPECT_EQ(parameters.Item(1).Direction(), adParamInput);
  EXPECT_EQ(parameters.Item("@imin").Type(), adInteger);
}

TEST_P(CommandTest, ExecutingSetsTheReturnValueAndTheCommandCanBeRunAgain) {
  account_->Execute("use " + Budget());
  auto command = ProcedureCommand("test_Count");
  struct Case {
    Variant code;
    Variant minimum;
    int32_t expected;
  };
  const Case cases[] = {
      {Variant("A%"), Variant(int16_t{2}), 1},
      {Variant("a%"), Variant(0), 2},  // text compares without regard to case
      {Variant("%"), Variant(), 3},    // no value: Null
      {Variant("%"), Variant("3"), 1},
      {Variant("Z%"), Variant(0), 0},
  };
  for (const Case& c : cases) {
    command->Parameters().Item(1).Value(c.code);
    command->Parameters().Item(2).Value(c.minimum);
    command->Execute();
    EXPECT_EQ(command->Parameters().Item(0).Value(), Variant(c.expected)) << c.code.ToString();
  }
}

TEST_P(CommandTest, AQualifiedProcedureRunsInItsOwnDatabase) {
  EXPECT_EQ(account_->CurrentDatabase(), "zkdata_001_2026");
  auto command = ProcedureCommand(Budget() + "..test_Rows");
  ASSERT_EQ(command->Parameters().Count(), 3);
  command->Parameters().Item(1).Value(Variant("A"));
  command->Parameters().Item(2).Value(Variant(1));
  auto rows = command->Execute();
  EXPECT_EQ(command->Parameters().Item(0).Value(), Variant(0)) << "no return value declared";
  ASSERT_EQ(rows->RecordCount(), 2);
  EXPECT_EQ(rows->Value("cCode"), Variant("A1"));
  EXPECT_EQ(account_->CurrentDatabase(), "zkdata_001_2026") << "the caller's stays";

  command->Parameters().Item(2).Value(Variant());
  EXPECT_EQ(command->Execute()->RecordCount(), 0) << "without value the argument is Null";
}

TEST_P(CommandTest, ArgumentsAreConvertedToTheDeclaredTypes) {
  auto command = ProcedureCommand(Budget() + ".dbo.test_Echo");
  const std::vector<Variant> arguments = {Variant("5.7"), Variant(int32_t{3}), Variant("True"),
                                          Variant("2026-3-5"), Variant(12)};
  for (size_t i = 0; i < arguments.size(); ++i) {
    command->Parameters().Item(static_cast<int32_t>(i + 1)).Value(arguments[i]);
  }
  auto row = command->Execute();
  EXPECT_EQ(row->Value("i"), Variant(5));
  EXPECT_EQ(row->Value("f"), Variant(3.0));
  EXPECT_EQ(row->Value("b"), Variant(1));
  EXPECT_EQ(row->Value("d"), Variant("2026-03-05"));
  EXPECT_EQ(row->Value("s"), Variant("12"));

  command->Parameters().Item(1).Value(Variant("abc"));
  const std::string text = test::ErrorTextOf([&] { command->Execute(); });
  EXPECT_NE(text.find("@i"), std::string::npos) << text;
}

TEST_P(CommandTest, ExecRunsAProcedureAndGivesTheRowsOfItsLastQuery) {
  auto rows = account_->Execute("exec " + Budget() + "..test_Rows 'A', 2");
  ASSERT_EQ(rows->RecordCount(), 1);
  EXPECT_EQ(rows->Value("cCode"), Variant("A2"));
  EXPECT_EQ(server_.Scalar(Budget(), "select sum(iSeen) from T_Proc"), Variant(2))
      << "the update before it ran";
  EXPECT_EQ(account_->CurrentDatabase(), "zkdata_001_2026");
}

TEST_P(CommandTest, BadCallsAreClearErrors) {
  struct Case {
    const char* what;
    std::function<void()> action;
    const char* expected;
  };
  const Case cases[] = {
      {"unknown procedure", [&] { ProcedureCommand(Budget() + "..nosuch")->Execute(); },
       "Could not find stored procedure 'nosuch'"},
      {"database without procedures", [&] { ProcedureCommand("ZKSystem..nosuch")->Parameters(); },
       "Could not find stored procedure 'nosuch'"},
      {"too many arguments",
       [&] { account_->Execute("exec " + Budget() + "..test_Count 'a', 1, 2"); },
       "too many arguments"},
      {"no connection",
       [] {
         Command command;
         command.CommandText("select 1");
         command.Execute();
       },
       "closed or invalid"},
  };
  for (const Case& c : cases) {
    const std::string text = test::ErrorTextOf(c.action);
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.what << ": " << text;
  }
}

TEST_P(CommandTest, ATextCommandRunsItsText) {
  Command command;
  command.ActiveConnection(account_);
  command.CommandType(adCmdText);
  command.CommandText("select count(*) as n from " + Budget() + "..T_Proc");
  EXPECT_EQ(command.Parameters().Count(), 0);
  EXPECT_EQ(command.Execute()->Value("n"), Variant(3));
}

INSTANTIATE_TEST_SUITE_P(Drivers, CommandTest, ::testing::ValuesIn(test::kDrivers),
                         test::DriverName);

}  // namespace
}  // namespace corvane::ado
