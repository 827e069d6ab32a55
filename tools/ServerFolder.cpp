#include "tools/ServerFolder.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace corvane::tools {
namespace {

namespace fs = std::filesystem;

using Handle = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;
using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

Handle Open(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  Handle handle(db, &sqlite3_close);
  if (rc != SQLITE_OK) {
    throw std::runtime_error(path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
  }
  return handle;
}

void Run(sqlite3* db, const std::string& sql, const std::string& what) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    throw std::runtime_error(what + ": " + text);
  }
}

// Runs one statement with its text values bound (paths and connection strings never become
// part of the SQL text) and collects the rows it returns, each column as text.
std::vector<std::vector<std::string>> RunBound(const std::string& path, const std::string& sql,
                                               const std::vector<std::string>& values) {
  Handle db = Open(path, SQLITE_OPEN_READWRITE);
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    throw std::runtime_error(path + ": " + sqlite3_errmsg(db.get()));
  }
  Statement statement(raw, &sqlite3_finalize);
  for (size_t i = 0; i < values.size(); ++i) {
    sqlite3_bind_text(raw, static_cast<int>(i + 1), values[i].c_str(),
                      static_cast<int>(values[i].size()), SQLITE_TRANSIENT);
  }
  std::vector<std::vector<std::string>> rows;
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    std::vector<std::string>& row = rows.emplace_back();
    for (int column = 0; column < sqlite3_column_count(raw); ++column) {
      const unsigned char* text = sqlite3_column_text(raw, column);
      row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
  }
  if (rc != SQLITE_DONE) throw std::runtime_error(path + ": " + sqlite3_errmsg(db.get()));
  return rows;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::string TwoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

ServerFolder::ServerFolder(std::string folder, std::string schemaFolder)
    : folder_(std::move(folder)), schemaFolder_(std::move(schemaFolder)) {}

std::string ServerFolder::AccountDatabase(const std::string& account, const std::string& year) {
  return "ZKDATA_" + account + "_" + year;
}

std::string ServerFolder::BudgetDatabase(const std::string& account, const std::string& year) {
  return "ZKBUDGET_" + account + "_" + year;
}

std::string ServerFolder::CtrlAccountId(const std::string& account) {
  return "{C0A1B2C3-0001-0000-0000-000000000" + account + "}";
}

std::string ServerFolder::DatabasePath(const std::string& database) const {
  return folder_ + "/" + Lower(database) + ".db";
}

bool ServerFolder::Holds(const std::string& database) const {
  return fs::exists(DatabasePath(database));
}

std::string ServerFolder::ConnectionString(const std::string& database) const {
  return "Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Password=;Initial Catalog=" +
         database + ";Data Source=" + folder_ + ";";
}

std::string ServerFolder::LocalConnectionString(const std::string& database) {
  return "Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Password=;Initial Catalog=" +
         database + ";Data Source=" + kLocalServer + ";";
}

std::string ServerFolder::ServerString(const std::string& server, const std::string& database) {
  return "server=" + server + ";database=" + database + ";password=;";
}

std::vector<std::pair<std::string, std::string>> ServerFolder::MonthlyPeriods(
    const std::string& year) {
  const int lastDay[] = {
      31, IsLeapYear(std::stoi(year)) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::vector<std::pair<std::string, std::string>> periods;
  for (int month = 1; month <= 12; ++month) {
    const std::string prefix = year + "-" + TwoDigits(month) + "-";
    periods.emplace_back(prefix + "01", prefix + std::to_string(lastDay[month - 1]));
  }
  return periods;
}

void ServerFolder::Create(const std::string& account, const std::string& year) const {
  const std::string accountDb = AccountDatabase(account, year);
  const std::string budgetDb = BudgetDatabase(account, year);
  for (const std::string& database : {accountDb, budgetDb}) {
    if (Holds(database)) throw std::runtime_error(DatabasePath(database) + " exists already");
  }
  if (HoldsPeriods(account, year)) {
    throw std::runtime_error(DatabasePath(SystemDatabase()) + " holds the periods of account " +
                             account + " in " + year + " already");
  }
  fs::create_directories(folder_);
  CreateDatabase(accountDb, ReadScript("account.sql"));
  CreateDatabase(budgetDb, ReadScript("budget.sql") + ReadScript("procedures_budget.sql"));
  if (!Holds(SystemDatabase())) CreateDatabase(SystemDatabase(), ReadScript("system.sql"));
  LinkBudget(account, year);
  AddPeriods(account, year);
}

bool ServerFolder::HoldsPeriods(const std::string& account, const std::string& year) const {
  if (!Holds(SystemDatabase())) return false;
  return !RunBound(DatabasePath(SystemDatabase()),
                   "SELECT 1 FROM KA_period WHERE cAcc_Id = ? AND iYear = ?", {account, year})
              .empty();
}

void ServerFolder::RunScript(const std::string& database, const std::string& script) const {
  Handle db = Open(DatabasePath(database), SQLITE_OPEN_READWRITE);
  Run(db.get(), "BEGIN;" + ReadScript(script) + ";COMMIT;", script);
}

void ServerFolder::Execute(const std::string& database, const std::string& sql,
                           const std::vector<std::string>& values) const {
  RunBound(DatabasePath(database), sql, values);
}

std::vector<std::vector<std::string>> ServerFolder::Query(
    const std::string& database, const std::string& sql,
    const std::vector<std::string>& values) const {
  return RunBound(DatabasePath(database), sql, values);
}

void ServerFolder::WriteSettings() const {
  const std::string path = folder_ + "/Corvane_Config.INI";
  if (fs::exists(path)) return;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "[DataSources]\r\n"
      << kLocalServer << "=sqlite:.\r\n"
      << "[MessageCenter]\r\nOutbox=" << LocalConnectionString(SystemDatabase()) << "\r\n";
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ServerFolder::ReadScript(const std::string& script) const {
  const std::string path = schemaFolder_ + "/" + script;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void ServerFolder::CreateDatabase(const std::string& database, const std::string& scripts) const {
  Handle db = Open(DatabasePath(database), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  Run(db.get(), "BEGIN;" + scripts + ";COMMIT;", database);
}

void ServerFolder::LinkBudget(const std::string& account, const std::string& year) const {
  const std::string accountDb = AccountDatabase(account, year);
  const std::string budgetDb = BudgetDatabase(account, year);
  RunBound(DatabasePath(accountDb),
           "INSERT INTO BG_BudgetAccount (cConnString, cCtrlAccountID) VALUES (?, ?)",
           {ServerString(kLocalServer, budgetDb), CtrlAccountId(account)});
  RunBound(DatabasePath(budgetDb),
           "INSERT INTO BG_CtrlAccount (cAccountID, cConnString) VALUES (?, ?)",
           {CtrlAccountId(account), ServerString(kLocalServer, accountDb)});
}

void ServerFolder::AddPeriods(const std::string& account, const std::string& year) const {
  const auto periods = MonthlyPeriods(year);
  for (size_t i = 0; i < periods.size(); ++i) {
    RunBound(DatabasePath(SystemDatabase()),
             "INSERT INTO KA_period (cAcc_Id, iYear, iId, dbegin, dend) VALUES (?, ?, ?, ?, ?)",
             {account, year, std::to_string(i + 1), periods[i].first, periods[i].second});
  }
}

}  // namespace corvane::tools
