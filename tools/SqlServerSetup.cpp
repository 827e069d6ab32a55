/*
 * Lays out an account year's databases on SQL Server over ODBC from the T-SQL scripts of a schema
 * folder. Create checks the account, year and data source names before connecting, then makes sure
 * the server is SQL Server, that neither the account nor the budget database exists yet and that
 * the collations fit. CreateDatabase reads a database's scripts, creates and selects it, and runs
 * each batch SplitBatches cuts at GO lines. Link and AddPeriods then join the two databases and
 * give the year its periods. Every database is recorded in `created` right after its CREATE, so
 * any failure that follows drops exactly what this run made.
 */
#include "tools/SqlServerSetup.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "core/modGlobal.h"
#include "platform/Error.h"
#include "platform/Variant.h"
#include "platform/ado/OdbcConnection.h"
#include "platform/ado/SessionFactory.h"
#include "platform/ado/SqlTokenizer.h"
#include "tools/ServerFolder.h"

namespace corvane::tools {
namespace {

// Unless the connection string's Connect Timeout says otherwise.
constexpr int32_t kDefaultLoginTimeoutSeconds = 30;
// Creating a database may take the server a while; no statement here waits on a lock.
constexpr int32_t kCommandTimeoutSeconds = 600;

std::string Trimmed(const std::string& line) {
  // Spaces, tabs and a carriage return are cut from both ends, so "  go \r" gives "go"; a line of
  // blanks alone gives "".
  const size_t begin = line.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  // The length runs from the first kept character through the last, both included.
  return line.substr(begin, line.find_last_not_of(" \t\r") - begin + 1);
}

bool IsGo(const std::string& line) {
  // After trimming, only a word of exactly two letters counts, so "GO;", "GOTO done" and "SELECT 1
  // GO" never end a batch.
  const std::string word = Trimmed(line);
  return word.size() == 2 && (word[0] == 'G' || word[0] == 'g') &&
         (word[1] == 'O' || word[1] == 'o');
}

// Blanks and comments only. A batch the tokenizer cannot read goes to the server, which
// says what is wrong with it.
bool IsEmptyBatch(const std::string& text) {
  try {
    return ado::SqlTokenizer::Tokenize(text).empty();
  } catch (const Error&) {
    return false;
  }
}

bool IsDigits(const std::string& text, size_t length) {
  // The length must match exactly, so "2026;DROP" fails here before its characters are looked at.
  if (text.size() != length) return false;
  for (char c : text) {
    // Only ASCII digits pass, so "0]1" is refused, and so are signs and spaces.
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A validated database name in brackets.
std::string Quoted(const std::string& database) {
  // Brackets alone would be closed early by a "]" inside the name, so the name must pass
  // RequireIdentifier first.
  modGlobal::RequireIdentifier(database, "database name");
  return "[" + database + "]";
}

bool Exists(ado::OdbcConnection& server, const std::string& database) {
  // DB_ID gives NULL for a database the server lacks; the name goes as a parameter, not as text in
  // the statement.
  const ado::RowSet rows = server.Execute("SELECT DB_ID(?) AS id", {Variant(database)});
  // Exactly one row with a non-NULL id is needed; no row, or a NULL one, counts as absent.
  return rows.RowCount() == 1 && !rows.values.front().IsNull();
}

// A collation name's parts between its "_"s.
std::vector<std::string> NameParts(const std::string& name) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Using "<=" keeps a last part after a trailing "_" and yields one empty part for "":
  // "Chinese_PRC_CI_AS" gives Chinese, PRC, CI and AS.
  while (start <= name.size()) {
    size_t end = name.find('_', start);
    if (end == std::string::npos) end = name.size();
    parts.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The new databases take the server's collation; an existing system database keeps its own.
void RequireAcceptedCollations(ado::OdbcConnection& server, bool newSystem) {
  std::string sql = "SELECT CONVERT(nvarchar(128), SERVERPROPERTY('Collation')) AS c";
  // The system database's own collation is only asked for when it already exists; a new one will
  // take the server's.
  if (!newSystem) {
    sql += " UNION ALL SELECT CONVERT(nvarchar(128), DATABASEPROPERTYEX('" +
           ServerFolder::SystemDatabase() + "', 'Collation'))";
  }
  // With UNION ALL each collation comes back as a row of its own, and every row is checked in
  // turn, so the first one refused ends the run.
  const ado::RowSet rows = server.Execute(sql, {});
  for (const Variant& value : rows.values) {
    // A NULL collation becomes "", which CollationRefusal answers with "the server names none".
    const std::string collation = value.IsNull() ? "" : value.ToString();
    const std::string refusal = SqlServerSetup::CollationRefusal(collation);
    if (!refusal.empty()) {
      throw std::runtime_error(
          "the collation " + collation + " is not one the suite works with: " + refusal +
          ". It needs a case-insensitive, accent-sensitive collation that holds Chinese text, "
          "such as Chinese_PRC_CI_AS, Chinese_PRC_CI_AS_KS_WS or Chinese_PRC_100_CI_AS_SC_UTF8 "
          "(see the README)");
    }
  }
}

bool HoldsPeriods(ado::OdbcConnection& server, const std::string& account,
                  const std::string& year) {
  const ado::RowSet rows =
      server.Execute("SELECT COUNT(*) AS n FROM " + Quoted(ServerFolder::SystemDatabase()) +
                         ".dbo.KA_period WHERE cAcc_Id = ? AND iYear = ?",
                     {Variant(account), Variant(static_cast<int32_t>(std::stoi(year)))});
  // Any count above zero means periods of this account and year are already there.
  return rows.RowCount() == 1 && rows.values.front().ToDouble() > 0;
}

void Link(ado::OdbcConnection& server, const std::string& account, const std::string& year,
          const std::string& dataSource) {
  const std::string accountDb = ServerFolder::AccountDatabase(account, year);
  const std::string budgetDb = ServerFolder::BudgetDatabase(account, year);
  const std::string id = ServerFolder::CtrlAccountId(account);
  // The account database points to the budget database and the budget database back to it; both
  // rows carry the same control-account id and name the server by `dataSource`.
  server.Execute("INSERT INTO " + Quoted(accountDb) +
                     ".dbo.BG_BudgetAccount (cConnString, cCtrlAccountID) VALUES (?, ?)",
                 {Variant(ServerFolder::ServerString(dataSource, budgetDb)), Variant(id)});
  server.Execute("INSERT INTO " + Quoted(budgetDb) +
                     ".dbo.BG_CtrlAccount (cAccountID, cConnString) VALUES (?, ?)",
                 {Variant(id), Variant(ServerFolder::ServerString(dataSource, accountDb))});
}

// One statement, so an existing system database gains all twelve periods or none. Dates go
// as yyyymmdd, the form the server reads alike in every language.
void AddPeriods(ado::OdbcConnection& server, const std::string& account, const std::string& year) {
  std::string sql = "INSERT INTO " + Quoted(ServerFolder::SystemDatabase()) +
                    ".dbo.KA_period (cAcc_Id, iYear, iId, dbegin, dend) VALUES ";
  std::vector<Variant> values;
  const auto periods = ServerFolder::MonthlyPeriods(year);
  for (size_t i = 0; i < periods.size(); ++i) {
    // Five placeholders per period, joined by commas into one multi-row VALUES list.
    sql += i == 0 ? "(?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?)";
    std::string begin = periods[i].first;
    std::string end = periods[i].second;
    // Erasing each "-" turns a yyyy-mm-dd text into yyyymmdd.
    std::erase(begin, '-');
    std::erase(end, '-');
    values.insert(values.end(),
                  {Variant(account), Variant(static_cast<int32_t>(std::stoi(year))),
                   Variant(static_cast<int32_t>(i + 1)), Variant(begin), Variant(end)});
  }
  server.Execute(sql, values);
}

// Drops what this run created, so the next run starts clean. A drop that fails leaves the
// database for the operator; the error that ended the run is the one reported.
void DropAgain(ado::OdbcConnection& server, const std::vector<std::string>& created) {
  try {
    // A database in use by this connection cannot be dropped, and CreateDatabase left the last one
    // selected; if even switching to master fails, nothing is dropped.
    server.Execute("USE [master]", {});
  } catch (const Error&) {
    return;
  }
  for (const std::string& database : created) {
    // Each drop is tried on its own, so one that fails does not keep the rest from being dropped.
    try {
      server.Execute("DROP DATABASE " + Quoted(database), {});
    } catch (const Error&) {
    }
  }
}

}  // namespace

SqlServerSetup::SqlServerSetup(std::string odbcConnectionString, std::string schemaFolder)
    : connectionString_(std::move(odbcConnectionString)), schemaFolder_(std::move(schemaFolder)) {}

std::vector<SqlServerSetup::Batch> SqlServerSetup::SplitBatches(const std::string& script) {
  std::vector<Batch> batches;
  Batch batch;
  std::istringstream in(script);
  std::string line;
  // The number of the line just read, counted from 1.
  int number = 0;
  auto finish = [&](int next) {
    // The batch is kept only when it holds more than blanks and comments; the next one is set to
    // start at line `next`.
    if (!IsEmptyBatch(batch.text)) batches.push_back(batch);
    batch = Batch{"", next};
  };
  while (std::getline(in, line)) {
    ++number;
    if (IsGo(line)) {
      finish(number + 1);
    } else {
      // std::getline drops the newline, so one is added back; a last line without one still ends
      // in "\n", while a carriage return before it stays in the text.
      batch.text += line + "\n";
    }
  }
  // Flushes whatever follows the last GO; an empty script leaves only an empty batch, which is
  // dropped.
  finish(number + 1);
  return batches;
}

std::string SqlServerSetup::CollationRefusal(const std::string& collation) {
  const std::vector<std::string> parts = NameParts(collation);
  // Parts are compared whole, so "CI" never matches "CS" and "AS" never matches "AI".
  const auto has = [&parts](const char* part) {
    return std::find(parts.begin(), parts.end(), part) != parts.end();
  };
  // The order of checks decides the reason given: an empty name first, then binary, case, accent
  // and code page.
  if (collation.empty()) return "the server names none";
  if (has("BIN") || has("BIN2")) {
    return "it is binary, so letter case counts, and object names are written in any letter case";
  }
  if (!has("CI")) return "it is case-sensitive, and object names are written in any letter case";
  if (!has("AS")) {
    return "it is accent-insensitive, and the component matches codes in memory with their "
           "accents";
  }
  // A prefix test: "SQL_Latin1_General_CP1_CI_AS" passes CI and AS but neither starts with
  // "Chinese_" nor has a UTF8 part, so it is refused here.
  if (collation.rfind("Chinese_", 0) != 0 && !has("UTF8")) {
    return "its code page holds no Chinese text";
  }
  return "";
}

bool SqlServerSetup::IsDataSourceName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    // Only ASCII letters, digits, "_", "-" and "." pass, so ";", "=", spaces, quotes, braces and
    // brackets never get into the connection strings the links hold.
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

void SqlServerSetup::Create(const std::string& account, const std::string& year,
                            const std::string& dataSource) const {
  if (!IsDigits(account, 3)) throw std::runtime_error("the account is three digits, like 001");
  if (!IsDigits(year, 4)) throw std::runtime_error("the year is four digits, like 2026");
  if (!IsDataSourceName(dataSource)) {
    throw std::runtime_error("the data source name \"" + dataSource +
                             "\" may hold letters, digits, \"_\", \"-\" and \".\" only");
  }
  const std::string accountDb = ServerFolder::AccountDatabase(account, year);
  const std::string budgetDb = ServerFolder::BudgetDatabase(account, year);
  const std::string systemDb = ServerFolder::SystemDatabase();
  // The result is thrown away; the call is made only for RequireIdentifier's check, so a bad
  // generated name fails before any connection.
  for (const std::string& database : {accountDb, budgetDb, systemDb}) Quoted(database);

  ado::OdbcConnection server(
      connectionString_,
      ado::SessionFactory::ConnectTimeout(connectionString_, kDefaultLoginTimeoutSeconds),
      ado::OdbcConnection::Text::Unicode);
  server.QueryTimeout(kCommandTimeoutSeconds);
  const std::string dbms = server.DbmsName();
  // Any driver whose name lacks "SQL Server" is refused, so another database's ODBC driver is
  // never used to create these databases.
  if (dbms.find("SQL Server") == std::string::npos) {
    throw std::runtime_error("the data source is " + dbms +
                             ", not SQL Server: init --odbc lays out SQL Server databases");
  }
  // Procedures keep the options they are created with; these are the ones ODBC and OLE DB
  // clients run with.
  server.Execute("SET ANSI_NULLS ON; SET QUOTED_IDENTIFIER ON;", {});
  for (const std::string& database : {accountDb, budgetDb}) {
    // Either database being there already ends the run before anything is created, and the
    // database is left untouched.
    if (Exists(server, database)) {
      throw std::runtime_error("the server holds " + database + " already; it is left as it is");
    }
  }
  // Whether the system database exists decides three things: if its collation is checked, if it is
  // created, and if its periods are looked for.
  const bool newSystem = !Exists(server, systemDb);
  RequireAcceptedCollations(server, newSystem);
  // A newly created system database holds no periods, so the check only runs against an existing
  // one.
  if (!newSystem && HoldsPeriods(server, account, year)) {
    throw std::runtime_error(systemDb + " holds the periods of account " + account + " in " + year +
                             " already");
  }
  std::vector<std::string> created;
  try {
    CreateDatabase(server, accountDb, AccountScripts(), created);
    CreateDatabase(server, budgetDb, BudgetScripts(), created);
    // Created last, so a failure in the account or budget scripts never leaves a new system
    // database behind.
    if (newSystem) CreateDatabase(server, systemDb, SystemScripts(), created);
    Link(server, account, year, dataSource);
    AddPeriods(server, account, year);
  } catch (...) {
    DropAgain(server, created);
    throw;
  }
}

std::string SqlServerSetup::ReadScript(const std::string& script) const {
  const std::string path = schemaFolder_ + "/sqlserver/" + script;
  // Binary mode keeps the bytes as stored, with no line-ending translation on any platform.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void SqlServerSetup::CreateDatabase(ado::OdbcConnection& server, const std::string& database,
                                    const std::vector<std::string>& scripts,
                                    std::vector<std::string>& created) const {
  std::vector<std::string> texts;
  // Every script is read before CREATE DATABASE, so a missing file fails the run before the server
  // is touched.
  for (const std::string& script : scripts) texts.push_back(ReadScript(script));
  server.Execute("CREATE DATABASE " + Quoted(database), {});
  // Recorded at once, so DropAgain removes the database even if USE or the first batch fails.
  created.push_back(database);
  // Selecting the database makes the scripts' unqualified names land in it.
  server.Execute("USE " + Quoted(database), {});
  for (size_t i = 0; i < scripts.size(); ++i) {
    for (const Batch& batch : SplitBatches(texts[i])) {
      try {
        server.Execute(batch.text, {});
      } catch (const Error& error) {
        throw std::runtime_error(database + ": " + scripts[i] + ", batch at line " +
                                 std::to_string(batch.line) + ": " + error.description());
      }
    }
  }
}

}  // namespace corvane::tools
