#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Export.h"

namespace corvane {

// Text keys in the order they were added, each found by its text without a
// search through the others. Keys and their index are held in two flat arrays,
// with no allocation per key beyond its own text: a check holds thousands of
// small keyed collections at once, and a node per key cost more than the key.
class CORVANE_EXPORT KeyPositions {
 public:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  size_t Count() const { return keys_.size(); }
  // The position of `key`; kNone when it is not held.
  size_t Find(std::string_view key) const;
  // Adds `key` at the end; false, adding nothing, when it is held.
  bool Append(std::string key);
  const std::string& KeyAt(size_t position) const { return keys_[position]; }
  // Removes the key at `position`; the keys after it move one position down.
  void Erase(size_t position);
  // Removes every key, keeping the room they took for the keys to come.
  void Clear();

 private:
  // The slot holding `key`, or the empty slot it would take.
  size_t SlotOf(std::string_view key) const;
  // Indexes every key again in `slotCount` slots.
  void Rebuild(size_t slotCount);

  std::vector<std::string> keys_;
  // Open addressing: a slot holds its key's position plus one, 0 when empty;
  // a power of two in number and at most half full, so a search ends soon.
  std::vector<uint32_t> slots_;
};

}  // namespace corvane
