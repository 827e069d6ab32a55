#include "platform/ado/FolderWriteLock.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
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

// The descriptors of the locks this process holds, which a forked child closes.
std::mutex heldMutex;
std::set<int*> heldDescriptors;

thread_local int heldByThread = 0;

void LockHeld() { heldMutex.lock(); }
void UnlockHeld() { heldMutex.unlock(); }

// Closing the child's copy leaves the lock with the parent, which still has the folder open.
void CloseHeldInChild() {
  for (int* fd : heldDescriptors) {
    close(*fd);
    *fd = -1;
  }
  heldDescriptors.clear();
  heldByThread = 0;
  heldMutex.unlock();
}

void CloseHeldInForkedChildren() {
  static std::once_flag once;
  std::call_once(once, [] { pthread_atfork(&LockHeld, &UnlockHeld, &CloseHeldInChild); });
}

}  // namespace

FolderWriteLock::~FolderWriteLock() { Close(); }

bool FolderWriteLock::HeldByThisThread() { return heldByThread > 0; }

bool FolderWriteLock::TryFlock() {
  CloseHeldInForkedChildren();
  // A fork waits for the guard (its handlers take it), so no child keeps the folder open.
  const std::lock_guard<std::mutex> guard(heldMutex);
  fd_ = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    Fail("Cannot open the server folder \"" + folder_ + "\" to lock it for writing (" +
         std::strerror(errno) + ").");
  }
  for (;;) {
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) break;
    const int cause = errno;
    if (cause == EINTR) continue;
    close(fd_);
    fd_ = -1;
    if (cause == EWOULDBLOCK) return false;
    Fail("Cannot lock the server folder \"" + folder_ + "\" for writing (" + std::strerror(cause) +
         ").");
  }
  heldDescriptors.insert(&fd_);
  ++heldByThread;
  return true;
}

bool FolderWriteLock::TryTake() { return Held() || TryFlock(); }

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
  if (!Held()) return;
  if (commitFailed) FolderVfs::RemoveOrphanSuperJournals(folder_);
  Close();
}

void FolderWriteLock::Close() {
  const std::lock_guard<std::mutex> guard(heldMutex);
  if (fd_ < 0) return;
  heldDescriptors.erase(&fd_);
  --heldByThread;
  flock(fd_, LOCK_UN);
  close(fd_);
  fd_ = -1;
}

}  // namespace corvane::ado
