#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Export.h"
#include "platform/KeyPositions.h"
#include "platform/KeyText.h"
#include "platform/Variant.h"

namespace corvane {

// How a collection turns a text it is given into one of its keys.
enum class KeyRule { AsStored, UpperCase };

// `text` with `rule` applied.
CORVANE_EXPORT std::string ApplyKeyRule(KeyRule rule, const std::string& text);

// Whether an `Item` index names a key (it holds a text) rather than a position.
// A numeric text such as "0" is a key.
CORVANE_EXPORT bool IsKeyIndex(const Variant& index);

// The 0-based position an `Item` index names within `count` elements: -1 when
// the index is not below `count` (or is Null), so the caller gives no object.
// A negative index raises error 9, which the class reports in its own form.
CORVANE_EXPORT int32_t PositionIndex(const Variant& index, int32_t count);

// The errors of a keyed collection, as the platform's dictionary raises them:
// 457 for a key already held, 32811 for a key not held, 9 for a position
// outside the elements.
[[noreturn]] CORVANE_EXPORT void RaiseKeyHeld();
[[noreturn]] CORVANE_EXPORT void RaiseKeyNotHeld();
[[noreturn]] CORVANE_EXPORT void RaisePositionOutside();

// The elements of a keyed collection: objects of type T held under text keys
// in insertion order, with 0-based position access. Each collection class
// holds one of these and states its key rule; what to load, and when, stays in
// the class. A collection keyed by a number stores the number's decimal text
// as key and answers a text index with no object (IsKeyIndex tells them apart).
//
//   KeyedCollection<clsCtrlObject> items_{KeyRule::UpperCase};
//   std::shared_ptr<clsCtrlObject> Item(const Variant& index) { return items_.Item(index); }
template <class T>
class KeyedCollection {
 public:
  explicit KeyedCollection(KeyRule rule = KeyRule::AsStored) : rule_(rule) {}

  // `text` with the collection's key rule applied.
  std::string Key(const std::string& text) const { return ApplyKeyRule(rule_, text); }

  int32_t Count() const { return static_cast<int32_t>(elements_.size()); }
  // Gives back the room kept for elements to come.
  void ShrinkToFit() {
    keys_.ShrinkToFit();
    elements_.shrink_to_fit();
  }
  // Whether the key (after the key rule) is held.
  bool Exists(const std::string& key) const { return Find(key) != KeyPositions::kNone; }

  // The element of a text index (after the key rule) or of a position; no
  // object for a missing key or a position not below Count; error 9 for a
  // negative position.
  std::shared_ptr<T> Item(const Variant& index) const {
    // A key index holds its text: looked up in place, not copied.
    if (IsKeyIndex(index)) return ByKey(*index.HeldText());
    int32_t position = PositionIndex(index, Count());
    return position < 0 ? nullptr : At(position);
  }

  // The element of the key (after the key rule); no object when missing.
  std::shared_ptr<T> ByKey(const std::string& key) const {
    const size_t position = Find(key);
    return position == KeyPositions::kNone ? nullptr : elements_[position];
  }
  // The element at a 0-based position; error 9 outside 0 .. Count - 1.
  const std::shared_ptr<T>& At(int32_t position) const {
    RequirePosition(position);
    return elements_[static_cast<size_t>(position)];
  }
  std::string_view KeyAt(int32_t position) const {
    RequirePosition(position);
    return keys_.KeyAt(static_cast<size_t>(position)).Text();
  }

  // Adds at the end; error 457 when the key (after the key rule) is held.
  void Add(const std::string& key, std::shared_ptr<T> element) {
    Append(KeyText(Key(key)), std::move(element));
  }
  // Adds at the end, first removing an element held under the key (so the
  // last one added wins and moves to the end).
  void Replace(const std::string& key, std::shared_ptr<T> element) {
    std::string held = Key(key);
    const size_t position = keys_.Find(held);
    if (position != KeyPositions::kNone) RemoveAt(position);
    Append(KeyText(held), std::move(element));
  }
  // Replaces the element of a held key at its position, or adds at the end.
  void Put(const std::string& key, std::shared_ptr<T> element) {
    const size_t position = Find(key);
    if (position != KeyPositions::kNone) {
      elements_[position] = std::move(element);
    } else {
      Append(KeyText(Key(key)), std::move(element));
    }
  }
  // As Put, holding `key` itself (no copy of its text) when the key rule
  // leaves it as it is.
  void Put(const KeyText& key, std::shared_ptr<T> element) {
    if (rule_ != KeyRule::AsStored) {
      Put(std::string(key.Text()), std::move(element));
      return;
    }
    const size_t position = keys_.Find(key.Text());
    if (position != KeyPositions::kNone) {
      elements_[position] = std::move(element);
    } else {
      Append(key, std::move(element));
    }
  }
  // Error 32811 when the key (after the key rule) is not held.
  void Remove(const std::string& key) {
    const size_t position = keys_.Find(Key(key));
    if (position == KeyPositions::kNone) RaiseKeyNotHeld();
    RemoveAt(position);
  }
  void RemoveAll() {
    keys_.Clear();
    elements_.clear();
  }

  // Every element in position order.
  const std::vector<std::shared_ptr<T>>& Items() const { return elements_; }

 private:
  size_t Find(const std::string& key) const {
    return rule_ == KeyRule::AsStored ? keys_.Find(key) : keys_.Find(Key(key));
  }
  void Append(KeyText key, std::shared_ptr<T> element) {
    if (!keys_.Append(std::move(key))) RaiseKeyHeld();
    elements_.push_back(std::move(element));
  }
  void RemoveAt(size_t position) {
    keys_.Erase(position);
    elements_.erase(elements_.begin() + static_cast<std::ptrdiff_t>(position));
  }
  void RequirePosition(int32_t position) const {
    if (position < 0 || position >= Count()) RaisePositionOutside();
  }
  KeyRule rule_;
  // The keys in order, with the element of each at the same position.
  KeyPositions keys_;
  std::vector<std::shared_ptr<T>> elements_;
};

}  // namespace corvane
