#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace corvane::ado {

// The engine handles of one thread for one server folder (SqliteHandle, or OdbcSqliteHandle
// on the ODBC route), which the thread's logical connections to the folder share. Each
// database a connection opens has a home among them: the handle its connections use outside
// transactions. A folder whose databases a handle attaches all at once has one handle for
// all. In a larger one each account year gets a handle of its own, up to kMaxHandles: the
// handle of a context's account connection is home to the budget connection it opens next,
// and a database after that opens a handle, so a thread serving many account years in turn
// does not cycle one handle's attach slots (each detach drops every prepared statement and
// kept read of that handle). Past kMaxHandles a database shares the handle that is home to
// fewest, which keeps the files a thread holds open bounded.
//
// A transaction belongs to the handle it began on, and while it is open every statement of
// the thread to the folder runs there (see Transaction), so that a caller's transaction never
// waits for the component's statements on the same thread and what they write commits or
// rolls back with it. A handle that is to write first makes the others let go of their reads
// (BeforeWrite): their read locks would keep it waiting on its own thread.
//
// The set lives while a connection holds it, a handle while a connection it is home to holds
// it. Not thread-safe: it belongs to one thread.
template <class Handle>
class FolderHandles {
 public:
  static constexpr size_t kMaxHandles = 8;

  // The calling thread's handles for server folder `folder`, however it is spelled.
  static std::shared_ptr<FolderHandles> ForFolder(const std::string& folder) {
    thread_local std::map<std::string, std::weak_ptr<FolderHandles>> sets;
    const std::string key = Key(folder);
    std::erase_if(sets, [](const auto& entry) { return entry.second.expired(); });
    std::shared_ptr<FolderHandles> set = sets[key].lock();
    if (!set) {
      set = std::make_shared<FolderHandles>(key);
      sets[key] = set;
    }
    return set;
  }

  explicit FolderHandles(std::string folder) : folder_(std::move(folder)) {}
  FolderHandles(const FolderHandles&) = delete;
  FolderHandles& operator=(const FolderHandles&) = delete;

  // The folder as the set is known by (its canonical path where it has one).
  const std::string& Folder() const { return folder_; }

  // The home of database `database` (lower-cased): the handle it has; else the handle that
  // took a home last when that holds every database of the folder, `database` included
  // (Handle::HoldsFolderWith), or is home to one database only; else a handle opened by `open`
  // while the thread holds fewer than kMaxHandles for the folder; else the one home to fewest.
  // Raises, as Handle::RequireDatabase does, when `database` cannot be used.
  std::shared_ptr<Handle> HomeOf(const std::string& database,
                                 const std::function<std::shared_ptr<Handle>()>& open) {
    std::erase_if(homes_, [](const auto& entry) { return entry.second.expired(); });
    std::erase_if(handles_, [](const auto& handle) { return handle.expired(); });
    const auto found = homes_.find(database);
    std::shared_ptr<Handle> home = found != homes_.end() ? found->second.lock() : nullptr;
    if (!home) home = Choose(database, open);
    home->RequireDatabase(database);  // raises before a database that cannot be used gets a home
    homes_[database] = home;
    lastHome_ = home;
    return home;
  }

  // The handle whose transaction is open; nullptr when none is.
  std::shared_ptr<Handle> Transaction() const {
    std::shared_ptr<Handle> handle = transaction_.lock();
    return handle && handle->InTransaction() ? handle : nullptr;
  }
  // Notes that `handle` began a transaction.
  void Began(const std::shared_ptr<Handle>& handle) { transaction_ = handle; }

  // Before `writer` writes or begins a transaction: every other handle ends its read
  // transaction and forgets what it kept (see Handle::LetOthersWrite).
  void BeforeWrite(const Handle& writer) {
    for (const std::weak_ptr<Handle>& entry : handles_) {
      std::shared_ptr<Handle> handle = entry.lock();
      if (handle && handle.get() != &writer) handle->LetOthersWrite();
    }
  }

 private:
  // What a folder's handles are kept by: its canonical path, without a trailing "/".
  static std::string Key(const std::string& folder) {
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, error);
    if (!canonical.has_filename() && canonical != canonical.root_path()) {
      canonical = canonical.parent_path();
    }
    return error ? folder : canonical.string();
  }

  std::shared_ptr<Handle> Choose(const std::string& database,
                                 const std::function<std::shared_ptr<Handle>()>& open) {
    std::shared_ptr<Handle> last = lastHome_.lock();
    if (last && (last->HoldsFolderWith(database) || HomesOf(*last) == 1)) return last;
    if (handles_.size() < kMaxHandles) {
      std::shared_ptr<Handle> opened = open();
      handles_.push_back(opened);
      return opened;
    }
    std::shared_ptr<Handle> fewest;
    size_t fewestHomes = 0;
    for (const std::weak_ptr<Handle>& entry : handles_) {
      std::shared_ptr<Handle> handle = entry.lock();
      const size_t homes = HomesOf(*handle);
      if (!fewest || homes < fewestHomes) {
        fewest = handle;
        fewestHomes = homes;
      }
    }
    return fewest;
  }

  size_t HomesOf(const Handle& handle) const {
    return static_cast<size_t>(std::count_if(homes_.begin(), homes_.end(), [&](const auto& entry) {
      return entry.second.lock().get() == &handle;
    }));
  }

  std::string folder_;
  std::map<std::string, std::weak_ptr<Handle>> homes_;  // by database
  std::vector<std::weak_ptr<Handle>> handles_;          // in the order they were opened
  std::weak_ptr<Handle> lastHome_;
  std::weak_ptr<Handle> transaction_;
};

}  // namespace corvane::ado
