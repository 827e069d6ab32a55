#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ado/FolderHandles.h"
#include "platform/ado/TranslatedSession.h"

namespace corvane::ado {

class SqliteHandle;

// A logical connection to one database of a SQLite server folder on the
// embedded engine: it shares its thread's engine handles for the folder with
// the other connections (FolderHandles), running its statements on the home of
// its database, or on the handle of the open transaction, and keeps its own
// current database (the Initial Catalog, changed by "use"). Closing it (its
// destructor) rolls back the transaction levels it left open and ends the read
// cache scopes it left open.
class SqliteSession : public TranslatedSession {
 public:
  // Opens `database` (any letter case) of the server folder `folder`.
  SqliteSession(const std::string& folder, const std::string& database);
  ~SqliteSession() override;

  RowSet Execute(const std::string& tsql) override;

  int32_t BeginTrans() override;
  void CommitTrans() override;
  void RollbackTrans() override;
  int32_t TransactionDepth() const override;
  void AtRollback(std::function<void()> undo) override;
  void WillWrite(const std::string& database) override;

  // Scopes of the handle's read cache; ending one this session has not begun
  // does nothing.
  void BeginReadCache() override;
  void EndReadCache() override;

 protected:
  std::shared_ptr<const std::vector<SqlStep>> Translate(
      const std::string& tsql, const std::string& currentDatabase) override;
  void RequireDatabase(const std::string& name) override;
  std::shared_ptr<const SqliteProcedure> LoadProcedure(const std::string& database,
                                                       const std::string& name) override;
  RowSet RunOne(const std::string& sql, const SqliteStatement::Bindings& bindings,
                int64_t& rowCount) override;
  // Binds the values as they stand, without the shape's bindings.
  RowSet RunShaped(const std::string& sql, BatchShape& shape, const std::vector<Variant>& values,
                   int64_t& rowCount) override;
  bool BeginBatch() override;
  void EndBatch(bool succeeded) override;

 private:
  // The handle of the open transaction, else the home of the session's database.
  std::shared_ptr<SqliteHandle> Handle();
  // The home of the session's database, found on first use.
  SqliteHandle& Home();
  // Runs a statement on `handle`; one that may write (not `readOnly`) outside transactions
  // holds the folder's write lock while it runs.
  static RowSet RunLocked(SqliteHandle& handle, bool readOnly, const std::function<RowSet()>& run);

  std::shared_ptr<FolderHandles<SqliteHandle>> handles_;
  std::string database_;  // the Initial Catalog
  std::shared_ptr<SqliteHandle> home_;
  // The handle of each read cache scope this session has begun and not yet ended.
  std::vector<std::shared_ptr<SqliteHandle>> readCacheScopes_;
};

}  // namespace corvane::ado
