#pragma once

#include <cstdint>
#include <string>

namespace corvane::ado {

// The write lock of a server folder, held by one writer at a time across threads and
// processes (an flock on the folder itself, which every user of it can open): whoever writes
// to the folder's databases holds it from the beginning of its transaction to the end. The
// engine then takes a database's write lock only where a transaction writes, so a commit
// that writes one file is that file's commit alone (a super-journal joins only what was
// written), while no two writers ever wait for each other's files in opposite orders. A
// killed holder's lock goes with its process.
//
// The folder is open only while the lock is held: an flock belongs to the open file, which a
// forked child shares. A child forked meanwhile closes its copy at once (the parent keeps the
// lock), so a holder killed while its child lives leaves the folder free, and nothing the
// child does lets the parent's lock go.
class FolderWriteLock {
 public:
  explicit FolderWriteLock(const std::string& folder) : folder_(folder) {}
  ~FolderWriteLock();
  FolderWriteLock(const FolderWriteLock&) = delete;
  FolderWriteLock& operator=(const FolderWriteLock&) = delete;

  // Takes the lock, waiting at most `timeoutMs` for its holder; raises when it stays held.
  void Take(int32_t timeoutMs);
  // Takes the lock when it is free; false when another holds it.
  bool TryTake();
  // Lets the lock go; after a transaction whose commit failed (`commitFailed`), first removes
  // the super-journals it may have left (FolderVfs::RemoveOrphanSuperJournals), which is safe
  // only while the lock keeps every other commit out.
  void Release(bool commitFailed = false);
  bool Held() const { return fd_ >= 0; }

  // Whether the calling thread holds the write lock of a folder: a database it then finds
  // locked is locked by another program (every writer of ours holds the folder's lock).
  static bool HeldByThisThread();

 private:
  bool TryFlock();
  // Closes the folder, letting the lock go with it.
  void Close();

  std::string folder_;
  int fd_ = -1;  // the open folder while the lock is held
};

}  // namespace corvane::ado
