#include "tests/KillingVfs.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

// File operations still to go before the process ends; 0 while disarmed.
int64_t remaining = 0;
sqlite3_vfs* realVfs = nullptr;

// Each file of the VFS holds the default VFS's file right after its own header. A killed
// process loses nothing the kernel holds: syncs (of files and of their folder) are counted,
// not made; they matter only when the machine stops.
struct KillingFile {
  sqlite3_file base;
};

sqlite3_file* Real(sqlite3_file* file) {
  return reinterpret_cast<sqlite3_file*>(reinterpret_cast<KillingFile*>(file) + 1);
}
const sqlite3_io_methods& RealMethods(sqlite3_file* file) { return *Real(file)->pMethods; }

// Counts one file operation; the one armed for ends the process before it happens.
void Count() {
  if (remaining == 0) return;
  if (--remaining == 0) kill(getpid(), SIGKILL);
}

const sqlite3_io_methods killingMethods = {
    3,
    [](sqlite3_file* f) { return RealMethods(f).xClose(Real(f)); },
    [](sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
      return RealMethods(f).xRead(Real(f), b, n, at);
    },
    [](sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
      Count();
      return RealMethods(f).xWrite(Real(f), b, n, at);
    },
    [](sqlite3_file* f, sqlite3_int64 size) {
      Count();
      return RealMethods(f).xTruncate(Real(f), size);
    },
    [](sqlite3_file*, int) {
      Count();
      return SQLITE_OK;
    },
    [](sqlite3_file* f, sqlite3_int64* size) { return RealMethods(f).xFileSize(Real(f), size); },
    [](sqlite3_file* f, int lock) { return RealMethods(f).xLock(Real(f), lock); },
    [](sqlite3_file* f, int lock) { return RealMethods(f).xUnlock(Real(f), lock); },
    [](sqlite3_file* f, int* held) { return RealMethods(f).xCheckReservedLock(Real(f), held); },
    [](sqlite3_file* f, int op, void* arg) {
      return RealMethods(f).xFileControl(Real(f), op, arg);
    },
    [](sqlite3_file* f) { return RealMethods(f).xSectorSize(Real(f)); },
    [](sqlite3_file* f) { return RealMethods(f).xDeviceCharacteristics(Real(f)); },
    [](sqlite3_file* f, int region, int size, int extend, void volatile** at) {
      return RealMethods(f).xShmMap(Real(f), region, size, extend, at);
    },
    [](sqlite3_file* f, int offset, int n, int flags) {
      return RealMethods(f).xShmLock(Real(f), offset, n, flags);
    },
    [](sqlite3_file* f) { RealMethods(f).xShmBarrier(Real(f)); },
    [](sqlite3_file* f, int remove) { return RealMethods(f).xShmUnmap(Real(f), remove); },
    [](sqlite3_file* f, sqlite3_int64 at, int n, void** page) {
      return RealMethods(f).xFetch(Real(f), at, n, page);
    },
    [](sqlite3_file* f, sqlite3_int64 at, void* page) {
      return RealMethods(f).xUnfetch(Real(f), at, page);
    },
};

int KillingOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  sqlite3_file* real = Real(file);
  const int code = realVfs->xOpen(realVfs, name, real, flags, outFlags);
  // SQLite closes a file only when its methods are set; the default VFS leaves them unset
  // when the open fails.
  file->pMethods = real->pMethods != nullptr ? &killingMethods : nullptr;
  return code;
}

int KillingDelete(sqlite3_vfs*, const char* name, int) {
  Count();
  return realVfs->xDelete(realVfs, name, 0);
}

// The regular files of a folder with their bytes.
std::map<fs::path, std::string> FilesOf(const std::string& folder) {
  std::map<fs::path, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files.emplace(entry.path(), bytes.str());
  }
  return files;
}

// The folder's files as `files` holds them; every other regular file (what a stopped run
// left: journals and the like) removed.
void PutBack(const std::string& folder, const std::map<fs::path, std::string>& files) {
  std::vector<fs::path> others;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file() && files.count(entry.path()) == 0) others.push_back(entry.path());
  }
  for (const fs::path& path : others) fs::remove(path);
  for (const auto& [path, bytes] : files) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
}

}  // namespace

void KillingVfs::Install() {
  static const bool installed = [] {
    realVfs = sqlite3_vfs_find(nullptr);
    static sqlite3_vfs killing = *realVfs;
    killing.zName = "corvane-killing";
    killing.szOsFile = static_cast<int>(sizeof(KillingFile)) + realVfs->szOsFile;
    killing.xOpen = KillingOpen;
    killing.xDelete = KillingDelete;
    return sqlite3_vfs_register(&killing, 1) == SQLITE_OK;
  }();
  if (!installed) _exit(3);
}

void KillingVfs::StopAt(int64_t operation) { remaining = operation; }

int64_t KillingVfs::RunStoppedAtEach(const std::string& folder,
                                     const std::function<bool()>& operation,
                                     const std::function<void(const Run&)>& inspect,
                                     int64_t limit) {
  const std::map<fs::path, std::string> files = FilesOf(folder);
  int64_t stopped = 0;
  for (int64_t stopAt = 1; stopAt <= limit; ++stopAt) {
    PutBack(folder, files);
    const pid_t child = fork();
    if (child == 0) {
      Install();
      StopAt(stopAt);
      // On a thread of its own the operation opens engine handles of its own: it shares
      // none this thread opened before the fork.
      int code = 2;
      std::thread worker([&] {
        try {
          code = operation() ? 0 : 1;
        } catch (...) {
        }
      });
      worker.join();
      _exit(code);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return stopped;
    Run run;
    run.stopAt = stopAt;
    run.stopped = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    inspect(run);
    if (!run.stopped) return stopped;
    ++stopped;
  }
  return stopped;
}

std::string KillingVfs::Compare(const std::vector<std::string>& left,
                                const std::vector<std::string>& before,
                                const std::vector<std::string>& after) {
  std::string compared;
  for (size_t i = 0; i < left.size(); ++i) {
    if (!compared.empty()) compared += " ";
    const bool asBefore = i < before.size() && left[i] == before[i];
    const bool asAfter = i < after.size() && left[i] == after[i];
    compared += asBefore ? "before" : asAfter ? "after" : "neither";
  }
  return compared;
}

}  // namespace corvane::test
