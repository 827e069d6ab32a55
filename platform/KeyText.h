#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <string_view>
#include <utility>

#include "platform/Export.h"

namespace corvane {

// A key text held once for all its copies: a record's key and the keys of the
// collections holding the record are one text rather than a copy each. The
// characters follow the count of users in one block, so a key takes one
// allocation. Never changed once made; the count of its users is thread-safe.
// An empty text holds nothing.
class CORVANE_EXPORT KeyText {
 public:
  KeyText() = default;
  explicit KeyText(std::string_view text);
  KeyText(const KeyText& other) noexcept : held_(Share(other.held_)) {}
  KeyText(KeyText&& other) noexcept : held_(std::exchange(other.held_, nullptr)) {}
  KeyText& operator=(const KeyText& other) noexcept;
  KeyText& operator=(KeyText&& other) noexcept;
  ~KeyText() { Release(held_); }

  std::string_view Text() const {
    return held_ != nullptr ? std::string_view(held_->Chars(), held_->size) : std::string_view();
  }
  // Whether both hold one text, or are both empty: equal texts held apart are not.
  bool SameAs(const KeyText& other) const { return held_ == other.held_; }

 private:
  struct Held {
    std::atomic<int32_t> users;
    uint32_t size;
    const char* Chars() const { return reinterpret_cast<const char*>(this + 1); }
  };

  static Held* Share(Held* held) {
    if (held != nullptr) held->users.fetch_add(1, std::memory_order_relaxed);
    return held;
  }
  static void Release(Held* held) {
    if (held == nullptr || held->users.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    held->~Held();
    ::operator delete(held);
  }

  Held* held_ = nullptr;
};

}  // namespace corvane
