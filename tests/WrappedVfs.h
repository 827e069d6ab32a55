#pragma once

#include <sqlite3.h>

namespace corvane::test {

// SQLite's default VFS wrapped for tests and benchmarks, registered as the process's new
// default so that every connection opened afterwards goes through it (the SQLite ODBC
// driver's too, which runs on the process's SQLite library). Every file operation passes
// through to the default VFS, but for what the hooks take over: a process installs one
// wrapper, once.
class WrappedVfs {
 public:
  struct Hooks {
    // Called before each write, truncate or delete of a file; may be null.
    void (*beforeChange)() = nullptr;
    // Called before each delete of a file, after beforeChange; may be null.
    void (*beforeDelete)() = nullptr;
    // What each write answers in place of writing when it is not SQLITE_OK (a full disk:
    // SQLITE_FULL); may be null.
    int (*refuseWrite)() = nullptr;
    // Makes the sync of `real`, the default VFS's file (through its methods or not).
    int (*sync)(sqlite3_file* real, int flags) = nullptr;
    // Whether a delete that asks for it syncs the folder afterwards.
    bool syncFolderOnDelete = true;
  };

  // Registers the wrapper with `hooks` as the process's default VFS; false when SQLite
  // refuses it.
  static bool Install(const char* name, const Hooks& hooks);
};

}  // namespace corvane::test
