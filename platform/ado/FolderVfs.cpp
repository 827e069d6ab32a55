#include "platform/ado/FolderVfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ado/SqliteHandle.h"

namespace corvane::ado {

namespace {

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

thread_local std::string lastFailedWrite;
thread_local std::string lastRefusedLock;

// The file control that sets whether a file takes its write lock with its read lock (see
// FolderVfs::WriteLockWithRead); far from the engine's own numbers.
constexpr int kWriteLockWithRead = 0x436f7276;

// Each file of the layer holds the base VFS's file right after its own header, and the name
// it was opened by (which the engine keeps while the file is open).
struct LayerFile {
  sqlite3_file header;
  const char* path;
  bool readOnly;           // opened read-only: it can take no write lock
  bool writeLockWithRead;  // see FolderVfs::WriteLockWithRead
  bool unaskedWriteLock;   // holds a write lock the engine has not asked for yet
  int lock;                // the lock the base file holds
};

LayerFile& Layer(sqlite3_file* file) { return *reinterpret_cast<LayerFile*>(file); }

sqlite3_file* Real(sqlite3_file* file) {
  return reinterpret_cast<sqlite3_file*>(reinterpret_cast<LayerFile*>(file) + 1);
}

const sqlite3_io_methods& RealMethods(sqlite3_file* file) { return *Real(file)->pMethods; }

std::string PathOf(sqlite3_file* file) {
  const char* path = Layer(file).path;
  return path != nullptr ? path : "";
}

// Passes `code` on, noting the file when it is a failure of a change to it.
int NoteChange(sqlite3_file* file, int code) {
  if (code != SQLITE_OK) lastFailedWrite = PathOf(file);
  return code;
}

// Passes `code` on, noting the file when another connection's lock refused one.
int NoteRefusedLock(sqlite3_file* file, int code) {
  if ((code & 0xff) == SQLITE_BUSY) lastRefusedLock = PathOf(file);
  return code;
}

// The read lock with the write lock (reserved) on top: another writer is waited for here,
// where the engine still retries (it gives up at once on a read lock it cannot raise). A write
// lock the base refuses for another cause leaves the read lock as the engine asked for it.
int LockForReadAndWrite(sqlite3_file* file) {
  LayerFile& layer = Layer(file);
  const int shared = RealMethods(file).xLock(Real(file), SQLITE_LOCK_SHARED);
  if (shared != SQLITE_OK) return NoteRefusedLock(file, shared);
  layer.lock = SQLITE_LOCK_SHARED;
  const int reserved = RealMethods(file).xLock(Real(file), SQLITE_LOCK_RESERVED);
  if (reserved == SQLITE_OK) {
    layer.lock = SQLITE_LOCK_RESERVED;
    layer.unaskedWriteLock = true;
    return SQLITE_OK;
  }
  if ((reserved & 0xff) != SQLITE_BUSY) return SQLITE_OK;
  RealMethods(file).xUnlock(Real(file), SQLITE_LOCK_NONE);
  layer.lock = SQLITE_LOCK_NONE;
  return NoteRefusedLock(file, reserved);
}

int Lock(sqlite3_file* file, int lock) {
  LayerFile& layer = Layer(file);
  if (lock == SQLITE_LOCK_SHARED && layer.lock == SQLITE_LOCK_NONE && layer.writeLockWithRead &&
      !layer.readOnly) {
    return LockForReadAndWrite(file);
  }
  const int code = RealMethods(file).xLock(Real(file), lock);
  if (code == SQLITE_OK) {
    layer.lock = std::max(layer.lock, lock);
    if (lock >= SQLITE_LOCK_RESERVED) layer.unaskedWriteLock = false;
  }
  return NoteRefusedLock(file, code);
}

int Unlock(sqlite3_file* file, int lock) {
  LayerFile& layer = Layer(file);
  layer.lock = std::min(layer.lock, lock);
  if (lock < SQLITE_LOCK_RESERVED) layer.unaskedWriteLock = false;
  return RealMethods(file).xUnlock(Real(file), lock);
}

// The engine asks whether another connection writes before it takes a journal for one a
// crashed writer left: a write lock it has not asked for is no other connection's (and while
// it is held, no other connection holds one).
int CheckReservedLock(sqlite3_file* file, int* held) {
  if (Layer(file).unaskedWriteLock) {
    *held = 0;
    return SQLITE_OK;
  }
  return RealMethods(file).xCheckReservedLock(Real(file), held);
}

int FileControl(sqlite3_file* file, int op, void* arg) {
  if (op != kWriteLockWithRead) return RealMethods(file).xFileControl(Real(file), op, arg);
  Layer(file).writeLockWithRead = *static_cast<const int*>(arg) != 0;
  return SQLITE_OK;
}

// Every call goes to the base VFS's file; those of a later version than it has answer as an
// engine without them would be answered.
const sqlite3_io_methods kLayerMethods = {
    3,
    [](sqlite3_file* f) { return RealMethods(f).xClose(Real(f)); },
    [](sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
      return RealMethods(f).xRead(Real(f), b, n, at);
    },
    [](sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
      return NoteChange(f, RealMethods(f).xWrite(Real(f), b, n, at));
    },
    [](sqlite3_file* f, sqlite3_int64 size) {
      return NoteChange(f, RealMethods(f).xTruncate(Real(f), size));
    },
    [](sqlite3_file* f, int flags) { return NoteChange(f, RealMethods(f).xSync(Real(f), flags)); },
    [](sqlite3_file* f, sqlite3_int64* size) { return RealMethods(f).xFileSize(Real(f), size); },
    &Lock,
    &Unlock,
    &CheckReservedLock,
    &FileControl,
    [](sqlite3_file* f) { return RealMethods(f).xSectorSize(Real(f)); },
    [](sqlite3_file* f) { return RealMethods(f).xDeviceCharacteristics(Real(f)); },
    [](sqlite3_file* f, int region, int size, int extend, void volatile** at) {
      if (RealMethods(f).iVersion < 2) return SQLITE_IOERR_SHMMAP;
      return RealMethods(f).xShmMap(Real(f), region, size, extend, at);
    },
    [](sqlite3_file* f, int offset, int n, int flags) {
      if (RealMethods(f).iVersion < 2) return SQLITE_IOERR_SHMLOCK;
      return RealMethods(f).xShmLock(Real(f), offset, n, flags);
    },
    [](sqlite3_file* f) {
      if (RealMethods(f).iVersion >= 2) RealMethods(f).xShmBarrier(Real(f));
    },
    [](sqlite3_file* f, int remove) {
      if (RealMethods(f).iVersion < 2) return SQLITE_OK;
      return RealMethods(f).xShmUnmap(Real(f), remove);
    },
    [](sqlite3_file* f, sqlite3_int64 at, int n, void** page) {
      *page = nullptr;  // no mapped page: the engine reads it
      if (RealMethods(f).iVersion < 3) return SQLITE_OK;
      return RealMethods(f).xFetch(Real(f), at, n, page);
    },
    [](sqlite3_file* f, sqlite3_int64 at, void* page) {
      if (RealMethods(f).iVersion < 3) return SQLITE_OK;
      return RealMethods(f).xUnfetch(Real(f), at, page);
    },
};

// The folder's main file where this user may not read it: an empty database that takes no
// write. The engine needs only its name (see SqliteHandle::kMainFile) and never writes it. A
// first version of the methods, without shared memory (no write-ahead logging) or mapping.
const sqlite3_io_methods kUnreadableMainMethods = {
    1,
    [](sqlite3_file*) { return SQLITE_OK; },
    [](sqlite3_file*, void* b, int n, sqlite3_int64) {
      std::memset(b, 0, static_cast<size_t>(n));
      return SQLITE_IOERR_SHORT_READ;
    },
    [](sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_IOERR_WRITE; },
    [](sqlite3_file*, sqlite3_int64) { return SQLITE_IOERR_TRUNCATE; },
    [](sqlite3_file*, int) { return SQLITE_OK; },
    [](sqlite3_file*, sqlite3_int64* size) {
      *size = 0;
      return SQLITE_OK;
    },
    [](sqlite3_file*, int) { return SQLITE_OK; },
    [](sqlite3_file*, int) { return SQLITE_OK; },
    [](sqlite3_file*, int* held) {
      *held = 0;
      return SQLITE_OK;
    },
    [](sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; },
    [](sqlite3_file*) { return 4096; },
    [](sqlite3_file*) { return 0; },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

bool IsUnreadable(const char* path) {
  struct stat file {};
  return stat(path, &file) == 0 && S_ISREG(file.st_mode) &&
         faccessat(AT_FDCWD, path, R_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// Whether the file at `path` holds `text` (a journal ends with the name of its super-journal).
bool FileHolds(const std::filesystem::path& path, const std::string& text) {
  std::ifstream file(path, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
  return content.find(text) != std::string::npos;
}

}  // namespace

// One layer per folder and default VFS: a process that installs a VFS of its own as the
// default (a test's, or a tracer's) gets new layers over it.
const FolderVfs& FolderVfs::For(const std::string& folder) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, sqlite3_vfs*>, std::unique_ptr<FolderVfs>> layers;
  sqlite3_initialize();
  sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
  // One spelling of the folder, as the engine spells the paths of its files (absolute).
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, error);
  if (!canonical.has_filename() && canonical != canonical.root_path()) {
    canonical = canonical.parent_path();
  }
  const std::string path = error ? folder : canonical.string();
  std::lock_guard<std::mutex> lock(mutex);
  std::unique_ptr<FolderVfs>& layer = layers[{path, base}];
  if (!layer) {
    const std::string name = "corvane-folder-" + std::to_string(layers.size());
    layer = std::make_unique<FolderVfs>(path, base, name);
    sqlite3_vfs_register(&layer->vfs_, 0);
  }
  return *layer;
}

bool FolderVfs::IsSuperJournalName(const std::string& fileName) {
  return fileName.rfind(std::string(SqliteHandle::kMainFile) + "-mj", 0) == 0;
}

bool FolderVfs::IsJournalName(const std::string& fileName) {
  return EndsWith(fileName, "-journal");
}

const std::string& FolderVfs::LastFailedWrite() { return lastFailedWrite; }

const std::string& FolderVfs::LastRefusedLock() { return lastRefusedLock; }

void FolderVfs::WriteLockWithRead(sqlite3* db, const std::string& database, bool on) {
  int value = on ? 1 : 0;
  sqlite3_file_control(db, database.c_str(), kWriteLockWithRead, &value);
}

void FolderVfs::RemoveOrphanSuperJournals(const std::string& folder) {
  std::vector<std::filesystem::path> superJournals;
  std::vector<std::filesystem::path> journals;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (IsSuperJournalName(name)) superJournals.push_back(entry.path());
    if (IsJournalName(name)) journals.push_back(entry.path());
  }
  for (const std::filesystem::path& superJournal : superJournals) {
    const std::string name = superJournal.filename().string();
    const bool named = std::any_of(journals.begin(), journals.end(),
                                   [&](const auto& journal) { return FileHolds(journal, name); });
    if (!named) std::filesystem::remove(superJournal, error);
  }
}

FolderVfs::FolderVfs(const std::string& folder, sqlite3_vfs* base, const std::string& name)
    : base_(base), folder_(folder), name_(name) {
  vfs_.iVersion = base->iVersion < 3 ? base->iVersion : 3;
  vfs_.szOsFile = static_cast<int>(sizeof(LayerFile)) + base->szOsFile;
  vfs_.mxPathname = base->mxPathname;
  vfs_.zName = name_.c_str();
  vfs_.pAppData = this;
  vfs_.xOpen = &FolderVfs::Open;
  vfs_.xDelete = &FolderVfs::Delete;
  vfs_.xAccess = &FolderVfs::Access;
  vfs_.xFullPathname = [](sqlite3_vfs* v, const char* name, int size, char* out) {
    return Base(v)->xFullPathname(Base(v), name, size, out);
  };
  vfs_.xDlOpen = [](sqlite3_vfs* v, const char* name) { return Base(v)->xDlOpen(Base(v), name); };
  vfs_.xDlError = [](sqlite3_vfs* v, int size, char* out) {
    Base(v)->xDlError(Base(v), size, out);
  };
  vfs_.xDlSym = [](sqlite3_vfs* v, void* library, const char* symbol) {
    return Base(v)->xDlSym(Base(v), library, symbol);
  };
  vfs_.xDlClose = [](sqlite3_vfs* v, void* library) { Base(v)->xDlClose(Base(v), library); };
  vfs_.xRandomness = [](sqlite3_vfs* v, int size, char* out) {
    return Base(v)->xRandomness(Base(v), size, out);
  };
  vfs_.xSleep = [](sqlite3_vfs* v, int micros) { return Base(v)->xSleep(Base(v), micros); };
  vfs_.xCurrentTime = [](sqlite3_vfs* v, double* now) {
    return Base(v)->xCurrentTime(Base(v), now);
  };
  vfs_.xGetLastError = [](sqlite3_vfs* v, int size, char* out) {
    return Base(v)->xGetLastError ? Base(v)->xGetLastError(Base(v), size, out) : 0;
  };
  if (vfs_.iVersion >= 2) {
    vfs_.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* now) {
      return Base(v)->xCurrentTimeInt64(Base(v), now);
    };
  }
  if (vfs_.iVersion >= 3) {
    vfs_.xSetSystemCall = [](sqlite3_vfs* v, const char* name, sqlite3_syscall_ptr call) {
      return Base(v)->xSetSystemCall(Base(v), name, call);
    };
    vfs_.xGetSystemCall = [](sqlite3_vfs* v, const char* name) {
      return Base(v)->xGetSystemCall(Base(v), name);
    };
    vfs_.xNextSystemCall = [](sqlite3_vfs* v, const char* name) {
      return Base(v)->xNextSystemCall(Base(v), name);
    };
  }
}

// A database's own file is opened by the name the engine gives (which carries the URI's
// parameters behind it); only the names of journals and super-journals are taken to the
// folder, and those the engine read from another journal are the ones that need it.
const char* FolderVfs::Resolve(const char* path) {
  if (path == nullptr || InFolder(path)) return path;
  const std::string given(path);
  const std::string fileName = FileNameOf(given);
  if (FolderOf(given) == folder_ || (!IsSuperJournalName(fileName) && !IsJournalName(fileName))) {
    return path;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return resolved_.insert(folder_ + "/" + fileName).first->c_str();
}

// Whether `path` names a file right inside the folder, looked at without copying it: the
// engine asks whether a database's journal exists each time it begins to read it.
bool FolderVfs::InFolder(const char* path) const {
  return std::strncmp(path, folder_.c_str(), folder_.size()) == 0 && path[folder_.size()] == '/' &&
         std::strchr(path + folder_.size() + 1, '/') == nullptr;
}

int FolderVfs::Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags,
                    int* outFlags) {
  FolderVfs& self = Of(vfs);
  const bool makesSuperJournal =
      (flags & SQLITE_OPEN_SUPER_JOURNAL) != 0 && (flags & SQLITE_OPEN_CREATE) != 0;
  const char* path = self.Resolve(name);
  sqlite3_file* real = Real(file);
  int opened = 0;
  const int code = self.base_->xOpen(self.base_, path, real, flags, &opened);
  if (outFlags != nullptr) *outFlags = opened;
  // The engine closes a file only when its methods are set; the base leaves them unset when
  // the open fails.
  file->pMethods = real->pMethods != nullptr ? &kLayerMethods : nullptr;
  LayerFile& layer = Layer(file);
  layer.path = path;
  layer.readOnly = (opened & SQLITE_OPEN_READONLY) != 0;
  layer.writeLockWithRead = false;
  layer.unaskedWriteLock = false;
  layer.lock = SQLITE_LOCK_NONE;
  if (code != SQLITE_OK && (flags & SQLITE_OPEN_MAIN_DB) != 0 && self.IsMainFile(path) &&
      IsUnreadable(path)) {
    file->pMethods = &kUnreadableMainMethods;
    if (outFlags != nullptr) {
      *outFlags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    return SQLITE_OK;
  }
  if (code == SQLITE_OK && makesSuperJournal) {
    const mode_t mode = SqliteHandle::FolderFileMode(self.folder_);
    if (mode != 0) chmod(path, mode);
  }
  return code;
}

bool FolderVfs::IsMainFile(const char* path) const {
  return InFolder(path) && FileNameOf(path) == SqliteHandle::kMainFile;
}

int FolderVfs::Delete(sqlite3_vfs* vfs, const char* name, int syncFolder) {
  FolderVfs& self = Of(vfs);
  return self.base_->xDelete(self.base_, self.Resolve(name), syncFolder);
}

int FolderVfs::Access(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
  FolderVfs& self = Of(vfs);
  return self.base_->xAccess(self.base_, self.Resolve(name), flags, result);
}

}  // namespace corvane::ado
