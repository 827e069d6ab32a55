#include "platform/ado/DataSourceRouter.h"

#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/ConnectionString.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/LibraryPath.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/AdoError.h"

namespace corvane::ado {

namespace {

constexpr const char* kSource = "Corvane.DataSources";

bool IsFolder(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(path, error);
}

// The folder as an absolute path without a trailing "/", so that two
// spellings of one folder name one server.
std::string Absolute(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return path;
  absolute = absolute.lexically_normal();
  if (!absolute.has_filename() && absolute != absolute.root_path()) {
    absolute = absolute.parent_path();
  }
  return absolute.string();
}

// Whether `path` names the existing folder `folder`, however either is spelled.
bool SameFolder(const std::string& path, const std::string& folder) {
  if (!IsFolder(path)) return false;
  std::error_code error;
  return std::filesystem::equivalent(path, folder, error);
}

[[noreturn]] void Fail(const std::string& description) {
  throw Error(kCannotOpenDatabase, kSource, description);
}

}  // namespace

DataSourceRouter::Target DataSourceRouter::Resolve(const std::string& dataSource) {
  // A relative folder in the settings file names a folder beside the file, so
  // a server folder that holds its own settings can be copied or moved.
  const std::string fromSettings = FromSettings(dataSource);
  if (!fromSettings.empty()) return Parse(dataSource, fromSettings, LibraryFolder());
  const std::string fromEnvironment = FromEnvironment(dataSource);
  if (!fromEnvironment.empty()) return Parse(dataSource, fromEnvironment, "");
  if (IsFolder(dataSource)) {
    const std::string folder = Absolute(dataSource);
    const std::string odbc = OdbcRouteOfFolder(folder);
    if (!odbc.empty()) return Target{"odbc", odbc};
    return Target{"sqlite", folder};
  }
  // The settings file named with its folder, and why it could not be read.
  const std::string settings = FileBesideLibrary("Corvane_Config.INI");
  const std::string problem = IniFile::Problem(settings);
  if (!problem.empty()) {
    Fail("The data source \"" + dataSource + "\" is not configured: the settings file " + settings +
         " cannot be read: " + problem + ".");
  }
  Fail("The data source \"" + dataSource +
       "\" is not configured: map it in section [DataSources] of " + settings +
       " or in CORVANE_DATA_SOURCES, or name an existing server folder.");
}

std::string DataSourceRouter::FromSettings(const std::string& dataSource) {
  if (dataSource.empty()) return "";
  return IniFile::GetString(FileBesideLibrary("Corvane_Config.INI"), "DataSources", dataSource, "");
}

std::string DataSourceRouter::StoredDataSource(const std::string& dataSource) {
  if (dataSource.empty() || dataSource.front() == '/') return dataSource;
  if (!FromSettings(dataSource).empty() || !FromEnvironment(dataSource).empty()) return dataSource;
  const std::string beside = LibraryFolder() + "/" + dataSource;
  return IsFolder(beside) ? Absolute(beside) : dataSource;
}

std::string DataSourceRouter::OdbcRouteOfFolder(const std::string& folder) {
  std::vector<std::string> mappings;
  for (const auto& [name, mapping] :
       IniFile::GetSection(FileBesideLibrary("Corvane_Config.INI"), "DataSources")) {
    mappings.push_back(mapping);
  }
  const char* environment = std::getenv("CORVANE_DATA_SOURCES");
  const ConnectionString fromEnvironment(environment ? environment : "");
  for (const std::string& name : fromEnvironment.Keys()) {
    mappings.push_back(fromEnvironment.Get(name));
  }
  for (const std::string& mapping : mappings) {
    if (strncasecmp(mapping.c_str(), "odbc:", 5) != 0) continue;
    const std::string odbc = mapping.substr(5);
    if (SameFolder(ConnectionString(odbc).Get("Database"), folder)) return odbc;
  }
  return "";
}

std::string DataSourceRouter::FromEnvironment(const std::string& dataSource) {
  const char* value = std::getenv("CORVANE_DATA_SOURCES");
  if (!value || dataSource.empty()) return "";
  return ConnectionString(value).Get(dataSource);
}

DataSourceRouter::Target DataSourceRouter::Parse(const std::string& dataSource,
                                                 const std::string& mapping,
                                                 const std::string& base) {
  const size_t colon = mapping.find(':');
  const std::string driver = colon == std::string::npos ? "" : mapping.substr(0, colon);
  std::string location = colon == std::string::npos ? "" : mapping.substr(colon + 1);
  if (strcasecmp(driver.c_str(), "odbc") == 0) {
    if (location.empty()) {
      Fail("The data source \"" + dataSource + "\" is mapped to ODBC without a DSN or string.");
    }
    return Target{"odbc", location};
  }
  if (!base.empty() && !location.empty() && location.front() != '/') {
    location = base + "/" + location;
  }
  if (strcasecmp(driver.c_str(), "sqlite") != 0) {
    Fail("The data source \"" + dataSource + "\" is mapped to an unsupported driver \"" + driver +
         "\" (expected sqlite:<folder> or odbc:<DSN or connection string>).");
  }
  if (!IsFolder(location)) {
    Fail("The data source \"" + dataSource + "\" is mapped to the folder \"" + location +
         "\", which does not exist.");
  }
  return Target{"sqlite", Absolute(location)};
}

}  // namespace corvane::ado
