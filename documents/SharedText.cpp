#include "documents/SharedText.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>
#include <utility>

namespace corvane {

void SharedText::Assign(const std::string& text) {
  // Also keeps a text assigned from itself.
  if (Text() == text) return;
  held_ = text.empty() ? SharedString() : Recent(text);
}

const SharedString& SharedText::Recent(const std::string& text) {
  // The texts last assigned on this thread, in sets by their hash, each set in
  // the order the texts came. Objects filled one after another (the lines of a
  // rule) repeat the rule's, the item's and the parameter's texts, so an equal
  // text is most often found here; a text that is not pushes out its set's
  // oldest. Bounded, so it holds little. The hash is kept to pass other texts
  // without reading them.
  struct Slot {
    size_t hash = 0;
    SharedString text;
  };
  constexpr size_t kSets = 64;
  constexpr size_t kWays = 4;
  thread_local std::array<Slot, kSets * kWays> recent;
  const size_t hash = std::hash<std::string_view>{}(text);
  Slot* set = &recent[hash % kSets * kWays];
  for (size_t way = 0; way < kWays; ++way) {
    if (set[way].hash == hash && set[way].text.Text() == text) return set[way].text;
  }
  std::move_backward(set, set + kWays - 1, set + kWays);
  set[0].hash = hash;
  set[0].text = SharedString(text);
  return set[0].text;
}

}  // namespace corvane
