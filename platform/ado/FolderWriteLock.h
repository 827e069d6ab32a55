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
  bool Held() const { return held_; }

 private:
  bool TryFlock();

  std::string folder_;
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace corvane::ado
