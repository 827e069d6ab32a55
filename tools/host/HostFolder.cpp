/*
 * Finds and validates the server folders and account databases the host commands work on, and
 * opens controls on them. It lists a folder's account database files and refuses a file given as a
 * folder. RequireAccountDatabase checks from the folder down to the database's tables, so the
 * first failing check sets the message. Settings travel through the CORVANE_CONFIG_DIR environment
 * variable, which callers set before OpenControl so the control reads them. AccountYearOf splits
 * an account database name into its account and year.
 */
#include "tools/host/HostFolder.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/ConnectionString.h"
#include "platform/Variant.h"
#include "tools/host/Arguments.h"
#include "tools/host/HostText.h"

namespace corvane::host {

namespace fs = std::filesystem;
using corvane::tools::ServerFolder;

namespace {

// Counts the tables of that name in sqlite_master, ignoring case. The query always yields one row,
// and "0" means the table is absent.
bool HasTable(const ServerFolder& server, const std::string& database, const std::string& table) {
  return server
             .Query(database,
                    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? "
                    "COLLATE NOCASE",
                    {table})
             .front()
             .front() != "0";
}

// The folder of the running program.
fs::path ProgramFolder() {
  // Reads the /proc/self/exe link. If it cannot be read, the result is an empty path, and
  // SchemaFolder then looks for "schema" relative to the current folder.
  std::error_code error;
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : program.parent_path();
}

}  // namespace

// Only .db files whose stem starts with lowercase "zkdata_" are taken. They are upper-cased and
// sorted, so zkdata_001_2026.db is listed as ZKDATA_001_2026. A listing error ends the loop with
// the names found so far.
std::vector<std::string> AccountDatabasesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    std::string name = entry->path().stem().string();
    if (entry->path().extension() != ".db" || name.rfind("zkdata_", 0) != 0) continue;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Walks up from the folder to its nearest existing folder. The first path on the way that exists
// but is no folder is the file being refused. For /srv/a.db/x, where a.db is a file, the message
// names /srv/a.db and suggests /srv.
void RefuseFileAsFolder(const std::string& folder) {
  std::error_code error;
  for (fs::path path = folder; !fs::is_directory(path, error); path = path.parent_path()) {
    if (fs::exists(path, error)) {
      throw BadArguments{"--server: " + path.string() +
                         " is a file, not a server folder: give its folder (" +
                         path.parent_path().string() + ")"};
    }
    // The root (or an empty relative path) is its own parent, which ends the walk there.
    if (path == path.parent_path()) return;
  }
}

// The checks run from the outside in, so a missing folder is reported before a missing system
// database, and that before a missing account database.
void RequireAccountDatabase(const ServerFolder& server, const std::string& database) {
  const std::string& folder = server.Folder();
  RefuseFileAsFolder(folder);
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    throw BadArguments{"--server: " + folder + " does not exist"};
  }
  if (!server.Holds(ServerFolder::SystemDatabase())) {
    throw BadArguments{"--server: " + folder +
                       " is not a server folder: it holds no system database zksystem.db "
                       "(corvane init lays one out)"};
  }
  if (!server.Holds(database)) {
    const std::string accounts = Listed(AccountDatabasesIn(folder));
    throw BadArguments{
        "--database: no database " + database + " in " + folder +
        (accounts.empty() ? " (it holds no account database)" : " (it holds " + accounts + ")")};
  }
  // A BG_BudgetAccount table marks an account database, the only kind accepted.
  if (HasTable(server, database, "BG_BudgetAccount")) return;
  // A BG_CtrlAccount table marks a budget database. The message lists the database names from its
  // connection strings as the account databases to give instead.
  if (HasTable(server, database, "BG_CtrlAccount")) {
    std::vector<std::string> accounts;
    for (const auto& row : server.Query(database, "SELECT cConnString FROM BG_CtrlAccount", {})) {
      accounts.push_back(corvane::ConnectionString(row.front()).Get("database"));
    }
    throw BadArguments{"--database: " + database +
                       " is a budget database: give the account database linked to it (" +
                       Listed(accounts) + ")"};
  }
  throw BadArguments{"--database: " + database +
                     " is not an account database: it has no budget link (BG_BudgetAccount)"};
}

// Tries the build tree first, then the installed place relative to the program, then the source
// tree when it is compiled in. A folder counts only if it holds account.sql.
std::string SchemaFolder() {
  fs::path built = ProgramFolder() / "schema";
  if (fs::exists(built / "account.sql")) return built.string();
  fs::path installed = (ProgramFolder() / CORVANE_INSTALLED_SCHEMA).lexically_normal();
  if (fs::exists(installed / "account.sql")) return installed.string();
#ifdef CORVANE_SOURCE_DIR
  fs::path source = fs::path(CORVANE_SOURCE_DIR) / "schema";
  if (fs::exists(source / "account.sql")) return source.string();
#endif
  throw std::runtime_error("the schema folder was not found beside " + ProgramFolder().string());
}

// Overwrites any value already in the environment.
void UseSettingsOf(const std::string& folder) { setenv("CORVANE_CONFIG_DIR", folder.c_str(), 1); }

// A CORVANE_CONFIG_DIR that is already set wins. The folder is used only when it holds
// Corvane_Config.INI.
void UseSettingsOfServer(const std::string& folder) {
  if (std::getenv("CORVANE_CONFIG_DIR") == nullptr &&
      fs::exists(fs::path(folder) / "Corvane_Config.INI")) {
    UseSettingsOf(folder);
  }
}

std::shared_ptr<corvane::clsControl> OpenControl(const ServerFolder& server,
                                                 const std::string& database,
                                                 const std::string& user) {
  // A failed Init is turned into an exception carrying the control's ShareString.
  auto control = std::make_shared<corvane::clsControl>();
  if (!control->Init(corvane::Variant(server.ConnectionString(database)))) {
    throw std::runtime_error("cannot set up account " + database + ": " + control->ShareString());
  }
  // An empty user leaves the control without a bound user, as the approver's control and
  // WhyUnusable use it.
  if (!user.empty()) control->UserID(user);
  return control;
}

// "zkdata_001_2026" is upper-cased to "ZKDATA_001_2026", which gives account "001" and year
// "2026", with the underscore at index 10. A 15-letter name with non-digit parts still fills
// account and year before returning false.
bool AccountYearOf(const std::string& database, std::string& account, std::string& year) {
  std::string name = database;
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (name.size() != 15 || name.rfind("ZKDATA_", 0) != 0 || name[10] != '_') return false;
  account = name.substr(7, 3);
  year = name.substr(11, 4);
  return IsDigits(account, 3) && IsDigits(year, 4);
}

}  // namespace corvane::host
