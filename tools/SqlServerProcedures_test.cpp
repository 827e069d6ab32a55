// The procedures of schema/sqlserver/procedures_budget.sql give the rows and return values of
// the embedded ones: their statements, with the parts only SQL Server reads taken out (lock
// hints, NOCOUNT, the variable that carries the return value), run beside the embedded
// procedures on the embedded engine over the same data.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/SqlText.h"
#include "platform/Variant.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/Command.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Parameters.h"
#include "platform/ado/Recordset.h"
#include "tests/TestServer.h"
#include "tools/SqlServerSetup.h"

namespace corvane::tools {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "the T-SQL no longer holds: " << from;
  while (at != std::string::npos) {
    text.replace(at, from.size(), to);
    at = text.find(from, at + to.size());
  }
}

// The body of the T-SQL procedure `name` in the embedded engine's form: its statements
// between BEGIN and END, without what only SQL Server reads.
std::string EmbeddedForm(const std::string& name) {
  const std::string script =
      ReadText(fs::path(CORVANE_SOURCE_DIR) / "schema/sqlserver/procedures_budget.sql");
  for (const SqlServerSetup::Batch& batch : SqlServerSetup::SplitBatches(script)) {
    if (batch.text.find("CREATE PROCEDURE dbo." + name + "\n") == std::string::npos) continue;
    const size_t begin = batch.text.find("\nBEGIN\n") + 7;
    std::string body = batch.text.substr(begin, batch.text.rfind("\nEND") - begin);
    Replace(body, "SET NOCOUNT ON;", "");
    Replace(body, "dbo.", "");
    if (body.find("BG_CtrlFactDatas") != std::string::npos) {
      Replace(body, " WITH (UPDLOCK, HOLDLOCK)", "");
    }
    if (body.find("@iNotApproved") != std::string::npos) {
      Replace(body, "DECLARE @iNotApproved int;", "");
      Replace(body, "SELECT @iNotApproved = COUNT(*)", "SELECT COUNT(*) AS iNotApproved");
      body = body.substr(0, body.find("SELECT @iNotApproved AS iNotApproved;"));
    }
    while (!body.empty() && (body.back() == ';' || std::isspace(body.back()))) body.pop_back();
    return body;
  }
  ADD_FAILURE() << "no procedure " << name;
  return "";
}

// Fact and budget records of the calibers a call can meet: hierarchical codes, a record with
// an empty key or code, a Null code, keys in other positions, another target group and
// another item.
const char kData[] = R"sql(
insert into BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, cCaliberKey2,
  cCaliberCode2, cCaliberKey3, cCaliberCode3, cPeriod, fPeriod1, fPeriod2, fPeriod4) values
  ('01', '12210001', 'Dept', '01', '', '', '', '', '0', 1, 2, 0),
  ('01', '12110001', 'Dept', '01', '', '', '', '', '0', 3, 4, 0),
  ('01', '12410001', 'Dept', '01', '', '', '', '', '0', 5, 6, 0),
  ('01', '12210001', 'Dept', '0101', '', '', '', '', '0', 7, 8, 0),
  ('01', '12210001', 'Dept', '02', '', '', '', '', '1', 9, 0, 10),
  ('01', '12210001', 'Dept', '', '', '', '', '', '2', 11, 0, 0),
  ('01', '12210001', 'Dept', NULL, 'Proj', 'P', '', '', '0', 12, 0, 0),
  ('01', '12210001', '', '', '', '', '', '', '0', 13, 0, 0),
  ('01', '12210001', 'Proj', 'P1', 'Dept', '01', '', '', '0', 14, 0, 0),
  ('01', '12210001', 'Proj', 'P1', 'Dept', '01', 'Area', 'N', '0', 15, 0, 0),
  ('01', '12210002', 'Dept', '01', '', '', '', '', '0', 16, 0, 0),
  ('01', '12210001', 'Dept', 'O''1', '', '', '', '', '0', 17, 0, 0),
  ('02', '12210001', 'Dept', '01', '', '', '', '', '0', 18, 0, 0);
insert into BG_BudgetDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, cCaliberKey2,
  cCaliberCode2, cCaliberKey3, cCaliberCode3, iPeriodType, bApproved, fPeriod1, fPeriod2) values
  ('01', '11210001', 'Dept', '01', '', '', '', '', 1, 1, 100, 200),
  ('01', '11110001', 'Dept', '01', '', '', '', '', 0, 0, 300, 400),
  ('01', '11210001', 'Dept', '0101', '', '', '', '', 2, 0, 500, 0),
  ('01', '11210001', 'Dept', '', '', '', '', '', 0, 0, 600, 0),
  ('01', '11210001', '', '', '', '', '', '', 0, 0, 700, 0),
  ('01', '11210001', 'Proj', 'P1', 'Dept', '01', '', '', 3, 0, 800, 0),
  ('01', '11210002', 'Dept', '01', '', '', '', '', 0, 0, 900, 0);
)sql";

// Every row of a procedure's result, each value as text ("<null>" for Null), then its return
// value.
std::string Outcome(const std::shared_ptr<ado::Connection>& connection,
                    const std::string& procedure, const std::vector<Variant>& arguments) {
  auto command = std::make_shared<ado::Command>();
  command->ActiveConnection(connection);
  command->CommandType(ado::adCmdStoredProc);
  command->CommandText(procedure);
  for (size_t i = 0; i < arguments.size(); ++i) {
    command->Parameters().Item(static_cast<int32_t>(i + 1)).Value(arguments[i]);
  }
  std::shared_ptr<ado::Recordset> rows = command->Execute();
  std::string text;
  for (; !rows->Eof(); rows->MoveNext()) {
    for (int32_t i = 0; i < rows->Fields().Count(); ++i) {
      const ado::Field field = rows->Fields().Item(i);
      text +=
          field.Name() + "=" + (field.Value().IsNull() ? "<null>" : field.Value().ToString()) + " ";
    }
    text += "\n";
  }
  return text + "returns " + command->Parameters().Item(0).Value().ToString();
}

TEST(SqlServerProceduresTest, TheTsqlProceduresGiveTheEmbeddedRowsAndReturnValues) {
  test::TestServer server;
  const std::string budget = server.BudgetDatabase();
  server.Exec(budget, kData);
  for (const char* name : {"BG_GetCtrlFactDatas", "BG_GetYSKZSJS2", "BG_CheckApproveForBGCtrl"}) {
    server.Exec(budget,
                "insert into corvane_procedures (cName, cParameters, bHasReturnValue, cBody) "
                "select cName || '_tsql', cParameters, bHasReturnValue, " +
                    SqlText::Quote(EmbeddedForm(name)) +
                    " from corvane_procedures where cName = '" + name + "'");
  }
  auto connection = std::make_shared<ado::Connection>();
  connection->Open(server.BudgetConnectionString());

  const std::vector<std::vector<std::string>> calls = {
      {"01", "001", "Dept", "01", "", "", "", ""},
      {"01", "001", "Dept", "010102", "", "", "", ""},
      {"01", "001", "DEPT", "0101", "", "", "", ""},
      {"01", "001", "Proj", "P1", "Dept", "01", "", ""},
      {"01", "001", "Area", "N", "Proj", "P1", "Dept", "01"},
      {"01", "001", "Dept", "O'1", "", "", "", ""},
      {"01", "002", "Dept", "01", "", "", "", ""},
      {"01", "001", "Other", "x", "", "", "", ""},
      {"02", "001", "Dept", "01", "", "", "", ""},
      {"03", "001", "", "", "", "", "", ""},
  };
  for (const auto& call : calls) {
    std::vector<Variant> arguments(call.begin(), call.end());
    std::string shown;
    for (const std::string& argument : call) shown += "'" + argument + "' ";
    for (const char* name : {"BG_GetCtrlFactDatas", "BG_GetYSKZSJS2"}) {
      const std::string embedded = Outcome(connection, name, arguments);
      EXPECT_EQ(Outcome(connection, std::string(name) + "_tsql", arguments), embedded)
          << name << " " << shown;
    }
    // The budget target of the call's target group, then the period layout and period.
    arguments[1] = Variant("11210" + call[1]);
    arguments.push_back(Variant(int16_t{0}));
    arguments.push_back(Variant(int16_t{2}));
    const std::string embedded = Outcome(connection, "BG_CheckApproveForBGCtrl", arguments);
    EXPECT_EQ(Outcome(connection, "BG_CheckApproveForBGCtrl_tsql", arguments), embedded) << shown;
  }
  // The calls reach records of every kind: rows and counts above 0 are compared too.
  EXPECT_NE(Outcome(connection, "BG_GetYSKZSJS2_tsql",
                    {Variant("01"), Variant("001"), Variant("Dept"), Variant("01"), Variant(""),
                     Variant(""), Variant(""), Variant("")})
                .find("designPeriod=1"),
            std::string::npos);
  EXPECT_EQ(
      Outcome(connection, "BG_CheckApproveForBGCtrl_tsql",
              {Variant("01"), Variant("11210001"), Variant("Dept"), Variant("0101"), Variant(""),
               Variant(""), Variant(""), Variant(""), Variant(int16_t{0}), Variant(int16_t{2})})
          .substr(0, 15),
      "iNotApproved=3 ");
}

}  // namespace
}  // namespace corvane::tools
