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

#include "tests/WrappedVfs.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

// File operations still to go before the process ends; 0 while disarmed.
int64_t remaining = 0;

// Counts one file operation; the one armed for ends the process before it happens.
void Count() {
  if (remaining == 0) return;
  if (--remaining == 0) kill(getpid(), SIGKILL);
}

// A killed process loses nothing the kernel holds: syncs (of files and of their folder) are
// counted, not made; they matter only when the machine stops.
int CountedSync(sqlite3_file*, int) {
  Count();
  return SQLITE_OK;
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
    WrappedVfs::Hooks hooks;
    hooks.beforeChange = Count;
    hooks.sync = CountedSync;
    hooks.syncFolderOnDelete = false;
    return WrappedVfs::Install("corvane-killing", hooks);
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
