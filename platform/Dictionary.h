#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/KeyPositions.h"
#include "platform/Object.h"
#include "platform/Variant.h"

namespace corvane {

// The keyed dictionary: text keys (compared exactly, letter case included)
// mapped to variants, kept in insertion order with 0-based position access.
// Lookups by key are constant time; Remove is linear in the count.
class CORVANE_EXPORT Dictionary : public Object {
 public:
  Dictionary() = default;
  // A copy holds keys of its own.
  Dictionary(const Dictionary& other);
  Dictionary& operator=(const Dictionary& other);
  Dictionary(Dictionary&&) = default;
  Dictionary& operator=(Dictionary&&) = default;

  int32_t Count() const;
  bool Exists(const std::string& key) const;

  // Adds at the end; error 457 when the key is already held.
  void Add(const std::string& key, const Variant& item);
  // Error 32811 ("Element not found") when the key is not held.
  void Remove(const std::string& key);
  void RemoveAll();

  // The item of `key`; Empty when the key is not held. Unlike the platform's
  // dictionary, reading a missing key does not add it.
  Variant Item(const std::string& key) const;
  // The held item of `key`, not copied; nullptr when the key is not held.
  const Variant* Find(const std::string& key) const;
  // Replaces the item of a held key in place, or adds the key at the end.
  void SetItem(const std::string& key, const Variant& item);

  // Position access (0 = first inserted); error 9 ("Subscript out of range")
  // outside 0 .. Count() - 1.
  const Variant& ItemAt(int32_t index) const;
  std::string KeyAt(int32_t index) const;

  std::vector<std::string> Keys() const;
  std::vector<Variant> Items() const;

 private:
  void RequirePosition(int32_t index) const;

  // The keys in insertion order, with the item of each at the same position.
  KeyPositions keys_;
  std::vector<Variant> items_;
};

}  // namespace corvane
