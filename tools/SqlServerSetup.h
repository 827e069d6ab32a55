#pragma once

#include <string>
#include <vector>

namespace corvane::ado {
class OdbcConnection;
}

namespace corvane::tools {

// Lays out the suite's databases of an account year on a SQL Server through the ODBC driver,
// from the T-SQL scripts in the sqlserver folder of a schema folder: the account database and
// its budget database (refused when the server holds either already), the system database
// ZKSystem when the server has none, the budget link in both directions and the twelve
// monthly periods of the year. The databases are named as in a server folder (ServerFolder);
// the links name the server `dataSource`, which each client maps to this server in its
// [DataSources] settings.
//
//   SqlServerSetup setup("DRIVER=FreeTDS;SERVER=db1;PORT=1433;UID=sa;PWD=...", schemaFolder);
//   setup.Create("001", "2026", "BOOKS");
class SqlServerSetup {
 public:
  SqlServerSetup(std::string odbcConnectionString, std::string schemaFolder);

  struct Batch {
    std::string text;
    int line = 1;  // of the script, where the batch starts
  };
  // The batches of a T-SQL script: the texts between the lines that hold only GO (in any
  // letter case, blanks around it). Batches of nothing but blanks and comments are left out.
  static std::vector<Batch> SplitBatches(const std::string& script);
  // Why the suite cannot work with `collation`; "" when it can. It needs one that holds
  // Chinese text (a Chinese or a UTF-8 one), is case-insensitive (object names are written
  // in any letter case) and accent-sensitive (the component's matching in memory folds
  // case, width and kana as the collation says, never accents: ado::TextFolding).
  static std::string CollationRefusal(const std::string& collation);
  // A server name the budget link can hold: letters, digits, "_", "-" and ".".
  static bool IsDataSourceName(const std::string& name);

  // The scripts of each database (in the sqlserver folder), in the order they run.
  static std::vector<std::string> AccountScripts() { return {"account.sql"}; }
  static std::vector<std::string> BudgetScripts() {
    return {"budget.sql", "procedures_budget.sql"};
  }
  static std::vector<std::string> SystemScripts() { return {"system.sql"}; }

  // Throws std::runtime_error, or corvane::Error with the server's text (never the
  // password); the databases it created before a failure are dropped again. The login may
  // take as long as the connection string's Connect Timeout says (30 s without one). Names and the
  // data source are checked before anything reaches the server.
  void Create(const std::string& account, const std::string& year,
              const std::string& dataSource) const;

 private:
  std::string ReadScript(const std::string& script) const;
  void CreateDatabase(ado::OdbcConnection& server, const std::string& database,
                      const std::vector<std::string>& scripts,
                      std::vector<std::string>& created) const;

  std::string connectionString_;
  std::string schemaFolder_;
};

}  // namespace corvane::tools
