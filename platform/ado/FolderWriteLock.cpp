#include "platform/ado/FolderWriteLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/Error.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/FolderVfs.h"

namespace corvane::ado {

namespace {

constexpr const char* kSource = "Corvane.SQLite";

[[noreturn]] void Fail(const std::string& description) {
  throw Error(kProviderError, kSource, description);
}

}  // namespace

FolderWriteLock::~FolderWriteLock() {
  if (fd_ >= 0) close(fd_);  // lets the lock go with it
}

bool FolderWriteLock::TryFlock() {
  if (fd_ < 0) {
    fd_ = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
      Fail("Cannot open the server folder \"" + folder_ + "\" to lock it for writing (" +
           std::strerror(errno) + ").");
    }
  }
  for (;;) {
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return held_ = true;
    if (errno == EWOULDBLOCK) return false;
    if (errno != EINTR) {
      Fail("Cannot lock the server folder \"" + folder_ + "\" for writing (" +
           std::strerror(errno) + ").");
    }
  }
}

bool FolderWriteLock::TryTake() { return held_ || TryFlock(); }

// Polled, so that the wait keeps to the timeout (a blocking flock has none).
void FolderWriteLock::Take(int32_t timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  auto pause = std::chrono::microseconds(50);
  while (!TryTake()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      Fail("The database is locked: another connection kept writing to the server folder \"" +
           folder_ + "\" longer than the busy timeout (" + std::to_string(timeoutMs) + " ms).");
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(4000));
  }
}

void FolderWriteLock::Release(bool commitFailed) {
  if (!held_) return;
  if (commitFailed) FolderVfs::RemoveOrphanSuperJournals(folder_);
  held_ = false;
  flock(fd_, LOCK_UN);
}

}  // namespace corvane::ado
