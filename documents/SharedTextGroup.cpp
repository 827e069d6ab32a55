#include "documents/SharedTextGroup.h"

#include <algorithm>
#include <utility>

#include "documents/SharedText.h"

namespace corvane {

namespace {
// The texts while there is no set.
const std::array<SharedString, SharedTextGroup::kFields> kNoTexts{};
}  // namespace

SharedTextGroup::SharedTextGroup(const SharedTextGroup& other) noexcept
    : held_(Share(other.held_)) {}

SharedTextGroup& SharedTextGroup::operator=(const SharedTextGroup& other) noexcept {
  Set* next = Share(other.held_);
  Release(held_);
  held_ = next;
  return *this;
}

SharedTextGroup::~SharedTextGroup() { Release(held_); }

const std::string& SharedTextGroup::Text(size_t field) const { return TextOf(held_, field).Text(); }

void SharedTextGroup::Assign(size_t field, const std::string& text) {
  // Also keeps a text assigned from itself.
  if (Text(field) == text) return;
  Set* next = WithText(held_, field, text.empty() ? kNoTexts[field] : SharedText::Recent(text));
  Release(held_);
  held_ = next;
}

size_t SharedTextGroup::Mark(size_t field, const std::string& text) {
  // A held text is known by where it lies: equal texts shared are one text,
  // and two texts held at once never lie at one place.
  if (text.empty()) return 0;
  const size_t place = reinterpret_cast<uintptr_t>(&text);
  return (place ^ (field + 1) * 0x9E3779B97F4A7C15ULL) * 0xFF51AFD7ED558CCDULL;
}

const SharedString& SharedTextGroup::TextOf(const Set* set, size_t field) {
  return set != nullptr ? set->texts[field] : kNoTexts[field];
}

bool SharedTextGroup::Holds(const Set& set, const Set* held, size_t field,
                            const SharedString& text) {
  if (!set.texts[field].SameAs(text)) return false;
  const std::array<SharedString, kFields>& texts = held != nullptr ? held->texts : kNoTexts;
  for (size_t other = 0; other < kFields; ++other) {
    if (other != field && !set.texts[other].SameAs(texts[other])) return false;
  }
  return true;
}

SharedTextGroup::Set* SharedTextGroup::WithText(const Set* held, size_t field,
                                                const SharedString& text) {
  // The sets last made or found on this thread, in groups by their hash, each
  // group in the order they came. Objects filled one after another, field
  // after field in the same order, pass through the same sets, so each step
  // most often finds its set here. Bounded, so it holds little.
  constexpr size_t kGroups = 64;
  constexpr size_t kWays = 4;
  thread_local struct Recent {
    std::array<Set*, kGroups * kWays> sets{};
    ~Recent() {
      for (Set* set : sets) Release(set);
    }
  } recent;
  const size_t baseHash = held != nullptr ? held->hash : 0;
  const size_t hash = baseHash - Mark(field, TextOf(held, field).Text()) + Mark(field, text.Text());
  // The marks' low bits follow the fields rather than the texts: the group
  // comes from the high ones.
  Set** group = &recent.sets[(hash >> 58) % kGroups * kWays];
  for (size_t way = 0; way < kWays; ++way) {
    Set* set = group[way];
    if (set != nullptr && set->hash == hash && Holds(*set, held, field, text)) return Share(set);
  }
  Set* made = new Set{{1}, hash, {}};
  if (held != nullptr) made->texts = held->texts;
  made->texts[field] = text;
  Release(group[kWays - 1]);
  std::move_backward(group, group + kWays - 1, group + kWays);
  group[0] = Share(made);
  return made;
}

SharedTextGroup::Set* SharedTextGroup::Share(Set* set) {
  if (set != nullptr) set->users.fetch_add(1, std::memory_order_relaxed);
  return set;
}

void SharedTextGroup::Release(Set* set) {
  if (set != nullptr && set->users.fetch_sub(1, std::memory_order_acq_rel) == 1) delete set;
}

}  // namespace corvane
