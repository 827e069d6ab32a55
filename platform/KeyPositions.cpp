#include "platform/KeyPositions.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace corvane {

namespace {
// The fewest slots an index has: room for a small collection's keys at once.
constexpr size_t kFewestSlots = 8;
}  // namespace

size_t KeyPositions::Find(std::string_view key) const {
  if (slots_.empty()) return kNone;
  const uint32_t held = slots_[SlotOf(key)];
  return held == 0 ? kNone : held - 1;
}

bool KeyPositions::Append(std::string key) {
  // Room first, so that one search both tells a held key and finds the slot.
  if ((keys_.size() + 1) * 2 > slots_.size()) {
    Rebuild(std::max(kFewestSlots, slots_.size() * 2));
  }
  const size_t slot = SlotOf(key);
  if (slots_[slot] != 0) return false;
  keys_.push_back(std::move(key));
  slots_[slot] = static_cast<uint32_t>(keys_.size());
  return true;
}

void KeyPositions::Erase(size_t position) {
  keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(position));
  // Every later key has moved: indexing them all again costs what renumbering would.
  Rebuild(slots_.size());
}

void KeyPositions::Clear() {
  keys_.clear();
  std::fill(slots_.begin(), slots_.end(), 0);
}

size_t KeyPositions::SlotOf(std::string_view key) const {
  const size_t mask = slots_.size() - 1;
  size_t slot = std::hash<std::string_view>{}(key)&mask;
  while (slots_[slot] != 0 && keys_[slots_[slot] - 1] != key) slot = (slot + 1) & mask;
  return slot;
}

void KeyPositions::Rebuild(size_t slotCount) {
  slots_.assign(slotCount, 0);
  for (size_t position = 0; position < keys_.size(); ++position) {
    slots_[SlotOf(keys_[position])] = static_cast<uint32_t>(position + 1);
  }
}

}  // namespace corvane
