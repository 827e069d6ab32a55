#pragma once

#include <string>

namespace corvane::ado {

// Finds where the server named by a connection string's Data Source lives.
// In this order:
//  1. the settings file "Corvane_Config.INI" beside the library, section
//     `DataSources`, key = server name, value "sqlite:<folder>" (a relative
//     folder is taken from the settings file's own folder) or
//     "odbc:<DSN or ODBC connection string>";
//  2. the environment variable CORVANE_DATA_SOURCES,
//     "name=sqlite:<folder>;name=\"odbc:DRIVER=...;...\"..." (an ODBC string
//     holding ";" in quotes; names compared without regard to case);
//  3. a Data Source that is itself an existing folder: a SQLite server,
//     reached as a mapping of step 1 or 2 reaches that folder when one routes
//     it through ODBC (one process reaching the same files through both
//     engines would wait on its own locks).
// The settings file is read at every resolution, so a change takes effect at
// the next open.
class DataSourceRouter {
 public:
  struct Target {
    std::string driver;    // "sqlite" or "odbc"
    std::string location;  // the server folder, absolute; for odbc the DSN or string
  };

  // Error (with the server name, never a password) when nothing names it or
  // the mapping names an unknown driver.
  static Target Resolve(const std::string& dataSource);

  // The Data Source of a connection string stored in a database (a budget
  // link): a relative folder that no mapping names is taken from the
  // settings file's folder, as [DataSources] folders are, when the folder
  // exists there; anything else is returned as it is.
  static std::string StoredDataSource(const std::string& dataSource);

 private:
  static std::string FromSettings(const std::string& dataSource);
  static std::string FromEnvironment(const std::string& dataSource);
  // The ODBC target of a mapping (settings first) whose SQLite server folder
  // is `folder`; "" when none.
  static std::string OdbcRouteOfFolder(const std::string& folder);
  // `base`: the folder a relative location is taken from, "" for the
  // current folder.
  static Target Parse(const std::string& dataSource, const std::string& mapping,
                      const std::string& base);
};

}  // namespace corvane::ado
