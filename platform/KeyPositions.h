#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Export.h"
#include "platform/KeyText.h"

namespace corvane {

// Key texts in the order they were added, each found by its text. A check
// holds thousands of collections of a few keys (a line's records), so a
// collection of up to kSearchedKeys keys is searched key by key and holds no
// index; a larger one is indexed, found without a search through the others,
// and keeps its index when emptied.
class CORVANE_EXPORT KeyPositions {
 public:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  static constexpr size_t kSearchedKeys = 8;

  size_t Count() const { return keys_.size(); }
  // The position of `key`; kNone when it is not held.
  size_t Find(std::string_view key) const;
  // Adds `key` at the end; false, adding nothing, when it is held.
  bool Append(KeyText key);
  const KeyText& KeyAt(size_t position) const { return keys_[position]; }
  // Removes the key at `position`; the keys after it move one position down.
  void Erase(size_t position);
  // Removes every key, keeping the room they took for the keys to come.
  void Clear();
  // Gives back the room kept for keys to come.
  void ShrinkToFit() { keys_.shrink_to_fit(); }

 private:
  bool Indexed() const { return !slots_.empty(); }
  size_t Search(std::string_view key) const;
  // The slot holding `key`, or the empty slot it would take.
  size_t SlotOf(std::string_view key) const;
  // Indexes every key again in `slotCount` slots.
  void Rebuild(size_t slotCount);

  std::vector<KeyText> keys_;
  // Open addressing: a slot holds its key's position plus one, 0 when empty;
  // a power of two in number and at most half full, so a search ends soon.
  // Empty while the keys are searched one by one.
  std::vector<uint32_t> slots_;
};

}  // namespace corvane
