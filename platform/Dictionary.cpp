#include "platform/Dictionary.h"

#include "platform/Error.h"

namespace corvane {

namespace {
constexpr int32_t kSubscriptOutOfRange = 9;
constexpr int32_t kElementNotFound = 32811;
}  // namespace

Dictionary::Dictionary(const Dictionary& other) : Object(other) { *this = other; }

Dictionary& Dictionary::operator=(const Dictionary& other) {
  if (this == &other) return *this;
  RemoveAll();
  for (size_t i = 0; i < other.keys_.size(); ++i) Add(*other.keys_[i], other.items_[i]);
  return *this;
}

int32_t Dictionary::Count() const { return static_cast<int32_t>(keys_.size()); }

bool Dictionary::Exists(const std::string& key) const { return positions_.count(key) != 0; }

void Dictionary::Add(const std::string& key, const Variant& item) {
  if (Exists(key)) RaisePlatform(errnum::kKeyExists);
  items_.push_back(item);
  keys_.push_back(&positions_.emplace(key, keys_.size()).first->first);
}

void Dictionary::Remove(const std::string& key) {
  auto found = positions_.find(key);
  if (found == positions_.end()) Raise(kElementNotFound, "Corvane", "Element not found");
  size_t position = found->second;
  keys_.erase(keys_.begin() + position);
  items_.erase(items_.begin() + position);
  positions_.erase(found);
  for (size_t i = position; i < keys_.size(); ++i) positions_.find(*keys_[i])->second = i;
}

void Dictionary::RemoveAll() {
  keys_.clear();
  items_.clear();
  positions_.clear();
}

Variant Dictionary::Item(const std::string& key) const {
  const Variant* found = Find(key);
  return found ? *found : Variant();
}

const Variant* Dictionary::Find(const std::string& key) const {
  auto found = positions_.find(key);
  return found == positions_.end() ? nullptr : &items_[found->second];
}

void Dictionary::SetItem(const std::string& key, const Variant& item) {
  auto found = positions_.find(key);
  if (found == positions_.end()) {
    Add(key, item);
  } else {
    items_[found->second] = item;
  }
}

const Variant& Dictionary::ItemAt(int32_t index) const {
  RequirePosition(index);
  return items_[index];
}

const std::string& Dictionary::KeyAt(int32_t index) const {
  RequirePosition(index);
  return *keys_[index];
}

std::vector<std::string> Dictionary::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(keys_.size());
  for (const std::string* key : keys_) keys.push_back(*key);
  return keys;
}

std::vector<Variant> Dictionary::Items() const { return items_; }

void Dictionary::RequirePosition(int32_t index) const {
  if (index < 0 || index >= Count()) {
    Raise(kSubscriptOutOfRange, "Corvane", "Subscript out of range");
  }
}

}  // namespace corvane
