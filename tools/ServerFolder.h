#pragma once

#include <string>
#include <utility>
#include <vector>

namespace corvane::tools {

// A SQLite server folder as the command-line host lays it out: one file per database
// ("<lower-cased name>.db"), built from the DDL scripts of a schema folder. An account
// database "ZKDATA_<account>_<year>" is linked to its budget database
// "ZKBUDGET_<account>_<year>"; the system database is "ZKSystem". The links and the
// settings name the server "local", which the folder's own Corvane_Config.INI maps to the
// folder itself: a copied or moved folder keeps working and reaches only its own databases.
//
//   ServerFolder server("/srv/books", "/opt/corvane/schema");
//   server.Create("001", "2026");
//   server.RunScript(server.BudgetDatabase("001", "2026"), "demo_budget.sql");
class ServerFolder {
 public:
  ServerFolder(std::string folder, std::string schemaFolder);

  static std::string AccountDatabase(const std::string& account, const std::string& year);
  static std::string BudgetDatabase(const std::string& account, const std::string& year);
  static std::string SystemDatabase() { return "ZKSystem"; }
  // The control account id under which the budget database knows the account.
  static std::string CtrlAccountId(const std::string& account);
  // The suite's own form of a database on a server, as the budget link stores it.
  static std::string ServerString(const std::string& server, const std::string& database);
  // The first and last day ("yyyy-mm-dd") of the twelve monthly accounting periods of a year.
  static std::vector<std::pair<std::string, std::string>> MonthlyPeriods(const std::string& year);

  const std::string& Folder() const { return folder_; }
  std::string DatabasePath(const std::string& database) const;
  bool Holds(const std::string& database) const;
  // Provider form, as the component opens it.
  std::string ConnectionString(const std::string& database) const;
  // Provider form on the server "local": the folder whose settings map it.
  static std::string LocalConnectionString(const std::string& database);

  // Creates the folder when missing and lays out the account and budget databases of an
  // account year, and the system database when missing: the schema, the budget link in both
  // directions and the twelve monthly accounting periods. Throws std::runtime_error when the
  // account year is there already.
  void Create(const std::string& account, const std::string& year) const;
  // Runs a script of the schema folder on a database of this folder.
  void RunScript(const std::string& database, const std::string& script) const;
  // Runs one statement on a database of this folder with its "?" parameters bound to
  // `values` (texts).
  void Execute(const std::string& database, const std::string& sql,
               const std::vector<std::string>& values) const;
  // The rows of a query on a database of this folder, each column as text ("" for NULL).
  std::vector<std::vector<std::string>> Query(const std::string& database, const std::string& sql,
                                              const std::vector<std::string>& values) const;
  // Writes Corvane_Config.INI into the folder unless it is there: the server "local" is the
  // folder itself, the message centre's outbox the system database's MC_Outbox.
  void WriteSettings() const;

  static constexpr const char* kLocalServer = "local";

 private:
  bool HoldsPeriods(const std::string& account, const std::string& year) const;
  std::string ReadScript(const std::string& script) const;
  void CreateDatabase(const std::string& database, const std::string& scripts) const;
  void LinkBudget(const std::string& account, const std::string& year) const;
  void AddPeriods(const std::string& account, const std::string& year) const;

  std::string folder_;
  std::string schemaFolder_;
};

}  // namespace corvane::tools
