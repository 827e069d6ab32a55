#pragma once

#include <sqlite3.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/ado/FolderWriteLock.h"
#include "platform/ado/KeptReads.h"
#include "platform/ado/LastingReads.h"
#include "platform/ado/ReadLocks.h"
#include "platform/ado/RowSet.h"
#include "platform/ado/SqliteProcedure.h"
#include "platform/ado/SqliteStatement.h"
#include "platform/ado/TransactionLevels.h"
#include "platform/ado/TranslationCache.h"

namespace corvane::ado {

// An engine handle of one thread for one server folder, shared by the logical
// connections of that thread to that folder that FolderHandles gives it. Its
// main database is the
// folder's main file (see MainDatabase), which holds nothing, opened through the
// folder's file layer (FolderVfs); the "<name>.db" files of the folder are
// attached under <name> when the handle opens, as many as the engine attaches
// (kMaxDatabases), and any other when it is first needed: the current database
// of a connection, one a procedure lives in, one a statement names. A folder
// holds any number: at the limit the database used least recently that no open
// transaction uses is detached first. Each
// attached database keeps a rollback journal (not write-ahead logging), so a
// transaction over several of them is whole if the process dies at any instant:
// SQLite commits it through a super-journal beside the main file that each
// database's journal names, and the commit takes effect when the super-journal
// goes, after every database is written; the next connection rolls back a
// journal whose super-journal is still there. A writer holds the folder's write
// lock (FolderWriteLock) from the beginning of its transaction, and the engine
// takes a database's own write lock only when the transaction writes to it, so
// a commit that writes one file needs no super-journal. A busy timeout makes
// concurrent writers wait. The folder's lock keeps every writer of ours out;
// another program (the sqlite3 shell, a backup) may still hold a database's own
// write lock. The engine waits for it when a transaction first locks that
// database, but gives up at once on a database the transaction has read and
// then writes: a transaction names the databases it may write (WillWrite), which
// then take their write lock with their first read (FolderVfs), so a lock that
// another program holds is waited out there. One it keeps longer than the busy
// timeout fails the statement, naming the file (SqliteError).
//
// The busy timeout is kBusyTimeoutMs unless the settings (Corvane_Config.INI
// beside the library, see LibraryPath) set another in milliseconds: key
// BusyTimeout of section [Config] (BusyTimeoutSettingMs); a test sets a short one
// there. A handle reads it when it opens.
//
// Transactions belong to the handle: the first Begin starts one, a Begin
// while one is open (from any connection) becomes a savepoint; Commit and
// Rollback end the caller's innermost level and every level opened after it.
//
// The handle caches translations (by current database and text) and prepared
// statements (by SQLite text). While a read cache scope is open (scopes nest)
// it also keeps the results of read-only statements (by SQLite text) and the
// definitions of procedures (by database and name), so that work which reads
// the same data many times reads it once. A statement that may write, or a
// rollback, forgets everything kept; closing the last scope forgets what it kept.
// Writes of other handles (other threads or processes) are not seen by a
// kept result while the scope lasts. Small results of reads of attached
// databases outlast the scope (LastingReads): a later scope serves one again
// while the databases it read show the stamps they showed when it ran; a write
// of this handle forgets them too, so a transaction is served them until its
// first write (it holds the folder's write lock, so no other writer of ours
// changes a database meanwhile, and it locks a database before it is served a
// read of it, so no other program does). Outside
// transactions, the reads of a scope share one read transaction (the engine
// would otherwise lock and unlock the database files for each statement); it
// ends before anything is written or a transaction begins, and when the last
// scope closes, so writers of other handles wait for it at most that long. It
// locks the databases the scope's statements read, not every attached one. A
// served result of a database the last scope's statements did not read is
// taken without locking that database: its stamp, unchanged, shows it is what
// the database holds at that moment. Detaching a database forgets every kept
// statement and result. Not thread-safe: it belongs to one thread.
class SqliteHandle {
 public:
  static constexpr int kMaxDatabases = 10;  // the engine's limit of databases attached at once
  static constexpr int kBusyTimeoutMs = 60000;
  // The busy timeout the settings set (see above), in milliseconds up to kBusyTimeoutMs; 0
  // when they set none (or no number in that range).
  static int32_t BusyTimeoutSettingMs();

  // The file of a server folder that its handles open as their main database, an empty
  // database that nothing ever writes: a transaction begins deferred and writes only the
  // attached databases. SQLite makes a commit over several attached databases one (through a
  // super-journal named after the main database, "<main file>-mj...", made in the folder) only
  // when the main database is a file; of the file it needs no more than its name. Hidden and
  // without ".db", it is never taken for a database of the folder.
  static constexpr const char* kMainFile = ".corvane-main";
  // What a handle of server folder `folder` opens as its main database: the folder's main
  // file, made when missing; ":memory:" where the folder can take no new file and has no main
  // file this user may read (nothing can be written there then: every write makes its journal
  // in the folder). Its mode and owner decide nothing: one this user may not write is read,
  // and one this user may not read is served empty by the folder's file layer (FolderVfs).
  // Where this user owns it, it gets the mode of the folder's files (FolderFileMode). Raises
  // when the folder could take one but it is no file (a folder of that name).
  static std::string MainDatabase(const std::string& folder);
  // The mode of the files a server folder's handles make for its commits (its main file, the
  // super-journals): that of its databases, so that each user who may use them may read
  // these, and read and write for their owner always; 0 for a folder without a database.
  static mode_t FolderFileMode(const std::string& folder);
  // Raises, naming the file, when the main file `path` of an open engine connection `db`
  // holds no database.
  static void RequireMainDatabase(sqlite3* db, const std::string& path);
  // What is said of a main file `path` that holds no database (`cause`: the engine's words).
  static std::string NoMainDatabaseText(const std::string& path, const std::string& cause);

  // A name that may stand in SQL as it is: a letter or "_", then letters,
  // digits and "_" (at most 128).
  static bool IsPlainName(const std::string& name);

  // The databases of server folder `folder`: the names of its "<name>.db"
  // files with a lower-case plain name, sorted.
  static std::vector<std::string> DatabaseFiles(const std::string& folder);
  // The databases of `folder` in the order a handle attaches them when it opens: ZKSystem,
  // which every account uses, then the others by name.
  static std::vector<std::string> OpeningOrder(const std::string& folder);
  // Raises why database `name` of `folder` cannot be attached (not a plain
  // name, no file); nothing when it can.
  static void RequireAttachable(const std::string& folder, const std::string& name);
  // The database an engine error message says it does not know ("no such table:
  // <name>.<table>", "unknown database <name>"), lower-cased; "" when none.
  static std::string UnknownDatabaseIn(const std::string& message);

  SqliteHandle(const std::string& folder, const std::string& firstDatabase);
  ~SqliteHandle();
  SqliteHandle(const SqliteHandle&) = delete;
  SqliteHandle& operator=(const SqliteHandle&) = delete;

  // Makes database `name` (lower-cased) usable, attaching its file when it is
  // not attached yet. Error when it is not a plain name or has no file, or when
  // every attached database is in use by the open transaction.
  void RequireDatabase(const std::string& name);
  // Whether the handle holds every database of the folder (they all fitted when it opened,
  // and it has let none go since), `name` (lower-cased) included or attached without letting
  // another go.
  bool HoldsFolderWith(const std::string& name) const;
  // Another handle of this thread for the folder is about to write: ends the read transaction,
  // whose locks would keep that write waiting on this thread, and forgets what was kept, as a
  // write of its own does.
  void LetOthersWrite();

  // The translation of `tsql` with `currentDatabase` as current database.
  std::shared_ptr<const std::vector<SqlStep>> Translate(const std::string& tsql,
                                                        const std::string& currentDatabase);
  // A prepared statement and the values of its literal parameters.
  struct Prepared {
    std::shared_ptr<SqliteStatement> statement;
    std::vector<std::string> literals;
    bool readOnly = false;
  };
  // The prepared statement of one SQLite statement; a read statement that
  // compares text literals with "=" is prepared in its parameterized shape
  // (SqlLiterals), shared by every text of that shape. Whoever prepares a
  // statement runs it, so one that may write forgets the kept reads here.
  Prepared Prepare(const std::string& sql);

  // The read cache scope (see above).
  void BeginReadCache();
  void EndReadCache();
  // The kept result of SQLite statement `sql`, or one kept from an earlier
  // scope that is still what the statement reads; nullptr when there is none.
  const RowSet* KeptRead(const std::string& sql);
  // Keeps `rows` as the result of `sql` while a scope is open, when `sql` is
  // read-only and gives the same result each time it runs.
  void KeepRead(const std::string& sql, const RowSet& rows);
  // The kept definition of procedure `name` of `database`; nullptr when there
  // is none.
  std::shared_ptr<const SqliteProcedure> KeptProcedure(const std::string& database,
                                                       const std::string& name) const;
  void KeepProcedure(const std::string& database, const std::string& name,
                     std::shared_ptr<const SqliteProcedure> procedure);

  // Transactions; `owner` is the logical connection. Begin returns the
  // owner's depth; Commit and Rollback raise "No transaction is active" when
  // the owner has none.
  int32_t Begin(const void* owner);
  void Commit(const void* owner);
  void Rollback(const void* owner);
  int32_t Depth(const void* owner) const;
  bool InTransaction() const { return !levels_.Empty(); }
  // Keeps `undo` with the innermost open level (see Session::AtRollback).
  void AtRollback(std::function<void()> undo);
  // The open transaction may write database `name` (lower-cased): its write lock is taken
  // with its first read lock, until the transaction ends. Nothing outside transactions, for a
  // database not attached, or for one the transaction has read already.
  void WillWrite(const std::string& name);
  // Raises when the engine ended the open transaction by itself (after an I/O
  // or disk-full error): nothing may run outside it until it is rolled back.
  void CheckTransaction() const;

  // A write outside transactions holds the folder's write lock while it runs, as a
  // transaction does: TakeWriteLockFor takes it for a statement that may write (returns
  // whether it did) and ReleaseWriteLock lets it go after (`failed`: the statement failed).
  bool TakeWriteLockFor(bool readOnly);
  void ReleaseWriteLock(bool failed);

  // A batch inside a transaction runs under a savepoint, so a failure leaves
  // nothing of it. BeginBatch returns whether it set one.
  bool BeginBatch();
  void EndBatch(bool succeeded);

 private:
  // Attached databases, one bit each by the order they were attached in.
  using DatabaseSet = uint32_t;

  struct PreparedStatement {
    std::shared_ptr<SqliteStatement> statement;
    bool readOnly = false;
    bool keepable = false;  // read-only, and the same result each time while the data stays
    uint64_t lastUse = 0;   // when it was last asked for, counted in Prepare calls
    // A text prepared in its parameterized shape: the values of the shape's literals.
    std::vector<std::string> literals;
    bool oneOff = false;        // run once and finalized, not kept (see IsFirstOfLarge)
    DatabaseSet databases = 0;  // the attached databases it reads
    bool lasting = false;       // keepable, and reads attached databases only
  };

  void AttachFolder(const std::string& firstDatabase);
  // Attaches the database an engine error message names, when it is one of the folder's;
  // whether it did.
  bool AttachNamedIn(const std::string& message);
  void Attach(const std::string& name);
  // Detaches the database used least recently that the open transaction does not use.
  void DetachLeastUsed();
  void NoteUse(DatabaseSet databases);
  bool EngineEndedTransaction() const;
  // After a transaction's levels ended: lets the folder's write lock go once none is
  // left (see FolderWriteLock::Release).
  void EndWriteTransaction(bool failed);
  void Exec(const std::string& sql);
  // The first column of the first row of a statement of the handle's own.
  std::string QueryText(const std::string& sql);
  PreparedStatement PrepareShape(const std::string& sql);
  PreparedStatement PrepareNew(const std::string& sql);
  bool IsFirstOfLarge(sqlite3_stmt* statement, const std::string& sql);
  std::unordered_map<std::string, PreparedStatement>::iterator Keep(const std::string& sql,
                                                                    PreparedStatement prepared);
  Prepared UseOneOff(PreparedStatement& prepared);
  // What running a statement ends or begins: a write forgets the kept reads.
  void StartRun(const PreparedStatement& prepared);
  void ForgetLeastUsedStatements();
  std::string PathOf(const std::string& name) const;
  void ForgetKept();
  void LockForRead(DatabaseSet databases);
  // Whether each database `read` read still shows the stamp it showed then.
  bool StillAsRead(const LastingReads::Read& read);
  // Outside transactions: locks the databases of `read` that the scope's statements lock
  // anyway (see StillAsRead).
  void LockScopeDatabasesOf(const LastingReads::Read& read);
  // Inside one: locks the databases of `read` that the transaction has not locked yet.
  void LockInTransaction(const LastingReads::Read& read);
  // The stamp of attached database `database` now; false when it has none (a
  // file not yet written, or one in write-ahead logging). Read once per read
  // transaction while it is locked.
  bool CurrentStamp(int database, LastingReads::Stamp& stamp);
  void KeepLasting(const std::string& sql, const RowSet& rows, DatabaseSet databases);
  void EndReadTransaction();
  std::vector<std::string> NamesOf(DatabaseSet databases) const;
  // Called by the engine for each thing a statement being prepared uses; notes
  // the attached databases it reads.
  static int NoteRead(void* handle, int action, const char* table, const char* column,
                      const char* database, const char* view);

  std::string folder_;
  int32_t busyTimeoutMs_;
  sqlite3* db_ = nullptr;
  FolderWriteLock writeLock_;
  // The databases that take their write lock with their read lock in the open transaction.
  std::vector<std::string> writtenWithRead_;
  bool commitFailed_ = false;  // the open transaction's commit failed
  std::set<std::string> attached_;
  bool holdsFolder_ = false;  // see HoldsFolderWith
  // The attached databases by their bit of a DatabaseSet ("" where a detached one was).
  std::vector<std::string> attachOrder_;
  std::array<uint64_t, kMaxDatabases> lastUse_{};  // when each was last used, in Prepare calls
  DatabaseSet preparedReads_ = 0;     // the databases read by the statement prepared last
  bool preparedReadsOthers_ = false;  // and whether it reads the main or temp database
  TransactionLevels levels_;
  TranslationCache translations_;
  std::unordered_map<std::string, PreparedStatement> statements_;
  // The entry of statements_ asked for last, and its text; nullptr when none.
  PreparedStatement* lastPrepared_ = nullptr;
  std::string lastPreparedSql_;
  uint64_t prepareCalls_ = 0;
  // Hashes of the texts of large statements prepared once and not kept.
  std::unordered_set<size_t> largeTextsSeen_;
  int32_t readCacheScopes_ = 0;
  bool readTransaction_ = false;     // the reads of a scope share one transaction
  DatabaseSet lockedDatabases_ = 0;  // the databases that transaction holds
  // The databases the statements of the last scope read: a scope locks them
  // together at its first read, so that later ones seldom lock more.
  DatabaseSet scopeDatabases_ = 0;
  DatabaseSet scopeRuns_ = 0;  // the same for the scope open now
  // The stamps of locked databases read in the read transaction open now.
  std::array<LastingReads::Stamp, kMaxDatabases> lockedStamps_{};
  DatabaseSet stampedDatabases_ = 0;
  ReadLocks readLocks_;  // what begins and ends that transaction
  KeptReads kept_;
  LastingReads lasting_;
};

}  // namespace corvane::ado
