#pragma once

#include <sqlite3.h>
#include <sys/types.h>

#include <mutex>
#include <set>
#include <string>

namespace corvane::ado {

// The engine's file layer for one server folder: the process's default VFS (as it was when
// the layer was made) with the journals and super-journals of the folder's commits found in
// the folder itself. A journal names its commit's super-journal, and a super-journal its
// journals, by the absolute paths they had when the commit began; a folder moved, copied or
// restored elsewhere after a killed commit would otherwise look for them at the old place,
// find none, take the commit as finished and keep half of it. Each such name is read as the
// file of that name in this folder, so every copy of a folder resolves its own commit. A
// super-journal is made with the mode of the folder's databases (SqliteHandle::FolderFileMode),
// as the engine gives a journal that of its database, so that every user of a shared folder
// who may roll back a commit's journals can read it. The folder's main file, which the engine
// never writes and of which it needs only the name, is served as an empty database that takes
// no write where this user may not read it: another user's file of any mode locks no one out.
// The layer also notes which file a write that failed was for, and which file another
// connection's lock kept locked (the engine's error does not say).
//
// A database a transaction may write takes its write lock together with its first read lock
// (WriteLockWithRead): the engine waits out another program's write lock (its busy handler)
// only before a transaction has read the database; once it has, it gives up at once on raising
// that read lock to a write lock. Only the lock is taken early: a database the transaction
// then does not write is no part of its commit, so a commit that writes one file still needs
// no super-journal.
class FolderVfs {
 public:
  // The layer of server folder `folder` over the default VFS of now,
  // registered once for the life of the process (a connection may outlive whoever opened it).
  static const FolderVfs& For(const std::string& folder);

  // The name to open a database of the folder with (sqlite3_open_v2's zVfs, or "vfs=" of a
  // URI).
  const char* Name() const { return name_.c_str(); }

  // The journal and super-journal names of a server folder's commits.
  static bool IsSuperJournalName(const std::string& fileName);
  static bool IsJournalName(const std::string& fileName);

  // Removes the super-journals of `folder` that no journal of it names: those a commit left
  // when it failed after making one (a full disk), whose journals were rolled back since. Only
  // while holding the folder's write lock: a commit under way names its super-journal in its
  // journals after making it.
  static void RemoveOrphanSuperJournals(const std::string& folder);

  // The path of the file whose write, truncate or sync through a folder's layer last failed
  // on this thread (a full disk); "" when none did.
  static const std::string& LastFailedWrite();
  // The path of the file that the lock of another connection last kept from being locked
  // through a folder's layer on this thread; "" when none did.
  static const std::string& LastRefusedLock();

  // Makes database `database` (its name in SQL) of engine connection `db`, a file of a folder's
  // layer, take its write lock with its next read lock (`on`), or no longer. A file opened
  // read-only takes its read lock alone. Set before the transaction reads the database, and
  // unset when it ends.
  static void WriteLockWithRead(sqlite3* db, const std::string& database, bool on);

  FolderVfs(const std::string& folder, sqlite3_vfs* base, const std::string& name);
  FolderVfs(const FolderVfs&) = delete;
  FolderVfs& operator=(const FolderVfs&) = delete;

 private:
  // A journal's or super-journal's name taken to this folder; others as they are. The
  // returned text lives as long as the layer (the engine keeps a file's name while it is
  // open).
  const char* Resolve(const char* path);
  bool InFolder(const char* path) const;
  // Whether `path` is the folder's main file.
  bool IsMainFile(const char* path) const;
  static FolderVfs& Of(sqlite3_vfs* vfs) { return *static_cast<FolderVfs*>(vfs->pAppData); }
  static sqlite3_vfs* Base(sqlite3_vfs* vfs) { return Of(vfs).base_; }
  static int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags,
                  int* outFlags);
  static int Delete(sqlite3_vfs* vfs, const char* name, int syncFolder);
  static int Access(sqlite3_vfs* vfs, const char* name, int flags, int* result);

  sqlite3_vfs vfs_{};  // its pAppData is the layer
  sqlite3_vfs* base_;
  std::string folder_;
  std::string name_;
  std::mutex mutex_;
  std::set<std::string> resolved_;
};

}  // namespace corvane::ado
