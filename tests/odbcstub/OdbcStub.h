#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace corvane::test {

// The stand-in SQL Server driver (tests/odbcstub) with a script of its own
// and a log to read, in a temporary folder removed with it. Every script
// answers the read of a database's collation before the rules given, with the
// collation `databaseCollations` pairs with that database or else
// `collation`, and SELECT DB_NAME() with `database` after them: the
// collations are whatever a test says, not ones a server worked out.
class OdbcStub {
 public:
  // A database's name, as the session writes it, and its collation.
  using DatabaseCollation = std::pair<std::string, std::string>;

  explicit OdbcStub(const std::vector<std::string>& rules,
                    const std::string& database = "ZKDATA_001_2026",
                    const std::string& collation = "Chinese_PRC_CI_AS",
                    const std::vector<DatabaseCollation>& databaseCollations = {}) {
    static std::atomic<int> serial{0};
    folder_ = std::filesystem::temp_directory_path() /
              ("corvane-odbcstub-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    std::filesystem::create_directories(folder_);
    std::ofstream script(folder_ / "script");
    for (const DatabaseCollation& named : databaseCollations) {
      script << "DATABASEPROPERTYEX(N'" << named.first << "', N'Collation')\trows collation|"
             << named.second << "\n";
    }
    script << "N'Collation')) AS collation\trows collation|" << collation << "\n";
    for (const std::string& rule : rules) script << rule << "\n";
    script << "SELECT DB_NAME()\trows name|" << database << "\n";
  }
  ~OdbcStub() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  OdbcStub(const OdbcStub&) = delete;
  OdbcStub& operator=(const OdbcStub&) = delete;

  // The ODBC string that loads the stub with this script and log.
  std::string OdbcString() const {
    return std::string("DRIVER=") + CORVANE_ODBC_STUB + ";Log=" + (folder_ / "log").string() +
           ";Script=" + (folder_ / "script").string() + ";";
  }

  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::ifstream in(folder_ / "log");
    std::string line;
    while (std::getline(in, line)) lines.push_back(Unescaped(line));
    return lines;
  }

  // The log lines that start with `prefix`, without it.
  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : Log()) {
      if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
    }
    return lines;
  }

 private:
  static std::string Unescaped(const std::string& line) {
    std::string text;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        text += line[++i] == 'n' ? '\n' : line[i];
      } else {
        text += line[i];
      }
    }
    return text;
  }

  std::filesystem::path folder_;
};

}  // namespace corvane::test
