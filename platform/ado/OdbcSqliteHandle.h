#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Error.h"
#include "platform/ado/FolderWriteLock.h"
#include "platform/ado/KeptReads.h"
#include "platform/ado/OdbcConnection.h"
#include "platform/ado/OdbcSession.h"
#include "platform/ado/RowSet.h"
#include "platform/ado/SqliteProcedure.h"
#include "platform/ado/TransactionLevels.h"
#include "platform/ado/TranslationCache.h"

namespace corvane::ado {

// An ODBC connection of one thread to one SQLite server folder (through the
// SQLite ODBC driver), shared by the logical connections of that thread to
// that folder that FolderHandles gives it, as an embedded engine handle is:
// its main database is the
// folder's main file (SqliteHandle::MainDatabase), opened through the folder's
// file layer (FolderVfs), and the "<name>.db" files of the folder are attached
// under their names when it opens, as many as the engine takes, and any other
// when it is first asked for or a statement names it, at the engine's limit in
// place of the one used least recently that no open transaction uses.
// Each keeps a rollback journal, so a transaction over several of them is whole
// if the process dies at any instant (the driver runs on the process's SQLite
// library, which commits it through a super-journal); writers hold the folder's
// write lock (FolderWriteLock), so a commit that writes one file needs none, and
// the databases a transaction may write take their write lock with their first
// read lock (WillWrite), as on the embedded handle. A
// file that could not be attached (locked, not a database) gives that failure
// when it is asked for by name or a statement names it, and is tried again then.
// Transactions belong to the
// handle: the first Begin starts one, a Begin while one is open (from any
// connection) becomes a savepoint; Commit and Rollback end the caller's
// innermost level and every level opened after it. So the account and budget
// connections of one check write in one transaction. Translations (by current
// database and text) and prepared statements (by SQLite text) are kept, as the
// embedded handle keeps them. Not thread-safe: it belongs to one thread.
class OdbcSqliteHandle {
 public:
  // Connects with the connect timeout and busy timeout of `options`, attaching its database
  // first.
  explicit OdbcSqliteHandle(const OdbcSession::Options& options);
  ~OdbcSqliteHandle();
  OdbcSqliteHandle(const OdbcSqliteHandle&) = delete;
  OdbcSqliteHandle& operator=(const OdbcSqliteHandle&) = delete;

  // Makes database `name` (lower-cased) usable, attaching its file when it is
  // not attached yet. Error when it is not a plain name, has no file, cannot
  // be attached, or would need attaching inside a transaction.
  void RequireDatabase(const std::string& name);
  // Whether the handle holds every database of the folder, `name` (lower-cased) included or
  // attached without letting another go (see SqliteHandle).
  bool HoldsFolderWith(const std::string& name) const;
  // Whether SQLite statement `sql` only reads.
  static bool OnlyReads(const std::string& sql);
  // Another handle of this thread for the folder is about to write: ends the read transaction,
  // whose locks would keep that write waiting on this thread, and forgets what was kept, as a
  // write of its own does.
  void LetOthersWrite();
  // The translation of `tsql` with `currentDatabase` as current database, kept by both.
  std::shared_ptr<const std::vector<SqlStep>> Translate(const std::string& tsql,
                                                        const std::string& currentDatabase);
  // Runs one SQLite statement with values for its "?" markers.
  RowSet Run(const std::string& sql, const std::vector<Variant>& parameters = {});
  // Run for a statement of the caller: one that fails on a database whose
  // file could not be attached gives the attach failure, or runs again once
  // the file is attached now.
  RowSet RunStatement(const std::string& sql, const std::vector<Variant>& parameters);

  // The read cache scope, as the embedded handle keeps it (see SqliteHandle):
  // while one is open, the results of reads and the definitions of procedures
  // are kept, and the reads outside transactions share one read transaction.
  // A statement that may write, or a rollback, forgets what was kept.
  void BeginReadCache();
  void EndReadCache();
  // The kept result of SQLite statement `sql`; nullptr when there is none.
  const RowSet* KeptRead(const std::string& sql) const;
  // Keeps `rows` as the result of `sql` while a scope is open, when `sql` only
  // reads and gives the same result each time it runs.
  void KeepRead(const std::string& sql, const RowSet& rows);
  // The kept definition of procedure `name` of `database`; nullptr when none.
  std::shared_ptr<const SqliteProcedure> KeptProcedure(const std::string& database,
                                                       const std::string& name) const;
  void KeepProcedure(const std::string& database, const std::string& name,
                     std::shared_ptr<const SqliteProcedure> procedure);

  // Transactions; `owner` is the logical connection (see SqliteHandle).
  int32_t Begin(const void* owner);
  void Commit(const void* owner);
  void Rollback(const void* owner);
  int32_t Depth(const void* owner) const { return levels_.Depth(owner); }
  bool InTransaction() const { return !levels_.Empty(); }
  void AtRollback(std::function<void()> undo) { levels_.AtRollback(std::move(undo)); }
  // The open transaction may write database `name` (see SqliteHandle::WillWrite).
  void WillWrite(const std::string& name);

  // A batch inside a transaction runs under a savepoint (see SqliteHandle).
  bool BeginBatch();
  void EndBatch(bool succeeded);

 private:
  void AttachFolder(const std::string& firstDatabase);
  void Attach(const std::string& name);
  void DetachLeastUsed();
  // Attach, a failure kept and raised as the failure to attach `name`.
  void AttachOrKeepFailure(const std::string& name);
  // The database of `failure`'s text whose attach failed; "" when none.
  std::string FailedDatabaseIn(const Error& failure) const;
  std::string PathOf(const std::string& name) const { return folder_ + "/" + name + ".db"; }
  // After a transaction's levels ended: lets the folder's write lock go once none is
  // left (see FolderWriteLock::Release).
  void EndWriteTransaction(bool failed);
  // Takes a shared lock on every attached database without waiting; when one
  // is locked, the reads go on one statement at a time.
  void BeginReadTransaction();
  void EndReadTransaction();
  // Ends the read transaction and forgets what was kept before `sql` runs,
  // unless it only reads; begins the read transaction for a read in a scope.
  void BeforeStatement(const std::string& sql);
  RowSet RunOfCaller(const std::string& sql, const std::vector<Variant>& parameters);
  // RunOfCaller, a write outside transactions under the folder's write lock.
  RowSet RunLocked(const std::string& sql, const std::vector<Variant>& parameters);
  void ForgetKept();

  std::string folder_;
  int32_t busyTimeoutMs_;
  FolderWriteLock writeLock_;
  bool commitFailed_ = false;  // the open transaction's commit failed
  std::unique_ptr<OdbcConnection> connection_;
  // The engine connection behind it (the driver runs on the process's SQLite library), to set
  // how its files lock (see FolderVfs); nullptr where the driver opened none of this library.
  sqlite3* engine_ = nullptr;
  // The databases that take their write lock with their read lock in the open transaction.
  std::vector<std::string> writtenWithRead_;
  std::set<std::string> attached_;
  bool holdsFolder_ = false;                 // see HoldsFolderWith
  std::map<std::string, uint64_t> lastUse_;  // when each attached database was last asked for
  uint64_t uses_ = 0;
  std::map<std::string, Error> attachFailures_;
  TranslationCache translations_;
  TransactionLevels levels_;
  int32_t readCacheScopes_ = 0;
  bool readTransaction_ = false;  // the reads of a scope share one transaction
  KeptReads kept_;
};

}  // namespace corvane::ado
