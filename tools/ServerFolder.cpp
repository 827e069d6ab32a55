#include "tools/ServerFolder.h"

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/ado/FolderVfs.h"
#include "tools/FolderLock.h"

namespace corvane::tools {
namespace {

namespace fs = std::filesystem;

using Handle = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;
using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// As long as the component waits for a database that another process writes (a check
// posting while an init adds periods to the system database).
constexpr int kBusyTimeoutMs = 60000;

// Through the file layer of the database's folder, as the component opens it: a folder moved,
// copied or restored after a killed commit over several of its databases then finds that
// commit's super-journal in itself, not where the folder was, and a database opened here first
// is rolled back with the others instead of being kept half committed.
Handle Open(const std::string& path, int flags) {
  const std::string folder = fs::path(path).parent_path().string();
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, ado::FolderVfs::For(folder).Name());
  Handle handle(db, &sqlite3_close);
  if (rc != SQLITE_OK) {
    throw std::runtime_error(path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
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

bool IsDigits(const std::string& text, size_t length) {
  if (text.size() != length) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The lower-cased name of a database: letters, digits and "_".
bool IsDatabaseFileName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

// Staged databases are named ".corvane-init-<database>.db.new": no file of a user's shares
// the prefix.
constexpr const char* kStagedPrefix = ".corvane-init-";
constexpr const char* kStagedSuffix = ".db.new";

// The names an addition stages files under (see StagedPath, the note and WriteSettings).
// Nothing else is ever removed as left over: not a database's journal, nor the engine's own
// files, nor a user's hidden files.
bool IsStagedName(const std::string& name) {
  const std::string prefix = kStagedPrefix;
  const std::string suffix = kStagedSuffix;
  if (name == ".corvane-init.new" || name == ".Corvane_Config.INI.new") return true;
  if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0) return false;
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  return IsDatabaseFileName(
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
}

// An addition whose staged databases are missing or not whole: no init finishes it until the
// folder is mended, which its message says.
struct Unfinishable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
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

ServerFolder::Created ServerFolder::Create(const std::string& account,
                                           const std::string& year) const {
  const FolderLock lock(folder_);
  if (!lock.InFolder()) {
    CreateFresh(account, year);
    return {};
  }
  if (FinishInterrupted(account, year) == account + " " + year) return {.finished = true};
  RefuseHeld(account, year);
  // Under the lock, no other init lays these out meanwhile.
  const Created created{.systemKept = Holds(SystemDatabase()),
                        .settingsKept = fs::exists(SettingsPath())};
  AddAccountYear(account, year);
  return created;
}

void ServerFolder::RefuseHeld(const std::string& account, const std::string& year) const {
  for (const std::string& database :
       {AccountDatabase(account, year), BudgetDatabase(account, year)}) {
    if (Holds(database)) throw AlreadyThere(folder_ + " already holds " + database);
  }
  if (HoldsPeriods(account, year)) {
    throw AlreadyThere(DatabasePath(SystemDatabase()) + " holds the periods of account " + account +
                       " in " + year + " already");
  }
}

std::string ServerFolder::FinishInterrupted(const std::string& account,
                                            const std::string& year) const {
  if (!fs::exists(NotePath())) {
    RemoveStaged(account, year);
    return "";
  }
  std::ifstream in(NotePath());
  std::string notedAccount;
  std::string notedYear;
  in >> notedAccount >> notedYear;
  if (!IsDigits(notedAccount, 3) || !IsDigits(notedYear, 4)) {
    throw std::runtime_error(NotePath() + ": not a note of an account year being added");
  }
  AdoptFormerlyStaged(notedAccount, notedYear);
  FinishAddition(notedAccount, notedYear);
  return notedAccount + " " + notedYear;
}

// A new folder is laid out whole beside its place, then renamed into it: a process killed
// before the rename leaves nothing where the folder goes.
void ServerFolder::CreateFresh(const std::string& account, const std::string& year) const {
  fs::path target(folder_);
  if (!target.has_filename()) target = target.parent_path();
  const fs::path parent = target.parent_path();
  fs::create_directories(parent);
  // Only the holder of the folder's lock builds it, so a staging folder found here is one a
  // killed init left.
  const std::string prefix = "." + target.filename().string() + ".init-";
  for (const auto& entry : fs::directory_iterator(parent)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory() && name.rfind(prefix, 0) == 0 && name.size() > prefix.size() &&
        IsDigits(name.substr(prefix.size()), name.size() - prefix.size())) {
      fs::remove_all(entry.path());
    }
  }
  const fs::path staging = parent / (prefix + std::to_string(getpid()));
  try {
    fs::create_directory(staging);
    ServerFolder staged(staging.string(), schemaFolder_);
    staged.onStep_ = onStep_;
    staged.LayOut(account, year);
    const std::string why =
        staged.WhyNotWhole(account, year, staged.DatabasePath(AccountDatabase(account, year)));
    if (!why.empty()) throw std::runtime_error(why);
    fs::rename(staging, target);
  } catch (const std::exception& error) {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    throw std::runtime_error("account " + account + " in " + year + " is not laid out, and " +
                             folder_ + " is not made: " + error.what());
  }
  Step("folder in place");
}

// An account year added to a folder that holds others: its databases are built under hidden
// names; the note written last says that they are whole and which account year they are.
void ServerFolder::AddAccountYear(const std::string& account, const std::string& year) const {
  StageAddition(account, year);
  FinishAddition(account, year);
}

// Up to its note an addition changes nothing of the folder's own files: a failure leaves the
// folder as it was. The note it removes then is its own: any note found before was finished.
void ServerFolder::StageAddition(const std::string& account, const std::string& year) const {
  const std::string accountDb = AccountDatabase(account, year);
  const std::string budgetDb = BudgetDatabase(account, year);
  try {
    // A system database the folder holds gains the periods only once the note is written: one
    // this process may not write fails the init here. A statement that changes no row still
    // takes the write lock, as the periods' insert does.
    if (Holds(SystemDatabase())) {
      RunBound(DatabasePath(SystemDatabase()), "DELETE FROM KA_period WHERE 0", {});
    }
    CreateDatabase(StagedPath(accountDb), ReadScript("account.sql"));
    Step("account database");
    CreateDatabase(StagedPath(budgetDb),
                   ReadScript("budget.sql") + ReadScript("procedures_budget.sql"));
    Step("budget database");
    if (!Holds(SystemDatabase())) {
      CreateDatabase(StagedPath(SystemDatabase()), ReadScript("system.sql"));
      Step("system database");
    }
    LinkBudget(account, year, StagedPath(accountDb), StagedPath(budgetDb));
    Step("budget link");
    const std::string note = NotePath() + ".new";
    {
      std::ofstream out(note, std::ios::binary | std::ios::trunc);
      out << account << " " << year << "\n";
      if (!out.flush()) throw std::runtime_error("cannot write " + note);
    }
    fs::rename(note, NotePath());
    Step("note");
  } catch (const std::exception& error) {
    throw std::runtime_error("account " + account + " in " + year +
                             " is not laid out: " + error.what() + "; " + Unstage(account, year));
  }
}

std::string ServerFolder::Unstage(const std::string& account, const std::string& year) const {
  try {
    fs::remove(NotePath());
  } catch (const std::exception& error) {
    return std::string(error.what()) + ": the next init of account " + account + " in " + year +
           " finishes the addition";
  }
  try {
    RemoveStaged(account, year);
  } catch (const std::exception& error) {
    return std::string(error.what()) + ": the next init removes what this one staged";
  }
  return folder_ + " is as it was";
}

// Puts the staged databases of a noted account year in place. A failure keeps the note, and
// with it whatever is staged or already in place, so that an init finishes the addition once
// the cause is mended; its message says what is in place.
void ServerFolder::FinishAddition(const std::string& account, const std::string& year) const {
  try {
    PlaceAddition(account, year);
  } catch (const Unfinishable&) {
    throw;
  } catch (const std::exception& error) {
    throw std::runtime_error("account " + account + " in " + year + " is not laid out yet: " +
                             error.what() + "; " + AdditionLeft(account, year) + ", and " +
                             NotePath() + " keeps the rest to do: the next init of account " +
                             account + " in " + year + " finishes it once that is mended");
  }
}

// Each step can be repeated, so an addition killed half-way is finished by running this
// again. The account database comes last, once everything it needs is there and whole. A
// database that is neither staged nor in place, or one that is not whole, is Unfinishable.
void ServerFolder::PlaceAddition(const std::string& account, const std::string& year) const {
  const std::string accountDb = AccountDatabase(account, year);
  const std::string unfinished = "the init of account " + account + " in " + year +
                                 " cannot be finished (" + NotePath() + " is kept): ";
  for (const std::string& database : {BudgetDatabase(account, year), SystemDatabase(), accountDb}) {
    if (!fs::exists(StagedPath(database)) && !Holds(database)) {
      throw Unfinishable(unfinished + StagedPath(database) + " is missing");
    }
  }
  for (const std::string& database : {BudgetDatabase(account, year), SystemDatabase()}) {
    if (!fs::exists(StagedPath(database))) continue;
    if (Holds(database)) {
      fs::remove(StagedPath(database));
    } else {
      fs::rename(StagedPath(database), DatabasePath(database));
    }
    Step(database + " in place");
  }
  if (!HoldsPeriods(account, year)) {
    AddPeriods(account, year);
    Step("periods");
  }
  WriteSettings();
  const bool staged = fs::exists(StagedPath(accountDb));
  const std::string why =
      WhyNotWhole(account, year, staged ? StagedPath(accountDb) : DatabasePath(accountDb));
  if (!why.empty()) throw Unfinishable(unfinished + why);
  if (staged) {
    fs::rename(StagedPath(accountDb), DatabasePath(accountDb));
    Step(accountDb + " in place");
  }
  fs::remove(NotePath());
  Step("note removed");
}

std::string ServerFolder::AdditionLeft(const std::string& account, const std::string& year) const {
  std::vector<std::string> placed;
  for (const std::string& database :
       {BudgetDatabase(account, year), AccountDatabase(account, year)}) {
    if (Holds(database)) placed.push_back(fs::path(DatabasePath(database)).filename().string());
  }
  std::vector<std::string> staged;
  for (const std::string& database : StagedDatabases(account, year)) {
    if (fs::exists(StagedPath(database))) {
      staged.push_back(fs::path(StagedPath(database)).filename().string());
    }
  }
  std::string left = placed.empty() ? "nothing is in place yet" : Joined(placed) + " in place";
  if (!staged.empty()) left += ", " + Joined(staged) + " still staged";
  return left;
}

// What an addition killed before its note left: the files it stages under hidden names, and
// those an init of this account year staged under the names used before (".<database>.db.new",
// a name a user's file may have too, so only for the databases this init stages).
void ServerFolder::RemoveStaged(const std::string& account, const std::string& year) const {
  if (!fs::is_directory(folder_)) return;
  std::vector<fs::path> staged;
  for (const auto& entry : fs::directory_iterator(folder_)) {
    if (IsStagedName(entry.path().filename().string())) staged.push_back(entry.path());
  }
  for (const std::string& database : StagedDatabases(account, year)) {
    staged.emplace_back(FormerlyStagedPath(database));
  }
  for (const fs::path& path : staged) fs::remove(path);
}

// A noted addition whose databases were staged under the names used before is finished from
// them.
void ServerFolder::AdoptFormerlyStaged(const std::string& account, const std::string& year) const {
  for (const std::string& database : StagedDatabases(account, year)) {
    if (fs::exists(FormerlyStagedPath(database)) && !fs::exists(StagedPath(database))) {
      fs::rename(FormerlyStagedPath(database), StagedPath(database));
    }
  }
}

std::vector<std::string> ServerFolder::StagedDatabases(const std::string& account,
                                                       const std::string& year) {
  return {AccountDatabase(account, year), BudgetDatabase(account, year), SystemDatabase()};
}

std::string ServerFolder::WhyNotWhole(const std::string& account, const std::string& year,
                                      const std::string& accountPath) const {
  const std::string accountDb = AccountDatabase(account, year);
  const std::string budgetDb = BudgetDatabase(account, year);
  struct Piece {
    std::string path;
    std::string sql;
    std::vector<std::string> values;
    std::string what;
  };
  const std::vector<Piece> pieces = {
      {accountPath,
       "SELECT count(*) FROM BG_BudgetAccount WHERE cConnString = ? AND cCtrlAccountID = ?",
       {ServerString(kLocalServer, budgetDb), CtrlAccountId(account)},
       "the link to " + budgetDb},
      {DatabasePath(budgetDb),
       "SELECT count(*) FROM BG_CtrlAccount WHERE cAccountID = ? AND cConnString = ?",
       {CtrlAccountId(account), ServerString(kLocalServer, accountDb)},
       "the link to " + accountDb},
      {DatabasePath(SystemDatabase()),
       "SELECT count(*) = 12 FROM KA_period WHERE cAcc_Id = ? AND iYear = ?",
       {account, year},
       "the twelve periods of account " + account + " in " + year}};
  for (const Piece& piece : pieces) {
    if (!fs::exists(piece.path)) return piece.path + " is missing";
    std::string count;
    try {
      count = RunBound(piece.path, piece.sql, piece.values)[0][0];
    } catch (const std::runtime_error& error) {
      return error.what();  // not a database, or one without the table
    }
    if (count == "0") return piece.path + " does not hold " + piece.what;
  }
  return "";
}

// The databases, the budget link, the periods and the settings of an account year, each
// written in place (in a folder nobody sees yet).
void ServerFolder::LayOut(const std::string& account, const std::string& year) const {
  const std::string accountDb = AccountDatabase(account, year);
  const std::string budgetDb = BudgetDatabase(account, year);
  CreateDatabase(DatabasePath(accountDb), ReadScript("account.sql"));
  Step("account database");
  CreateDatabase(DatabasePath(budgetDb),
                 ReadScript("budget.sql") + ReadScript("procedures_budget.sql"));
  Step("budget database");
  CreateDatabase(DatabasePath(SystemDatabase()), ReadScript("system.sql"));
  Step("system database");
  LinkBudget(account, year, DatabasePath(accountDb), DatabasePath(budgetDb));
  Step("budget link");
  AddPeriods(account, year);
  Step("periods");
  WriteSettings();
}

std::string ServerFolder::StagedPath(const std::string& database) const {
  return folder_ + "/" + kStagedPrefix + Lower(database) + kStagedSuffix;
}

std::string ServerFolder::FormerlyStagedPath(const std::string& database) const {
  return folder_ + "/." + Lower(database) + kStagedSuffix;
}

std::string ServerFolder::NotePath() const { return folder_ + "/.corvane-init"; }

void ServerFolder::Step(const std::string& step) const {
  if (onStep_) onStep_(step);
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

std::string ServerFolder::SettingsPath() const { return folder_ + "/Corvane_Config.INI"; }

void ServerFolder::WriteSettings() const {
  const std::string path = SettingsPath();
  if (fs::exists(path)) return;
  const std::string staged = folder_ + "/.Corvane_Config.INI.new";
  {
    std::ofstream out(staged, std::ios::binary | std::ios::trunc);
    out << "[DataSources]\r\n"
        << kLocalServer << "=sqlite:.\r\n"
        << "[MessageCenter]\r\nOutbox=" << LocalConnectionString(SystemDatabase()) << "\r\n";
    if (!out.flush()) throw std::runtime_error("cannot write " + staged);
  }
  fs::rename(staged, path);
  Step("settings");
}

std::string ServerFolder::ReadScript(const std::string& script) const {
  const std::string path = schemaFolder_ + "/" + script;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void ServerFolder::CreateDatabase(const std::string& path, const std::string& scripts) const {
  fs::remove(path);  // a file left by a process killed while building it
  Handle db = Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  Run(db.get(), "BEGIN;" + scripts + ";COMMIT;", path);
}

void ServerFolder::LinkBudget(const std::string& account, const std::string& year,
                              const std::string& accountPath, const std::string& budgetPath) const {
  RunBound(accountPath, "INSERT INTO BG_BudgetAccount (cConnString, cCtrlAccountID) VALUES (?, ?)",
           {ServerString(kLocalServer, BudgetDatabase(account, year)), CtrlAccountId(account)});
  RunBound(budgetPath, "INSERT INTO BG_CtrlAccount (cAccountID, cConnString) VALUES (?, ?)",
           {CtrlAccountId(account), ServerString(kLocalServer, AccountDatabase(account, year))});
}

// The twelve periods in one statement, so they are all there or none is.
void ServerFolder::AddPeriods(const std::string& account, const std::string& year) const {
  std::string sql = "INSERT INTO KA_period (cAcc_Id, iYear, iId, dbegin, dend) VALUES ";
  std::vector<std::string> values;
  const auto periods = MonthlyPeriods(year);
  for (size_t i = 0; i < periods.size(); ++i) {
    sql += i == 0 ? "(?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?)";
    values.insert(values.end(),
                  {account, year, std::to_string(i + 1), periods[i].first, periods[i].second});
  }
  RunBound(DatabasePath(SystemDatabase()), sql, values);
}

}  // namespace corvane::tools
