/*
 * Maps text keys to variants, with keys_ holding the keys in order and items_ holding each key's
 * item at the same position. Every change to one is matched by the same change to the other, so a
 * key's position always indexes its item. Add and Remove raise on a held or missing key before
 * either container changes size, and copying goes through assignment.
 */
#include "platform/Dictionary.h"

#include "platform/Error.h"

namespace corvane {

namespace {
constexpr int32_t kSubscriptOutOfRange = 9;
constexpr int32_t kElementNotFound = 32811;
}  // namespace

// The base is copied by Object; keys_ and items_ start empty and are filled by the assignment, so
// copying and assigning share one path.
Dictionary::Dictionary(const Dictionary& other) : Object(other) { *this = other; }

Dictionary& Dictionary::operator=(const Dictionary& other) {
  if (this == &other) return *this;
  // Clearing first drops the old keys, so the target ends with exactly the other's keys, in the
  // other's order.
  RemoveAll();
  // Shares the other's key texts: they are known to differ already.
  for (size_t i = 0; i < other.keys_.Count(); ++i) {
    keys_.Append(other.keys_.KeyAt(i));
    items_.push_back(other.items_[i]);
  }
  return *this;
}

int32_t Dictionary::Count() const { return static_cast<int32_t>(keys_.Count()); }

bool Dictionary::Exists(const std::string& key) const {
  return keys_.Find(key) != KeyPositions::kNone;
}

void Dictionary::Add(const std::string& key, const Variant& item) {
  // Append refuses a held key, and the item is pushed only after it succeeds, so a failed Add
  // leaves count and items as they were.
  if (!keys_.Append(KeyText(key))) RaisePlatform(errnum::kKeyExists);
  items_.push_back(item);
}

void Dictionary::Remove(const std::string& key) {
  const size_t position = keys_.Find(key);
  if (position == KeyPositions::kNone) Raise(kElementNotFound, "Corvane", "Element not found");
  keys_.Erase(position);
  // Erasing the same position from both keeps every later key paired with its item; both shift
  // down by one.
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
}

void Dictionary::RemoveAll() {
  keys_.Clear();
  items_.clear();
}

Variant Dictionary::Item(const std::string& key) const {
  const Variant* found = Find(key);
  return found ? *found : Variant();
}

const Variant* Dictionary::Find(const std::string& key) const {
  const size_t position = keys_.Find(key);
  // The pointer addresses an element of items_, so it is good only until the next Add or Remove on
  // this dictionary.
  return position == KeyPositions::kNone ? nullptr : &items_[position];
}

void Dictionary::SetItem(const std::string& key, const Variant& item) {
  const size_t position = keys_.Find(key);
  if (position == KeyPositions::kNone) {
    // A missing key goes through Add, which appends it at the end.
    Add(key, item);
  } else {
    items_[position] = item;
  }
}

const Variant& Dictionary::ItemAt(int32_t index) const {
  // Checked against Count() first, so a negative or too-large index raises error 9 instead of
  // reaching items_.
  RequirePosition(index);
  return items_[index];
}

std::string Dictionary::KeyAt(int32_t index) const {
  RequirePosition(index);
  return std::string(keys_.KeyAt(static_cast<size_t>(index)).Text());
}

std::vector<std::string> Dictionary::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(keys_.Count());
  for (size_t i = 0; i < keys_.Count(); ++i) keys.emplace_back(keys_.KeyAt(i).Text());
  return keys;
}

std::vector<Variant> Dictionary::Items() const { return items_; }

void Dictionary::RequirePosition(int32_t index) const {
  if (index < 0 || index >= Count()) {
    Raise(kSubscriptOutOfRange, "Corvane", "Subscript out of range");
  }
}

}  // namespace corvane
