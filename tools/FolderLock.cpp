#include "tools/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace corvane::tools {
namespace {

namespace fs = std::filesystem;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the open file `fd` is still the one `path` names: a holder removes the file before
// it lets go, so whoever got the lock of a removed file has to open the name again.
bool StillNamed(int fd, const std::string& path) {
  struct stat held {};
  struct stat named {};
  return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && SameFile(held, named);
}

// Opens `path` (made when missing) and takes its flock, waiting for the holder.
int Lock(const std::string& path) {
  for (;;) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    int rc = 0;
    while ((rc = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
      const std::string reason = std::strerror(errno);
      close(fd);
      throw std::runtime_error("cannot lock " + path + ": " + reason);
    }
    if (StillNamed(fd, path)) return fd;
    close(fd);
  }
}

// Removes a lock file nobody holds (a killed holder's); one that is held is its holder's to
// remove.
void RemoveIfFree(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path)) unlink(path.c_str());
  close(fd);
}

}  // namespace

FolderLock::FolderLock(const std::string& folder) {
  fs::path target = fs::absolute(folder);
  if (!target.has_filename()) target = target.parent_path();
  const std::string inside = (target / kFileName).string();
  const std::string beside =
      (target.parent_path() / ("." + target.filename().string() + ".corvane-init.lock")).string();
  for (;;) {
    inFolder_ = fs::is_directory(target);
    if (!inFolder_) fs::create_directories(target.parent_path());
    path_ = inFolder_ ? inside : beside;
    fd_ = Lock(path_);
    if (fs::is_directory(target) == inFolder_) break;
    Release();  // the folder was made or removed while this waited
  }
  if (inFolder_) RemoveIfFree(beside);
}

FolderLock::~FolderLock() { Release(); }

void FolderLock::Release() {
  if (fd_ < 0) return;
  unlink(path_.c_str());
  close(fd_);
  fd_ = -1;
}

}  // namespace corvane::tools
