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
  const uint32_t held = slots_[SlotOf(key, HashOf(key))];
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
  const uint32_t hash = HashOf(key.Text());
  const size_t slot = SlotOf(key.Text(), hash);
  if (slots_[slot] != 0) return false;
  keys_.push_back(std::move(key));
  hashes_.push_back(hash);
  slots_[slot] = static_cast<uint32_t>(keys_.size());
  return true;
}

void KeyPositions::Erase(size_t position) {
  keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(position));
  // Every later key has moved: indexing them all again costs what renumbering would.
  if (Indexed()) {
    hashes_.erase(hashes_.begin() + static_cast<std::ptrdiff_t>(position));
    Rebuild(slots_.size());
  }
}

void KeyPositions::Clear() {
  keys_.clear();
  hashes_.clear();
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

uint32_t KeyPositions::HashOf(std::string_view key) {
  return static_cast<uint32_t>(std::hash<std::string_view>{}(key));
}

size_t KeyPositions::SlotOf(std::string_view key, uint32_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const uint32_t held = slots_[slot];
    if (held == 0 || (hashes_[held - 1] == hash && keys_[held - 1].Text() == key)) return slot;
  }
}

void KeyPositions::Rebuild(size_t slotCount) {
  // The keys searched so far get their hashes when the index is first made.
  if (hashes_.size() != keys_.size()) {
    hashes_.clear();
    for (const KeyText& key : keys_) hashes_.push_back(HashOf(key.Text()));
  }
  slots_.assign(slotCount, 0);
  const size_t mask = slotCount - 1;
  for (size_t position = 0; position < keys_.size(); ++position) {
    // Every key is distinct: its slot is the first empty one from its hash.
    size_t slot = hashes_[position] & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<uint32_t>(position + 1);
  }
}

}  // namespace corvane
