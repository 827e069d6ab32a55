#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvane::test {

// SQLite's default VFS wrapped so that a process can be stopped at a chosen file operation,
// as a crash would stop it: once armed, the n-th write, sync, truncate or delete of a file
// (counted from arming) ends the process with SIGKILL before it happens. Syncs are counted but
// not made: what a killed process wrote stays with the kernel. Installed as the
// process's default VFS, so it also serves the connections of the SQLite ODBC driver, which
// runs on the process's SQLite library. Only connections opened after Install go through it.
//
//   KillingVfs::RunStoppedAtEach(
//       server.Folder(),
//       [&] { return Decide(server); },  // in a child process, stopped at each file operation
//       [&](const KillingVfs::Run& run) { ExpectBeforeOrAfter(server, run); });
class KillingVfs {
 public:
  // How one run in a child process ended.
  struct Run {
    int64_t stopAt = 0;      // the file operation it was to be stopped at
    bool stopped = false;    // it was (else it ran to its end)
    bool succeeded = false;  // it ran to its end and its operation answered true
  };

  // Registers the VFS as the process's default (once).
  static void Install();
  // From now on the `operation`-th file operation (1: the next) ends the process.
  static void StopAt(int64_t operation);

  // Runs `operation` in a child process again and again, the n-th time (n = 1, 2, ...)
  // stopped at its n-th file operation, until a run ends by itself or `limit` runs were made.
  // Before each run the files of `folder` are put back as they were when this was called (a
  // file they did not include is removed); after each, `inspect` looks at what the run left
  // (in this process). The child installs the VFS, arms it, runs `operation` on a new thread
  // (whose connections share no engine handle with this thread's) and leaves with _exit.
  // Returns the number of runs that were stopped.
  static int64_t RunStoppedAtEach(const std::string& folder, const std::function<bool()>& operation,
                                  const std::function<void(const Run&)>& inspect,
                                  int64_t limit = 2000);

  // What a run left, part by part (the rows of one database each), against the parts before
  // and after the operation: "before", "after" or "neither" for each, separated by blanks.
  static std::string Compare(const std::vector<std::string>& left,
                             const std::vector<std::string>& before,
                             const std::vector<std::string>& after);
};

}  // namespace corvane::test
