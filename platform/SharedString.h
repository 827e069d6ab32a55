#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/Export.h"

namespace corvane {

// A text held once for all its copies, read as a std::string (the texts that
// SharedText shares among the objects of a check). Never changed once made;
// the count of its users is thread-safe. An empty text holds nothing.
class CORVANE_EXPORT SharedString {
 public:
  SharedString() = default;
  explicit SharedString(const std::string& text);
  SharedString(const SharedString& other) noexcept : held_(Share(other.held_)) {}
  SharedString(SharedString&& other) noexcept : held_(std::exchange(other.held_, nullptr)) {}
  SharedString& operator=(const SharedString& other) noexcept;
  SharedString& operator=(SharedString&& other) noexcept;
  ~SharedString() { Release(held_); }

  const std::string& Text() const { return held_ != nullptr ? held_->text : kEmpty; }
  // Whether both hold one text, or are both empty: equal texts held apart are not.
  bool SameAs(const SharedString& other) const { return held_ == other.held_; }

 private:
  struct Held {
    std::atomic<int32_t> users;
    std::string text;
  };

  static const std::string kEmpty;

  static Held* Share(Held* held) {
    if (held != nullptr) held->users.fetch_add(1, std::memory_order_relaxed);
    return held;
  }
  static void Release(Held* held) {
    if (held != nullptr && held->users.fetch_sub(1, std::memory_order_acq_rel) == 1) delete held;
  }

  Held* held_ = nullptr;
};

}  // namespace corvane
