#include "platform/Object.h"

#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/Error.h"
#include "platform/Text.h"

namespace corvane {
namespace {

// Every member name ever resolved, lower-cased, at the position of its id.
class MemberNames {
 public:
  int32_t IdOf(const std::string& name) {
    const std::string key = text::LCase(name);
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = ids_.find(key);
    if (found != ids_.end()) return found->second;
    const auto id = static_cast<int32_t>(names_.size());
    names_.push_back(key);
    ids_.emplace(key, id);
    return id;
  }

  // "" for an id never given.
  std::string NameOf(int32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (id < 0 || static_cast<size_t>(id) >= names_.size()) return "";
    return names_[static_cast<size_t>(id)];
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> names_;
  std::unordered_map<std::string, int32_t> ids_;
};

MemberNames& Names() {
  static MemberNames names;
  return names;
}

class TableRegistry {
 public:
  void Register(std::type_index type, std::shared_ptr<const MemberTable> table) {
    std::lock_guard<std::mutex> lock(mutex_);
    tables_.insert_or_assign(type, std::move(table));
  }

  std::shared_ptr<const MemberTable> Find(std::type_index type) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = tables_.find(type);
    return found == tables_.end() ? nullptr : found->second;
  }

  std::vector<std::pair<std::type_index, std::shared_ptr<const MemberTable>>> All() {
    std::lock_guard<std::mutex> lock(mutex_);
    return {tables_.begin(), tables_.end()};
  }

 private:
  std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<const MemberTable>> tables_;
};

TableRegistry& Tables() {
  static TableRegistry tables;
  return tables;
}

}  // namespace

void RegisterMemberTable(std::type_index type, std::shared_ptr<const MemberTable> table) {
  Tables().Register(type, std::move(table));
}

std::shared_ptr<const MemberTable> FindMemberTable(std::type_index type) {
  return Tables().Find(type);
}

std::vector<std::pair<std::type_index, std::shared_ptr<const MemberTable>>> MemberTables() {
  return Tables().All();
}

Variant Object::Invoke(const std::string& name, std::vector<Variant>& args, CallKind kind) {
  if (auto table = FindMemberTable(typeid(*this))) {
    const int32_t id = table->IdOfName(name);
    if (id >= 0) return table->Invoke(*this, id, args, kind);
  }
  RaisePlatform(errnum::kNotSupported, name);
}

int32_t Object::GetIdOfName(const std::string& name) {
  if (name.empty()) RaisePlatform(errnum::kNotSupported, "a member without a name");
  if (auto table = FindMemberTable(typeid(*this))) {
    const int32_t id = table->IdOfName(name);
    if (id < 0) RaisePlatform(errnum::kNotSupported, name);
    return id;
  }
  return Names().IdOf(name);
}

Variant Object::InvokeById(int32_t id, std::vector<Variant>& args, CallKind kind) {
  if (auto table = FindMemberTable(typeid(*this))) return table->Invoke(*this, id, args, kind);
  const std::string name = Names().NameOf(id);
  if (name.empty()) RaisePlatform(errnum::kNotSupported, "member id " + std::to_string(id));
  return Invoke(name, args, kind);
}

}  // namespace corvane
