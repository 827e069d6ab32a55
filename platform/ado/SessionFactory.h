#pragma once

#include <memory>
#include <string>

#include "platform/ado/OdbcSession.h"
#include "platform/ado/Session.h"

namespace corvane::ado {

// Opens the engine session a connection string names: the database is its
// "Initial Catalog" (or "Database"), the server its "Data Source" (or
// "Server"), found through DataSourceRouter. User and password entries are
// accepted and not used by the embedded engine; no error text carries them.
// A server routed to "odbc:" opens an OdbcSession, or for a SQLite server
// folder an OdbcSqliteSession (see OdbcOptions). The timeouts are the
// connection's, in seconds.
class SessionFactory {
 public:
  static std::unique_ptr<Session> Open(const std::string& connectionString,
                                       int32_t connectTimeoutSeconds = 15,
                                       int32_t commandTimeoutSeconds = 30);

  // What an ODBC session of `connectionString` (the suite's form) opens, the
  // server routed to `odbcTarget` (a DSN or an ODBC string): User ID and
  // Password become UID and PWD; the Initial Catalog becomes DATABASE, unless
  // the target's Database is a folder (a SQLite server folder: then it is the
  // current database, and the string names no Database: the ODBC handle adds
  // the folder's main file);
  // "Connect Timeout" and "Command Timeout" (seconds) of the string win over
  // the connection's timeouts; a SQLite folder's driver waits for a locked
  // file ("Timeout") as long as the settings say when they set a busy timeout
  // (SqliteHandle::BusyTimeoutSettingMs).
  // The seconds a login may take as `connectionString` says them ("Connect Timeout", or
  // "Connection Timeout"; either string form); `fallback` when it names none or no number
  // from 0 to 99999 (0: no limit).
  static int32_t ConnectTimeout(const std::string& connectionString, int32_t fallback);
  static OdbcSession::Options OdbcOptions(const std::string& odbcTarget,
                                          const std::string& connectionString,
                                          int32_t connectTimeoutSeconds = 15,
                                          int32_t commandTimeoutSeconds = 30);
};

}  // namespace corvane::ado
