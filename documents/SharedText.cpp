#include "documents/SharedText.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>
#include <utility>

namespace corvane {

SharedText::SharedText(const SharedText& other) noexcept : held_(Share(other.held_)) {}

SharedText::SharedText(SharedText&& other) noexcept : held_(std::exchange(other.held_, nullptr)) {}

SharedText& SharedText::operator=(const SharedText& other) noexcept {
  Held* next = Share(other.held_);
  Release(held_);
  held_ = next;
  return *this;
}

SharedText& SharedText::operator=(SharedText&& other) noexcept {
  if (this != &other) {
    Release(held_);
    held_ = std::exchange(other.held_, nullptr);
  }
  return *this;
}

SharedText::~SharedText() { Release(held_); }

void SharedText::Assign(const std::string& text) {
  // Also keeps a text assigned from itself.
  if (Text() == text) return;
  Held* next = text.empty() ? nullptr : Recent(text);
  Release(held_);
  held_ = next;
}

const std::string& SharedText::Empty() {
  static const std::string empty;
  return empty;
}

SharedText::Held* SharedText::Share(Held* held) {
  if (held != nullptr) held->users.fetch_add(1, std::memory_order_relaxed);
  return held;
}

void SharedText::Release(Held* held) {
  if (held != nullptr && held->users.fetch_sub(1, std::memory_order_acq_rel) == 1) delete held;
}

SharedText::Held* SharedText::Recent(const std::string& text) {
  // The texts last assigned on this thread, in sets by their hash, each set in
  // the order of use. Objects filled one after another (the lines of a rule)
  // repeat the rule's, the item's and the parameter's texts, so an equal text
  // is most often found here; a text that is not takes the place of its set's
  // least used one. Bounded, so it holds little.
  constexpr size_t kSets = 64;
  constexpr size_t kWays = 4;
  thread_local std::array<SharedText, kSets * kWays> recent;
  SharedText* set = &recent[std::hash<std::string_view>{}(text) % kSets * kWays];
  size_t way = 0;
  while (way < kWays && set[way].Text() != text) ++way;
  if (way == kWays) {
    way = kWays - 1;
    Release(set[way].held_);
    set[way].held_ = new Held{{1}, text};
  }
  std::rotate(set, set + way, set + way + 1);
  return Share(set[0].held_);
}

}  // namespace corvane
