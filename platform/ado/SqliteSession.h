#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ado/TranslatedSession.h"

namespace corvane::ado {

class SqliteHandle;

// A logical connection to one database of a SQLite server folder on the
// embedded engine: it shares its thread's engine handle for the folder with
// the other connections and keeps its own current database (the Initial
// Catalog, changed by "use"). Closing it (its destructor) rolls back the
// transaction levels it left open and ends the read cache scopes it left open.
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
  // Runs a statement; one that may write (not `readOnly`) outside transactions holds the
  // folder's write lock while it runs.
  RowSet RunLocked(bool readOnly, const std::function<RowSet()>& run);

  std::shared_ptr<SqliteHandle> handle_;
  int32_t readCacheScopes_ = 0;  // begun by this session and not yet ended
};

}  // namespace corvane::ado
