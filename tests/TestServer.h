#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Variant.h"

namespace corvane::ado {
class Connection;
}

namespace corvane::test {

// How a server names its budget database: as the suite does, like the account database of
// a budget account of its own (ZKDATA_900_2026), or as `corvane init` does, after the account
// it serves (ZKBUDGET_001_2026).
enum class BudgetName { Suite, Init };

// A temporary SQLite server folder laid out from schema/: the account database
// ZKDATA_001_2026, linked to the budget database BudgetDatabase() under control account
// CtrlAccountId(), and the system database ZKSystem. Each database is the file
// "<lower-cased name>.db" in Folder(); the folder is removed with the object. The schema is
// built once per process and copied, so a server is cheap.
//
//   TestServer server;
//   server.Exec(server.BudgetDatabase(), "insert into BG_Item (cItemCode) values ('01')");
//   connection.Open(server.AccountConnectionString());
class TestServer {
 public:
  explicit TestServer(BudgetName budgetName = BudgetName::Suite);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  const std::string& Folder() const { return folder_; }
  std::string AccountDatabase() const { return "ZKDATA_001_2026"; }
  std::string BudgetDatabase() const { return budgetDatabase_; }
  std::string SystemDatabase() const { return "ZKSystem"; }
  // Control account id of AccountDatabase() in the budget database.
  std::string CtrlAccountId() const { return "{C0A1B2C3-0001-0000-0000-000000000001}"; }

  // Provider form of the connection string of a database of this server, exactly as the
  // component converts the suite's form without a ProviderUser setting:
  // "Provider=SQLOLEDB.1;Persist Security Info=True;Initial Catalog=<database>;Data
  // Source=<folder>;".
  std::string ConnectionString(const std::string& database) const;
  std::string AccountConnectionString() const { return ConnectionString(AccountDatabase()); }
  std::string BudgetConnectionString() const { return ConnectionString(BudgetDatabase()); }
  // The suite's own form, as BG_BudgetAccount and BG_CtrlAccount hold it:
  // "server=<folder>;database=<database>;password=;".
  std::string ServerConnectionString(const std::string& database) const;
  std::string DatabasePath(const std::string& database) const;

  // Adds a further account database linked to the budget database under `ctrlAccountId`:
  // its BG_BudgetAccount row and the BG_CtrlAccount row of the budget database.
  void AddAccount(const std::string& database, const std::string& ctrlAccountId);

  // Runs one or more statements on a database of this server through SQLite directly (over
  // the folder's file layer, as every connection to a server folder opens it). Throws
  // std::runtime_error with SQLite's message; an unknown database is an error.
  void Exec(const std::string& database, const std::string& sql) const;
  // The first column of the first row: Null for SQL NULL, Empty when there is no row.
  Variant Scalar(const std::string& database, const std::string& sql) const;
  // Every row of every table of every database of the folder, as text in a stable order,
  // to show that nothing was written; Rows(database) the same of one database. A journal a
  // killed process left is rolled back (or found committed) first, against the folder it is in.
  std::string Rows() const;
  std::string Rows(const std::string& database) const;
  // Rows(database) of the same database in `folder`, this server's folder moved or copied there.
  std::string RowsAt(const std::string& folder, const std::string& database) const;

 private:
  std::string folder_;
  std::string budgetDatabase_;
};

// Statements `connection` ran while `body` ran.
int64_t StatementsOf(const ado::Connection& connection, const std::function<void()>& body);

}  // namespace corvane::test
