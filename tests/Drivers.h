#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace corvane::test {

// The database drivers a suite runs over: the embedded engine, and the same
// server folder through the SQLite ODBC driver (named by its path, so nothing
// needs registering with the driver manager).
enum class Driver { Embedded, OdbcSqlite };

inline constexpr const char* kSqliteOdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

inline const Driver kDrivers[] = {Driver::Embedded, Driver::OdbcSqlite};

inline std::string DriverName(const ::testing::TestParamInfo<Driver>& info) {
  return info.param == Driver::Embedded ? "Embedded" : "OdbcSqlite";
}

// While it lives, connections whose Data Source is `folder` go through
// `driver` (an odbc: mapping in CORVANE_DATA_SOURCES); the mapping it replaced comes back when
// it goes, so a route of a folder's copy may live inside the route of the folder.
class DriverRoute {
 public:
  DriverRoute(Driver driver, const std::string& folder) : routed_(driver != Driver::Embedded) {
    if (!routed_) return;
    const char* previous = getenv("CORVANE_DATA_SOURCES");
    if (previous != nullptr) previous_ = previous;
    hadPrevious_ = previous != nullptr;
    const std::string mapping =
        folder + "=\"odbc:DRIVER=" + kSqliteOdbcDriver + ";Database=" + folder + "\"";
    setenv("CORVANE_DATA_SOURCES", mapping.c_str(), 1);
  }
  ~DriverRoute() {
    if (!routed_) return;
    if (hadPrevious_) {
      setenv("CORVANE_DATA_SOURCES", previous_.c_str(), 1);
    } else {
      unsetenv("CORVANE_DATA_SOURCES");
    }
  }
  DriverRoute(const DriverRoute&) = delete;
  DriverRoute& operator=(const DriverRoute&) = delete;

 private:
  bool routed_;
  bool hadPrevious_ = false;
  std::string previous_;
};

}  // namespace corvane::test
