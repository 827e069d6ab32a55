#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Export.h"
#include "platform/SharedString.h"

namespace corvane {

// A fixed set of text fields of objects made by the thousand whose fields
// mostly repeat together (the texts of one rule and parameter on every line's
// over-budget detail): one set of texts is held for all objects holding equal
// texts, each text shared as SharedText shares it. An object that changes a
// field moves to a set that has the change, found among the sets made shortly
// before on the same thread or made anew; a set is never changed once made. A
// text read stays valid while the group lives and until that field is
// assigned again.
class CORVANE_EXPORT SharedTextGroup {
 public:
  static constexpr size_t kFields = 22;

  SharedTextGroup() = default;
  SharedTextGroup(const SharedTextGroup& other) noexcept;
  SharedTextGroup& operator=(const SharedTextGroup& other) noexcept;
  ~SharedTextGroup();

  // `field` is below kFields.
  const std::string& Text(size_t field) const;
  void Assign(size_t field, const std::string& text);

 private:
  struct Set {
    std::atomic<int32_t> users;
    // The sum of the fields' marks (see Mark): what the recent sets are found by.
    size_t hash;
    std::array<SharedString, kFields> texts;
  };

  // A field's share of a set's hash, from the text it holds; 0 for an empty text.
  static size_t Mark(size_t field, const std::string& text);
  // The text of `field` in `set`; an empty one while there is no set.
  static const SharedString& TextOf(const Set* set, size_t field);
  // Whether `set` holds `held`'s texts with `text` in `field`.
  static bool Holds(const Set& set, const Set* held, size_t field, const SharedString& text);
  // A set holding `held`'s texts with `text` in `field`, shared with the caller.
  static Set* WithText(const Set* held, size_t field, const SharedString& text);
  static Set* Share(Set* set);
  static void Release(Set* set);

  // Nullptr while every field is empty.
  Set* held_ = nullptr;
};

}  // namespace corvane
