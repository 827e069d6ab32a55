// A disk that is full, for a program run with this library preloaded (LD_PRELOAD): SQLite's
// default VFS is wrapped before the program starts so that every write of a database, journal
// or super-journal answers SQLITE_FULL; reads, locks and deletes work. The SQLite ODBC driver
// runs on the process's SQLite library and so writes through it too.

#include <sqlite3.h>

#include "tests/WrappedVfs.h"

namespace {

__attribute__((constructor)) void InstallFullDisk() {
  corvane::test::WrappedVfs::Hooks hooks;
  hooks.refuseWrite = [] { return SQLITE_FULL; };
  corvane::test::WrappedVfs::Install("corvane-full-disk", hooks);
}

}  // namespace
