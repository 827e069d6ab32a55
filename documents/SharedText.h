#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/Export.h"

namespace corvane {

// A text field of objects made by the thousand (one per line and rule) whose
// texts mostly repeat: an empty text holds nothing, and a text equal to one
// assigned shortly before on the same thread is held once for both. The text
// read stays valid while the field lives and until it is assigned again.
class CORVANE_EXPORT SharedText {
 public:
  SharedText() = default;
  SharedText(const SharedText& other) noexcept;
  SharedText(SharedText&& other) noexcept;
  SharedText& operator=(const SharedText& other) noexcept;
  SharedText& operator=(SharedText&& other) noexcept;
  ~SharedText() { Release(held_); }

  const std::string& Text() const { return held_ != nullptr ? held_->text : kEmpty; }
  void Assign(const std::string& text);

 private:
  // One text and the number of fields (and recent slots) holding it.
  struct Held {
    std::atomic<int32_t> users;
    std::string text;
  };

  static const std::string kEmpty;

  // Every field is assigned on every object made, so counting stays inline.
  static Held* Share(Held* held) {
    if (held != nullptr) held->users.fetch_add(1, std::memory_order_relaxed);
    return held;
  }
  static void Release(Held* held) {
    if (held != nullptr && held->users.fetch_sub(1, std::memory_order_acq_rel) == 1) delete held;
  }
  // A held text equal to `text` (not empty), counted for the caller.
  static Held* Recent(const std::string& text);

  Held* held_ = nullptr;
};

}  // namespace corvane
