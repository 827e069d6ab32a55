#include "tests/WrappedVfs.h"

namespace corvane::test {
namespace {

sqlite3_vfs* realVfs = nullptr;
WrappedVfs::Hooks hooks;

// Each file of the wrapper holds the default VFS's file right after its own header.
struct WrappedFile {
  sqlite3_file base;
};

sqlite3_file* Real(sqlite3_file* file) {
  return reinterpret_cast<sqlite3_file*>(reinterpret_cast<WrappedFile*>(file) + 1);
}
const sqlite3_io_methods& RealMethods(sqlite3_file* file) { return *Real(file)->pMethods; }

void BeforeChange() {
  if (hooks.beforeChange != nullptr) hooks.beforeChange();
}

const sqlite3_io_methods wrappedMethods = {
    3,
    [](sqlite3_file* f) { return RealMethods(f).xClose(Real(f)); },
    [](sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
      return RealMethods(f).xRead(Real(f), b, n, at);
    },
    [](sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
      BeforeChange();
      const int refused = hooks.refuseWrite != nullptr ? hooks.refuseWrite() : SQLITE_OK;
      return refused != SQLITE_OK ? refused : RealMethods(f).xWrite(Real(f), b, n, at);
    },
    [](sqlite3_file* f, sqlite3_int64 size) {
      BeforeChange();
      return RealMethods(f).xTruncate(Real(f), size);
    },
    [](sqlite3_file* f, int flags) {
      return hooks.sync != nullptr ? hooks.sync(Real(f), flags)
                                   : RealMethods(f).xSync(Real(f), flags);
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

int WrappedOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  sqlite3_file* real = Real(file);
  const int code = realVfs->xOpen(realVfs, name, real, flags, outFlags);
  // SQLite closes a file only when its methods are set; the default VFS leaves them unset
  // when the open fails.
  file->pMethods = real->pMethods != nullptr ? &wrappedMethods : nullptr;
  return code;
}

int WrappedDelete(sqlite3_vfs*, const char* name, int syncFolder) {
  BeforeChange();
  if (hooks.beforeDelete != nullptr) hooks.beforeDelete();
  return realVfs->xDelete(realVfs, name, hooks.syncFolderOnDelete ? syncFolder : 0);
}

}  // namespace

bool WrappedVfs::Install(const char* name, const Hooks& wanted) {
  hooks = wanted;
  realVfs = sqlite3_vfs_find(nullptr);
  static sqlite3_vfs wrapped = *realVfs;
  wrapped.zName = name;
  wrapped.szOsFile = static_cast<int>(sizeof(WrappedFile)) + realVfs->szOsFile;
  wrapped.xOpen = WrappedOpen;
  wrapped.xDelete = WrappedDelete;
  return sqlite3_vfs_register(&wrapped, 1) == SQLITE_OK;
}

}  // namespace corvane::test
