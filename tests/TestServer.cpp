#include "tests/TestServer.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/SqlText.h"
#include "platform/Text.h"
#include "platform/ado/Connection.h"
#include "platform/ado/FolderVfs.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

using Handle = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;
using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// The source tree: CMake hands it to the tests in the environment; a test binary started by
// hand falls back to the path it was built from.
std::string SourceDir() {
  const char* dir = std::getenv("CORVANE_SOURCE_DIR");
  if (dir != nullptr && *dir != '\0') return dir;
#ifdef CORVANE_SOURCE_DIR
  return CORVANE_SOURCE_DIR;
#else
  throw std::runtime_error("TestServer: CORVANE_SOURCE_DIR is not set");
#endif
}

std::string ReadSchema(const std::string& name) {
  fs::path path = fs::path(SourceDir()) / "schema" / name;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("TestServer: cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string MakeTempFolder() {
  std::string pattern = (fs::temp_directory_path() / "corvane-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("TestServer: cannot create a folder like " + pattern);
  }
  return pattern;
}

// `vfs`: the file layer of the database's server folder (nullptr for a template, which is in
// no server folder), so that a folder a killed commit left is read as the component reads it.
Handle Open(const std::string& path, int flags, const std::string& name, const char* vfs) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, vfs);
  Handle handle(db, &sqlite3_close);
  if (rc != SQLITE_OK) {
    throw std::runtime_error(name + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
  }
  // The component under test may hold a write transaction on the same file for a moment.
  sqlite3_busy_timeout(db, 2000);
  // Test data need not survive a power cut; syncing every commit would make tests slow.
  sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
  return handle;
}

void Run(sqlite3* db, const std::string& sql, const std::string& name) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    throw std::runtime_error(name + ": " + text);
  }
}

std::vector<std::string> Scripts(const std::string& kind) {
  if (kind == "budget") return {"budget.sql", "procedures_budget.sql"};
  return {kind + ".sql"};
}

// Never destroyed, so that the exit handler can still read it.
const std::string* templateFolder = nullptr;

void RemoveTemplateFolder() {
  std::error_code ignored;
  fs::remove_all(*templateFolder, ignored);
}

// The folder of the template databases, removed when the process ends.
const std::string& TemplateFolder() {
  if (templateFolder == nullptr) {
    templateFolder = new std::string(MakeTempFolder());
    std::atexit(RemoveTemplateFolder);
  }
  return *templateFolder;
}

// The database file of one kind ("account", "budget", "system"), built from its scripts on
// first use.
std::string TemplateFile(const std::string& kind) {
  static std::mutex mutex;
  static std::map<std::string, std::string> files;
  std::lock_guard<std::mutex> lock(mutex);
  auto found = files.find(kind);
  if (found != files.end()) return found->second;

  std::string path = TemplateFolder() + "/" + kind + ".db";
  std::string building = path + ".new";
  fs::remove(building);
  {
    Handle db = Open(building, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, kind, nullptr);
    Run(db.get(), "BEGIN", kind);
    for (const std::string& script : Scripts(kind)) Run(db.get(), ReadSchema(script), script);
    Run(db.get(), "COMMIT", kind);
  }
  fs::rename(building, path);
  files.emplace(kind, path);
  return path;
}

// Every row of every table of one database file, each table under its name.
std::string RowsOf(const fs::path& file) {
  auto append = [](void* out, int columns, char** values, char**) {
    std::string& text = *static_cast<std::string*>(out);
    for (int i = 0; i < columns; ++i) text += (values[i] ? values[i] : "NULL") + std::string("|");
    text += "\n";
    return 0;
  };
  // Opened for writing, so that the journal of a commit a killed process left is rolled back
  // (or found committed) first; nothing is written.
  Handle db = Open(file.string(), SQLITE_OPEN_READWRITE, file.stem().string(),
                   ado::FolderVfs::For(file.parent_path().string()).Name());
  std::vector<std::string> tables;
  auto table = [](void* out, int, char** values, char**) {
    static_cast<std::vector<std::string>*>(out)->push_back(values[0]);
    return 0;
  };
  sqlite3_exec(db.get(), "select name from sqlite_master where type = 'table' order by name", table,
               &tables, nullptr);
  std::string rows;
  for (const std::string& name : tables) {
    rows += "[" + file.stem().string() + "." + name + "]\n";
    const std::string sql = "select * from \"" + name + "\" order by 1, 2, 3";
    if (sqlite3_exec(db.get(), sql.c_str(), append, &rows, nullptr) != SQLITE_OK) {
      sqlite3_exec(db.get(), ("select * from \"" + name + "\" order by 1").c_str(), append, &rows,
                   nullptr);
    }
  }
  return rows;
}

}  // namespace

TestServer::TestServer(BudgetName budgetName)
    : folder_(MakeTempFolder()),
      budgetDatabase_(budgetName == BudgetName::Init ? "ZKBUDGET_001_2026" : "ZKDATA_900_2026") {
  try {
    fs::copy_file(TemplateFile("budget"), DatabasePath(BudgetDatabase()));
    fs::copy_file(TemplateFile("system"), DatabasePath(SystemDatabase()));
    AddAccount(AccountDatabase(), CtrlAccountId());
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    throw;
  }
}

TestServer::~TestServer() {
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

std::string TestServer::ConnectionString(const std::string& database) const {
  return "Provider=SQLOLEDB.1;Persist Security Info=True;Initial Catalog=" + database +
         ";Data Source=" + folder_ + ";";
}

std::string TestServer::ServerConnectionString(const std::string& database) const {
  return "server=" + folder_ + ";database=" + database + ";password=;";
}

std::string TestServer::DatabasePath(const std::string& database) const {
  return folder_ + "/" + text::LCase(database) + ".db";
}

void TestServer::AddAccount(const std::string& database, const std::string& ctrlAccountId) {
  fs::copy_file(TemplateFile("account"), DatabasePath(database));
  Exec(database, "INSERT INTO BG_BudgetAccount (cConnString, cCtrlAccountID) VALUES (" +
                     SqlText::Quote(ServerConnectionString(BudgetDatabase())) + ", " +
                     SqlText::Quote(ctrlAccountId) + ")");
  Exec(BudgetDatabase(), "INSERT INTO BG_CtrlAccount (cAccountID, cConnString) VALUES (" +
                             SqlText::Quote(ctrlAccountId) + ", " +
                             SqlText::Quote(ServerConnectionString(database)) + ")");
}

void TestServer::Exec(const std::string& database, const std::string& sql) const {
  Handle db = Open(DatabasePath(database), SQLITE_OPEN_READWRITE, database,
                   ado::FolderVfs::For(folder_).Name());
  Run(db.get(), sql, database);
}

Variant TestServer::Scalar(const std::string& database, const std::string& sql) const {
  Handle db = Open(DatabasePath(database), SQLITE_OPEN_READWRITE, database,
                   ado::FolderVfs::For(folder_).Name());
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    throw std::runtime_error(database + ": " + sqlite3_errmsg(db.get()));
  }
  Statement statement(raw, &sqlite3_finalize);
  int rc = sqlite3_step(raw);
  if (rc == SQLITE_DONE) return Variant();
  if (rc != SQLITE_ROW) throw std::runtime_error(database + ": " + sqlite3_errmsg(db.get()));
  switch (sqlite3_column_type(raw, 0)) {
    case SQLITE_NULL:
      return Variant::Null();
    case SQLITE_INTEGER:
      return Variant::FromInt64(sqlite3_column_int64(raw, 0));
    case SQLITE_FLOAT:
      return Variant(sqlite3_column_double(raw, 0));
    default:
      return Variant(std::string(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)),
                                 sqlite3_column_bytes(raw, 0)));
  }
}

std::string TestServer::Rows() const {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder_)) {
    if (entry.path().extension() == ".db") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::string rows;
  for (const fs::path& file : files) rows += RowsOf(file);
  return rows;
}

std::string TestServer::Rows(const std::string& database) const {
  return RowsOf(DatabasePath(database));
}

std::string TestServer::RowsAt(const std::string& folder, const std::string& database) const {
  return RowsOf(folder + "/" + text::LCase(database) + ".db");
}

int64_t StatementsOf(const ado::Connection& connection, const std::function<void()>& body) {
  const int64_t before = connection.StatementCount();
  body();
  return connection.StatementCount() - before;
}

}  // namespace corvane::test
