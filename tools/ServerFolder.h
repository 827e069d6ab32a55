#pragma once

#include <functional>
#include <stdexcept>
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
// Every database is opened through the folder's file layer (ado::FolderVfs), as the component
// opens it, so what a killed commit left is resolved against the folder wherever it is now.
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

  // Thrown by Create when the folder holds the account year, or a part of it, already.
  struct AlreadyThere : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  // What Create did: it completed a killed Create of this very account year instead of laying
  // it out, or it laid it out, keeping the system database and Corvane_Config.INI where the
  // folder held them.
  struct Created {
    bool finished = false;
    bool systemKept = false;
    bool settingsKept = false;
  };

  // Lays out the account and budget databases of an account year, and the system database
  // and Corvane_Config.INI when missing: the schema, the budget link in both directions and
  // the twelve monthly accounting periods. One init of a folder at a time: it holds the
  // folder's FolderLock for its whole run, so inits started at once run one after another.
  // All or nothing, even when the process is killed: a new folder is built beside its place
  // and renamed into it; an account year added to a folder that exists is built under hidden
  // names, and a note written last puts the files in place (the next Create completes it
  // after a kill, before anything else). The databases are checked whole before the account
  // year counts as laid out. Throws AlreadyThere when the account year is there already,
  // std::runtime_error when it fails: its message says that the folder is as it was, or,
  // once the note is written, what is in place and that the next Create finishes it.
  Created Create(const std::string& account, const std::string& year) const;
  // Called after each step that changes the disk (tests stop the process there).
  void OnStep(std::function<void(const std::string& step)> hook) { onStep_ = std::move(hook); }
  // Runs a script of the schema folder on a database of this folder.
  void RunScript(const std::string& database, const std::string& script) const;
  // Runs one statement on a database of this folder with its "?" parameters bound to
  // `values` (texts).
  void Execute(const std::string& database, const std::string& sql,
               const std::vector<std::string>& values) const;
  // The rows of a query on a database of this folder, each column as text ("" for NULL).
  std::vector<std::vector<std::string>> Query(const std::string& database, const std::string& sql,
                                              const std::vector<std::string>& values) const;

  static constexpr const char* kLocalServer = "local";

 private:
  // Completes an addition that was killed after its note was written and removes what an
  // addition killed before it left behind (see RemoveStaged). Returns the account year it
  // completed ("<account> <year>"), or "". Runs under the folder's lock.
  std::string FinishInterrupted(const std::string& account, const std::string& year) const;
  // Throws AlreadyThere when a database or the periods of the account year are there.
  void RefuseHeld(const std::string& account, const std::string& year) const;
  bool HoldsPeriods(const std::string& account, const std::string& year) const;
  std::string ReadScript(const std::string& script) const;
  // The hidden name a database is built under before it is put in place, and the one used
  // before it.
  std::string StagedPath(const std::string& database) const;
  std::string FormerlyStagedPath(const std::string& database) const;
  // The databases an init of an account year stages.
  static std::vector<std::string> StagedDatabases(const std::string& account,
                                                  const std::string& year);
  std::string NotePath() const;
  void CreateFresh(const std::string& account, const std::string& year) const;
  void AddAccountYear(const std::string& account, const std::string& year) const;
  // Stages the databases of an added account year and writes its note; on a failure it
  // removes what it staged.
  void StageAddition(const std::string& account, const std::string& year) const;
  // Takes back what a failed StageAddition made (its note included); says how the folder is
  // left.
  std::string Unstage(const std::string& account, const std::string& year) const;
  void FinishAddition(const std::string& account, const std::string& year) const;
  void PlaceAddition(const std::string& account, const std::string& year) const;
  // What an addition stopped after its note leaves: its databases in place and those still
  // staged.
  std::string AdditionLeft(const std::string& account, const std::string& year) const;
  // Removes what an addition stages; `account` and `year` are those of the running init.
  void RemoveStaged(const std::string& account, const std::string& year) const;
  void AdoptFormerlyStaged(const std::string& account, const std::string& year) const;
  // What is missing or broken ("" when nothing is): the account database at `accountPath`
  // and the budget database in place must open and hold their links to each other, the
  // system database the twelve periods of the year.
  std::string WhyNotWhole(const std::string& account, const std::string& year,
                          const std::string& accountPath) const;
  void LayOut(const std::string& account, const std::string& year) const;
  void CreateDatabase(const std::string& path, const std::string& scripts) const;
  void LinkBudget(const std::string& account, const std::string& year,
                  const std::string& accountPath, const std::string& budgetPath) const;
  void AddPeriods(const std::string& account, const std::string& year) const;
  // Writes Corvane_Config.INI into the folder unless it is there, under a temporary name
  // first: the server "local" is the folder itself, the message centre's outbox the system
  // database's MC_Outbox.
  void WriteSettings() const;
  std::string SettingsPath() const;
  void Step(const std::string& step) const;

  std::string folder_;
  std::string schemaFolder_;
  std::function<void(const std::string& step)> onStep_;
};

}  // namespace corvane::tools
