#include "platform/KeyPositions.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace corvane {

namespace {
// The fewest slots an index has: room to grow well past the searched keys.
constexpr size_t kFewestSlots = 4 * KeyPositions::kSearchedKeys;
}  // namespace

size_t KeyPositions::Find(std::string_view key) const {
  if (!Indexed()) return Search(key);
  const uint32_t held = slots_[SlotOf(key)];
  return held == 0 ? kNone : held - 1;
}

bool KeyPositions::Append(KeyText key) {
  if (!Indexed() && keys_.size() < kSearchedKeys) {
    if (Search(key.Text()) != kNone) return false;
    keys_.push_back(std::move(key));
    return true;
  }
  // Room first, so that one search both tells a held key and finds the slot.
  if ((keys_.size() + 1) * 2 > slots_.size()) {
    Rebuild(std::max(kFewestSlots, slots_.size() * 2));
  }
  const size_t slot = SlotOf(key.Text());
  if (slots_[slot] != 0) return false;
  keys_.push_back(std::move(key));
  slots_[slot] = static_cast<uint32_t>(keys_.size());
  return true;
}

void KeyPositions::Erase(size_t position) {
  keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(position));
  // Every later key has moved: indexing them all again costs what renumbering would.
  if (Indexed()) Rebuild(slots_.size());
}

void KeyPositions::Clear() {
  keys_.clear();
  // A collection emptied to be filled again (a lookup's records, line after
  // line) keeps its index rather than building it again.
  std::fill(slots_.begin(), slots_.end(), 0);
}

size_t KeyPositions::Search(std::string_view key) const {
  for (size_t position = 0; position < keys_.size(); ++position) {
    if (keys_[position].Text() == key) return position;
  }
  return kNone;
}

size_t KeyPositions::SlotOf(std::string_view key) const {
  const size_t mask = slots_.size() - 1;
  size_t slot = std::hash<std::string_view>{}(key)&mask;
  while (slots_[slot] != 0 && keys_[slots_[slot] - 1].Text() != key) slot = (slot + 1) & mask;
  return slot;
}

void KeyPositions::Rebuild(size_t slotCount) {
  slots_.assign(slotCount, 0);
  for (size_t position = 0; position < keys_.size(); ++position) {
    slots_[SlotOf(keys_[position].Text())] = static_cast<uint32_t>(position + 1);
  }
}

}  // namespace corvane
