#pragma once

#include <string>

namespace corvane::tools {

// Holds the init lock of a server folder for as long as it lives: inits of one folder run one
// after another. The lock is an flock on a file: ".corvane-init.lock" in the folder when the
// folder exists, and while it does not, ".<folder name>.corvane-init.lock" beside it (a new
// folder is built beside its place and renamed into it). The file is removed on release; one
// left by a killed process is taken over.
//
//   FolderLock lock("/srv/books");  // waits while another init of /srv/books runs
//   if (!lock.InFolder()) { /* build the folder beside and rename it in */ }
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Whether the folder existed when the lock was taken; while the lock is held, only its
  // holder makes the folder.
  bool InFolder() const { return inFolder_; }

  static constexpr const char* kFileName = ".corvane-init.lock";

 private:
  void Release();

  std::string path_;
  int fd_ = -1;
  bool inFolder_ = false;
};

}  // namespace corvane::tools
