#include "platform/ado/SessionFactory.h"

#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/ConnectionString.h"
#include "platform/ado/DataSourceRouter.h"
#include "platform/ado/OdbcSqliteSession.h"
#include "platform/ado/SqliteHandle.h"
#include "platform/ado/SqliteSession.h"

namespace corvane::ado {

namespace {

std::string Either(const ConnectionString& parsed, const char* key, const char* other) {
  return parsed.Has(key) ? parsed.Get(key) : parsed.Get(other);
}

// An ODBC value that holds ";" or braces goes in braces ("}" doubled).
std::string OdbcValue(const std::string& value) {
  if (value.find_first_of(";{}=") == std::string::npos) {
    if (value.empty() || (value.front() != ' ' && value.back() != ' ')) return value;
  }
  std::string braced = "{";
  for (char c : value) braced += c == '}' ? std::string("}}") : std::string(1, c);
  return braced + "}";
}

// The entries of an ODBC string other than `key` (any letter case).
std::string Without(const std::string& odbc, const char* key) {
  std::string kept;
  size_t start = 0;
  while (start <= odbc.size()) {
    size_t end = odbc.find(';', start);
    if (end == std::string::npos) end = odbc.size();
    const std::string entry = odbc.substr(start, end - start);
    const std::string name = entry.substr(0, entry.find('='));
    if (!entry.empty() && strcasecmp(name.c_str(), key) != 0) kept += entry + ";";
    start = end + 1;
  }
  return kept;
}

// A whole number of seconds; `fallback` for any other text (never "no limit").
int32_t Seconds(const std::string& text, int32_t fallback) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  while (end != nullptr && *end == ' ') ++end;
  if (end == text.c_str() || end == nullptr || *end != '\0') return fallback;
  return value >= 0 && value < 100000 ? static_cast<int32_t>(value) : fallback;
}

}  // namespace

std::unique_ptr<Session> SessionFactory::Open(const std::string& connectionString,
                                              int32_t connectTimeoutSeconds,
                                              int32_t commandTimeoutSeconds) {
  const ConnectionString parsed(connectionString);
  const std::string server = Either(parsed, "Data Source", "Server");
  const std::string database = Either(parsed, "Initial Catalog", "Database");
  const DataSourceRouter::Target target = DataSourceRouter::Resolve(server);
  if (target.driver == "odbc") {
    const OdbcSession::Options options = OdbcOptions(target.location, connectionString,
                                                     connectTimeoutSeconds, commandTimeoutSeconds);
    if (!options.folder.empty()) return std::make_unique<OdbcSqliteSession>(options);
    return std::make_unique<OdbcSession>(options);
  }
  return std::make_unique<SqliteSession>(target.location, database);
}

int32_t SessionFactory::ConnectTimeout(const std::string& connectionString, int32_t fallback) {
  return Seconds(
      Either(ConnectionString(connectionString), "Connect Timeout", "Connection Timeout"),
      fallback);
}

OdbcSession::Options SessionFactory::OdbcOptions(const std::string& odbcTarget,
                                                 const std::string& connectionString,
                                                 int32_t connectTimeoutSeconds,
                                                 int32_t commandTimeoutSeconds) {
  const ConnectionString parsed(connectionString);
  OdbcSession::Options options;
  options.database = Either(parsed, "Initial Catalog", "Database");
  options.connectTimeoutSeconds = ConnectTimeout(connectionString, connectTimeoutSeconds);
  options.commandTimeoutSeconds = Seconds(parsed.Get("Command Timeout"), commandTimeoutSeconds);
  std::string odbc =
      odbcTarget.find('=') == std::string::npos ? "DSN=" + odbcTarget + ";" : odbcTarget;
  if (!odbc.empty() && odbc.back() != ';') odbc += ';';
  const std::string targetDatabase = ConnectionString(odbc).Get("Database");
  std::error_code error;
  if (!targetDatabase.empty() && std::filesystem::is_directory(targetDatabase, error)) {
    options.folder = std::filesystem::absolute(targetDatabase).lexically_normal().string();
    // A SQLite folder keeps the timeouts of its string, as the embedded engine
    // does: its busy timeout must not grow with a caller's long command timeout.
    options.connectTimeoutSeconds = ConnectTimeout(connectionString, 15);
    options.commandTimeoutSeconds = Seconds(parsed.Get("Command Timeout"), 30);
    if (options.folder.size() > 1 && options.folder.back() == '/') options.folder.pop_back();
    // The handle names the folder's main file as the driver's database (OdbcSqliteHandle).
    odbc = Without(odbc, "Database");
    // The SQLite ODBC driver's busy timeout (milliseconds): the settings' (see SqliteHandle),
    // else a locked file waits as long as a command may run, then fails.
    if (const int32_t setting = SqliteHandle::BusyTimeoutSettingMs(); setting > 0) {
      odbc = Without(odbc, "Timeout") + "Timeout=" + std::to_string(setting) + ";";
    } else if (!ConnectionString(odbc).Has("Timeout")) {
      odbc += "Timeout=" + std::to_string(options.commandTimeoutSeconds * 1000) + ";";
    }
  } else if (!options.database.empty()) {
    odbc = Without(odbc, "Database") + "DATABASE=" + OdbcValue(options.database) + ";";
  }
  const std::string user = Either(parsed, "User ID", "UID");
  const std::string password = Either(parsed, "Password", "PWD");
  if (!user.empty()) odbc = Without(odbc, "UID") + "UID=" + OdbcValue(user) + ";";
  if (!password.empty()) odbc = Without(odbc, "PWD") + "PWD=" + OdbcValue(password) + ";";
  options.connectionString = odbc;
  return options;
}

}  // namespace corvane::ado
